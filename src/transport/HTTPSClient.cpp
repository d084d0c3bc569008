#include "transport/HTTPSClient.h"

#include "core/text/DateTimeUtils.h"
#include "transport/HTTPHeaders.h"
#include "transport/TransportErrors.h"

namespace kx {

// ---------------------------------------------------------------------------
// TidHTTP_SB_SSL

TidHTTP_SB_SSL::TidHTTP_SB_SSL() : FOnSetup(SetupTLS12) {}

TidHTTP_SB_SSL::~TidHTTP_SB_SSL() = default;

void TidHTTP_SB_SSL::SetupTLS12(TidHTTP_SB_SSL&, TElDuvSSLIOHandlerSocket& socket) {
  socket.SetVersions(VersionBit(sbTLS12));
  socket.SetCipherSuitesForVersions(VersionBit(sbTLS12));
}

void TidHTTP_SB_SSL::ValidateCertificate(X509* certificate, int depth,
                                         TSBCertificateValidity& validity,
                                         TSBCertificateValidityReason& reasons) {
  (void)depth;
  const std::string text = CertificateVerdictText(certificate, validity, reasons);
  if (FOnLog) FOnLog(this, text);
  if (validity != cvOk && FOnLogErrorEvent) FOnLogErrorEvent(this, text);
}

void TidHTTP_SB_SSL::Connect(int timeout) {
  if (Connected()) return;
  const TtslURI* uri = CurrentURI();
  const bool https = uri && LowerCaseASCII(uri->Protocol) == "https";
  if (https && !FTLSHandler) {
    if (!FCACertStorage)
      throw EtslException("you must specify a CA Cert Storage (e.g. TElWinCertStorage)");
    auto socket = std::make_unique<TElDuvSSLIOHandlerSocket>();
    socket->SetOnCertificateValidate(
        [this](TObject*, X509* c, int depth, TSBCertificateValidity& v,
               TSBCertificateValidityReason& r) { ValidateCertificate(c, depth, v, r); });
    socket->SetOnBeforeConnection([this](TObject*) { return FSessionHolder.get(); });
    socket->SetOnLog(FOnLog);
    socket->SetOnSSLEstablished(FOnSSLEstablished);
    socket->SetOnError(FOnError);
    if (FOnSetup) FOnSetup(*this, *socket);
    socket->SetCertStorage(FCACertStorage);
    FTLSHandler = socket.get();
    SetIOHandler(std::move(socket));
    SetUseCookies(true);
  }
  if (FTLSHandler) {
    FTLSHandler->SetServerName(Host());
    if (FClientCertificate) {
      // The certificate, then its issuers as far as the trusted storage holds them.
      std::vector<X509*> chain;
      X509* at = FClientCertificate->GetPackCertificate();
      for (int depth = 0; depth < 10; ++depth) {
        const int issuer = FCACertStorage->IssuerIndex(at);
        if (issuer < 0) break;
        at = FCACertStorage->GetCertificateAt(issuer);
        chain.push_back(at);
      }
      FTLSHandler->SetClientCertificate(FClientCertificate->GetPackCertificate(),
                                        FClientCertificate->GetPrivateKey(), chain);
    }
  }
  TtslHTTPClient::Connect(timeout);
  if (FTLSHandler) {
    FLastSessionReused = FTLSHandler->SessionReused();
    KeepSession();
  }
}

void TidHTTP_SB_SSL::KeepSession() {
  if (!FResumeSessions || !FTLSHandler || !FTLSHandler->Session()) return;
  if (!FSessionHolder) FSessionHolder = std::make_unique<TElDuvSSLIOHandlerSocket>();
  FSessionHolder->SetSession(FTLSHandler->Session());
}

void TidHTTP_SB_SSL::DropConnection() {
  // A TLS 1.3 session arrives after the handshake: keep the newest one.
  KeepSession();
  TtslHTTPClient::DropConnection();
  if (FTLSHandler) {
    FTLSHandler = nullptr;
    SetIOHandler(nullptr);
  }
}

// ---------------------------------------------------------------------------
// THTTPSClient and the pool

THTTPSClient::THTTPSClient(const std::string& key, TElDuvSSLIOHandlerSocket::TErrorEvent onError,
                           ItslX509CertificatePtr clientCertificate)
    : FHTTP(std::make_unique<TidHTTP_SB_SSL>()), FKey(key) {
  FHTTP->SetTimeout(60000);
  FHTTP->SetRaiseOnError(false);
  FHTTP->SetKeepAlive(false);
  FHTTP->SetClientCertificate(std::move(clientCertificate));
  FHTTP->SetOnError(std::move(onError));
}

void THTTPSClientPool::Purge() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = FIdle.end(); it != FIdle.begin();) {
    --it;
    if ((*it)->GetExpiry() <= now) it = FIdle.erase(it);
  }
}

IHTTPSClientPtr THTTPSClientPool::Acquire(const std::string& url,
                                          const ItslX509CertificatePtr& clientCertificate) {
  std::lock_guard guard(FLock);
  Purge();
  const std::string key = FExactURL ? url : SchemeHostPort(url);
  for (auto it = FIdle.begin(); it != FIdle.end(); ++it) {
    if ((*it)->GetKey() == key && (*it)->GetHTTP().ClientCertificate() == clientCertificate) {
      IHTTPSClientPtr client = *it;
      FIdle.erase(it);
      return client;
    }
  }
  auto client = std::make_shared<THTTPSClient>(key, FOnError, clientCertificate);
  client->GetHTTP().SetCACertStorage(FCACertStorage);
  return client;
}

void THTTPSClientPool::Release(IHTTPSClientPtr client) {
  if (!client) return;
  std::lock_guard guard(FLock);
  Purge();
  client->SetExpiry(std::chrono::steady_clock::now() + std::chrono::milliseconds(FIdleTimeout));
  FIdle.push_front(std::move(client));
  while (static_cast<int>(FIdle.size()) > std::max(FMaxSize, 0)) FIdle.pop_back();
}

int THTTPSClientPool::IdleCount() {
  std::lock_guard guard(FLock);
  return static_cast<int>(FIdle.size());
}

ItslCertStoragePtr THTTPSClientPool::GetCACertStorage() {
  std::lock_guard guard(FLock);
  return FCACertStorage;
}

void THTTPSClientPool::SetCACertStorage(ItslCertStoragePtr storage) {
  std::lock_guard guard(FLock);
  FCACertStorage = std::move(storage);
}

void THTTPSClientPool::SetOnError(TElDuvSSLIOHandlerSocket::TErrorEvent event) {
  std::lock_guard guard(FLock);
  FOnError = std::move(event);
}

}  // namespace kx
