// The HTTPS client: the HTTP client with a TLS client socket under it for
// "https" URLs. It names the host for server name indication, verifies the
// server's chain and host name against a trusted storage and logs a readable
// verdict for each certificate, offers a client certificate with its chain,
// resumes the previous TLS session on the next connection and speaks TLS 1.2
// unless told otherwise. THTTPSClientPool keeps clients for reuse, keyed by
// scheme, host and port (or the exact URL) and client certificate.
//
// Thread safety: a client is used by one thread at a time; the pool may be
// used from many threads (Acquire and Release take its lock).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "transport/HTTPClient.h"
#include "transport/TLSClient.h"

namespace kx {

class TidHTTP_SB_SSL : public TtslHTTPClient {
 public:
  using TLogEvent = TElDuvSSLIOHandlerSocket::TLogEvent;
  using TSetupEvent = std::function<void(TidHTTP_SB_SSL& sender, TElDuvSSLIOHandlerSocket& socket)>;

  TidHTTP_SB_SSL();
  ~TidHTTP_SB_SSL() override;

  using TtslHTTPClient::Connect;
  void Connect(int timeout) override;
  void DropConnection() override;
  // Versions := [TLS 1.2] with its suites: the default of OnHTTPSetupVersionsAndCipherSuites.
  static void SetupTLS12(TidHTTP_SB_SSL& sender, TElDuvSSLIOHandlerSocket& socket);

  const ItslCertStoragePtr& CACertStorage() const { return FCACertStorage; }
  void SetCACertStorage(ItslCertStoragePtr storage) { FCACertStorage = std::move(storage); }
  const ItslX509CertificatePtr& ClientCertificate() const { return FClientCertificate; }
  void SetClientCertificate(ItslX509CertificatePtr certificate) {
    FClientCertificate = std::move(certificate);
  }
  bool ResumeSessions() const { return FResumeSessions; }
  void SetResumeSessions(bool value) { FResumeSessions = value; }
  void SetOnLog(TLogEvent event) { FOnLog = std::move(event); }
  void SetOnLogErrorEvent(TLogEvent event) { FOnLogErrorEvent = std::move(event); }
  void SetOnSSLEstablished(TElDuvSSLIOHandlerSocket::TEstablishedEvent event) {
    FOnSSLEstablished = std::move(event);
  }
  void SetOnError(TElDuvSSLIOHandlerSocket::TErrorEvent event) { FOnError = std::move(event); }
  void SetOnHTTPSetupVersionsAndCipherSuites(TSetupEvent event) { FOnSetup = std::move(event); }
  // The TLS socket of the current connection (nullptr without one).
  TElDuvSSLIOHandlerSocket* TLSHandler() const { return FTLSHandler; }
  // Whether the last TLS connection resumed an earlier session.
  bool LastSessionReused() const { return FLastSessionReused; }

 private:
  void ValidateCertificate(X509* certificate, int depth, TSBCertificateValidity& validity,
                           TSBCertificateValidityReason& reasons);
  void KeepSession();

  ItslCertStoragePtr FCACertStorage;
  ItslX509CertificatePtr FClientCertificate;
  bool FResumeSessions = true;
  bool FLastSessionReused = false;
  TLogEvent FOnLog;
  TLogEvent FOnLogErrorEvent;
  TElDuvSSLIOHandlerSocket::TEstablishedEvent FOnSSLEstablished;
  TElDuvSSLIOHandlerSocket::TErrorEvent FOnError;
  TSetupEvent FOnSetup;
  TElDuvSSLIOHandlerSocket* FTLSHandler = nullptr;  // owned by the session
  std::unique_ptr<TElDuvSSLIOHandlerSocket> FSessionHolder;
};

class IHTTPSClient : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{54ED8F8C-8628-4999-AE2F-3D62327A59E1}");
  virtual TidHTTP_SB_SSL& GetHTTP() = 0;
  virtual std::chrono::steady_clock::time_point GetExpiry() = 0;
  virtual const std::string& GetKey() = 0;
  virtual void SetExpiry(std::chrono::steady_clock::time_point deadline) = 0;
};
using IHTTPSClientPtr = std::shared_ptr<IHTTPSClient>;

class THTTPSClient : public IHTTPSClient {
 public:
  THTTPSClient(const std::string& key, TElDuvSSLIOHandlerSocket::TErrorEvent onError,
               ItslX509CertificatePtr clientCertificate);
  TidHTTP_SB_SSL& GetHTTP() override { return *FHTTP; }
  std::chrono::steady_clock::time_point GetExpiry() override { return FExpiry; }
  const std::string& GetKey() override { return FKey; }
  void SetExpiry(std::chrono::steady_clock::time_point deadline) override { FExpiry = deadline; }

 private:
  std::unique_ptr<TidHTTP_SB_SSL> FHTTP;
  std::chrono::steady_clock::time_point FExpiry{};
  std::string FKey;
};

class THTTPSClientPool {
 public:
  static constexpr int kDefaultIdleTimeout = 60000;

  THTTPSClientPool(int maxSize, bool exactURL) : FExactURL(exactURL), FMaxSize(maxSize) {}

  // An idle client for the URL's key and this very client certificate, or a new one.
  IHTTPSClientPtr Acquire(const std::string& url, const ItslX509CertificatePtr& clientCertificate);
  // Keeps the client idle for IdleTimeout; the oldest beyond MaxSize go.
  void Release(IHTTPSClientPtr client);
  int IdleCount();

  ItslCertStoragePtr GetCACertStorage();
  void SetCACertStorage(ItslCertStoragePtr storage);
  void SetOnError(TElDuvSSLIOHandlerSocket::TErrorEvent event);
  int GetMaxSize() const { return FMaxSize; }
  void SetMaxSize(int count) { FMaxSize = count; }
  int GetIdleTimeout() const { return FIdleTimeout; }
  void SetIdleTimeout(int milliseconds) { FIdleTimeout = milliseconds; }

 private:
  void Purge();
  std::mutex FLock;
  std::deque<IHTTPSClientPtr> FIdle;  // most recently released first
  ItslCertStoragePtr FCACertStorage;
  TElDuvSSLIOHandlerSocket::TErrorEvent FOnError;
  bool FExactURL;
  int FMaxSize;
  int FIdleTimeout = kDefaultIdleTimeout;
};

}  // namespace kx
