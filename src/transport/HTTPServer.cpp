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
  SetMaxConnectionsPerAddress(DefaultMaxConnectionsPerAddress);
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
  // A handler that asks for the connection to close gets it closed.
  if (http_server_detail::AsksToClose(response.Connection)) keep = false;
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
      keep = ServeRequest();
    } catch (const EHTTPFramingError& e) {
      RefuseRequest(e);
    } catch (...) {
      WriteLog();
      throw;
    }
    WriteLog();
    FRequest.reset();
    FResponse.reset();
  }
}

bool TSyncHTTPSession::ServeRequest() {
  TtslBaseHTTPServer& server = HTTPServer();
  if (!ReadRequest()) return false;
  LogRequestFields();
  FHeadersSent = false;
  bool keep = server.HandleRequest(*this, *FRequest, *FResponse);
  // A body that a streaming handler left unread would be read as the next request.
  const auto* body = dynamic_cast<const TtslHTTPReaderStream*>(FRequest->PostStream.get());
  if (body && !body->AtEnd()) {
    keep = false;
    FCloseAfterResponse = true;
  }
  if (!(server.HasCommandPostStream() && FHeadersSent)) {
    SendResponseHeaders();
    SendResponseBody();
  }
  FinishResponse();
  return keep;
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
  using TLineRead = TtslTextConnection::TLineRead;
  TtslTextConnection& connection = TextConnection();
  TtslHTTPRequestInfo& request = *FRequest;
  request.RemoteIP = connection.PeerIP();
  const int wait = connection.ReadTimeout() > 0 ? connection.ReadTimeout() : -1;
  // Until its headers are complete, the session only waits for its client.
  SetIdle(true);
  if (!connection.Readable(wait)) return false;
  SetDeadline(std::chrono::steady_clock::now() +
              std::chrono::milliseconds(HTTPServer().HeaderTimeout()));
  std::string line;
  TLineRead read;
  // Empty lines before a request line are skipped.
  do {
    read = connection.ReadLine(line, TtslBaseHTTPServer::MaxLineLength);
  } while (read == TLineRead::Line && line.empty());
  if (read == TLineRead::End) return false;
  if (read == TLineRead::TooLong) throw EHTTPFramingError(THTTPFramingFault::RequestLineTooLong);
  const TRequestLine requestLine = ParseRequestLine(line);
  request.RawHTTPCommand = line;
  request.Command = requestLine.Method;
  TtslURI uri;
  uri.Parse(requestLine.Target);
  const size_t question = uri.Path.find('?');
  request.Document = uri.Path.substr(0, question);
  request.QueryParams =
      question == std::string::npos ? std::string() : uri.Path.substr(question + 1);
  request.Version = requestLine.Version;
  std::string query = request.QueryParams;
  while (!query.empty()) {
    const std::string piece = Fetch(query, '&');
    if (!piece.empty()) request.Params.Add(DecodeQueryPiece(piece));
  }
  TRequestFraming framing;
  std::string_view name, value;
  bool expectsContinue = false;
  for (;;) {
    read = connection.ReadLine(line, TtslBaseHTTPServer::MaxLineLength);
    // A request cut off before the end of its headers is no request.
    if (read == TLineRead::End) return false;
    if (read == TLineRead::TooLong) throw EHTTPFramingError(THTTPFramingFault::HeaderLineTooLong);
    if (line.empty()) break;
    if (request.RawHeaders().Count() >= TtslBaseHTTPServer::MaxHeaderLines) {
      tsl::DebugMsg("DUV HTTP server: Maximum number of headers exceeded!!!");
      return false;
    }
    ParseFieldLine(line, name, value);
    request.RawHeaders().Add(line);
    framing.AddField(name, value);
    if (SameText(name, "Expect") && SameText(value, "100-continue")) expectsContinue = true;
  }
  const TBodyFraming body = framing.Finish(request.Version == "1.0");
  SetIdle(false);
  request.ProcessRawHeaders();
  request.ContentLength = body.Kind == TBodyFraming::ByLength ? body.Length : 0;
  // A client that asks first waits for this before it sends the body (RFC 9110,
  // 10.1.1); a body the server will refuse gets no invitation.
  const bool bodyFollows = body.Kind == TBodyFraming::ByChunks ||
                           (body.Kind == TBodyFraming::ByLength && body.Length > 0 &&
                            body.Length <= TtslBaseHTTPServer::MaxContentLength);
  if (expectsContinue && bodyFollows && request.Version != "1.0") {
    connection.WriteText("HTTP/1.1 100 Continue\r\n\r\n");
    connection.flush();
  }
  if (HTTPServer().HasCommandPostStream()) {
    request.PostStream = std::make_unique<TtslHTTPReaderStream>(
        connection, body.Kind == TBodyFraming::ByChunks, request.ContentLength, true);
    FResponse->ResponseStream = std::make_unique<http_server_detail::TServerWriterStream>(*this);
    FResponse->TransferEncoding = "chunked";
    // The handler reads the body at its own pace.
    ClearDeadline();
    return true;
  }
  const bool complete = ReadBody(body);
  ClearDeadline();
  return complete;
}

std::chrono::steady_clock::time_point TSyncHTTPSession::BodyDeadline(
    std::chrono::steady_clock::time_point start, int64_t size) const {
  return start + std::chrono::milliseconds(HTTPServer().BodyTimeout()) +
         std::chrono::milliseconds(size * 1000 / TtslBaseHTTPServer::MinBodyRate);
}

void TSyncHTTPSession::ReadBodyBytes(TBytes& content, int64_t count) {
  // Never much more room than what has come: a declared size alone costs no memory.
  constexpr size_t kFirstPiece = 65536;
  auto left = static_cast<size_t>(count);
  while (left > 0) {
    const size_t have = content.size();
    const size_t piece = std::min(left, std::max(have, kFirstPiece));
    content.resize(have + piece);
    TextConnection().ReadBuffer(content.data() + have, static_cast<int>(piece));
    left -= piece;
  }
}

bool TSyncHTTPSession::ReadBody(const TBodyFraming& framing) {
  TtslTextConnection& connection = TextConnection();
  TtslHTTPRequestInfo& request = *FRequest;
  const auto tooLong = [](int64_t length) {
    tsl::DebugMsg("DUV HTTP server: Content Maximum length exceeded!!! (" + std::to_string(length) +
                  ")");
    return false;
  };
  const auto start = std::chrono::steady_clock::now();
  if (framing.Kind == TBodyFraming::ByLength && framing.Length > 0) {
    if (framing.Length > TtslBaseHTTPServer::MaxContentLength) return tooLong(framing.Length);
    SetDeadline(BodyDeadline(start, framing.Length));
    TBytes content;
    ReadBodyBytes(content, framing.Length);
    request.SetContent(std::move(content));
  } else if (framing.Kind == TBodyFraming::ByChunks) {
    // A chunked body is held to the same limit as a declared one.
    TBytes content;
    SetDeadline(BodyDeadline(start, 0));
    for (;;) {
      const int64_t size = ReadRequestChunkSize(connection);
      if (size == 0) break;
      const auto total = static_cast<int64_t>(content.size());
      if (size > TtslBaseHTTPServer::MaxContentLength - total)
        return tooLong(size > INT64_MAX - total ? INT64_MAX : total + size);
      SetDeadline(BodyDeadline(start, total + size));
      ReadBodyBytes(content, size);
      ReadRequestChunkEnd(connection);
    }
    ReadRequestTrailer(connection);
    request.ContentLength = static_cast<int64_t>(content.size());
    request.SetContent(std::move(content));
  }
  if (!request.QueryParams.empty() && request.Content().empty())
    request.SetContentString(request.QueryParams);
  return true;
}

void TSyncHTTPSession::RefuseRequest(const EHTTPFramingError& error) {
  ClearDeadline();
  SetIdle(false);
  tsl::DebugMsg("DUV HTTP server: refused a request from " + FRequest->RemoteIP + ": " +
                error.Message());
  FResponse->Reset();
  FResponse->ResponseNo = error.Status();
  FResponse->ResponseText = HTTPFramingReason(error.Fault());
  FCloseAfterResponse = true;
  SendResponseHeaders();
  TextConnection().flush();
  CloseAfterRefusal();
}

// The client may still be sending what follows the refused request. A close
// with unread data resets the connection, and the reset may destroy the
// answer before the client has read it; so this side ends its sending and
// reads on, for a short time, until the client closes.
void TSyncHTTPSession::CloseAfterRefusal() {
  constexpr auto kLinger = std::chrono::milliseconds(2000);
  constexpr int64_t kLingerBytes = 1 << 20;
  TtslTextConnection& connection = TextConnection();
  try {
    connection.Shutdown(SD_SEND);
    const auto end = std::chrono::steady_clock::now() + kLinger;
    char sink[4096];
    for (int64_t drained = 0; drained < kLingerBytes;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !connection.Readable(static_cast<int>(left.count()))) break;
      const int n = connection.ReadAvailable(sink, sizeof sink);
      if (n <= 0) break;
      drained += n;
    }
  } catch (const EtslException&) {
    // The client has reset the connection: nothing is left to wait for.
  }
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
