#include "transport/HTTPServer.h"

#include "core/text/TextParsing.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "transport/Connection.h"
#include "transport/DebugLog.h"
#include "transport/HTTPClient.h"
#include "transport/TransportErrors.h"

namespace kx {

namespace http_server_detail {

struct TResponseTextRow {
  int Code;
  const char* Text;
};

constexpr TResponseTextRow kResponseTexts[] = {
    {100, "Continue"},
    {101, "Switching"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {306, "(unused)"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};

constexpr const char* kInternalErrorPage =
    "<html><body><h1>HTTP 500 Internal Server Error</h1></html>";

// Whether a Connection header value holds the token "close".
bool AsksToClose(const std::string& connection) {
  std::string rest = connection;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (SameText(TrimBlanks(rest.substr(0, comma)), "close")) return true;
    if (comma == std::string::npos) break;
    rest.erase(0, comma + 1);
  }
  return false;
}

// The writer of a streaming handler: the headers go with the first write,
// every write goes out at once as one chunk.
class TServerWriterStream : public TStream {
 public:
  explicit TServerWriterStream(TSyncHTTPSession& session) : FSession(session) {}
  int64_t Read(void*, int64_t) override { throw Exception("cannot read from HTTP writer stream."); }
  int64_t Write(const void* buffer, int64_t count) override {
    if (!FSession.HeadersSent()) FSession.SendResponseHeaders();
    if (count <= 0) return count;
    TtslTextConnection& connection = FSession.TextConnection();
    const bool chunked = IsChunkedEncoding(FSession.Response()->TransferEncoding);
    if (chunked) FSession.WriteChunkSize(count);
    connection.WriteBuffer(buffer, static_cast<int>(count));
    if (chunked) connection.WriteLn("");
    connection.flush();
    FPosition += count;
    return count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return FPosition; }

 private:
  TSyncHTTPSession& FSession;
  int64_t FPosition = 0;
};

}  // namespace http_server_detail

std::string HTTPResponseText(int code) {
  for (const auto& row : http_server_detail::kResponseTexts)
    if (row.Code == code) return row.Text;
  return "Undefined Response";
}

// ---------------------------------------------------------------------------
// TtslBaseHTTPServer

TtslBaseHTTPServer::TtslBaseHTTPServer() {
  SetReadTimeout(60);
  SetWriteTimeout(900);
}

// The sessions call into this server: they must all have ended before the
// parts of it that they use go.
TtslBaseHTTPServer::~TtslBaseHTTPServer() {
  StopAndWaitForSessions();
}

void TtslBaseHTTPServer::DoCommandGet(TtslTCPServerSession& context, TtslHTTPRequestInfo& request,
                                      TtslHTTPResponseInfo& response) {
  if (FOnCommandGet) FOnCommandGet(context, request, response);
}

void TtslBaseHTTPServer::DoCommandOptions(TtslTCPServerSession& context,
                                          TtslHTTPRequestInfo& request,
                                          TtslHTTPResponseInfo& response) {
  if (FOnCommandOptions) FOnCommandOptions(context, request, response);
}

void TtslBaseHTTPServer::DoCommandPostStream(TtslTCPServerSession& context,
                                             TtslHTTPRequestInfo& request,
                                             TtslHTTPResponseInfo& response) {
  if (FOnCommandPostStream) FOnCommandPostStream(context, request, response);
}

void TtslBaseHTTPServer::DoException(const std::exception& error, TtslHTTPRequestInfo& request,
                                     bool& handled, TtslHTTPResponseInfo& response) {
  if (FOnException) FOnException(error, request, handled, response);
}

bool TtslBaseHTTPServer::HandleRequest(TSyncHTTPSession& session, TtslHTTPRequestInfo& request,
                                       TtslHTTPResponseInfo& response) {
  response.ResponseText.clear();
  // A client that says it closes gets its connection closed.
  const bool persistent = FKeepAlive && (request.KeepAlive || request.Version == "1.1") &&
                          !http_server_detail::AsksToClose(request.Connection);
  bool keep = false;
  if (request.Command == "GET" || request.Command == "POST") {
    response.ResponseNo = 200;
    keep = persistent;
    session.FCloseAfterResponse = !keep;
    try {
      if (FOnCommandGet)
        DoCommandGet(session, request, response);
      else
        DoCommandPostStream(session, request, response);
    } catch (const std::exception& e) {
      bool handled = false;
      DoException(e, request, handled, response);
      if (!handled) {
        tsl::DebugMsg("HTTP Server Exception " + ExceptionClassName(e) + " " + ExceptionMessage(e) +
                      " while accessing host: " + request.Host + ", resource: " + request.Document);
        // Nothing the handler had put into the response goes out with the error page.
        response.Reset();
        response.ResponseNo = 500;
        response.ResponseText = "Internal Server Error";
        response.ContentText = http_server_detail::kInternalErrorPage;
        response.ContentType = "text/html";
        keep = false;
      }
    }
  } else if (request.Version != "1.1") {
    response.ResponseNo = 501;
    keep = false;
  } else {
    response.ResponseNo = 501;
    if (request.Command == "OPTIONS") {
      keep = persistent;
      session.FCloseAfterResponse = !keep;
      try {
        DoCommandOptions(session, request, response);
      } catch (const std::exception& e) {
        tsl::DebugMsg("HTTP Server Exception " + ExceptionClassName(e) + " " + ExceptionMessage(e));
        response.Reset();
        response.ResponseNo = 500;
        response.ResponseText = "Internal Server Error";
        keep = false;
      }
    }
  }
  if (response.ResponseText.empty()) response.ResponseText = HTTPResponseText(response.ResponseNo);
  session.FCloseAfterResponse = !keep;
  return keep;
}

TtslSyncHTTPServer::TtslSyncHTTPServer() {
  SetSessionClass(SessionClassOf<TSyncHTTPSession>());
}

// ---------------------------------------------------------------------------
// TSyncHTTPSession

TSyncHTTPSession::TSyncHTTPSession(TtslTCPServer& server, TtslTCPListener* listener,
                                   std::unique_ptr<TtslVirtualTransport> connection)
    : TtslTextServerSession(server, listener, std::move(connection)) {}

TSyncHTTPSession::~TSyncHTTPSession() {
  // The streams refer to the connection: they go first.
  FRequest.reset();
  FResponse.reset();
}

TtslBaseHTTPServer& TSyncHTTPSession::HTTPServer() const {
  return static_cast<TtslBaseHTTPServer&>(Server());
}

void TSyncHTTPSession::Execute() {
  TtslBaseHTTPServer& server = HTTPServer();
  bool keep = true;
  while (keep) {
    keep = false;
    if (server.Log()) StartLog();
    FRequest = std::make_unique<TtslHTTPRequestInfo>();
    FResponse = std::make_unique<TtslHTTPResponseInfo>();
    FCloseAfterResponse = false;
    try {
      if (ReadRequest()) {
        LogRequestFields();
        FHeadersSent = false;
        keep = server.HandleRequest(*this, *FRequest, *FResponse);
        if (!(server.HasCommandPostStream() && FHeadersSent)) {
          SendResponseHeaders();
          SendResponseBody();
        }
        FinishResponse();
      }
    } catch (...) {
      WriteLog();
      throw;
    }
    WriteLog();
    FRequest.reset();
    FResponse.reset();
  }
}

void TSyncHTTPSession::StartLog() {
  FLogRecord = THttpRequestLogRecord{};
  auto counters = std::make_shared<TLogCounters>();
  FLogRecord.Counters = counters;
  TtslTextConnection& connection = TextConnection();
  connection.SetTransportLog(counters);
  FLogRecord.StartTime = Now();
  FStart = std::chrono::steady_clock::now();
  FLogRecord.RemoteAddress = connection.PeerIP();
  FLogRecord.RemotePort = static_cast<uint16_t>(connection.PeerPort());
  FLogRecord.LocalAddress = connection.LocalIP();
  FLogRecord.LocalPort = static_cast<uint16_t>(connection.LocalPort());
}

bool TSyncHTTPSession::ReadRequest() {
  TtslTextConnection& connection = TextConnection();
  TtslHTTPRequestInfo& request = *FRequest;
  request.RemoteIP = connection.PeerIP();
  const int wait = connection.ReadTimeout() > 0 ? connection.ReadTimeout() : -1;
  if (!connection.Readable(wait)) return false;
  std::string line;
  (void)connection.ReadLn(line, TtslBaseHTTPServer::MaxLineLength);
  if (line.empty()) return false;
  request.RawHTTPCommand = line;
  std::string rest = line;
  request.Command = Fetch(rest, ' ');
  const std::string target = Fetch(rest, ' ');
  const std::string version = Fetch(rest, ' ');
  TtslURI uri;
  uri.Parse(target);
  const size_t question = uri.Path.find('?');
  request.Document = uri.Path.substr(0, question);
  request.QueryParams =
      question == std::string::npos ? std::string() : uri.Path.substr(question + 1);
  const size_t slash = version.find('/');
  request.Version = slash == std::string::npos ? std::string() : version.substr(slash + 1);
  std::string query = request.QueryParams;
  while (!query.empty()) {
    const std::string piece = Fetch(query, '&');
    if (!piece.empty()) request.Params.Add(DecodeQueryPiece(piece));
  }
  for (;;) {
    (void)connection.ReadLn(line, TtslBaseHTTPServer::MaxLineLength);
    if (line.empty()) break;
    if (request.RawHeaders().Count() >= TtslBaseHTTPServer::MaxHeaderLines) {
      tsl::DebugMsg("DUV HTTP server: Maximum number of headers exceeded!!!");
      return false;
    }
    request.RawHeaders().Add(line);
  }
  request.ProcessRawHeaders();
  if (HTTPServer().HasCommandPostStream()) {
    request.PostStream = std::make_unique<TtslHTTPReaderStream>(
        connection, IsChunkedEncoding(request.TransferEncoding), request.ContentLength);
    FResponse->ResponseStream = std::make_unique<http_server_detail::TServerWriterStream>(*this);
    FResponse->TransferEncoding = "chunked";
    return true;
  }
  return ReadBody();
}

bool TSyncHTTPSession::ReadBody() {
  TtslTextConnection& connection = TextConnection();
  TtslHTTPRequestInfo& request = *FRequest;
  const auto tooLong = [](int64_t length) {
    tsl::DebugMsg("DUV HTTP server: Content Maximum length exceeded!!! (" + std::to_string(length) +
                  ")");
    return false;
  };
  if (!IsChunkedEncoding(request.TransferEncoding)) {
    if (request.ContentLength > 0) {
      if (request.ContentLength > TtslBaseHTTPServer::MaxContentLength)
        return tooLong(request.ContentLength);
      TBytes content(static_cast<size_t>(request.ContentLength));
      connection.ReadBuffer(content.data(), static_cast<int>(content.size()));
      request.SetContent(std::move(content));
    }
  } else {
    // A chunked body is held to the same limit as a declared one.
    TBytes content;
    std::string line;
    for (;;) {
      const int64_t size = ReadChunkSize();
      if (size <= 0) break;
      const int64_t total = static_cast<int64_t>(content.size());
      if (size > TtslBaseHTTPServer::MaxContentLength - total) {
        const int64_t wanted =
            size > INT64_MAX - total ? INT64_MAX : static_cast<int64_t>(total + size);
        return tooLong(wanted);
      }
      content.resize(static_cast<size_t>(total + size));
      connection.ReadBuffer(content.data() + total, static_cast<int>(size));
      (void)connection.ReadLn(line, TtslBaseHTTPServer::MaxLineLength);
    }
    while (connection.ReadLn(line, TtslBaseHTTPServer::MaxLineLength) && !line.empty()) {
    }
    request.ContentLength = static_cast<int64_t>(content.size());
    request.SetContent(std::move(content));
  }
  if (!request.QueryParams.empty() && request.Content().empty())
    request.SetContentString(request.QueryParams);
  return true;
}

void TSyncHTTPSession::LogRequestFields() {
  const IHttpServerLogPtr& log = HTTPServer().Log();
  if (!log) return;
  const uint8_t options = log->GetOptions();
  TtslHTTPRequestInfo& request = *FRequest;
  FLogRecord.Unused.clear();
  FLogRecord.UserName = request.Username();
  FLogRecord.Version = request.Version;
  FLogRecord.Method = request.Command;
  FLogRecord.Document = request.Document;
  FLogRecord.QueryParams = request.QueryParams;
  FLogRecord.Host = request.Host;
  FLogRecord.UserAgent = request.UserAgent;
  if (options & IHttpServerLog::OptionCookie)
    FLogRecord.Cookie = RedactCookieValue(request.CustomHeaders().Values("Cookie"));
  if (options & IHttpServerLog::OptionReferrer)
    FLogRecord.Referrer = request.CustomHeaders().Values("Referer");
}

void TSyncHTTPSession::WriteLog() {
  const IHttpServerLogPtr& log = HTTPServer().Log();
  if (!log) return;
  FLogRecord.StatusCode = static_cast<uint16_t>(FResponse ? FResponse->ResponseNo : 0);
  FLogRecord.Duration = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - FStart)
                                                 .count());
  log->LogRequest(FLogRecord);
}

void TSyncHTTPSession::SendResponseHeaders() {
  TtslTextConnection& connection = TextConnection();
  TtslHTTPResponseInfo& response = *FResponse;
  connection.WriteLn("HTTP/1.1 " + std::to_string(response.ResponseNo) + " " +
                     response.ResponseText);
  if (response.ResponseNo >= 100 && response.ResponseNo <= 599) {
    response.BuildHeaders();
    if (FCloseAfterResponse) response.AddHeader("Connection", "close");
    TtslHttpHeaderStringList& raw = response.RawHeaders();
    for (int i = 0; i < raw.Count(); ++i) connection.WriteLn(raw.At(i));
  }
  connection.WriteLn("");
  FHeadersSent = true;
}

void TSyncHTTPSession::SendResponseBody() {
  TtslHTTPResponseInfo& response = *FResponse;
  if (response.ResponseNo < 100 || response.ResponseNo > 599) return;
  TtslTextConnection& connection = TextConnection();
  const bool chunked = IsChunkedEncoding(response.TransferEncoding);
  if (TStream* stream = response.ContentStream()) {
    const int64_t size = stream->Size();
    if (!chunked) {
      connection.WriteStreamData(*stream, size);
    } else if (size > 0) {
      WriteChunkSize(size);
      connection.WriteStreamData(*stream, size);
      connection.WriteLn("");
    }
    if (response.FreeContentStream()) response.ClearContentStream();
  } else if (!response.ContentText.empty()) {
    if (chunked) WriteChunkSize(static_cast<int64_t>(response.ContentText.size()));
    connection.WriteText(response.ContentText);
    if (chunked) connection.WriteLn("");
  }
}

void TSyncHTTPSession::FinishResponse() {
  TtslTextConnection& connection = TextConnection();
  if (IsChunkedEncoding(FResponse->TransferEncoding)) {
    WriteChunkSize(0);
    connection.WriteLn("");
  }
  connection.flush();
}

int64_t TSyncHTTPSession::ReadChunkSize() {
  return ReadHTTPChunkSize(TextConnection());
}

void TSyncHTTPSession::WriteChunkSize(int64_t size) {
  WriteHTTPChunkSize(TextConnection(), size);
}

}  // namespace kx
