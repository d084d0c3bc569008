#include "transport/TLSClient.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <cstdio>

#include "framework/FrameworkRoutines.h"
#include "platform/Exception.h"
#include "transport/SocketErrors.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

bool IsIPAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Restores a socket's read time-out when the handshake ends, however it ends.
class TReadTimeoutScope {
 public:
  TReadTimeoutScope(TtslTransport& transport, int during)
      : FTransport(transport), FSaved(transport.ReadTimeout()) {
    FTransport.SetReadTimeout(during);
  }
  ~TReadTimeoutScope() { FTransport.SetReadTimeout(FSaved); }
  TReadTimeoutScope(const TReadTimeoutScope&) = delete;
  TReadTimeoutScope& operator=(const TReadTimeoutScope&) = delete;

 private:
  TtslTransport& FTransport;
  int FSaved;
};

}  // namespace

// Marks the engine as working: the socket's own close paths, which the base
// socket may take from inside a receive (a peer that has ended its data),
// then leave the engine alone until the engine call returns.
class TElDuvSSLIOHandlerSocket::TEngineBusy {
 public:
  explicit TEngineBusy(TElDuvSSLIOHandlerSocket& socket) : FSocket(socket) {
    ++FSocket.FEngineBusy;
  }
  ~TEngineBusy() { --FSocket.FEngineBusy; }
  TEngineBusy(const TEngineBusy&) = delete;
  TEngineBusy& operator=(const TEngineBusy&) = delete;

 private:
  TElDuvSSLIOHandlerSocket& FSocket;
};

void TElDuvSSLIOHandlerSocket::DropEngine(bool closeAlert) {
  if (FEngineBusy > 0) return;
  if (closeAlert && FEngine && GetHandle() >= 0) FEngine->Shutdown();
  FEngine.reset();
}

std::string CertificateVerdictText(X509* certificate, TSBCertificateValidity validity,
                                   TSBCertificateValidityReason reasons) {
  std::string text = validity == cvOk           ? "Certificate is correct. "
                     : validity == cvSelfSigned ? "Certificate is self-signed. "
                                                : "Certificate is invalid. ";
  const std::string from = CertificateTimeText(X509_get0_notBefore(certificate));
  const std::string to = CertificateTimeText(X509_get0_notAfter(certificate));
  if (reasons & ReasonBit(vrBadData)) text += "Certificate is not a valid X509 certificate. ";
  if (reasons & ReasonBit(vrRevoked)) text += "Certificate is revoked. ";
  if (reasons & ReasonBit(vrNotYetValid))
    text += "Certificate is not yet valid. Valid from: " + from;
  if (reasons & ReasonBit(vrExpired)) text += "Certificate is expired. Valid to: " + to;
  if (reasons & ReasonBit(vrInvalidSignature))
    text += "Digital signature is invalid (maybe, certificate is corrupted). ";
  if (reasons & ReasonBit(vrUnknownCA)) {
    text += "Certificate is signed by unknown certificate authority \"" +
            NameEntryText(X509_get_issuer_name(certificate), NID_commonName) + "\". ";
  }
  if (reasons & ReasonBit(vrIdentityMismatch)) text += "Identity Mismatch. ";
  text += "\r\nCertificate parameters:\r\n";
  text += "Version: " + std::to_string(X509_get_version(certificate) + 1) + "\r\n";
  text += "Issuer: " + FormatName(X509_get_issuer_name(certificate)) + "\r\n";
  text += "Subject: " + FormatName(X509_get_subject_name(certificate)) + "\r\n";
  text += "Validity period: " + from + " - " + to;
  return text;
}

TElDuvSSLIOHandlerSocket::TElDuvSSLIOHandlerSocket()
    : FSuiteEnabled(static_cast<size_t>(CipherSuiteCount()), false) {
  SetCipherSuitesForVersions(FVersions);
}

TElDuvSSLIOHandlerSocket::~TElDuvSSLIOHandlerSocket() {
  FEngine.reset();
}

void TElDuvSSLIOHandlerSocket::Log(const std::string& text) {
  if (FOnLog) FOnLog(this, text);
}

void TElDuvSSLIOHandlerSocket::SetPassthrough(bool value) {
  if (!value && Connected() && FPassthrough) OpenEncodedConnection();
  FPassthrough = value;
}

void TElDuvSSLIOHandlerSocket::OpenEncodedConnection() {
  throw EtslException("TElDuvSSLIOHandlerSocket.OpenEncodedConnection not implemented");
}

void TElDuvSSLIOHandlerSocket::SendEnc() {
  throw EtslException("TElDuvSSLIOHandlerSocket.SendEnc not implemented");
}

void TElDuvSSLIOHandlerSocket::SetVersions(TSBVersions versions) {
  FVersions = versions;
  FContext.reset();
}

void TElDuvSSLIOHandlerSocket::SetCipherSuitesForVersions(TSBVersions versions) {
  for (int i = 0; i < CipherSuiteCount(); ++i) {
    bool usable = false;
    for (int v = sbSSL2; v <= sbTLS13; ++v)
      if ((versions & VersionBit(static_cast<TSBVersion>(v))) &&
          CipherSuiteUsableWith(i, static_cast<TSBVersion>(v)))
        usable = true;
    FSuiteEnabled[static_cast<size_t>(i)] = usable && CipherSuiteStrength(i) >= 3;
  }
}

bool TElDuvSSLIOHandlerSocket::SuiteEnabled(int index) const {
  return index >= 0 && index < CipherSuiteCount() && FSuiteEnabled[static_cast<size_t>(index)];
}

void TElDuvSSLIOHandlerSocket::SetSuiteEnabled(int index, bool value) {
  if (index >= 0 && index < CipherSuiteCount()) FSuiteEnabled[static_cast<size_t>(index)] = value;
}

void TElDuvSSLIOHandlerSocket::SetCertStorage(ItslCertStoragePtr storage) {
  FCertStorage = std::move(storage);
}

void TElDuvSSLIOHandlerSocket::SetClientCertificate(X509* certificate, EVP_PKEY* key,
                                                    std::vector<X509*> chain) {
  FClientCertificate = X509Ref(certificate);
  FClientKey.reset();
  if (key && EVP_PKEY_up_ref(key) == 1) FClientKey.reset(key);
  FClientChain.clear();
  for (X509* c : chain) FClientChain.push_back(X509Ref(c));
}

SSL_CTX* TElDuvSSLIOHandlerSocket::Context() {
  if (FContext) return FContext.get();
  TSSLCtx context(SSL_CTX_new(TLS_client_method()));
  if (!context) throw EtslException("TLS context: " + TakeOpenSSLErrors());
  ApplyVersions(context.get(), FVersions);
  if (!FCertStorage) SSL_CTX_set_default_verify_paths(context.get());
  SSL_CTX_set_cert_verify_callback(context.get(), VerifyCallback, this);
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(context.get(),
                                 SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(context.get(), NewSessionCallback);
  SSL_CTX_set_info_callback(context.get(), InfoCallback);
  ERR_clear_error();
  FContext = std::move(context);
  return FContext.get();
}

int TElDuvSSLIOHandlerSocket::VerifyCallback(X509_STORE_CTX* store, void* self) {
  return static_cast<TElDuvSSLIOHandlerSocket*>(self)->VerifyServer(store) ? 1 : 0;
}

bool TElDuvSSLIOHandlerSocket::VerifyServer(X509_STORE_CTX* store) {
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(store);
  std::vector<X509*> chain{leaf};
  for (int i = 0; untrusted && i < sk_X509_num(untrusted); ++i) {
    X509* c = sk_X509_value(untrusted, i);
    if (X509_cmp(c, leaf) != 0) chain.push_back(c);
  }
  ItslCertStoragePtr storage = FCertStorage ? FCertStorage->GetCurrentStorage() : nullptr;
  bool accepted = true;
  for (size_t depth = 0; depth < chain.size(); ++depth) {
    const std::string host = depth == 0 && FVerifyHost ? FVerifiedHost : std::string();
    TSBCertificateValidity validity = cvInvalid;
    TSBCertificateValidityReason reasons = 0;
    if (storage)
      storage->ValidateCertificate(chain[depth], untrusted, host, 0, validity, reasons);
    else
      ValidateAgainst(SSL_CTX_get_cert_store(FContext.get()), chain[depth], untrusted, host, 0,
                      validity, reasons);
    if (FOnCertificateValidate)
      FOnCertificateValidate(this, chain[depth], static_cast<int>(depth), validity, reasons);
    else if (validity != cvOk)
      Log(CertificateVerdictText(chain[depth], validity, reasons));
    if (validity != cvOk) accepted = false;
  }
  if (!accepted) X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return accepted;
}

int TElDuvSSLIOHandlerSocket::NewSessionCallback(SSL* ssl, SSL_SESSION* session) {
  auto* self = static_cast<TElDuvSSLIOHandlerSocket*>(SSL_get_app_data(ssl));
  if (!self) return 0;
  self->FSession = ShareSession(session);
  return 1;  // the reference is now the socket's
}

void TElDuvSSLIOHandlerSocket::InfoCallback(const SSL* ssl, int where, int value) {
  if (!(where & SSL_CB_ALERT)) return;
  auto* self = static_cast<TElDuvSSLIOHandlerSocket*>(SSL_get_app_data(ssl));
  if (!self) return;
  const int code = ErrorCodeOfAlert(value & 0xFF);
  const bool fatal = (value >> 8) == SSL3_AL_FATAL;
  const bool remote = (where & SSL_CB_READ) != 0;
  if (self->FOnError)
    self->FOnError(self, code, fatal, remote);
  else if (code != ErrorCodeOfAlert(0))
    GetSBErrorLogger().HandleError(self, code, fatal, remote);
}

void TElDuvSSLIOHandlerSocket::RawConnect(const std::string& host, int port) {
  TtslTCPSocket::Connect(host, port);
}

int TElDuvSSLIOHandlerSocket::RawRecv(void* buffer, int count) {
  if (ReadTimeout() != 0 && !TtslTCPSocket::Readable(ReadTimeout())) {
    Log("SSL Client Read timed out.");
    throw EtslException("SSL Client Read timed out.");
  }
  const int got = TtslTCPSocket::Recv(buffer, count);
  if (got == 0) FRemoteClosed = true;
  return got;
}

void TElDuvSSLIOHandlerSocket::SendAll(const char* data, int count) {
  while (count > 0) {
    const int sent = GetHandle() >= 0 ? TtslTCPSocket::Send(data, count) : 0;
    if (sent <= 0) {
      if (GetHandle() >= 0) TtslTCPSocket::Close();
      Log("SSL CLient Connection Closed gracefully");
      throw EtslException("SSL CLient Connection Closed gracefully");
    }
    data += sent;
    count -= sent;
  }
}

int TElDuvSSLIOHandlerSocket::ReceiveRaw(char* buffer, int count) {
  if (GetHandle() < 0) {
    FRemoteClosed = true;
    return 0;
  }
  if (ReadTimeout() != 0 && !TtslTCPSocket::Readable(ReadTimeout())) {
    Log("SSL Client Read timed out.");
    throw EtslException("SSL Client Read timed out.");
  }
  int got = 0;
  try {
    got = TtslTCPSocket::Recv(buffer, count);
  } catch (const EtslSocketError& e) {
    // A reset is the peer's way of closing too.
    if (e.ErrorCode() == WSAETIMEDOUT) {
      Log("SSL Client Read timed out.");
      throw EtslException("SSL Client Read timed out.");
    }
    got = 0;
  }
  if (got < 1) FRemoteClosed = true;
  return got < 1 ? 0 : got;
}

void TElDuvSSLIOHandlerSocket::Connect(const std::string& host, int port) {
  char line[512];
  std::snprintf(line, sizeof line, "%s.Connect(%s, %d)", "TElDuvSSLIOHandlerSocket", host.c_str(),
                port);
  Log(line);
  RawConnect(host, port);
  Handshake(host, port);
}

void TElDuvSSLIOHandlerSocket::StartTLS(const std::string& serverName) {
  if (FServerName.empty()) FServerName = serverName;
  Handshake(serverName, PeerPort());
}

void TElDuvSSLIOHandlerSocket::Handshake(const std::string& host, int port) {
  char line[512];
  FTLSMode = true;
  // The engine hands each flight over in one write; Nagle would only hold the
  // last flight of a handshake back until the peer's delayed ACK.
  const int on = 1;
  TtslTCPSocket::setsockopt(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  FRemoteClosed = false;
  FSessionReused = false;
  TElDuvSSLIOHandlerSocket* earlier = FOnBeforeConnection ? FOnBeforeConnection(this) : nullptr;
  FEngine.reset();
  if (FPassthrough) return;
  TReadTimeoutScope timeout(*this, FHandshakeTimeout);
  FVerifiedHost = FServerName.empty() ? host : FServerName;
  FEngine = std::make_unique<TtslTLSEngine>(
      Context(), [this](const char* d, int n) { SendAll(d, n); },
      [this](char* b, int n) { return ReceiveRaw(b, n); });
  SSL* ssl = FEngine->Handle();
  SSL_set_connect_state(ssl);
  SSL_set_app_data(ssl, this);
  if (!IsIPAddress(FVerifiedHost)) SSL_set_tlsext_host_name(ssl, FVerifiedHost.c_str());
  std::vector<bool> enabled = FSuiteEnabled;
  std::unique_ptr<bool[]> flags(new bool[enabled.size() + 1]());
  for (size_t i = 0; i < enabled.size(); ++i) flags[i] = enabled[i];
  ApplySuites(ssl, flags.get(), static_cast<int>(enabled.size()));
  if (FClientCertificate && FClientKey) {
    SSL_use_certificate(ssl, FClientCertificate.get());
    SSL_use_PrivateKey(ssl, FClientKey.get());
    for (const auto& c : FClientChain) SSL_add1_chain_cert(ssl, c.get());
  }
  const TSSLSession offered = earlier ? earlier->Session() : nullptr;
  if (offered) SSL_set_session(ssl, offered.get());
  FSession.reset();
  TtslTLSEngine::TResult result;
  {
    TEngineBusy busy(*this);
    result = FEngine->Handshake();
  }
  if (result != TtslTLSEngine::TResult::Done) {
    std::snprintf(
        line, sizeof line,
        "SSL Session Establishment failed to %s:%d. (Remotely closed=%s, TLS1ClientState=%s)",
        host.c_str(), port, FRemoteClosed ? "-1" : "0",
        StateTextCompact(FEngine->ClientState()).c_str());
    Log(line);
    if (!FEngine->LastError().empty()) Log(FEngine->LastError());
    FEngine.reset();
    TtslTCPSocket::Close();
    throw EtslException("SSL Session Establishment failed");
  }
  FSessionReused = SSL_session_reused(ssl) == 1;
  // A resumed TLS 1.2 session brings no new one: the offered one stays good.
  if (FSessionReused && !FSession) FSession = offered;
  if (FOnSSLEstablished) FOnSSLEstablished(this, FEngine->Version(), FEngine->CipherSuiteIndex());
}

TSBVersion TElDuvSSLIOHandlerSocket::NegotiatedVersion() const {
  return FEngine ? FEngine->Version() : sbSSL2;
}

int TElDuvSSLIOHandlerSocket::NegotiatedCipherSuite() const {
  return FEngine ? FEngine->CipherSuiteIndex() : -1;
}

void TElDuvSSLIOHandlerSocket::AbortRead() {
  const std::string text = "TLS session aborted due to error while receiving. Connection closed.";
  Log("TElDuvSSLIOHandlerSocket CloseReason: " + CloseReasonText(crError));
  Log(text);
  throw EtslException(text);
}

int TElDuvSSLIOHandlerSocket::ReadDecrypted(void* buffer, int count, bool peek) {
  if (!FEngine || count <= 0) return 0;
  int got = 0;
  TEngineBusy busy(*this);
  const auto result = peek ? FEngine->Peek(buffer, count, got) : FEngine->Read(buffer, count, got);
  if (result == TtslTLSEngine::TResult::Failed) AbortRead();
  if (result == TtslTLSEngine::TResult::Closed) FRemoteClosed = true;
  return result == TtslTLSEngine::TResult::Done ? got : 0;
}

int TElDuvSSLIOHandlerSocket::Recv(void* buffer, int count) {
  if (!FTLSMode) return RawRecv(buffer, count);
  if (FPassthrough) return TtslTCPSocket::Recv(buffer, count);
  return ReadDecrypted(buffer, count, false);
}

int TElDuvSSLIOHandlerSocket::Peek(void* buffer, int count) {
  if (!FTLSMode || FPassthrough) return TtslTCPSocket::Peek(buffer, count);
  return ReadDecrypted(buffer, count, true);
}

bool TElDuvSSLIOHandlerSocket::Readable(int milliseconds) {
  if (FEngine && FEngine->HasPending()) return true;
  return TtslTCPSocket::Readable(milliseconds);
}

int TElDuvSSLIOHandlerSocket::Send(const void* buffer, int count) {
  if (!FTLSMode || FPassthrough) {
    SendAll(static_cast<const char*>(buffer), count);
    return count;
  }
  if (!FEngine || !FEngine->Established()) return 0;
  TEngineBusy busy(*this);
  if (FEngine->Write(buffer, count) != TtslTLSEngine::TResult::Done)
    throw EtslException("TLS write failed: " + FEngine->LastError());
  return count;
}

void TElDuvSSLIOHandlerSocket::Close() {
  DropEngine(false);  // silently: no close alert
  FRemoteClosed = false;
  TtslTCPSocket::Close();
}

void TElDuvSSLIOHandlerSocket::Disconnect() {
  DropEngine(true);
  TtslTCPSocket::Disconnect();
}

void TElDuvSSLIOHandlerSocket::Open() {
  DropEngine(true);
  TtslTCPSocket::Open();
}

}  // namespace kx
