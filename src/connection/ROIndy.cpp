#include "connection/ROIndy.h"

#include <zlib.h>

#include <cstring>

#include "connection/EMailManager.h"
#include "connection/HL7AdminCommands.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "platform/DateTime.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "transport/Connection.h"

namespace kx {

namespace {

constexpr const char* kNotFoundPage = "<html><body>Not Found.</body></html>";
constexpr const char* kHSTS = "max-age=31536000; includeSubDomains";
constexpr size_t kSmallestGzipBody = 21;

// Subtypes whose bodies are compressed already.
constexpr const char* kUncompressedSubtypes[] = {
    "jpg", "jpeg", "png", "gif", "octet-stream", "zip", "x-compressed", "x-zip-compressed", "x-zip",
};

// The web clients' app pages, answered with their index page.
constexpr const char* kWebAppPages[] = {
    "/rest/html/ov_online/app.html",
    "/rest/html/smd_online/app.html",
    "/rest/html/zntr_online/app.html",
};

bool ListHasToken(const std::string& list, const std::string& token) {
  std::string rest = list;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string item = Trim(rest.substr(0, comma));
    // A quality value after the coding does not change the coding's name.
    if (const size_t semicolon = item.find(';'); semicolon != std::string::npos)
      item = Trim(item.substr(0, semicolon));
    if (SameText(item, token)) return true;
    if (comma == std::string::npos) break;
    rest.erase(0, comma + 1);
  }
  return false;
}

std::string GzipText(const std::string& text) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw Exception("gzip compression could not start");
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw Exception("gzip compression failed");
  return out;
}

std::string StreamText(TStream& stream) {
  std::string text(static_cast<size_t>(stream.Size()), '\0');
  stream.Seek(0, TSeekOrigin::soBeginning);
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

// Copies a complete response head (status line and header lines) into the
// response; the body goes.
void ApplyRawHead(const std::string& head, TtslHTTPResponseInfo& response) {
  TStringList lines;
  lines.SetText(head);
  if (lines.Count() == 0) return;
  const std::string& status = lines.At(0);
  const size_t blank = status.find(' ');
  if (blank != std::string::npos)
    response.ResponseNo = StrToIntDef(status.substr(blank + 1, 3), 500);
  for (int i = 1; i < lines.Count(); ++i) {
    std::string name, value;
    if (!TtslHTTPHeaders::SplitHeader(lines.At(i), name, value)) continue;
    if (SameText(name, "Content-Length")) continue;
    response.AddHeader(name, value);
  }
  response.ContentText.clear();
  response.ClearContentStream();
}

bool SameCommand(const std::string& command, const char* name) {
  return SameText(command, name);
}

// Counts a request in work for as long as it lives.
class TRequestCount {
 public:
  explicit TRequestCount(std::atomic<int>& counter) : FCounter(counter), FCount(++counter) {}
  ~TRequestCount() { --FCounter; }
  int Count() const { return FCount; }

 private:
  std::atomic<int>& FCounter;
  int FCount;
};

}  // namespace

void RecordListenerPort(IkxStorage& storage, int port) {
  if (!storage.ValueExists("SERVER", "PORT")) storage.WriteInteger("SERVER", "PORT", port);
}

void ApplyGzip(const std::string& acceptEncoding, TtslHTTPResponseInfo& response) {
  if (!ListHasToken(acceptEncoding, "gzip") || !response.ContentEncoding.empty()) return;
  if (response.ContentText.size() < kSmallestGzipBody) return;
  const size_t slash = response.ContentType.find('/');
  std::string subtype = slash == std::string::npos
                            ? std::string()
                            : LowerCase(response.ContentType.substr(slash + 1));
  if (const size_t semicolon = subtype.find(';'); semicolon != std::string::npos)
    subtype = Trim(subtype.substr(0, semicolon));
  for (const char* kind : kUncompressedSubtypes)
    if (subtype == kind) return;
  response.ContentText = GzipText(response.ContentText);
  response.ContentEncoding = "gzip";
}

// ---------------------------------------------------------------------------
// THL7duvHandler

void THL7duvHandler::HandleRequest(bool secure, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
  Reset();
  FSecure = secure;
  Path = request.Document;
  RemoteIP = request.RemoteIP;
  RequestHeaders().Assign(request.RawHeaders());
  UserAgent = request.UserAgent;
  Params().Assign(request.Params);
  SetPayloadKind(request.ContentType, request.ContentEncoding, request.AcceptEncoding,
                 request.Accept);
  if (PayloadMediaType().empty())
    SetPayloadKind(SniffPayloadKind(request.ContentString()), request.ContentEncoding,
                   request.AcceptEncoding, request.Accept);
  try {
    AuthenticateRequest(request);
    RequestContentType = request.ContentType;
    Dispatch(LowerCase(request.Document), request.Command, request);
  } catch (const EHTTPError& e) {
    HTMLResponse(e.StatusCode(), e.Message());
  } catch (const std::exception& e) {
    HandleException(e);
  }
  BuildResponse(request, response);
  Reset();
}

void THL7duvHandler::AuthenticateRequest(TtslHTTPRequestInfo& request) {
  if (PayloadKind() != etNone || !request.BasicAuthentication()) return;
  UserName = request.Username();
  Password = request.Password();
  // A password that crossed an outside network in clear is not checked: it
  // may have been seen on the way, and checking it would offer the server as
  // an oracle for guesses.
  if (IsSecure() || IsLocalClient()) Login(UserName, Password);
}

void THL7duvHandler::Dispatch(const std::string& path, const std::string& command,
                              TtslHTTPRequestInfo& request) {
  const bool post = SameCommand(command, "POST");
  if (StartsStr("/hl7/admin", path)) {
    SetData(post ? Trim(request.ContentString()) : std::string());
    AdminCommand(*this);
  } else if (StartsStr("/vantor/", path)) {
    SetData(request.ContentString());
    VantorRelay(path);
  } else if (post || SameCommand(command, "GET") || SameCommand(command, "OPTIONS")) {
    // REST, the online framework and HL7 over HTTP have their own handlers;
    // until one is installed, its paths are not found here.
    SetData(post ? request.ContentString() : path);
    IsPIT = post && StartsStr("/hl7/pit/", path);
    throw EHTTPError(404, "Not Found.");
  } else {
    SetData(path);
    UnsupportedCommand();
  }
}

// The hub relays a request under "/vantor/<name>/hl7/..." or ".../soap..."
// to the server that "VANTORMAP" names for <name>.
void THL7duvHandler::VantorRelay(const std::string& path) {
  const std::string rest = path.substr(std::strlen("/vantor/"));
  size_t end = rest.find("/hl7/");
  if (end == std::string::npos) end = rest.find("/soap");
  if (end == std::string::npos) throw Exception("URL \"" + Path + "\" not well formed");
  const std::string name = UpperCase(rest.substr(0, end));
  const std::string destination =
      Settings().VantorDestination ? Settings().VantorDestination(name) : std::string();
  if (destination.empty()) {
    AccessDenied("No Vantor connection found for: " + Path);
    return;
  }
  // The relay to servers behind the hub runs through the hub's proxy
  // monitor; without it the destination cannot be reached from here.
  // The destination's identity stays out of the answer.
  throw EHTTPError(502, "Vantor connection is not available");
}

void THL7duvHandler::BuildResponse(const TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
  response.ContentText = UsesResponseStream() ? StreamText(ResponseStream()) : ResponseText;
  // A content type the response already has stays.
  if (response.ContentType.empty())
    response.ContentType = ResponseContentType.empty() ? "text/plain" : ResponseContentType;
  const TStringList& extra = ResponseHeaders().Lines();
  for (int i = 0; i < extra.Count(); ++i) {
    const std::string name = Trim(extra.Names(i));
    const std::string value = Trim(extra.ValueFromIndex(i));
    if (SameText(name, "Content-Type"))
      response.ContentType = value;
    else
      response.AddHeader(name, value);
  }
  response.ContentEncoding = ResponseContentEncoding;
  if (CompressResponses()) ApplyGzip(request.AcceptEncoding, response);
  if (CloseConnection) response.Connection = "close";
  response.ResponseNo = StatusCode;
  response.ResponseText.clear();
  if (!RawResponseHead.empty()) ApplyRawHead(RawResponseHead, response);
}

// ---------------------------------------------------------------------------
// TOVROIndyHTTPServer

TOVROIndyHTTPServer::TOVROIndyHTTPServer() {
  const auto route = [this](TtslTCPServerSession& session, TtslHTTPRequestInfo& request,
                            TtslHTTPResponseInfo& response) { Route(session, request, response); };
  SetOnCommandGet(route);
  SetOnCommandOptions(route);
}

bool TOVROIndyHTTPServer::IsSystemPath(const std::string& lowerPath) {
  return StartsStr("/hl7/", lowerPath) || StartsStr("/vantor/", lowerPath) ||
         StartsStr("/rest/", lowerPath);
}

bool TOVROIndyHTTPServer::HandleRequest(TSyncHTTPSession& session, TtslHTTPRequestInfo& request,
                                        TtslHTTPResponseInfo& response) {
  if (FOnLogConnection)
    FOnLogConnection(request.Command, request.Document, request.RemoteIP,
                     session.TextConnection().PeerPort());
  const std::string& command = request.Command;
  if (command == "GET" || command == "POST" || command == "OPTIONS")
    return TidHTTPServer::HandleRequest(session, request, response);
  // Other commands reach the handler only on the system's paths.
  response.ResponseNo = 200;
  try {
    Route(session, request, response);
  } catch (const std::exception&) {
    response.Reset();
    response.ResponseNo = 500;
  }
  if (response.ResponseText.empty()) response.ResponseText = HTTPResponseText(response.ResponseNo);
  response.CustomHeaders().Add("Connection: close");
  return false;
}

void TOVROIndyHTTPServer::Route(TtslTCPServerSession& session, TtslHTTPRequestInfo& request,
                                TtslHTTPResponseInfo& response) {
  const std::string path = LowerCase(request.Document);
  if (IOHandler()) response.AddHeader("Strict-Transport-Security", kHSTS);
  for (const char* page : kWebAppPages) {
    if (path != page) continue;
    std::string target = request.Document;
    target.replace(target.size() - 9, 9, "/index.html");
    response.ResponseNo = 307;
    response.AddHeader("Location", target);
    return;
  }
  if (IsSystemPath(path) && FOnHL7) {
    FOnHL7(session, request, response);
    return;
  }
  response.ResponseNo = 404;
  response.ContentType = "text/html";
  response.ContentText = kNotFoundPage;
}

// ---------------------------------------------------------------------------
// TdmROIndy

std::atomic<int> TdmROIndy::FRequestsInWork{0};

TdmROIndy::TdmROIndy(THttpListenerSettings settings, IUserSubsystemControllerInternalPtr users)
    : FSettings(std::move(settings)), FUsers(std::move(users)) {
  FServer.SetOnHL7(
      [this](TtslTCPServerSession& session, TtslHTTPRequestInfo& request,
             TtslHTTPResponseInfo& response) { ROServerHL7(session, request, response); });
}

TdmROIndy::~TdmROIndy() {
  SetActive(false);
}

void TdmROIndy::SetStatusManager(std::shared_ptr<IStatusManager> statusManager) {
  FStatusManager = std::move(statusManager);
  if (FStatusManager)
    FServer.SetOnLogConnection(
        [this](const std::string& command, const std::string& path, const std::string& sourceIP,
               int sourcePort) { LogConnection(command, path, sourceIP, sourcePort); });
  else
    FServer.SetOnLogConnection(nullptr);
}

void TdmROIndy::LogConnection(const std::string& command, const std::string& path,
                              const std::string& sourceIP, int sourcePort) {
  FStatusManager->StatusText(DateTimeToStr(Now()) + " :" + ServerKind() + ":" + FSettings.Address +
                                 ":" + std::to_string(FSettings.Port) + " " + command + " " + path +
                                 " received from " + sourceIP + ":" + std::to_string(sourcePort),
                             true);
}

void TdmROIndy::SetActive(bool active) {
  if (active == FServer.Active()) return;
  if (active) {
    FServer.SetBindings(FSettings.Address);
    FServer.SetDefaultPort(FSettings.Port);
    FServer.SetActive(true);
    if (FStatusManager && FServer.Active())
      FStatusManager->StatusEvent(
          7, "RO Server Listening on BoundPort " + std::to_string(FServer.ListeningPort()), 0, 1);
  } else {
    if (FStatusManager) FStatusManager->StatusEvent(7, "Server Stopped Listening", 0, 0);
    FServer.SetActive(false);
  }
}

void TdmROIndy::ROServerHL7(TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                            TtslHTTPResponseInfo& response) {
  const TRequestCount count(FRequestsInWork);
  if (count.Count() <= FSettings.MaxHL7Handlers) {
    THL7duvHandler handler(FSettings.Handler, FUsers);
    handler.HandleRequest(FServer.IOHandler() != nullptr, request, response);
    return;
  }
  if (count.Count() % 100 == 0)
    GetEMailManager()->SendAdminMessage("Server needs restart, as overloaded", "", nullptr,
                                        "Server restart required");
  response.ResponseNo = 502;
  response.ContentType = "text/plain";
  response.ContentText = "Connection refused as processor instance count is " +
                         std::to_string(count.Count()) + " Restart me please!";
}

}  // namespace kx
