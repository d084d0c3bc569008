// The TLS client socket: a TCP socket that, once connected, runs the TLS
// handshake and from then on encrypts what is written and decrypts what is
// read, so that client sessions and the HTTP client use it like any transport.
// TLS 1.2 and 1.3 only; the server's chain and host name are verified by
// default (against CertStorage, or the system's trusted roots without one).
//
// Thread safety: one socket belongs to one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/TLSCertificates.h"
#include "transport/TLSEngine.h"
#include "transport/Transport.h"

namespace kx {

enum TtslSSLVersion {
  sslvSSLv2,
  sslvSSLv23,
  sslvSSLv3,
  sslvTLSv1,
  sslvTLSv11,
  sslTLSv12,
  sslTLSv13
};
enum TtslSSLMode { sslmUnassigned, sslmClient, sslmServer, sslmBoth };
enum TtslSSLVerifyModeElement { sslvrfPeer, sslvrfFailIfNoPeerCert, sslvrfClientOnce };

// TLS settings recorded with a socket for callers that keep them; the engine
// takes its versions and suites from the socket's own settings.
struct TtslSSLOptions {
  std::string RootCertFile;
  std::string CertFile;
  std::string KeyFile;
  TtslSSLVersion Method = sslTLSv12;
  TtslSSLMode Mode = sslmUnassigned;
  uint8_t VerifyMode = 0;  // bits of TtslSSLVerifyModeElement
  int32_t VerifyDepth = 0;
  std::string VerifyDirs;
  std::string CipherList;
};

// The verdict text on one certificate: "Certificate is correct. " ... followed
// by the parameter block (version, issuer, subject, validity period).
std::string CertificateVerdictText(X509* certificate, TSBCertificateValidity validity,
                                   TSBCertificateValidityReason reasons);

class TElDuvSSLIOHandlerSocket : public TtslTCPSocket {
 public:
  using TLogEvent = std::function<void(TObject* sender, const std::string& text)>;
  using TEstablishedEvent = std::function<void(TObject* sender, TSBVersion version, int suite)>;
  // An earlier socket whose session the next handshake resumes (nullptr: none).
  using TBeforeConnectionEvent = std::function<TElDuvSSLIOHandlerSocket*(TObject* sender)>;
  // Called for each certificate the server sent (depth 0: the server's own),
  // with the storage's verdict; may change it. Any verdict but cvOk refuses
  // the server.
  using TCertificateValidateEvent =
      std::function<void(TObject* sender, X509* certificate, int depth,
                         TSBCertificateValidity& validity, TSBCertificateValidityReason& reasons)>;
  using TErrorEvent = std::function<void(TObject* sender, int code, bool fatal, bool remote)>;

  static constexpr int kDefaultHandshakeTimeout = 15000;

  TElDuvSSLIOHandlerSocket();
  ~TElDuvSSLIOHandlerSocket() override;

  void Close() override;
  void Connect(const std::string& host, int port) override;
  void Disconnect() override;
  void Open() override;
  bool Readable(int milliseconds) override;
  int Recv(void* buffer, int count) override;
  int Peek(void* buffer, int count) override;
  int Send(const void* buffer, int count) override;

  // The plain TCP connect.
  void RawConnect(const std::string& host, int port);
  // Runs the TLS handshake on the connection RawConnect opened, after a plain
  // exchange that agreed to start TLS (SMTP's STARTTLS); the certificate is
  // verified for serverName.
  void StartTLS(const std::string& serverName);
  // A plain receive with the read time-out: "SSL Client Read timed out." when nothing comes.
  int RawRecv(void* buffer, int count);
  // Starting TLS on an open connection is not supported: both raise.
  void OpenEncodedConnection();
  void SendEnc();

  bool Passthrough() const { return FPassthrough; }
  void SetPassthrough(bool value);
  TSBVersions Versions() const { return FVersions; }
  void SetVersions(TSBVersions versions);
  // Enables exactly the forward-secret suites usable with any of the versions.
  void SetCipherSuitesForVersions(TSBVersions versions);
  bool SuiteEnabled(int index) const;
  void SetSuiteEnabled(int index, bool value);
  const ItslCertStoragePtr& CertStorage() const { return FCertStorage; }
  void SetCertStorage(ItslCertStoragePtr storage);
  // The own certificate (with its private key) offered when a server asks.
  void SetClientCertificate(X509* certificate, EVP_PKEY* key, std::vector<X509*> chain = {});
  // The name sent for server name indication and verified against the
  // certificate; empty: the host given to Connect.
  const std::string& ServerName() const { return FServerName; }
  void SetServerName(const std::string& name) { FServerName = name; }
  // Off only where a caller checks the certificate itself in OnCertificateValidate.
  void SetVerifyHost(bool value) { FVerifyHost = value; }
  int HandshakeTimeout() const { return FHandshakeTimeout; }
  void SetHandshakeTimeout(int milliseconds) { FHandshakeTimeout = milliseconds; }
  TtslSSLOptions& SSLOptions() { return FSSLOptions; }

  // The session of the last connection (for resumption by a later socket).
  TSSLSession Session() const { return FSession; }
  void SetSession(TSSLSession session) { FSession = std::move(session); }
  // Whether the last handshake resumed a session.
  bool SessionReused() const { return FSessionReused; }
  bool Established() const { return FEngine && FEngine->Established(); }
  bool RemoteClosed() const { return FRemoteClosed; }
  TSBVersion NegotiatedVersion() const;
  int NegotiatedCipherSuite() const;

  void SetOnLog(TLogEvent event) { FOnLog = std::move(event); }
  void SetOnSSLEstablished(TEstablishedEvent event) { FOnSSLEstablished = std::move(event); }
  void SetOnBeforeConnection(TBeforeConnectionEvent event) {
    FOnBeforeConnection = std::move(event);
  }
  void SetOnCertificateValidate(TCertificateValidateEvent event) {
    FOnCertificateValidate = std::move(event);
  }
  void SetOnError(TErrorEvent event) { FOnError = std::move(event); }

 private:
  void Log(const std::string& text);
  void Handshake(const std::string& host, int port);
  SSL_CTX* Context();
  void SendAll(const char* data, int count);
  int ReceiveRaw(char* buffer, int count);
  bool VerifyServer(X509_STORE_CTX* store);
  static int VerifyCallback(X509_STORE_CTX* store, void* self);
  static int NewSessionCallback(SSL* ssl, SSL_SESSION* session);
  static void InfoCallback(const SSL* ssl, int where, int value);
  [[noreturn]] void AbortRead();
  // Decrypted bytes (left in the engine when peek); 0 once the peer has closed.
  int ReadDecrypted(void* buffer, int count, bool peek);
  class TEngineBusy;
  void DropEngine(bool closeAlert);
  int FEngineBusy = 0;

  bool FPassthrough = false;
  bool FTLSMode = false;
  bool FRemoteClosed = false;
  bool FVerifyHost = true;
  bool FSessionReused = false;
  int FHandshakeTimeout = kDefaultHandshakeTimeout;
  TSBVersions FVersions = VersionBit(sbTLS12) | VersionBit(sbTLS13);
  std::vector<bool> FSuiteEnabled;
  ItslCertStoragePtr FCertStorage;
  TX509 FClientCertificate;
  TEVPKey FClientKey;
  std::vector<TX509> FClientChain;
  std::string FServerName;
  std::string FVerifiedHost;
  TtslSSLOptions FSSLOptions;
  TSSLCtx FContext;
  std::unique_ptr<TtslTLSEngine> FEngine;
  TSSLSession FSession;
  TLogEvent FOnLog;
  TEstablishedEvent FOnSSLEstablished;
  TBeforeConnectionEvent FOnBeforeConnection;
  TCertificateValidateEvent FOnCertificateValidate;
  TErrorEvent FOnError;
};

}  // namespace kx
