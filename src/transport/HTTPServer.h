// The HTTP/1.1 server: a TCP server whose sessions read a request, hand
// request and response information to the application's event, write the
// response and repeat while the connection stays open.
//
// Limits: request and header lines of at most 4096 characters, at most 100
// header lines, a request body of at most 64 MiB, declared or chunked. The
// header block must arrive whole within HeaderTimeout of its first byte and a
// body the server reads within BodyTimeout plus one second for every
// MinBodyRate bytes; by default at most 128 connections come from one address.
// A request whose framing cannot be trusted (transport/HTTPFraming.h) is
// answered with its status and the connection closed.
//
// Thread safety: each session runs on its own pool thread, so the events are
// called concurrently for different connections; request and response belong
// to one request of one session. The request log must accept calls from
// several threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "transport/HTTPFraming.h"
#include "transport/HTTPHeaders.h"
#include "transport/TCPServer.h"

namespace kx {

class TtslTextConnection;
class TSyncHTTPSession;

// The request log record, one per request.
struct THttpRequestLogRecord {
  TDateTime StartTime = 0;
  std::string RemoteAddress;
  uint16_t RemotePort = 0;
  std::string UserName;
  std::string Unused;
  std::string LocalAddress;
  uint16_t LocalPort = 0;
  std::string Method;
  std::string Document;
  std::string QueryParams;
  uint16_t StatusCode = 0;
  ItslTransportLogPtr Counters;
  int32_t Duration = 0;
  std::string Version;
  std::string Host;
  std::string UserAgent;
  // The cookie names of the request; their values are never recorded.
  std::string Cookie;
  std::string Referrer;
};

class IHttpServerLog : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{14DF1A75-3C64-4802-8F22-241D87BBDD7B}");
  static constexpr std::string_view RegistryName = "IHttpServerLog";
  static constexpr uint8_t OptionCookie = 0x20;
  static constexpr uint8_t OptionReferrer = 0x40;
  virtual uint8_t GetOptions() = 0;
  virtual void LogOther(const THttpRequestLogRecord& record) = 0;
  virtual void LogRequest(const THttpRequestLogRecord& record) = 0;
  virtual void SetOptions(uint8_t options) = 0;
};
using IHttpServerLogPtr = std::shared_ptr<IHttpServerLog>;

// Byte counts of one connection.
class TLogCounters : public ItslTransportLog {
 public:
  int64_t BytesReceived() override { return FReceived.load(); }
  int64_t BytesSent() override { return FSent.load(); }
  void AddSent(int64_t count) override { FSent.fetch_add(count); }
  void AddReceived(int64_t count) override { FReceived.fetch_add(count); }

 private:
  std::atomic<int64_t> FReceived{0};
  std::atomic<int64_t> FSent{0};
};

using TtslHTTPGetEvent = std::function<void(
    TtslTCPServerSession& context, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response)>;
using TtslHTTPExceptionEvent =
    std::function<void(const std::exception& error, TtslHTTPRequestInfo& request, bool& handled,
                       TtslHTTPResponseInfo& response)>;

// The reason text of a status code ("Undefined Response" for an unknown one).
std::string HTTPResponseText(int code);

class TtslBaseHTTPServer : public TtslTCPServer {
 public:
  static constexpr int MaxLineLength = MaxHTTPLineLength;
  static constexpr int MaxHeaderLines = MaxHTTPHeaderLines;
  static constexpr int64_t MaxContentLength = 67108864;
  static constexpr int DefaultHeaderTimeout = 20000;
  static constexpr int DefaultBodyTimeout = 60000;
  static constexpr int64_t MinBodyRate = 65536;
  static constexpr int DefaultMaxConnectionsPerAddress = 128;

  TtslBaseHTTPServer();
  ~TtslBaseHTTPServer() override;

  // Answers one request; true to keep the connection.
  virtual bool HandleRequest(TSyncHTTPSession& session, TtslHTTPRequestInfo& request,
                             TtslHTTPResponseInfo& response);
  virtual void DoCommandGet(TtslTCPServerSession& context, TtslHTTPRequestInfo& request,
                            TtslHTTPResponseInfo& response);
  virtual void DoCommandOptions(TtslTCPServerSession& context, TtslHTTPRequestInfo& request,
                                TtslHTTPResponseInfo& response);
  virtual void DoCommandPostStream(TtslTCPServerSession& context, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response);
  virtual void DoException(const std::exception& error, TtslHTTPRequestInfo& request, bool& handled,
                           TtslHTTPResponseInfo& response);

  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool value) { FKeepAlive = value; }
  // Milliseconds from the first byte of a request to the end of its headers.
  int HeaderTimeout() const { return FHeaderTimeout; }
  void SetHeaderTimeout(int milliseconds) { FHeaderTimeout = milliseconds; }
  // Milliseconds for a body the server reads, before the time its size earns.
  int BodyTimeout() const { return FBodyTimeout; }
  void SetBodyTimeout(int milliseconds) { FBodyTimeout = milliseconds; }
  void SetOnException(TtslHTTPExceptionEvent event) { FOnException = std::move(event); }
  const IHttpServerLogPtr& Log() const { return FLog; }
  void SetLog(IHttpServerLogPtr log) { FLog = std::move(log); }
  void SetOnCommandGet(TtslHTTPGetEvent event) { FOnCommandGet = std::move(event); }
  void SetOnCommandOptions(TtslHTTPGetEvent event) { FOnCommandOptions = std::move(event); }
  void SetOnCommandPostStream(TtslHTTPGetEvent event) { FOnCommandPostStream = std::move(event); }
  bool HasCommandGet() const { return static_cast<bool>(FOnCommandGet); }
  bool HasCommandPostStream() const { return static_cast<bool>(FOnCommandPostStream); }

 private:
  bool FKeepAlive = true;
  int FHeaderTimeout = DefaultHeaderTimeout;
  int FBodyTimeout = DefaultBodyTimeout;
  TtslHTTPExceptionEvent FOnException;
  IHttpServerLogPtr FLog;
  TtslHTTPGetEvent FOnCommandGet;
  TtslHTTPGetEvent FOnCommandOptions;
  TtslHTTPGetEvent FOnCommandPostStream;
};

// Each class of the server family stops and waits for its sessions in its own
// destructor: a session may still be calling into the server, and no part of
// the server may go (nor its virtual functions change) before the last
// session has ended.
class TtslSyncHTTPServer : public TtslBaseHTTPServer {
 public:
  TtslSyncHTTPServer();
  ~TtslSyncHTTPServer() override { StopAndWaitForSessions(); }
};

// The HTTP server under the class name the remoting code expects.
class TidHTTPServer : public TtslSyncHTTPServer {
 public:
  ~TidHTTPServer() override { StopAndWaitForSessions(); }
};

class TSyncHTTPSession : public TtslTextServerSession {
 public:
  TSyncHTTPSession(TtslTCPServer& server, TtslTCPListener* listener,
                   std::unique_ptr<TtslVirtualTransport> connection);
  ~TSyncHTTPSession() override;

  void Execute() override;
  void StartLog();
  // Reads one request; false when there is none (idle, closed or refused).
  bool ReadRequest();
  void LogRequestFields();
  void WriteLog();
  void SendResponseHeaders();
  void SendResponseBody();
  void FinishResponse();
  int64_t ReadChunkSize();
  void WriteChunkSize(int64_t size);

  bool HeadersSent() const { return FHeadersSent; }
  TtslHTTPRequestInfo* Request() const { return FRequest.get(); }
  TtslHTTPResponseInfo* Response() const { return FResponse.get(); }
  const THttpRequestLogRecord& LogRecord() const { return FLogRecord; }
  TtslBaseHTTPServer& HTTPServer() const;
  // Whether the connection closes after the response in progress.
  bool ClosesAfterResponse() const { return FCloseAfterResponse; }

 private:
  friend class TtslBaseHTTPServer;
  // Reads, handles and answers one request; whether the connection stays.
  bool ServeRequest();
  bool ReadBody(const TBodyFraming& framing);
  // Appends count body bytes, the buffer growing as they arrive.
  void ReadBodyBytes(TBytes& content, int64_t count);
  std::chrono::steady_clock::time_point BodyDeadline(std::chrono::steady_clock::time_point start,
                                                     int64_t size) const;
  // Answers a request whose framing is refused, then closes the connection.
  void RefuseRequest(const EHTTPFramingError& error);
  void CloseAfterRefusal();

  bool FHeadersSent = false;
  THttpRequestLogRecord FLogRecord;
  std::unique_ptr<TtslHTTPRequestInfo> FRequest;
  std::unique_ptr<TtslHTTPResponseInfo> FResponse;
  bool FCloseAfterResponse = false;
  std::chrono::steady_clock::time_point FStart;
};

}  // namespace kx
