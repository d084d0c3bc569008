#include "transport/TLSServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/tls1.h>

#include <cstdio>

#include "transport/SocketErrors.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

constexpr std::string_view kAcmeProtocol = "acme-tls/1";
// The protocol list of the ALPN answer: length 11, name length 10, the name.
constexpr unsigned char kAcmeAlpn[] = {10, 'a', 'c', 'm', 'e', '-', 't', 'l', 's', '/', '1'};

// Suites a listener that offers TLS 1.2 or later only drops (by code), beside
// the strength rating.
constexpr uint16_t kDroppedWithoutOldVersions[] = {
    0xC027, 0xC028, 0x009F, 0x00B2, 0x00B3, 0x00BE, 0x00C4, 0xC037, 0xC038, 0xC076,
    0xC077, 0xC07C, 0xC07D, 0xC096, 0xC097, 0xC09A, 0xC09B, 0x009C, 0x009D, 0x00AC,
    0x00AD, 0xC092, 0xC093, 0xCCAA, 0xCCAE, 0x003C, 0x003D, 0x00AE, 0x00AF, 0x00B6,
    0x00B7, 0x00BA, 0x00C0, 0xC07A, 0xC07B, 0xC093, 0xC094, 0xC095, 0xC098, 0xC099};

// The session context travels with the engine's stored session: a shared
// reference on the heap, copied when the engine copies the session.
void FreeSessionContext(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<ItslSessionContextPtr*>(pointer);
}
int DupSessionContext(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** from, int, long, void*) {
  auto* original = *reinterpret_cast<ItslSessionContextPtr**>(from);
  if (original) *from = new ItslSessionContextPtr(*original);
  return 1;
}
int SessionContextIndex() {
  static const int index =
      SSL_SESSION_get_ex_new_index(0, nullptr, nullptr, DupSessionContext, FreeSessionContext);
  return index;
}

std::mutex& ChallengeLock() {
  static std::mutex lock;
  return lock;
}
std::vector<ItslCertStoragePtr>& ChallengeStorages() {
  static std::vector<ItslCertStoragePtr> storages;
  return storages;
}

ItslCertStoragePtr FindChallengeStorage(const std::string& serverName) {
  std::lock_guard guard(ChallengeLock());
  for (const auto& storage : ChallengeStorages())
    if (storage->Count() > 0 && SubjectCommonName(storage->GetCertificateAt(0)) == serverName)
      return storage;
  return nullptr;
}

// The host name of a client hello's server_name extension.
std::string ServerNameOf(const unsigned char* data, size_t length) {
  // list length (2), name type (1), name length (2), name
  if (length < 5 || data[2] != TLSEXT_NAMETYPE_host_name) return {};
  const size_t nameLength = static_cast<size_t>(data[3]) << 8 | data[4];
  if (5 + nameLength > length) return {};
  return std::string(reinterpret_cast<const char*>(data + 5), nameLength);
}

TElDuvSSLIOHandlerServerSocket* ConnectionOf(const SSL* ssl) {
  return static_cast<TElDuvSSLIOHandlerServerSocket*>(SSL_get_app_data(ssl));
}

void UseStorage(SSL* ssl, ItslCertStorage& storage) {
  if (storage.Count() == 0 || !storage.PrivateKey()) return;
  SSL_use_certificate(ssl, storage.GetCertificateAt(0));
  SSL_use_PrivateKey(ssl, storage.PrivateKey());
  for (int i = 1; i < storage.Count(); ++i) SSL_add1_chain_cert(ssl, storage.GetCertificateAt(i));
}

}  // namespace

std::string BytesToColonHex(const std::string& bytes) {
  std::string text;
  char hex[4];
  for (const char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    if (!text.empty()) text += ':';
    text += hex;
  }
  return text;
}

void AddAcmeChallengeStorage(ItslCertStoragePtr storage) {
  std::lock_guard guard(ChallengeLock());
  ChallengeStorages().push_back(std::move(storage));
}

void RemoveAcmeChallengeStorage(const ItslCertStoragePtr& storage) {
  std::lock_guard guard(ChallengeLock());
  auto& list = ChallengeStorages();
  list.erase(std::remove(list.begin(), list.end(), storage), list.end());
}

// ---------------------------------------------------------------------------
// Contexts

ItslX509CertificatePtr TtslSessionContext::GetCertificate() {
  std::lock_guard guard(FLock);
  return FCertificate;
}

void TtslSessionContext::SetCertificate(ItslX509CertificatePtr certificate) {
  std::lock_guard guard(FLock);
  FCertificate = std::move(certificate);
}

ItslCertStoragePtr TtslServerContext::GetCertStorage() {
  std::lock_guard guard(FLock);
  return FCertStorage;
}
ItslCertStoragePtr TtslServerContext::GetClientCertStorage() {
  std::lock_guard guard(FLock);
  return FClientCertStorage;
}
ItslOCSPManagerPtr TtslServerContext::GetOCSPManager() {
  std::lock_guard guard(FLock);
  if (!FOCSPManager) FOCSPManager = std::make_shared<TtslOCSPManager>();
  return FOCSPManager;
}
bool TtslServerContext::HasOCSPManager() {
  std::lock_guard guard(FLock);
  return FOCSPManager != nullptr;
}
std::string TtslServerContext::GetOCSPResponse(X509* certificate) {
  ItslOCSPManagerPtr manager;
  {
    std::lock_guard guard(FLock);
    manager = FOCSPManager;
  }
  return manager ? manager->GetOCSPResponse(certificate) : std::string();
}
ItslSessionPoolPtr TtslServerContext::GetSessionPool() {
  std::lock_guard guard(FLock);
  return FSessionPool;
}
void TtslServerContext::SetCertStorage(ItslCertStoragePtr storage) {
  std::lock_guard guard(FLock);
  FCertStorage = std::move(storage);
}
void TtslServerContext::SetClientCertStorage(ItslCertStoragePtr storage) {
  std::lock_guard guard(FLock);
  FClientCertStorage = std::move(storage);
}
void TtslServerContext::SetOCSPManager(ItslOCSPManagerPtr manager) {
  std::lock_guard guard(FLock);
  FOCSPManager = std::move(manager);
}
void TtslServerContext::SetSessionPool(ItslSessionPoolPtr pool) {
  std::lock_guard guard(FLock);
  FSessionPool = std::move(pool);
}

// ---------------------------------------------------------------------------
// TElDuvSSLServerIOHandler

TElDuvSSLServerIOHandler::TElDuvSSLServerIOHandler()
    : FContext(std::make_shared<TtslServerContext>()),
      FSuiteEnabled(static_cast<size_t>(CipherSuiteCount()), false) {
  SetupCipherSuites(FVersions, 4);
}

TElDuvSSLServerIOHandler::~TElDuvSSLServerIOHandler() = default;

void TElDuvSSLServerIOHandler::Log(const std::string& text) {
  if (FOnLog) FOnLog(this, text);
}

void TElDuvSSLServerIOHandler::Invalidate() {
  std::lock_guard guard(FEngineLock);
  FEngineContext.reset();
}

void TElDuvSSLServerIOHandler::SetSessionPool(ItslSessionPoolPtr pool) {
  FContext->SetSessionPool(std::move(pool));
  Invalidate();
}

void TElDuvSSLServerIOHandler::SetVersions(TSBVersions versions) {
  FVersions = versions;
  Invalidate();
}

void TElDuvSSLServerIOHandler::SetClientAuthentication(bool value) {
  FClientAuthentication = value;
  Invalidate();
}

void TElDuvSSLServerIOHandler::SetAuthenticationLevel(TSBAuthenticationLevel level) {
  FAuthenticationLevel = level;
  Invalidate();
}

bool TElDuvSSLServerIOHandler::GetSuiteEnabled(int index) const {
  return index >= 0 && index < CipherSuiteCount() && FSuiteEnabled[static_cast<size_t>(index)];
}

void TElDuvSSLServerIOHandler::SetSuiteEnabled(int index, bool value) {
  if (index >= 0 && index < CipherSuiteCount()) FSuiteEnabled[static_cast<size_t>(index)] = value;
}

void TElDuvSSLServerIOHandler::SetupCipherSuites(TSBVersions versions, int minStrength) {
  if (minStrength < 1) minStrength = 4;
  for (int i = 0; i < CipherSuiteCount(); ++i) {
    bool usable = false;
    for (int v = sbSSL2; v <= sbTLS13; ++v)
      if ((versions & VersionBit(static_cast<TSBVersion>(v))) &&
          CipherSuiteUsableWith(i, static_cast<TSBVersion>(v)))
        usable = true;
    FSuiteEnabled[static_cast<size_t>(i)] = usable && CipherSuiteStrength(i) >= minStrength;
  }
  const TSBVersions old = VersionBit(sbSSL3) | VersionBit(sbTLS1) | VersionBit(sbTLS11);
  if (!(versions & old) && minStrength >= 3) {
    for (const uint16_t code : kDroppedWithoutOldVersions) {
      const int index =
          CipherSuiteIndexOfCode(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
      if (index >= 0) FSuiteEnabled[static_cast<size_t>(index)] = false;
    }
  }
}

std::string TElDuvSSLServerIOHandler::EnabledSuitesText() const {
  std::string text;
  for (int i = 0; i < CipherSuiteCount(); ++i) {
    if (!GetSuiteEnabled(i)) continue;
    if (!text.empty()) text += ",";
    text += CipherSuiteName(i);
  }
  return "[" + text + "]";
}

std::string TElDuvSSLServerIOHandler::VersionsText() const {
  static constexpr const char* kNames[] = {"sbSSL2",  "sbSSL3",  "sbTLS1",
                                           "sbTLS11", "sbTLS12", "sbTLS13"};
  std::string text;
  for (int v = sbSSL2; v <= sbTLS13; ++v) {
    if (!(FVersions & VersionBit(static_cast<TSBVersion>(v)))) continue;
    if (!text.empty()) text += ",";
    text += kNames[v];
  }
  return "[" + text + "]";
}

std::shared_ptr<SSL_CTX> TElDuvSSLServerIOHandler::EngineContext() {
  std::lock_guard guard(FEngineLock);
  if (FEngineContext) return FEngineContext;
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (!context) throw EtslException("TLS context: " + TakeOpenSSLErrors());
  SSL_CTX* ctx = context.get();
  ApplyVersions(ctx, FVersions);
  // Sessions stay in the server's own store (no self-contained tickets), so
  // that each keeps the session context of its full handshake.
  SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_CIPHER_SERVER_PREFERENCE);
  static constexpr unsigned char kSessionIdContext[] = "kestrin-tls-server";
  SSL_CTX_set_session_id_context(ctx, kSessionIdContext, sizeof kSessionIdContext - 1);
  if (const ItslSessionPoolPtr pool = FContext->GetSessionPool()) {
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
    SSL_CTX_sess_set_cache_size(ctx, pool->GetMaxSessions());
    SSL_CTX_set_timeout(ctx, std::max(1, pool->GetSessionLifetime() / 1000));
    SSL_CTX_sess_set_new_cb(ctx, NewSessionCallback);
  } else {
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  }
  SSL_CTX_set_client_hello_cb(ctx, ClientHelloCallback, this);
  SSL_CTX_set_alpn_select_cb(ctx, AlpnCallback, this);
  SSL_CTX_set_tlsext_status_cb(ctx, StatusCallback);
  SSL_CTX_set_tlsext_status_arg(ctx, this);
  SSL_CTX_set_info_callback(ctx, InfoCallback);
  if (FClientAuthentication) {
    SSL_CTX_set_verify(
        ctx,
        SSL_VERIFY_PEER | SSL_VERIFY_CLIENT_ONCE |
            (FAuthenticationLevel == alRequireCert ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0),
        nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, VerifyCallback, this);
    // The certificate request names the authorities the server trusts.
    if (const ItslCertStoragePtr trusted = FContext->GetClientCertStorage()) {
      STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
      for (int i = 0; names && i < trusted->Count(); ++i)
        sk_X509_NAME_push(names,
                          X509_NAME_dup(X509_get_subject_name(trusted->GetCertificateAt(i))));
      if (names) SSL_CTX_set0_CA_list(ctx, names);
    }
  }
  ERR_clear_error();
  FEngineContext = context;
  return context;
}

std::unique_ptr<TtslTransport> TElDuvSSLServerIOHandler::AcceptConnection(
    TtslTCPListener& listener) {
  auto connection = std::make_unique<TElDuvSSLIOHandlerServerSocket>(*this, EngineContext());
  std::unique_ptr<TtslTransport> socket = listener.AcceptTransport();
  if (!socket) return nullptr;
  connection->SetTransport(std::move(socket));
  return connection;
}

int TElDuvSSLServerIOHandler::ClientHelloCallback(SSL* ssl, int* alert, void* arg) {
  (void)alert;
  auto& handler = *static_cast<TElDuvSSLServerIOHandler*>(arg);
  TElDuvSSLIOHandlerServerSocket* connection = ConnectionOf(ssl);
  if (!connection) return SSL_CLIENT_HELLO_ERROR;
  const unsigned char* data = nullptr;
  size_t length = 0;
  connection->FServerName.clear();
  if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_server_name, &data, &length) == 1)
    connection->FServerName = ServerNameOf(data, length);
  ItslCertStoragePtr storage;
  if (!connection->FServerName.empty() && handler.FOnFindCertStorage)
    storage = handler.FOnFindCertStorage(handler, connection->FServerName);
  // An ACME challenge: the client offers exactly the one protocol "acme-tls/1".
  if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_application_layer_protocol_negotiation, &data,
                                &length) == 1 &&
      length > 3 &&
      std::string_view(reinterpret_cast<const char*>(data + 3), length - 3) == kAcmeProtocol) {
    if (ItslCertStoragePtr challenge = FindChallengeStorage(connection->FServerName)) {
      handler.Log("ALPN ACME-TLS-01 challenge received for " + connection->FServerName + ".");
      storage = challenge;
      connection->FAcmeChallenge = true;
      SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
    } else {
      handler.Log("ALPN ACME-TLS-01 challenge missing for " + connection->FServerName + ".");
    }
  }
  if (!storage) storage = handler.FContext->GetCertStorage();
  if (storage) storage = storage->GetCurrentStorage();
  if (!storage) return SSL_CLIENT_HELLO_ERROR;
  UseStorage(ssl, *storage);
  connection->FServerCertStorage = storage;
  return SSL_CLIENT_HELLO_SUCCESS;
}

int TElDuvSSLServerIOHandler::AlpnCallback(SSL* ssl, const unsigned char** out,
                                           unsigned char* outLength, const unsigned char*,
                                           unsigned int, void*) {
  TElDuvSSLIOHandlerServerSocket* connection = ConnectionOf(ssl);
  if (!connection || !connection->FAcmeChallenge) return SSL_TLSEXT_ERR_NOACK;
  *out = kAcmeAlpn + 1;
  *outLength = kAcmeAlpn[0];
  return SSL_TLSEXT_ERR_OK;
}

int TElDuvSSLServerIOHandler::StatusCallback(SSL* ssl, void* arg) {
  auto& handler = *static_cast<TElDuvSSLServerIOHandler*>(arg);
  TElDuvSSLIOHandlerServerSocket* connection = ConnectionOf(ssl);
  if (!connection || !handler.FContext->HasOCSPManager()) return SSL_TLSEXT_ERR_NOACK;
  const std::string response = handler.FContext->GetOCSPResponse(SSL_get_certificate(ssl));
  // Without a response the status is not stapled at all.
  if (response.empty()) return SSL_TLSEXT_ERR_NOACK;
  auto* copy = static_cast<unsigned char*>(OPENSSL_memdup(response.data(), response.size()));
  if (!copy) return SSL_TLSEXT_ERR_NOACK;
  SSL_set_tlsext_status_ocsp_resp(ssl, copy, static_cast<long>(response.size()));
  connection->FStapled = true;
  return SSL_TLSEXT_ERR_OK;
}

int TElDuvSSLServerIOHandler::VerifyCallback(X509_STORE_CTX* store, void* arg) {
  auto& handler = *static_cast<TElDuvSSLServerIOHandler*>(arg);
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  TElDuvSSLIOHandlerServerSocket* connection = ssl ? ConnectionOf(ssl) : nullptr;
  if (!connection) return 0;
  X509* certificate = X509_STORE_CTX_get0_cert(store);
  TSBCertificateValidity validity = cvInvalid;
  TSBCertificateValidityReason reasons = 0;
  if (handler.FOnCertificateValidate) {
    handler.FOnCertificateValidate(*connection, certificate, validity, reasons);
  } else if (const ItslCertStoragePtr trusted = handler.FContext->GetClientCertStorage()) {
    trusted->GetCurrentStorage()->ValidateCertificate(
        certificate, X509_STORE_CTX_get0_untrusted(store), "", 0, validity, reasons);
  } else {
    handler.Log("Client validation requested but no client cert storage available.");
  }
  if (validity != cvOk) {
    handler.Log(ValidityFailureText(
        validity, reasons, FormatName(X509_get_subject_name(certificate)), SerialHex(certificate)));
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
  }
  unsigned int idLength = 0;
  const unsigned char* id = SSL_SESSION_get_id(SSL_get_session(ssl), &idLength);
  handler.Log("sessionid " +
              BytesToColonHex(std::string(reinterpret_cast<const char*>(id), idLength)) +
              " client certificate validated. saved to session context.");
  connection->GetSessionContext()->SetCertificate(
      std::make_shared<TtslX509Certificate>(certificate));
  return 1;
}

int TElDuvSSLServerIOHandler::NewSessionCallback(SSL* ssl, SSL_SESSION* session) {
  TElDuvSSLIOHandlerServerSocket* connection = ConnectionOf(ssl);
  if (!connection) return 0;
  // A session copied from a resumed one already carries a context.
  if (auto* existing = static_cast<ItslSessionContextPtr*>(
          SSL_SESSION_get_ex_data(session, SessionContextIndex())))
    *existing = connection->GetSessionContext();
  else
    SSL_SESSION_set_ex_data(session, SessionContextIndex(),
                            new ItslSessionContextPtr(connection->GetSessionContext()));
  return 0;  // the engine keeps its own reference to the session
}

void TElDuvSSLServerIOHandler::InfoCallback(const SSL* ssl, int where, int value) {
  if (!(where & SSL_CB_ALERT)) return;
  TElDuvSSLIOHandlerServerSocket* connection = ConnectionOf(ssl);
  if (!connection) return;
  auto& handler = connection->FHandler;
  const int code = ErrorCodeOfAlert(value & 0xFF);
  const bool fatal = (value >> 8) == SSL3_AL_FATAL;
  const bool remote = (where & SSL_CB_READ) != 0;
  if (handler.FOnError)
    handler.FOnError(*connection, code, fatal, remote);
  else if (code != ErrorCodeOfAlert(0))
    GetSBErrorLogger().HandleError(connection, code, fatal, remote);
  if (code != ErrorCodeOfAlert(0)) {
    const TtslServerErrorContext server{connection->FServerName, connection->ClientCertName()};
    handler.Log(TLSErrorText("TtslSSLServer", ssl, &server, code, fatal, remote));
  }
}

// ---------------------------------------------------------------------------
// TElDuvSSLIOHandlerServerSocket

TElDuvSSLIOHandlerServerSocket::TElDuvSSLIOHandlerServerSocket(TElDuvSSLServerIOHandler& handler,
                                                               std::shared_ptr<SSL_CTX> context)
    : FHandler(handler), FContext(std::move(context)) {}

TElDuvSSLIOHandlerServerSocket::~TElDuvSSLIOHandlerServerSocket() {
  // A connection that ends without its close alert would lose its session
  // from the pool: the engine only keeps sessions that were closed properly.
  EndEngine();
  if (FEngine) SSL_set_app_data(FEngine->Handle(), nullptr);
}

void TElDuvSSLIOHandlerServerSocket::EndEngine() {
  if (FEngine && FEngine->Established() && !FClosed && Transport()) FEngine->Shutdown();
}

void TElDuvSSLIOHandlerServerSocket::Disconnect() {
  EndEngine();
  TtslVirtualTransport::Disconnect();
}

ItslSessionContextPtr TElDuvSSLIOHandlerServerSocket::GetSessionContext() {
  if (!FSessionContext) FSessionContext = std::make_shared<TtslSessionContext>();
  return FSessionContext;
}

ItslX509CertificatePtr TElDuvSSLIOHandlerServerSocket::GetClientCertificate() {
  return FSessionContext ? FSessionContext->GetCertificate() : nullptr;
}

bool TElDuvSSLIOHandlerServerSocket::SessionReused() const {
  return FEngine && SSL_session_reused(FEngine->Handle()) == 1;
}

std::string TElDuvSSLIOHandlerServerSocket::ClientCertName() const {
  if (!FEngine) return {};
  X509* peer = SSL_get0_peer_certificate(FEngine->Handle());
  return peer ? FormatName(X509_get_subject_name(peer)) : std::string();
}

int TElDuvSSLIOHandlerServerSocket::ReceiveRaw(char* buffer, int count) {
  TtslTransport& inner = GetTransport();
  const int timeout = FHandler.ReadTimeout();
  if (timeout != 0 && !inner.Readable(timeout)) throw EtslException("SSL connection timed out.");
  int got = 0;
  try {
    got = inner.Recv(buffer, count);
  } catch (const EtslSocketError&) {
    FClosed = true;
    return 0;
  }
  return got > 0 ? got : 0;
}

void TElDuvSSLIOHandlerServerSocket::SendRaw(const char* data, int count) {
  TtslTransport& inner = GetTransport();
  while (count > 0 && !FClosed) {
    int sent = 0;
    try {
      sent = inner.Send(data, count);
    } catch (const EtslSocketError&) {
      sent = 0;
    }
    if (sent == -1 && LastSocketError() == WSAEWOULDBLOCK) continue;
    if (sent <= 0) {
      FClosed = true;
      throw EtslException("Connection closed while sending.");
    }
    data += sent;
    count -= sent;
  }
}

void TElDuvSSLIOHandlerServerSocket::ServerHandshake() {
  // Each flight goes out in one write; Nagle would only delay the last one.
  const int on = 1;
  GetTransport().setsockopt(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  FEngine = std::make_unique<TtslTLSEngine>(
      FContext.get(), [this](const char* d, int n) { SendRaw(d, n); },
      [this](char* b, int n) { return ReceiveRaw(b, n); });
  SSL* ssl = FEngine->Handle();
  SSL_set_app_data(ssl, this);
  SSL_set_accept_state(ssl);
  std::unique_ptr<bool[]> flags(new bool[static_cast<size_t>(CipherSuiteCount()) + 1]());
  for (int i = 0; i < CipherSuiteCount(); ++i)
    flags[static_cast<size_t>(i)] = FHandler.GetSuiteEnabled(i);
  ApplySuites(ssl, flags.get(), CipherSuiteCount());
  if (FEngine->Handshake() != TtslTLSEngine::TResult::Done) {
    if (!FEngine->LastError().empty()) FHandler.Log(FEngine->LastError());
    throw EtslException("SSL/TLS accept failed.");
  }
  if (SSL_session_reused(ssl) == 1) {
    auto* stored = static_cast<ItslSessionContextPtr*>(
        SSL_SESSION_get_ex_data(SSL_get_session(ssl), SessionContextIndex()));
    if (!stored) throw EtslException("SessionInfo should be setup from previous TLS session");
    FSessionContext = *stored;
  }
  if (FAcmeChallenge) {
    Close();
    return;
  }
  if (FHandler.FOnSSLEstablished)
    FHandler.FOnSSLEstablished(*this, FEngine->Version(), FEngine->CipherSuiteIndex());
}

void TElDuvSSLIOHandlerServerSocket::ReadFailed() {
  FHandler.Log("Error while receiving. Connection closed.");
  throw EtslException("Error while receiving. Connection closed.");
}

int TElDuvSSLIOHandlerServerSocket::ReadDecrypted(void* buffer, int count, bool peek) {
  if (!FEngine || count <= 0) return 0;
  int got = 0;
  const auto result = peek ? FEngine->Peek(buffer, count, got) : FEngine->Read(buffer, count, got);
  if (result == TtslTLSEngine::TResult::Failed) ReadFailed();
  return result == TtslTLSEngine::TResult::Done ? got : 0;
}

int TElDuvSSLIOHandlerServerSocket::Recv(void* buffer, int count) {
  return ReadDecrypted(buffer, count, false);
}

int TElDuvSSLIOHandlerServerSocket::Peek(void* buffer, int count) {
  return ReadDecrypted(buffer, count, true);
}

int TElDuvSSLIOHandlerServerSocket::Send(const void* buffer, int count) {
  if (!FEngine || !FEngine->Established()) return 0;
  if (FEngine->Write(buffer, count) != TtslTLSEngine::TResult::Done)
    throw EtslException("TLS write failed: " + FEngine->LastError());
  return count;
}

bool TElDuvSSLIOHandlerServerSocket::Readable(int milliseconds) {
  if (FEngine && FEngine->HasPending()) return true;
  return TtslVirtualTransport::Readable(milliseconds);
}

void TElDuvSSLIOHandlerServerSocket::Close() {
  EndEngine();
  TtslVirtualTransport::Close();
}

}  // namespace kx
