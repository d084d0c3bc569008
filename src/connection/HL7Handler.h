// The request and response of one HTTP request to the server: what the
// listener fills in (path, peer, headers, parameters, body), what the path
// handlers set (status, content type, headers, body) and the authentication
// of the request.
//
// Thread safety: one handler serves one request on one connection thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "connection/PeerNetworks.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "users/UserSubsystemIntf.h"

namespace kx {

class THL7Security;
class TMemoryStream;

// An error answered with its own HTTP status.
class EHTTPError : public Exception {
 public:
  EHTTPError(int statusCode, const std::string& message)
      : Exception(message), FStatusCode(statusCode) {}
  int StatusCode() const { return FStatusCode; }

 private:
  int FStatusCode;
};

// The encryption kind of a request body.
enum TEncryptionType : uint8_t { etNone = 0, etPGP = 1, etPKI = 3, etGnuPG = 4 };

// Response header lines "name: value"; names and values with control
// characters are refused so that no line can be split in two.
class THL7HandlerHeaderList {
 public:
  THL7HandlerHeaderList() { FLines.SetNameValueSeparator(':'); }
  // Raises Exception "Unsafe header" when any character is below 32.
  static void CheckSafe(const std::string& text);
  void Add(const std::string& name, const std::string& value);
  // Replaces the line of that name, or adds one.
  void SetValue(const std::string& name, const std::string& value);
  void AddTo(TStrings& lines) const;
  void Clear() { FLines.Clear(); }
  const TStringList& Lines() const { return FLines; }

 private:
  TStringList FLines;
};

// What the handler needs to know of the server's settings.
struct THL7HandlerSettings {
  // The networks whose plain requests may log on with a password.
  TPeerNetworks LocalNetworks;
  bool NoKeepAlive = true;
  bool CompressResponses = true;
  // The hub's destination server for a name under "/vantor/" (upper-cased),
  // or empty; none: the hub relays to no one.
  std::function<std::string(const std::string& name)> VantorDestination;
};

class THL7Handler {
 public:
  static constexpr const char* AccessDeniedText =
      "Your Username, signature or password are incorrect";

  THL7Handler(THL7HandlerSettings settings, IUserSubsystemControllerInternalPtr users);
  virtual ~THL7Handler();
  THL7Handler(const THL7Handler&) = delete;
  THL7Handler& operator=(const THL7Handler&) = delete;

  virtual bool IsSecure() const { return false; }
  virtual bool HasClientCertificate() const { return false; }
  virtual std::string ClientCertificateSubject() const { return {}; }
  virtual bool ClientCertificateIssuer(std::string& issuer) const;

  void Reset();
  void SetData(const std::string& data);
  const std::string& Data() const { return FData; }
  TStringList& Params() { return FParams; }
  TStringList& RequestHeaders() { return FRequestHeaders; }
  THL7HandlerHeaderList& ResponseHeaders() { return FResponseHeaders; }

  std::string Path;
  std::string RemoteIP;
  std::string UserAgent;
  std::string UserName;
  std::string Password;
  std::string RequestContentType;
  std::string ResponseText;
  std::string ResponseContentType;
  std::string ResponseContentEncoding;
  std::string RawResponseHead;
  int StatusCode = 200;
  int32_t PermissionBits = 0;
  bool IsPIT = false;
  bool CloseConnection = false;
  bool CompressResponses() const { return FSettings.CompressResponses; }

  // The response body as a stream, made on first use; UsesResponseStream
  // tells the listener to send it instead of ResponseText.
  TMemoryStream& ResponseStream();
  bool UsesResponseStream() const { return static_cast<bool>(FResponseStream); }
  std::unique_ptr<TMemoryStream> TakeResponseStream();

  // Payload kind from the request's Content-Type, Content-Encoding,
  // Accept-Encoding and Accept; the recognised media type is kept.
  void SetPayloadKind(const std::string& contentType, const std::string& contentEncoding,
                      const std::string& acceptEncoding, const std::string& accept);
  TEncryptionType PayloadKind() const { return FPayloadKind; }
  const std::string& PayloadMediaType() const { return FPayloadMediaType; }
  // The media type the start of a body shows, or empty.
  static std::string SniffPayloadKind(const std::string& body);

  // The peer is on one of the local networks.
  bool IsLocalClient() const;
  // Logs the user on with the password; on success they become the request's.
  bool Login(const std::string& userName, const std::string& password);
  bool LoginWithRequestCredentials();
  // Decides the user of a request that needs one: a local plain request by
  // its user name and password. Requests from elsewhere need a signed or
  // encrypted body or a TLS client identity, which are checked by their own
  // engines; without one the request has no user. False without a user.
  bool AuthenticateAndSecure();
  const THL7Security* Security() const { return FSecurity.get(); }

  // "HTTP/1.1 307 Temporary Redirect" head with the location.
  static std::string RedirectHead(const std::string& url);
  void HTMLResponse(int status, const std::string& text);
  void AccessDenied(const std::string& context);
  void UnsupportedCommand();
  void HandleException(const std::exception& error);

 protected:
  const THL7HandlerSettings& Settings() const { return FSettings; }

 private:
  THL7HandlerSettings FSettings;
  IUserSubsystemControllerInternalPtr FUsers;
  std::string FData;
  TStringList FParams;
  TStringList FRequestHeaders;
  THL7HandlerHeaderList FResponseHeaders;
  std::unique_ptr<TMemoryStream> FResponseStream;
  std::unique_ptr<THL7Security> FSecurity;
  TEncryptionType FPayloadKind = etNone;
  std::string FPayloadMediaType;
};

}  // namespace kx
