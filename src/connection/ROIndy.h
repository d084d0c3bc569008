// The HTTP listener of the server: dispatch by path, the limit of requests
// in work, and one THL7duvHandler per request.
//
// Paths under "/hl7/", "/vantor/" and "/rest/" go to the request handler;
// "/" and anything else unknown answers 404. The remoting dispatchers (SOAP
// and binary) have no service behind them and answer 404 as well.
//
// Thread safety: requests run on the connection threads of the HTTP server;
// they share only the request counter (atomic) and the immutable settings.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "connection/HL7Handler.h"
#include "transport/HTTPServer.h"

namespace kx {

class IStatusManager;
class IkxStorage;

struct THttpListenerSettings {
  // Empty: every address.
  std::string Address;
  // "SERVER"/"PORT": 9999 for every reader of the key.
  int Port = 9999;
  bool TCPKeepAlive = false;
  int MaxHL7Handlers = 600;
  THL7HandlerSettings Handler;
};

// A store without "SERVER"/"PORT" gets the port the listener uses, so that
// the key the other readers derive their addresses from holds it.
void RecordListenerPort(IkxStorage& storage, int port);

// The handler of one request over the transport library's HTTP server.
class THL7duvHandler : public THL7Handler {
 public:
  using THL7Handler::THL7Handler;
  bool IsSecure() const override { return FSecure; }
  // Fills the handler from the request, dispatches by path and command and
  // turns the result into the response.
  void HandleRequest(bool secure, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response);

 private:
  void Dispatch(const std::string& path, const std::string& command, TtslHTTPRequestInfo& request);
  void AuthenticateRequest(TtslHTTPRequestInfo& request);
  void VantorRelay(const std::string& path);
  void BuildResponse(const TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response);
  bool FSecure = false;
};

// Compresses the body with gzip when the client accepts it, it is not yet
// encoded, has at least 21 bytes and is not of an already compressed kind.
void ApplyGzip(const std::string& acceptEncoding, TtslHTTPResponseInfo& response);

// The HTTP server with the system's path dispatch in front.
class TOVROIndyHTTPServer : public TidHTTPServer {
 public:
  using THandleHL7Event =
      std::function<void(TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo&)>;
  using TLogConnectionEvent =
      std::function<void(const std::string& command, const std::string& path,
                         const std::string& sourceIP, int sourcePort)>;

  TOVROIndyHTTPServer();
  ~TOVROIndyHTTPServer() override { StopAndWaitForSessions(); }

  void SetOnHL7(THandleHL7Event event) { FOnHL7 = std::move(event); }
  void SetOnLogConnection(TLogConnectionEvent event) { FOnLogConnection = std::move(event); }
  bool HandleRequest(TSyncHTTPSession& session, TtslHTTPRequestInfo& request,
                     TtslHTTPResponseInfo& response) override;

  // The paths the request handler serves.
  static bool IsSystemPath(const std::string& lowerPath);

 private:
  void Route(TtslTCPServerSession& session, TtslHTTPRequestInfo& request,
             TtslHTTPResponseInfo& response);
  THandleHL7Event FOnHL7;
  TLogConnectionEvent FOnLogConnection;
};

class TdmROIndy {
 public:
  TdmROIndy(THttpListenerSettings settings, IUserSubsystemControllerInternalPtr users);
  virtual ~TdmROIndy();
  TdmROIndy(const TdmROIndy&) = delete;
  TdmROIndy& operator=(const TdmROIndy&) = delete;

  // Announces listening, stopping and every request (command, path without
  // its query, peer) to the status manager; none announces nothing.
  void SetStatusManager(std::shared_ptr<IStatusManager> statusManager);
  void SetActive(bool active);
  bool Active() const { return FServer.Active(); }
  int ListeningPort() const { return FServer.ListeningPort(); }
  virtual std::string ServerKind() const { return "HTTP"; }
  // Requests being answered now.
  static int RequestsInWork() { return FRequestsInWork.load(); }

 private:
  void ROServerHL7(TtslTCPServerSession& session, TtslHTTPRequestInfo& request,
                   TtslHTTPResponseInfo& response);
  void LogConnection(const std::string& command, const std::string& path,
                     const std::string& sourceIP, int sourcePort);
  THttpListenerSettings FSettings;
  IUserSubsystemControllerInternalPtr FUsers;
  std::shared_ptr<IStatusManager> FStatusManager;
  static std::atomic<int> FRequestsInWork;
  TOVROIndyHTTPServer FServer;
};

}  // namespace kx
