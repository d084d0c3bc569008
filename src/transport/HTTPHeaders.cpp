#include "transport/HTTPHeaders.h"

#include "core/digests/Base64.h"
#include "core/text/DateTimeUtils.h"
#include "core/text/TextParsing.h"
#include "platform/AsciiChars.h"
#include "platform/Streams.h"
#include "transport/TransportErrors.h"

namespace kx {

namespace http_headers_detail {

std::string SkipBlanks(const std::string& text, size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return text.substr(from);
}

// The text before the first occurrence of c; the whole text without it (the
// rest, after c, goes to rest).
std::string SplitFirst(const std::string& text, char c, std::string& rest) {
  const size_t at = text.find(c);
  if (at == std::string::npos) {
    rest.clear();
    return text;
  }
  rest = text.substr(at + 1);
  return text.substr(0, at);
}

}  // namespace http_headers_detail

// ---------------------------------------------------------------------------
// Header lists

void CheckHttpHeaderText(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32) throw EInvalidHttpHeader("Invalid http header");
}

void TtslHttpHeaderStringList::Put(int index, const std::string& value) {
  CheckHttpHeaderText(value);
  TStringList::Put(index, value);
}

void TtslHttpHeaderStringList::Insert(int index, const std::string& value) {
  CheckHttpHeaderText(value);
  TStringList::Insert(index, value);
}

void TtslHttpHeaderStringList::InsertObject(int index, const std::string& value,
                                            const TListObject& object) {
  CheckHttpHeaderText(value);
  TStringList::InsertObject(index, value, object);
}

int TtslHttpHeaderStringList::Add(const std::string& value) {
  CheckHttpHeaderText(value);
  return TStringList::Add(value);
}

int TtslHttpHeaderStringList::AddObject(const std::string& value, const TListObject& object) {
  CheckHttpHeaderText(value);
  return TStringList::AddObject(value, object);
}

// ---------------------------------------------------------------------------
// TtslHTTPHeaders

bool TtslHTTPHeaders::HeaderValue(const std::string& name, const std::string& line,
                                  std::string& value) {
  if (line.size() < name.size() + 1) return false;
  if (!SameText(line.substr(0, name.size()), name) || line[name.size()] != ':') return false;
  value = http_headers_detail::SkipBlanks(line, name.size() + 1);
  return true;
}

bool TtslHTTPHeaders::HeaderInt64(const std::string& name, const std::string& line,
                                  int64_t& value) {
  std::string text;
  if (!HeaderValue(name, line, text)) return false;
  value = StrToIntLenient(text);
  return true;
}

bool TtslHTTPHeaders::SplitHeader(const std::string& line, std::string& name, std::string& value) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  name = line.substr(0, colon);
  value = http_headers_detail::SkipBlanks(line, colon + 1);
  return true;
}

void TtslHTTPHeaders::Clear() {
  FCustomHeaders.Clear();
  FRawHeaders.Clear();
}

void TtslHTTPHeaders::ProcessRawHeaders() {
  for (int i = 0; i < FRawHeaders.Count(); ++i) {
    const std::string& line = FRawHeaders.At(i);
    if (ParseKnownHeader(line)) continue;
    std::string name, value;
    if (SplitHeader(line, name, value)) FCustomHeaders.SetValues(name, value);
  }
}

void TtslHTTPHeaders::AddHeader(const std::string& name, const std::string& value,
                                const std::string& defaultValue) {
  const std::string text = value.empty() ? defaultValue : value;
  if (text.empty()) return;
  const std::string line = name + ": " + text;
  const int index = FRawHeaders.IndexOfName(name);
  if (index >= 0 && !SameText(name, "Set-Cookie"))
    FRawHeaders.Put(index, line);
  else
    FRawHeaders.Add(line);
}

// ---------------------------------------------------------------------------
// Authentication

void TtslAuthentication::SetParam(const std::string& name, const std::string& value) {
  CheckHttpHeaderText(value);
  const int index = FParams.IndexOfName(name);
  if (index >= 0)
    FParams.Put(index, name + ":" + value);
  else
    FParams.Add(name + ":" + value);
}

void TtslBasicAuthentication::GetAuthorization(std::string& header) {
  const std::string user = Username();
  if (user.empty()) {
    header.clear();
    return;
  }
  header = "Basic " + Base64Encode(user + ":" + Password());
}

void TtslBasicAuthentication::ParseAuthorization(const std::string& header) {
  if (header.size() < 6 || UpperCase(header.substr(0, 6)) != "BASIC ")
    throw Exception("Not basic authentication");
  const std::string decoded = Base64DecodeToString(header.substr(6));
  std::string password;
  const std::string user = http_headers_detail::SplitFirst(decoded, ':', password);
  SetUsername(user);
  SetPassword(password);
}

void TtslOAuthAuthentication::ParseAuthorization(const std::string& header) {
  const size_t blank = header.find(' ');
  const std::string scheme = header.substr(0, blank);
  if (UpperCase(scheme) != "BEARER") throw Exception("Not OAuth authentication");
  FToken =
      blank == std::string::npos ? std::string() : http_headers_detail::SkipBlanks(header, blank);
}

// ---------------------------------------------------------------------------
// TtslHTTPRequestInfo

TtslHTTPRequestInfo::TtslHTTPRequestInfo() = default;
TtslHTTPRequestInfo::~TtslHTTPRequestInfo() = default;

bool TtslHTTPRequestInfo::ParseKnownHeader(const std::string& line) {
  std::string value;
  if (HeaderValue("host", line, Host)) return true;
  if (HeaderValue("accept", line, Accept)) return true;
  if (HeaderValue("accept-charset", line, AcceptCharset)) return true;
  if (HeaderValue("accept-encoding", line, AcceptEncoding)) return true;
  if (HeaderValue("content-type", line, ContentType)) return true;
  if (HeaderValue("content-encoding", line, ContentEncoding)) return true;
  if (HeaderValue("transfer-encoding", line, TransferEncoding)) return true;
  if (HeaderInt64("content-length", line, ContentLength)) return true;
  if (HeaderValue("User-Agent", line, UserAgent)) return true;
  if (HeaderValue("authorization", line, value)) {
    if (StartsText("basic ", value)) {
      SetBasicAuthentication(true);
      Authentication().ParseAuthorization(value);
    }
    return true;
  }
  if (HeaderValue("connection", line, Connection)) {
    KeepAlive = LowerCaseASCII(Connection) == "keep-alive";
    return true;
  }
  return false;
}

void TtslHTTPRequestInfo::Reset() {
  Clear();
  UserAgent = "DUV/1.0";
  Accept.clear();
  AcceptCharset.clear();
  AcceptEncoding.clear();
  Connection.clear();
  ContentEncoding.clear();
  ContentType.clear();
  RemoteIP.clear();
  Command.clear();
  Document.clear();
  FContent.clear();
  QueryParams.clear();
  Params.Clear();
  FBasicAuthentication = false;
  FAuthentication.reset();
}

TtslAuthentication& TtslHTTPRequestInfo::Authentication() {
  if (!FAuthentication) {
    if (FBasicAuthentication)
      FAuthentication = std::make_unique<TtslBasicAuthentication>();
    else if (FBearerAuthentication)
      FAuthentication = std::make_unique<TtslOAuthAuthentication>();
    else
      FAuthentication = std::make_unique<TtslNoAuthentication>();
  }
  return *FAuthentication;
}

std::string TtslHTTPRequestInfo::Username() {
  return Authentication().Username();
}
void TtslHTTPRequestInfo::SetUsername(const std::string& text) {
  Authentication().SetUsername(text);
}
std::string TtslHTTPRequestInfo::Password() {
  return Authentication().Password();
}
void TtslHTTPRequestInfo::SetPassword(const std::string& text) {
  Authentication().SetPassword(text);
}

void TtslHTTPRequestInfo::SetBasicAuthentication(bool value) {
  if (value != FBasicAuthentication) FAuthentication.reset();
  FBasicAuthentication = value;
}

std::string TtslHTTPRequestInfo::ContentString() const {
  return std::string(FContent.begin(), FContent.end());
}

void TtslHTTPRequestInfo::SetContentString(const std::string& text) {
  FContent.assign(text.begin(), text.end());
}

void TtslHTTPRequestInfo::SetContent(TBytes bytes) {
  FContent = std::move(bytes);
}

void TtslHTTPRequestInfo::BuildHeaders() {
  AddHeader("Host", Host);
  AddHeader("Accept", Accept);
  AddHeader("Accept-Charset", AcceptCharset);
  AddHeader("Accept-Encoding", AcceptEncoding);
  AddHeader("Content-Type", ContentType);
  AddHeader("Content-Encoding", ContentEncoding);
  AddHeader("Transfer-Encoding", TransferEncoding);
  if (!SameText(TransferEncoding, "chunked"))
    AddHeader("Content-Length", std::to_string(ContentLength));
  AddHeader("User-Agent", UserAgent);
  std::string authorization;
  Authentication().GetAuthorization(authorization);
  AddHeader("Authorization", authorization);
}

// ---------------------------------------------------------------------------
// TtslHTTPResponseInfo

TtslHTTPResponseInfo::TtslHTTPResponseInfo() = default;
TtslHTTPResponseInfo::~TtslHTTPResponseInfo() = default;

bool TtslHTTPResponseInfo::ParseKnownHeader(const std::string& line) {
  if (HeaderValue("content-type", line, ContentType)) return true;
  if (HeaderValue("content-encoding", line, ContentEncoding)) return true;
  if (HeaderInt64("content-length", line, ContentLength)) {
    HasContentLength = true;
    return true;
  }
  if (HeaderValue("connection", line, Connection)) return true;
  if (HeaderValue("location", line, Location)) return true;
  if (HeaderValue("transfer-encoding", line, TransferEncoding)) return true;
  return false;
}

void TtslHTTPResponseInfo::Reset() {
  Clear();
  Connection.clear();
  ContentEncoding.clear();
  ContentText.clear();
  ContentType.clear();
  ResponseText.clear();
  TransferEncoding.clear();
  Location.clear();
  ContentLength = 0;
  HasContentLength = false;
  ResponseNo = 0;
  ClearContentStream();
}

void TtslHTTPResponseInfo::ClearContentStream() {
  FOwnedContentStream.reset();
  FContentStream = nullptr;
  FFreeContentStream = true;
}

void TtslHTTPResponseInfo::SetContentStream(std::unique_ptr<TStream> stream) {
  FContentStream = stream.get();
  FOwnedContentStream = std::move(stream);
  FFreeContentStream = true;
}

void TtslHTTPResponseInfo::SetContentStream(TStream* stream) {
  FOwnedContentStream.reset();
  FContentStream = stream;
  FFreeContentStream = false;
}

std::string TtslHTTPResponseInfo::GetServerSoftware() const {
  return FServerSoftware.empty() ? std::string(DefaultServerSoftware) : FServerSoftware;
}

void TtslHTTPResponseInfo::BuildHeaders() {
  AddHeader("Content-Type", ContentType);
  AddHeader("Content-Encoding", ContentEncoding);
  AddHeader("Transfer-Encoding", TransferEncoding);
  if (!SameText(TransferEncoding, "chunked")) {
    const int64_t length =
        FContentStream ? FContentStream->Size() : static_cast<int64_t>(ContentText.size());
    AddHeader("Content-Length", std::to_string(length));
  }
  AddHeader("Server", GetServerSoftware());
  if (LastModified != 0) AddHeader("Last-Modified", RFC1123DateText(LastModified));
  TtslHttpHeaderStringList& custom = CustomHeaders();
  for (int i = 0; i < custom.Count(); ++i) AddHeader(custom.Names(i), custom.ValueFromIndex(i));
}

// ---------------------------------------------------------------------------
// TtslURI

void TtslURI::SetURI(const std::string& uri) {
  URI = uri;
  Host.clear();
  Port.clear();
  Parse(uri);
}

void TtslURI::Parse(const std::string& text) {
  std::string rest = text;
  size_t letters = 0;
  while (letters < rest.size() && ((rest[letters] >= 'A' && rest[letters] <= 'Z') ||
                                   (rest[letters] >= 'a' && rest[letters] <= 'z')))
    ++letters;
  if (letters < rest.size() && rest[letters] == ':') {
    Protocol = LowerCaseASCII(rest.substr(0, letters));
    rest.erase(0, letters + 1);
  }
  if (rest.compare(0, 2, "//") != 0) {
    Path = rest;
    return;
  }
  rest.erase(0, 2);
  Host = Fetch(rest, '/');
  Path = "/" + rest;
  std::string port;
  const std::string host = http_headers_detail::SplitFirst(Host, ':', port);
  if (Host.find(':') != std::string::npos) {
    Port = port;
    Host = host;
  } else {
    Port.clear();
  }
}

bool IsChunkedEncoding(const std::string& transferEncoding) {
  return SameText(TrimBlanks(transferEncoding), "chunked");
}

std::string SchemeHostPort(const std::string& url) {
  TtslURI uri(url);
  return uri.Protocol + "://" + uri.Host + ":" + uri.Port;
}

std::string DecodeQueryPiece(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      result.push_back(' ');
    } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      result.push_back('%');
      ++i;
    } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      result.push_back(
          static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      result.push_back(c);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Redaction of secrets in logged header lines

std::string RedactCookieValue(const std::string& value) {
  std::string result;
  std::string rest = value;
  while (!rest.empty()) {
    const std::string current = rest;
    std::string piece = TrimBlanks(http_headers_detail::SplitFirst(current, ';', rest));
    if (piece.empty()) continue;
    if (!result.empty()) result += "; ";
    const size_t equals = piece.find('=');
    result += equals == std::string::npos ? piece : piece.substr(0, equals) + "=***";
  }
  return result;
}

std::string RedactHeaderLine(const std::string& line) {
  std::string name, value;
  if (!TtslHTTPHeaders::SplitHeader(line, name, value)) return line;
  const std::string key = LowerCaseASCII(TrimBlanks(name));
  if (key == "authorization" || key == "proxy-authorization") {
    const size_t blank = value.find(' ');
    return name + ": " + (blank == std::string::npos ? "***" : value.substr(0, blank) + " ***");
  }
  if (key == "cookie" || key == "set-cookie") return name + ": " + RedactCookieValue(value);
  return line;
}

}  // namespace kx
