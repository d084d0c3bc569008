// The HTTP message model shared by the HTTP client and server: request and
// response information (raw header lines plus the well-known headers as
// fields), header lists that refuse control characters, the URI splitter, the
// decoding of query parameters and the Authorization header classes.
//
// Thread safety: each object belongs to one request of one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

class TStream;

// Header entries "name:value"; look-ups by name ignore case.
class TtslHeaderList : public TStringList {
 public:
  TtslHeaderList() { SetNameValueSeparator(':'); }
};

// A string list that refuses every string holding a character with a code from
// 0 to 31 (EInvalidHttpHeader "Invalid http header"), so that no line break
// gets into a header that is written or read.
class TtslHttpHeaderStringList : public TStringList {
 public:
  TtslHttpHeaderStringList() { SetNameValueSeparator(':'); }
  void Put(int index, const std::string& value) override;
  void Insert(int index, const std::string& value) override;
  void InsertObject(int index, const std::string& value, const TListObject& object) override;
  int Add(const std::string& value) override;
  int AddObject(const std::string& value, const TListObject& object) override;
};

// Raises EInvalidHttpHeader when the text holds a character below 32.
void CheckHttpHeaderText(const std::string& text);

class TtslHTTPHeaders : public TObject {
 public:
  TtslHTTPHeaders() = default;
  TtslHTTPHeaders(const TtslHTTPHeaders&) = delete;
  TtslHTTPHeaders& operator=(const TtslHTTPHeaders&) = delete;

  // Takes a well-known header into its field; false for any other line.
  virtual bool ParseKnownHeader(const std::string& line) { return false; }

  // True when line is "name:" (name compared without case) followed by the
  // value, which is given without its leading blanks and tabs.
  static bool HeaderValue(const std::string& name, const std::string& line, std::string& value);
  static bool HeaderInt64(const std::string& name, const std::string& line, int64_t& value);
  static bool SplitHeader(const std::string& line, std::string& name, std::string& value);
  void Clear();
  // Every raw line that ParseKnownHeader does not take becomes a custom header.
  void ProcessRawHeaders();
  // Adds or replaces the raw line "name: value" (defaultValue when value is
  // empty; nothing when both are). "Set-Cookie" lines repeat instead.
  void AddHeader(const std::string& name, const std::string& value,
                 const std::string& defaultValue = {});

  TtslHttpHeaderStringList& CustomHeaders() { return FCustomHeaders; }
  TtslHttpHeaderStringList& RawHeaders() { return FRawHeaders; }

 private:
  TtslHttpHeaderStringList FCustomHeaders;
  TtslHttpHeaderStringList FRawHeaders;
};

// ---------------------------------------------------------------------------
// Authentication

class TtslAuthentication : public TObject {
 public:
  virtual ~TtslAuthentication() = default;
  virtual void GetToken(std::string& token) {}
  virtual void SetToken(const std::string& token) {}
  // The Authorization header value; empty when there is nothing to send.
  virtual void GetAuthorization(std::string& header) { header.clear(); }
  virtual void ParseAuthorization(const std::string& header) {}

  TtslHeaderList& Params() { return FParams; }
  std::string Username() const { return FParams.Values("Username"); }
  std::string Password() const { return FParams.Values("Password"); }
  void SetUsername(const std::string& text) { SetParam("Username", text); }
  void SetPassword(const std::string& text) { SetParam("Password", text); }

 private:
  void SetParam(const std::string& name, const std::string& value);
  TtslHeaderList FParams;
};

class TtslBasicAuthentication : public TtslAuthentication {
 public:
  void GetAuthorization(std::string& header) override;
  // Raises Exception "Not basic authentication" for another scheme.
  void ParseAuthorization(const std::string& header) override;
};

class TtslNoAuthentication : public TtslAuthentication {};

class TtslOAuthAuthentication : public TtslAuthentication {
 public:
  void GetToken(std::string& token) override { token = FToken; }
  void SetToken(const std::string& token) override { FToken = token; }
  void GetAuthorization(std::string& header) override { header = "Bearer " + FToken; }
  // Raises Exception "Not OAuth authentication" for another scheme.
  void ParseAuthorization(const std::string& header) override;

 private:
  std::string FToken;
};

// ---------------------------------------------------------------------------
// Request and response

class TtslHTTPRequestInfo : public TtslHTTPHeaders {
 public:
  TtslHTTPRequestInfo();
  ~TtslHTTPRequestInfo() override;

  bool ParseKnownHeader(const std::string& line) override;
  void Reset();
  // Made on first use: Basic, else Bearer, else none.
  TtslAuthentication& Authentication();
  std::string Username();
  void SetUsername(const std::string& text);
  std::string Password();
  void SetPassword(const std::string& text);
  void SetBasicAuthentication(bool value);
  bool BasicAuthentication() const { return FBasicAuthentication; }
  void SetBearerAuthentication(bool value) { FBearerAuthentication = value; }
  bool BearerAuthentication() const { return FBearerAuthentication; }
  std::string ContentString() const;
  void SetContentString(const std::string& text);
  void SetContent(TBytes bytes);
  const TBytes& Content() const { return FContent; }
  void BuildHeaders();

  std::string Accept;
  std::string AcceptCharset;
  std::string AcceptEncoding;
  std::string Command;
  std::string Connection;
  std::string ContentEncoding;
  int64_t ContentLength = 0;
  std::string ContentType;
  std::string Document;
  std::string Host;
  std::string Version;
  bool KeepAlive = false;
  TStringList Params;
  std::string QueryParams;
  std::string RawHTTPCommand;
  std::string RemoteIP;
  std::string TransferEncoding;
  std::string UserAgent{"DUV/1.0"};
  // The body as a stream in the server's streaming mode.
  std::unique_ptr<TStream> PostStream;

 private:
  std::unique_ptr<TtslAuthentication> FAuthentication;
  bool FBasicAuthentication = false;
  bool FBearerAuthentication = false;
  TBytes FContent;
};

class TtslHTTPResponseInfo : public TtslHTTPHeaders {
 public:
  static constexpr const char* DefaultServerSoftware = "DUV HTTP Server";

  TtslHTTPResponseInfo();
  ~TtslHTTPResponseInfo() override;

  bool ParseKnownHeader(const std::string& line) override;
  void Reset();
  std::string GetServerSoftware() const;
  void SetServerSoftware(const std::string& text) { FServerSoftware = text; }
  void BuildHeaders();

  // The body as a stream, owned by the response (FreeContentStream true) ...
  void SetContentStream(std::unique_ptr<TStream> stream);
  // ... or owned by the caller (FreeContentStream false).
  void SetContentStream(TStream* stream);
  TStream* ContentStream() const { return FContentStream; }
  bool FreeContentStream() const { return FFreeContentStream; }
  // Drops the content stream (freeing it when owned).
  void ClearContentStream();

  std::string Connection;
  std::string ContentEncoding;
  int64_t ContentLength = 0;
  bool HasContentLength = false;
  std::string ContentText;
  std::string ContentType;
  TDateTime LastModified = 0;
  std::string Location;
  int ResponseNo = 0;
  std::string ResponseText;
  std::string TransferEncoding;
  // The server's chunked writer in streaming mode.
  std::unique_ptr<TStream> ResponseStream;

 private:
  TStream* FContentStream = nullptr;
  std::unique_ptr<TStream> FOwnedContentStream;
  bool FFreeContentStream = true;
  std::string FServerSoftware;
};

// ---------------------------------------------------------------------------
// URI

class TtslURI : public TObject {
 public:
  TtslURI() = default;
  explicit TtslURI(const std::string& uri) { SetURI(uri); }
  void SetURI(const std::string& uri);
  // Splits text into protocol, host, port and path. A reference without "//"
  // sets only the path and keeps host and port (a relative redirect).
  void Parse(const std::string& text);

  std::string Host;
  std::string Path;
  std::string Port;
  std::string Protocol;
  std::string URI;
};

// Whether a Transfer-Encoding value is "chunked".
bool IsChunkedEncoding(const std::string& transferEncoding);

// Protocol + "://" + Host + ":" + Port of a URL.
std::string SchemeHostPort(const std::string& url);
// "%%" -> "%", "%" and two hex digits -> that byte, "+" -> blank; any other "%" stays.
std::string DecodeQueryPiece(const std::string& text);

// The text of a header line as logs may show it: the values of Authorization,
// Proxy-Authorization, Cookie and Set-Cookie are hidden.
std::string RedactHeaderLine(const std::string& line);
// A Cookie header value with every cookie's value hidden ("a=***; b=***").
std::string RedactCookieValue(const std::string& value);

}  // namespace kx
