#include "connection/HL7Handler.h"

#include "core/digests/Base64.h"
#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "users/HL7Security.h"

namespace kx {

namespace {

struct TPayloadKindRow {
  TEncryptionType Kind;
  const char* MediaType;
  const char* EncodingName;
};

// Tried in this order; comparisons are exact.
constexpr TPayloadKindRow kPayloadKinds[] = {
    {etPGP, "application/pgp-encrypted", "pgp-encrypted"},
    {etPKI, "application/pki-encrypted", "base64-pki-encrypted"},
    {etGnuPG, "application/gnupg-encrypted", "gnupg-encrypted"},
};

// The DER object identifier of PKCS#7 signed data.
constexpr char kSignedDataOID[] = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02";
constexpr size_t kSignedDataOIDLength = sizeof kSignedDataOID - 1;

}  // namespace

// ---------------------------------------------------------------------------
// THL7HandlerHeaderList

void THL7HandlerHeaderList::CheckSafe(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32) throw Exception("Unsafe header");
}

void THL7HandlerHeaderList::Add(const std::string& name, const std::string& value) {
  CheckSafe(name);
  CheckSafe(value);
  FLines.Add(Trim(name) + ": " + Trim(value));
}

void THL7HandlerHeaderList::SetValue(const std::string& name, const std::string& value) {
  CheckSafe(name);
  CheckSafe(value);
  const std::string trimmed = Trim(name);
  const std::string line = trimmed + ": " + Trim(value);
  for (int i = 0; i < FLines.Count(); ++i)
    if (SameText(Trim(FLines.Names(i)), trimmed)) {
      FLines.Put(i, line);
      return;
    }
  FLines.Add(line);
}

void THL7HandlerHeaderList::AddTo(TStrings& lines) const {
  for (int i = 0; i < FLines.Count(); ++i) lines.Add(FLines.At(i));
}

// ---------------------------------------------------------------------------
// THL7Handler

THL7Handler::THL7Handler(THL7HandlerSettings settings, IUserSubsystemControllerInternalPtr users)
    : FSettings(std::move(settings)), FUsers(std::move(users)) {
  FRequestHeaders.SetNameValueSeparator(':');
  CloseConnection = FSettings.NoKeepAlive;
}

THL7Handler::~THL7Handler() = default;

bool THL7Handler::ClientCertificateIssuer(std::string& issuer) const {
  issuer.clear();
  return false;
}

void THL7Handler::Reset() {
  FSecurity.reset();
  FData.clear();
  FParams.Clear();
  FRequestHeaders.Clear();
  FResponseHeaders.Clear();
  FResponseStream.reset();
  FPayloadKind = etNone;
  FPayloadMediaType.clear();
  Path.clear();
  RemoteIP.clear();
  UserAgent.clear();
  UserName.clear();
  Password.clear();
  RequestContentType.clear();
  ResponseText.clear();
  ResponseContentType.clear();
  ResponseContentEncoding.clear();
  RawResponseHead.clear();
  StatusCode = 200;
  PermissionBits = 0;
  IsPIT = false;
  CloseConnection = FSettings.NoKeepAlive;
}

void THL7Handler::SetData(const std::string& data) {
  FData = data;
}

TMemoryStream& THL7Handler::ResponseStream() {
  if (!FResponseStream) FResponseStream = std::make_unique<TMemoryStream>();
  return *FResponseStream;
}

std::unique_ptr<TMemoryStream> THL7Handler::TakeResponseStream() {
  return std::move(FResponseStream);
}

void THL7Handler::SetPayloadKind(const std::string& contentType, const std::string& contentEncoding,
                                 const std::string& acceptEncoding, const std::string& accept) {
  for (const TPayloadKindRow& row : kPayloadKinds) {
    if (acceptEncoding == row.MediaType || contentType == row.MediaType ||
        accept == row.MediaType || contentEncoding == row.EncodingName ||
        acceptEncoding == row.EncodingName) {
      FPayloadKind = row.Kind;
      FPayloadMediaType = row.MediaType;
      return;
    }
  }
  FPayloadKind = etNone;
  FPayloadMediaType = acceptEncoding;
}

std::string THL7Handler::SniffPayloadKind(const std::string& body) {
  const std::string head = body.substr(0, 40);
  if (head.find("-----BEGIN PGP") != std::string::npos)
    return head.find("GnuPG") != std::string::npos ? "application/gnupg-encrypted"
                                                   : "application/pgp-encrypted";
  const std::string_view oid(kSignedDataOID, kSignedDataOIDLength);
  for (const size_t at : {size_t{2}, size_t{3}})
    if (head.size() >= at + oid.size() && std::string_view(head).substr(at, oid.size()) == oid)
      return "application/pki-encrypted";
  if (body.size() > 40) {
    std::string decoded;
    try {
      decoded = Base64DecodeToString(head);
    } catch (const std::exception&) {
      return {};
    }
    if (decoded.substr(0, 30).find(oid) != std::string::npos) return "application/pki-encrypted";
  }
  return {};
}

bool THL7Handler::IsLocalClient() const {
  return !RemoteIP.empty() && FSettings.LocalNetworks.Contains(RemoteIP);
}

bool THL7Handler::Login(const std::string& userName, const std::string& password) {
  if (!FUsers || Trim(userName).empty()) return false;
  int32_t bits = 0;
  if (!FUsers->Logon(Trim(userName), Trim(password), RemoteIP, bits)) return false;
  UserName = Trim(userName);
  Password = password;
  PermissionBits = bits;
  FSecurity = std::make_unique<THL7Security>(UserName, bits);
  return true;
}

bool THL7Handler::LoginWithRequestCredentials() {
  return Login(UserName, Password);
}

bool THL7Handler::AuthenticateAndSecure() {
  FSecurity.reset();
  PermissionBits = 0;
  if (IsLocalClient() && FPayloadKind == etNone) return LoginWithRequestCredentials();
  return false;
}

std::string THL7Handler::RedirectHead(const std::string& url) {
  return "HTTP/1.1 307 Temporary Redirect\r\nContent-Length: 0\r\nLocation: " + url;
}

void THL7Handler::HTMLResponse(int status, const std::string& text) {
  ResponseText = "<html><body>" + text + "</body></html>";
  ResponseContentType = "text/html";
  StatusCode = status;
}

void THL7Handler::AccessDenied(const std::string&) {
  StatusCode = 401;
  ResponseContentType = "application/error";
  ResponseText = ExceptionFactory().ErrorToText("EHL7AccessException", AccessDeniedText,
                                                elApplicationServer, "THL7Handler", "0");
}

void THL7Handler::UnsupportedCommand() {
  StatusCode = 405;
  ResponseContentType = "application/error";
  ResponseText = "Unsupported Command type";
}

void THL7Handler::HandleException(const std::exception& error) {
  if (const auto* http = dynamic_cast<const EHTTPError*>(&error)) {
    StatusCode = http->StatusCode();
    ResponseContentType = "text/plain";
    ResponseText.clear();
    return;
  }
  StatusCode = 400;
  ResponseContentType = "application/error";
  ResponseText = ExceptionFactory().ExceptionToText(error);
}

}  // namespace kx
