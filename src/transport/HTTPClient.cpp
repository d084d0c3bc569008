#include "transport/HTTPClient.h"

#include <algorithm>
#include <cstdint>

#include "core/text/TextParsing.h"
#include "platform/SysUtils.h"
#include "transport/DebugLog.h"
#include "transport/HTTPFraming.h"
#include "transport/TransportErrors.h"

namespace kx {

namespace http_client_detail {

std::string ToHex(int64_t value) {
  return value <= 0 ? std::string("0") : IntToHex(value, 1);
}

// Statuses whose responses never have a body.
bool HasNoBody(int status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// The leading hexadecimal digits of a chunk-size line. Too many digits
// saturate instead of wrapping, so that a size from the network can never
// come out small and end a body early.
int64_t ParseChunkSize(const std::string& text) {
  int64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    if (value > (INT64_MAX - digit) / 16) return INT64_MAX;
    value = value * 16 + digit;
  }
  return value;
}

bool IsCredentialHeader(const std::string& line) {
  std::string name, value;
  if (!TtslHTTPHeaders::SplitHeader(line, name, value)) return false;
  name = LowerCaseASCII(TrimBlanks(name));
  return name == "authorization" || name == "proxy-authorization" || name == "cookie";
}

}  // namespace http_client_detail

// ---------------------------------------------------------------------------
// Chunk sizes

int64_t ReadHTTPChunkSize(TtslTextConnection& connection) {
  std::string line;
  (void)connection.ReadLn(line, 1024);
  return http_client_detail::ParseChunkSize(TrimBlanks(line));
}

void WriteHTTPChunkSize(TtslTextConnection& connection, int64_t size) {
  connection.WriteLn(http_client_detail::ToHex(size));
}

// ---------------------------------------------------------------------------
// Cookies

void TtslCookieManager::SetCookie(const std::string& headerValue, const std::string& host) {
  std::string rest = headerValue;
  TCookie cookie;
  cookie.Host = LowerCaseASCII(host);
  bool first = true;
  while (!rest.empty()) {
    const size_t semicolon = rest.find(';');
    const std::string piece = TrimBlanks(rest.substr(0, semicolon));
    rest = semicolon == std::string::npos ? std::string() : rest.substr(semicolon + 1);
    if (first) {
      first = false;
      const size_t equals = piece.find('=');
      if (equals == std::string::npos || equals == 0) return;
      cookie.Name = TrimBlanks(piece.substr(0, equals));
      cookie.Value = TrimBlanks(piece.substr(equals + 1));
    } else if (SameText(piece, "secure")) {
      cookie.Secure = true;
    }
  }
  if (cookie.Name.empty()) return;
  auto same = std::find_if(FCookies.begin(), FCookies.end(), [&](const TCookie& c) {
    return c.Host == cookie.Host && c.Name == cookie.Name;
  });
  if (same != FCookies.end())
    *same = cookie;
  else
    FCookies.push_back(cookie);
}

std::string TtslCookieManager::GetCookies(const std::string& host, bool secure) const {
  const std::string key = LowerCaseASCII(host);
  std::string text;
  for (const TCookie& c : FCookies) {
    if (c.Host != key || (c.Secure && !secure)) continue;
    if (!text.empty()) text += "; ";
    text += c.Name + "=" + c.Value;
  }
  return text;
}

// ---------------------------------------------------------------------------
// Body streams

TtslHTTPReaderStream::TtslHTTPReaderStream(TtslTextConnection& connection, bool chunked,
                                           int64_t contentLength, bool strictFraming)
    : FConnection(connection),
      FChunked(chunked),
      FStrict(strictFraming),
      FRemaining(chunked ? 0 : contentLength) {
  if (FChunked) {
    FRemaining = ReadChunkSize();
    if (FRemaining <= 0) ReadTrailer();
  }
  if (FRemaining < 0) FRemaining = 0;
}

int64_t TtslHTTPReaderStream::ReadChunkSize() {
  return FStrict ? ReadRequestChunkSize(FConnection) : ReadHTTPChunkSize(FConnection);
}

void TtslHTTPReaderStream::ReadChunkEnd() {
  if (FStrict) {
    ReadRequestChunkEnd(FConnection);
    return;
  }
  std::string line;
  (void)FConnection.ReadLn(line, 1024);
}

// After the last chunk: the trailer lines up to the empty one.
void TtslHTTPReaderStream::ReadTrailer() {
  FRemaining = 0;
  if (FStrict) {
    ReadRequestTrailer(FConnection);
  } else {
    std::string line;
    while (FConnection.ReadLn(line, 1024) && !line.empty()) {
    }
  }
  FChunked = false;
}

int64_t TtslHTTPReaderStream::Read(void* buffer, int64_t count) {
  if (FRemaining <= 0 || count <= 0) return 0;
  const int n = static_cast<int>(std::min<int64_t>({count, FRemaining, 1 << 30}));
  FConnection.ReadBuffer(buffer, n);
  FRemaining -= n;
  FPosition += n;
  if (FChunked && FRemaining == 0) {
    ReadChunkEnd();
    FRemaining = ReadChunkSize();
    if (FRemaining <= 0) ReadTrailer();
  }
  return n;
}

int64_t TtslHTTPReaderStream::Write(const void*, int64_t) {
  throw Exception("cannot write to HTTP reader stream.");
}

int64_t TtslHTTPReaderStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target;
  if (origin == soBeginning)
    target = offset;
  else if (origin == soCurrent)
    target = FPosition + offset;
  else
    throw Exception("seek error on HTTP reader stream.");
  if (target < FPosition)
    throw Exception("seek error on HTTP reader stream. (can't seek backwards)");
  char piece[1024];
  while (FPosition < target) {
    const int64_t n = Read(piece, std::min<int64_t>(sizeof piece, target - FPosition));
    if (n <= 0) throw Exception("seek error on HTTP reader stream. (end of stream)");
  }
  return FPosition;
}

TtslHTTPWriterStream::TtslHTTPWriterStream(TtslTextConnection& connection, bool chunked)
    : FConnection(connection), FChunked(chunked) {}

int64_t TtslHTTPWriterStream::Read(void*, int64_t) {
  throw Exception("cannot read from HTTP writer stream.");
}

int64_t TtslHTTPWriterStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return count;
  if (FChunked) WriteHTTPChunkSize(FConnection, count);
  FConnection.WriteBuffer(buffer, static_cast<int>(count));
  if (FChunked) FConnection.WriteLn("");
  FPosition += count;
  return count;
}

// ---------------------------------------------------------------------------
// TtslHTTPClient

TtslHTTPClient::TtslHTTPClient() {
  SetPort(80);
  SetTimeout(60000);
}

TtslHTTPClient::~TtslHTTPClient() = default;

void TtslHTTPClient::Disconnect() {
  FDisconnectedByUser = true;
  TtslTCPClientSession::Disconnect();
}

TtslCookieManager& TtslHTTPClient::CookieManager() {
  if (!FCookieManager) FCookieManager = std::make_unique<TtslCookieManager>();
  return *FCookieManager;
}

void TtslHTTPClient::Trace(const std::string& text) {
  if (FVerbose) tsl::DebugMsg(text);
}

std::string TtslHTTPClient::ConnectionDetails() {
  try {
    return Host() + ":" + std::to_string(Port()) + ", local:" + Connection().LocalIP() + ":" +
           std::to_string(Connection().LocalPort());
  } catch (const Exception&) {
    return Host() + ":" + std::to_string(Port());
  }
}

TtslHTTPClient::TOrigin TtslHTTPClient::OriginOf(const TtslURI& uri) {
  TOrigin origin;
  origin.Protocol = LowerCaseASCII(uri.Protocol.empty() ? std::string("http") : uri.Protocol);
  origin.Host = LowerCaseASCII(uri.Host);
  const int defaultPort = origin.Protocol == "https" ? 443 : 80;
  int32_t port = 0;
  origin.Port = !uri.Port.empty() && TryStrToInt(uri.Port, port) ? port : defaultPort;
  return origin;
}

bool TtslHTTPClient::SameOrigin(const TOrigin& a, const TOrigin& b) {
  return a.Protocol == b.Protocol && a.Host == b.Host && a.Port == b.Port;
}

void TtslHTTPClient::SendRequestHeaders(const std::string& method, const TtslURI& uri) {
  FResponse.Reset();
  const int defaultPort = LowerCaseASCII(uri.Protocol) == "https" ? 443 : 80;
  const int port = uri.Port.empty() ? defaultPort : StrToInt(uri.Port);
  TtslTextConnection& connection = Connection();
  if (Connected() && connection.Transport() && connection.Buffered() == 0 &&
      connection.Transport()->Readable(0)) {
    char probe;
    if (connection.Transport()->Peek(&probe, 1) == 0) SetHost("");
  }
  if (uri.Host != Host() || port != Port() || !Connected()) {
    SetHost(uri.Host);
    SetPort(port);
    DropConnection();
    Trace("HTTP connect " + Host() + " " + std::to_string(Port()));
    Connect(ConnectTimeout());
    FKeepConnection = FKeepAlive;
    Trace("HTTP connected to " + ConnectionDetails());
  } else {
    Trace("HTTP reusing current connection " + ConnectionDetails());
  }
  FRequest.Host = uri.Host;
  if (!uri.Port.empty() && port != defaultPort) FRequest.Host += ":" + std::to_string(port);
  FRequest.Command = method;
  FRequest.Document = uri.Path;
  FRequest.BuildHeaders();
  // The Cookie line is rebuilt for every request: a line left from another
  // host must never travel on.
  TtslHttpHeaderStringList& raw = FRequest.RawHeaders();
  for (int i = raw.Count() - 1; i >= 0; --i)
    if (SameText(TrimBlanks(raw.Names(i)), "Cookie")) raw.Delete(i);
  if (FUseCookies && FCookieManager)
    FRequest.AddHeader("Cookie", FCookieManager->GetCookies(uri.Host, defaultPort == 443));
  const std::string requestLine =
      FRequest.Command + " " + FRequest.Document + " HTTP/" + FProtocolVersion;
  Trace("HTTP sending first command");
  Trace("request = " + requestLine);
  connection.WriteLn(requestLine);
  for (int i = 0; i < raw.Count(); ++i) {
    const std::string& line = raw.At(i);
    if (FWithoutCredentials && http_client_detail::IsCredentialHeader(line)) continue;
    Trace("request hdr = " + RedactHeaderLine(line));
    connection.WriteLn(line);
  }
  connection.WriteLn("");
}

int TtslHTTPClient::ReadResponseHeaders() {
  FResponse.Reset();
  TtslTextConnection& connection = Connection();
  if (!connection.Readable(Timeout())) {
    FResponse.ResponseNo = NoResponse;
    FResponse.ResponseText = "Timeout on HTTP Response";
    return NoResponse;
  }
  std::string line;
  (void)connection.ReadLn(line, 1024);
  if (line.empty()) {
    FResponse.ResponseNo = NoResponse;
    FResponse.ResponseText = "No HTTP Response or EOF";
    return NoResponse;
  }
  Trace("response = " + line);
  std::string rest = line;
  const std::string version = Fetch(rest, ' ');
  const size_t slash = version.find('/');
  if ((slash == std::string::npos ? std::string() : version.substr(slash + 1)) != "1.1")
    FKeepConnection = false;
  const std::string code = Fetch(rest, ' ');
  const int status = StrToIntLenient(code);
  if (status < 100 || status >= 600)
    throw EtslBadHTTPResponse("Invalid HTTP Response Code (" + code + ")");
  FResponse.ResponseNo = status;
  FResponse.ResponseText = rest;
  FResponse.ContentLength = 0;
  int count = 0;
  for (;;) {
    (void)connection.ReadLn(line, 1024);
    if (line.empty()) break;
    if (++count > MaxResponseHeaders)
      throw EtslBadHTTPResponse("Too many HTTP response header lines");
    Trace("response hdr = " + RedactHeaderLine(line));
    FResponse.RawHeaders().Add(line);
  }
  FResponse.ProcessRawHeaders();
  if (FUseCookies) ProcessCookies();
  return status;
}

int64_t TtslHTTPClient::ReadChunkSize() {
  return ReadHTTPChunkSize(Connection());
}

void TtslHTTPClient::WriteChunkSize(int64_t size) {
  WriteHTTPChunkSize(Connection(), size);
}

void TtslHTTPClient::ProcessCookies() {
  TtslHttpHeaderStringList& raw = FResponse.RawHeaders();
  for (int i = 0; i < raw.Count(); ++i) {
    std::string name, value;
    if (TtslHTTPHeaders::SplitHeader(raw.At(i), name, value) &&
        LowerCaseASCII(TrimBlanks(name)) == "set-cookie")
      CookieManager().SetCookie(value, FCurrentURI ? FCurrentURI->Host : Host());
  }
}

void TtslHTTPClient::ReadResponseBody(TStream& responseStream) {
  TtslTextConnection& connection = Connection();
  if (IsChunkedEncoding(FResponse.TransferEncoding)) {
    std::string line;
    for (;;) {
      const int64_t size = ReadChunkSize();
      if (size <= 0) break;
      connection.ReadStreamData(responseStream, size);
      if (FOnChunkReceived) FOnChunkReceived(*this, responseStream);
      (void)connection.ReadLn(line, 1024);
    }
    while (connection.ReadLn(line, 1024) && !line.empty()) {
    }
    return;
  }
  if (SameText(FRequest.Command, "HEAD") || http_client_detail::HasNoBody(FResponse.ResponseNo))
    return;
  if (FResponse.HasContentLength) {
    if (FResponse.ContentLength > 0)
      connection.ReadStreamData(responseStream, FResponse.ContentLength);
  } else {
    connection.ReadStreamData(responseStream, 0);
  }
}

int TtslHTTPClient::SendRequest(const std::string& method, const std::string& url,
                                TStream& responseStream, TStream& requestStream) {
  std::lock_guard guard(FLock);
  Trace("HTTPCommand " + url);
  FKeepConnection = FKeepAlive;
  FCurrentURI = std::make_unique<TtslURI>(url);
  const TOrigin origin = OriginOf(*FCurrentURI);
  FWithoutCredentials = false;
  if (!FKeepConnection) SetHost("");
  int attempts = FHandleRedirects ? FRedirectMaximum : 1;
  const int64_t responseSize = responseStream.Size();
  const int64_t requestPosition = requestStream.Position();
  bool retry;
  int status = 0;
  struct TCleanup {
    TtslHTTPClient& Self;
    ~TCleanup() {
      try {
        if (!Self.FKeepConnection) {
          Self.DropConnection();
          Self.FConnectionUsed = false;
        }
      } catch (const std::exception&) {
      }
      Self.FCurrentURI.reset();
      Self.FWithoutCredentials = false;
    }
  } cleanup{*this};
  do {
    retry = false;
    FDisconnectedByUser = false;
    responseStream.SetSize(responseSize);
    responseStream.SetPosition(responseSize);
    requestStream.SetPosition(requestPosition);
    FRequest.ContentLength = requestStream.Size() - requestPosition;
    try {
      SendRequestHeaders(method, *FCurrentURI);
      TtslTextConnection& connection = Connection();
      if (!IsChunkedEncoding(FRequest.TransferEncoding)) {
        connection.WriteStreamData(requestStream, FRequest.ContentLength);
      } else {
        WriteChunkSize(FRequest.ContentLength);
        connection.WriteStreamData(requestStream, FRequest.ContentLength);
        connection.WriteLn("");
        WriteChunkSize(0);
        connection.WriteLn("");
      }
      connection.flush();
      status = ReadResponseHeaders();
      if (status != NoResponse) ReadResponseBody(responseStream);
    } catch (const EtslSocketError& e) {
      tsl::DebugMsg("HTTP client socket error ignored. (" + e.Message() + ")");
      FResponse.ResponseNo = NoResponse;
      FResponse.ResponseText = "HTTP socket error (" + e.Message() + ")";
      status = NoResponse;
    } catch (...) {
      tsl::DebugMsg("HTTP client socket unknown exception caught");
      try {
        Connection().Reset();
        DropConnection();
      } catch (const std::exception&) {
      }
      SetHost("");
      throw;
    }
    if (status != NoResponse) FConnectionUsed = true;
    if (status == NoResponse) {
      try {
        Connection().Reset();
        DropConnection();
      } catch (const std::exception&) {
      }
      SetHost("");
      if (FKeepConnection && FConnectionUsed && !FDisconnectedByUser) {
        FConnectionUsed = false;
        retry = true;
      }
    }
    if (status >= 300 && status <= 399) {
      if (FResponse.Location.empty()) break;
      TtslURI next = *FCurrentURI;
      next.Parse(FResponse.Location);
      const TOrigin target = OriginOf(next);
      if (origin.Protocol == "https" && target.Protocol != "https") {
        tsl::DebugMsg("HTTP redirect from https to " + target.Protocol +
                      " refused: " + FResponse.Location);
        break;
      }
      *FCurrentURI = next;
      FWithoutCredentials = !SameOrigin(origin, target);
      --attempts;
    }
  } while (retry || (status >= 300 && status <= 399 && attempts > 0));
  return FResponse.ResponseNo;
}

int TtslHTTPClient::DoRequest(const std::string& method, const std::string& url,
                              TStream& responseStream, TStream& requestStream) {
  const int status = SendRequest(method, url, responseStream, requestStream);
  if (FRaiseOnError && (status < 200 || status > 299)) {
    char text[64];
    std::snprintf(text, sizeof text, "DUV HTTP Client Response code #%d, ", status);
    throw EtslHTTPProtocolException(status, FResponse.ResponseText,
                                    std::string(text) + FResponse.ResponseText);
  }
  return status;
}

void TtslHTTPClient::DoRequestText(const std::string& method, const std::string& url,
                                   std::string& responseText, const std::string& requestText) {
  TStringStream request(requestText);
  TStringStream response;
  try {
    DoRequest(method, url, response, request);
  } catch (const EtslHTTPProtocolException&) {
    responseText = response.DataString();
    throw;
  }
  responseText = response.DataString();
}

std::string TtslHTTPClient::Get(const std::string& url) {
  std::string result;
  DoRequestText("GET", url, result, {});
  return result;
}

int TtslHTTPClient::Get(const std::string& url, TStream& responseStream) {
  TStringStream empty;
  return DoRequest("GET", url, responseStream, empty);
}

int TtslHTTPClient::Post(const std::string& url, TStream& requestStream, TStream& responseStream) {
  return DoRequest("POST", url, responseStream, requestStream);
}

std::string TtslHTTPClient::Post(const std::string& url, const std::string& requestText) {
  std::string result;
  DoRequestText("POST", url, result, requestText);
  return result;
}

std::unique_ptr<TStream> TtslHTTPClient::BeginPost(const std::string& url) {
  FRequest.TransferEncoding = "chunked";
  FRequest.ContentLength = 0;
  TtslURI uri(url);
  SendRequestHeaders("POST", uri);
  return std::make_unique<TtslHTTPWriterStream>(Connection(), true);
}

std::unique_ptr<TStream> TtslHTTPClient::EndPost(int& status) {
  WriteChunkSize(0);
  Connection().WriteLn("");
  Connection().flush();
  status = ReadResponseHeaders();
  if (status == NoResponse) return std::make_unique<TtslHTTPReaderStream>(Connection(), false, 0);
  return std::make_unique<TtslHTTPReaderStream>(
      Connection(), IsChunkedEncoding(FResponse.TransferEncoding), FResponse.ContentLength);
}

}  // namespace kx
