// The TLS side of the TCP server: the handler a TLS listener installs on its
// TtslTCPServer, which wraps every accepted connection in a TLS server
// connection whose handshake runs on the session's own thread. Connections
// share the handler's server context: certificate storages (chosen by the
// requested host name), trusted client certificates, the OCSP responses to
// staple and the session pool; a client certificate validated in a full
// handshake stays known to resumed sessions. ACME tls-alpn-01 challenges are
// answered with the challenge certificate registered for the host.
//
// Only TLS 1.2 and 1.3 are offered. A status request is answered only when an
// OCSP response exists.
//
// Thread safety: the handler's settings are set before the listener starts;
// AcceptConnection runs on the accept thread, each connection on its own
// session thread. The context and the challenge list take their own locks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/FrameworkRoutines.h"
#include "transport/TCPServer.h"
#include "transport/TLSCertificates.h"
#include "transport/TLSEngine.h"

namespace kx {

class TElDuvSSLIOHandlerServerSocket;
class TElDuvSSLServerIOHandler;

enum TSBAuthenticationLevel { alRequestCert, alRequireCert };

class ItslSessionContext : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8CE06094-8530-4181-A924-7E2EB110B38F}");
  virtual ItslX509CertificatePtr GetCertificate() = 0;
  virtual void SetCertificate(ItslX509CertificatePtr certificate) = 0;
};
using ItslSessionContextPtr = std::shared_ptr<ItslSessionContext>;

class TtslSessionContext : public ItslSessionContext {
 public:
  ItslX509CertificatePtr GetCertificate() override;
  void SetCertificate(ItslX509CertificatePtr certificate) override;

 private:
  std::mutex FLock;
  ItslX509CertificatePtr FCertificate;
};

// The settings of the sessions kept for resumption.
class ItslSessionPool : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CBC66531-F347-4C77-880F-8796BCC10330}");
  virtual int GetPurgeInterval() = 0;
  virtual int GetMaxSessions() = 0;
  virtual int GetSessionLifetime() = 0;
  virtual void SetPurgeInterval(int milliseconds) = 0;
  virtual void SetMaxSessions(int count) = 0;
  virtual void SetSessionLifetime(int milliseconds) = 0;
};
using ItslSessionPoolPtr = std::shared_ptr<ItslSessionPool>;

class TtslSessionPool : public ItslSessionPool {
 public:
  int GetPurgeInterval() override { return FPurgeInterval; }
  int GetMaxSessions() override { return FMaxSessions; }
  int GetSessionLifetime() override { return FSessionLifetime; }
  void SetPurgeInterval(int milliseconds) override { FPurgeInterval = milliseconds; }
  void SetMaxSessions(int count) override { FMaxSessions = count; }
  void SetSessionLifetime(int milliseconds) override { FSessionLifetime = milliseconds; }

 private:
  int FPurgeInterval = 1000;
  int FMaxSessions = 100;
  int FSessionLifetime = 600000;
};

class ItslServerContext : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6586172C-CF98-41CF-9EC5-463D2CE8011D}");
  virtual ItslCertStoragePtr GetCertStorage() = 0;
  virtual ItslCertStoragePtr GetClientCertStorage() = 0;
  virtual ItslOCSPManagerPtr GetOCSPManager() = 0;
  virtual bool HasOCSPManager() = 0;
  // The OCSP response for the certificate; empty without a manager or response.
  virtual std::string GetOCSPResponse(X509* certificate) = 0;
  virtual ItslSessionPoolPtr GetSessionPool() = 0;
  virtual void SetCertStorage(ItslCertStoragePtr storage) = 0;
  virtual void SetClientCertStorage(ItslCertStoragePtr storage) = 0;
  virtual void SetOCSPManager(ItslOCSPManagerPtr manager) = 0;
  virtual void SetSessionPool(ItslSessionPoolPtr pool) = 0;
};
using ItslServerContextPtr = std::shared_ptr<ItslServerContext>;

class TtslServerContext : public ItslServerContext {
 public:
  ItslCertStoragePtr GetCertStorage() override;
  ItslCertStoragePtr GetClientCertStorage() override;
  ItslOCSPManagerPtr GetOCSPManager() override;
  bool HasOCSPManager() override;
  std::string GetOCSPResponse(X509* certificate) override;
  ItslSessionPoolPtr GetSessionPool() override;
  void SetCertStorage(ItslCertStoragePtr storage) override;
  void SetClientCertStorage(ItslCertStoragePtr storage) override;
  void SetOCSPManager(ItslOCSPManagerPtr manager) override;
  void SetSessionPool(ItslSessionPoolPtr pool) override;

 private:
  std::mutex FLock;
  ItslCertStoragePtr FCertStorage;
  ItslCertStoragePtr FClientCertStorage;
  ItslOCSPManagerPtr FOCSPManager;
  ItslSessionPoolPtr FSessionPool;
};

// Storages holding ACME tls-alpn-01 challenge certificates, process-wide.
void AddAcmeChallengeStorage(ItslCertStoragePtr storage);
void RemoveAcmeChallengeStorage(const ItslCertStoragePtr& storage);
// Each byte as two upper-case hex digits, joined by ":".
std::string BytesToColonHex(const std::string& bytes);

class TElDuvSSLServerIOHandler : public TtslServerIOHandler {
 public:
  using TLogEvent = std::function<void(TObject* sender, const std::string& text)>;
  using TEstablishedEvent = std::function<void(TElDuvSSLIOHandlerServerSocket& connection,
                                               TSBVersion version, int suite)>;
  using TCertificateValidateEvent =
      std::function<void(TElDuvSSLIOHandlerServerSocket& connection, X509* certificate,
                         TSBCertificateValidity& validity, TSBCertificateValidityReason& reasons)>;
  using TFindCertStorageEvent =
      std::function<ItslCertStoragePtr(TElDuvSSLServerIOHandler& sender, const std::string& name)>;
  using TErrorEvent = std::function<void(TElDuvSSLIOHandlerServerSocket& connection, int code,
                                         bool fatal, bool remote)>;

  TElDuvSSLServerIOHandler();
  ~TElDuvSSLServerIOHandler() override;

  std::unique_ptr<TtslTransport> AcceptConnection(TtslTCPListener& listener) override;

  const ItslServerContextPtr& Context() const { return FContext; }
  ItslCertStoragePtr CertStorage() { return FContext->GetCertStorage(); }
  void SetCertStorage(ItslCertStoragePtr storage) { FContext->SetCertStorage(std::move(storage)); }
  void SetClientCertStorage(ItslCertStoragePtr storage) {
    FContext->SetClientCertStorage(std::move(storage));
  }
  void SetSessionPool(ItslSessionPoolPtr pool);

  TSBVersions Versions() const { return FVersions; }
  void SetVersions(TSBVersions versions);
  bool ClientAuthentication() const { return FClientAuthentication; }
  void SetClientAuthentication(bool value);
  TSBAuthenticationLevel AuthenticationLevel() const { return FAuthenticationLevel; }
  void SetAuthenticationLevel(TSBAuthenticationLevel level);
  bool GetSuiteEnabled(int index) const;
  void SetSuiteEnabled(int index, bool value);
  // Enables the suites of the versions with at least the strength (below 1:
  // 4); drops the CBC suites when no version before TLS 1.2 is in the set.
  void SetupCipherSuites(TSBVersions versions, int minStrength);
  std::string EnabledSuitesText() const;
  std::string VersionsText() const;
  int ReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int milliseconds) { FReadTimeout = milliseconds; }

  void SetOnLog(TLogEvent event) { FOnLog = std::move(event); }
  void SetOnSSLEstablished(TEstablishedEvent event) { FOnSSLEstablished = std::move(event); }
  void SetOnCertificateValidate(TCertificateValidateEvent event) {
    FOnCertificateValidate = std::move(event);
  }
  void SetOnFindCertStorage(TFindCertStorageEvent event) { FOnFindCertStorage = std::move(event); }
  void SetOnError(TErrorEvent event) { FOnError = std::move(event); }

  void Log(const std::string& text);

 private:
  friend class TElDuvSSLIOHandlerServerSocket;
  // The engine context of the current settings (made on first use).
  std::shared_ptr<SSL_CTX> EngineContext();
  void Invalidate();
  static int ClientHelloCallback(SSL* ssl, int* alert, void* arg);
  static int AlpnCallback(SSL* ssl, const unsigned char** out, unsigned char* outLength,
                          const unsigned char* in, unsigned int inLength, void* arg);
  static int StatusCallback(SSL* ssl, void* arg);
  static int VerifyCallback(X509_STORE_CTX* store, void* arg);
  static int NewSessionCallback(SSL* ssl, SSL_SESSION* session);
  static void InfoCallback(const SSL* ssl, int where, int value);

  ItslServerContextPtr FContext;
  TSBVersions FVersions = VersionBit(sbTLS12) | VersionBit(sbTLS13);
  bool FClientAuthentication = false;
  TSBAuthenticationLevel FAuthenticationLevel = alRequireCert;
  std::vector<bool> FSuiteEnabled;
  int FReadTimeout = 0;
  TLogEvent FOnLog;
  TEstablishedEvent FOnSSLEstablished;
  TCertificateValidateEvent FOnCertificateValidate;
  TFindCertStorageEvent FOnFindCertStorage;
  TErrorEvent FOnError;
  std::mutex FEngineLock;
  std::shared_ptr<SSL_CTX> FEngineContext;
};

// An accepted TLS connection: a virtual transport over the accepted socket.
// Its TLS errors go to the handler's OnError, else to the framework's TLS
// error logger, which reads the requested host and client certificate here.
class TElDuvSSLIOHandlerServerSocket : public TtslVirtualTransport, public ITLSServerErrorSource {
 public:
  TElDuvSSLIOHandlerServerSocket(TElDuvSSLServerIOHandler& handler,
                                 std::shared_ptr<SSL_CTX> context);
  ~TElDuvSSLIOHandlerServerSocket() override;

  void ServerHandshake() override;
  void Close() override;
  void Disconnect() override;
  bool Readable(int milliseconds) override;
  int Recv(void* buffer, int count) override;
  int Peek(void* buffer, int count) override;
  int Send(const void* buffer, int count) override;

  // The client certificate validated in this session or the one it resumes.
  ItslX509CertificatePtr GetClientCertificate();
  ItslSessionContextPtr GetSessionContext();
  const std::string& ServerName() const { return FServerName; }
  bool AcmeChallenge() const { return FAcmeChallenge; }
  bool Stapled() const { return FStapled; }
  bool SessionReused() const;
  bool Established() const { return FEngine && FEngine->Established(); }
  // The subject of the client's certificate; empty when it sent none.
  std::string ClientCertName() const;
  std::string RequestedServerName() const override { return FServerName; }
  std::string ClientCertificateName() const override { return ClientCertName(); }

 private:
  friend class TElDuvSSLServerIOHandler;
  int ReceiveRaw(char* buffer, int count);
  void SendRaw(const char* data, int count);
  [[noreturn]] void ReadFailed();
  // Decrypted bytes (left in the engine when peek); 0 once the peer has closed.
  int ReadDecrypted(void* buffer, int count, bool peek);
  // Sends the close alert of an established connection.
  void EndEngine();

  TElDuvSSLServerIOHandler& FHandler;
  std::shared_ptr<SSL_CTX> FContext;
  std::unique_ptr<TtslTLSEngine> FEngine;
  ItslSessionContextPtr FSessionContext;
  ItslCertStoragePtr FServerCertStorage;
  std::string FServerName;
  bool FAcmeChallenge = false;
  bool FStapled = false;
  bool FClosed = false;
};

}  // namespace kx
