#include "transport/TLSEngine.h"

#include <openssl/err.h>

#include "transport/TransportErrors.h"

namespace kx {

TSSLSession ShareSession(SSL_SESSION* session) {
  return TSSLSession(session, [](SSL_SESSION* s) { SSL_SESSION_free(s); });
}

bool ApplyVersions(SSL_CTX* context, TSBVersions versions) {
  const bool tls12 = versions & VersionBit(sbTLS12);
  const bool tls13 = versions & VersionBit(sbTLS13);
  if (!tls12 && !tls13) {
    // Nothing of the set may be spoken: an impossible range refuses every peer.
    SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    return false;
  }
  SSL_CTX_set_min_proto_version(context, tls12 ? TLS1_2_VERSION : TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(context, tls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
  return true;
}

void ApplySuites(SSL* ssl, const bool* enabled, int count) {
  std::string tls12, tls13;
  for (int i = 0; i < count && i < CipherSuiteCount(); ++i) {
    if (!enabled[i]) continue;
    std::string& list = CipherSuiteUsableWith(i, sbTLS13) ? tls13 : tls12;
    if (!list.empty()) list += ':';
    list += CipherSuiteEngineName(i);
  }
  // An empty TLS 1.2 list is refused by the engine; "!ALL" leaves none.
  SSL_set_cipher_list(ssl, tls12.empty() ? "!ALL" : tls12.c_str());
  SSL_set_ciphersuites(ssl, tls13.c_str());
  ERR_clear_error();
}

std::string TakeOpenSSLErrors() {
  std::string text;
  while (const unsigned long error = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(error, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

TtslTLSEngine::TtslTLSEngine(SSL_CTX* context, TSendAll send, TReceive receive)
    : FSSL(SSL_new(context)), FSend(std::move(send)), FReceive(std::move(receive)) {
  if (!FSSL) throw EtslException("TLS engine: " + TakeOpenSSLErrors());
  FIn = BIO_new(BIO_s_mem());
  FOut = BIO_new(BIO_s_mem());
  if (!FIn || !FOut) {
    BIO_free(FIn);
    BIO_free(FOut);
    throw EtslException("TLS engine: out of memory");
  }
  // An empty input buffer asks for more instead of reporting the end.
  BIO_set_mem_eof_return(FIn, -1);
  SSL_set_bio(FSSL.get(), FIn, FOut);
}

void TtslTLSEngine::Flush() {
  char* data = nullptr;
  const long pending = BIO_get_mem_data(FOut, &data);
  if (pending <= 0) return;
  std::string out(data, static_cast<size_t>(pending));
  (void)BIO_reset(FOut);
  FSend(out.data(), static_cast<int>(out.size()));
}

bool TtslTLSEngine::Feed() {
  char buffer[16 * 1024 + 512];
  const int got = FReceive(buffer, sizeof buffer);
  if (got <= 0) {
    FRemoteClosed = true;
    return false;
  }
  BIO_write(FIn, buffer, got);
  return true;
}

template <class Step>
TtslTLSEngine::TResult TtslTLSEngine::Drive(Step step, int& result) {
  for (;;) {
    ERR_clear_error();
    result = step();
    const int error = result > 0 ? SSL_ERROR_NONE : SSL_get_error(FSSL.get(), result);
    // Alerts and handshake messages go out before any failure is reported.
    const std::string queued = error == SSL_ERROR_SSL ? TakeOpenSSLErrors() : std::string();
    Flush();
    switch (error) {
      case SSL_ERROR_NONE:
        return TResult::Done;
      case SSL_ERROR_WANT_READ:
        if (!Feed()) return TResult::Closed;
        continue;
      case SSL_ERROR_WANT_WRITE:
        continue;
      case SSL_ERROR_ZERO_RETURN:
        FRemoteClosed = true;
        return TResult::Closed;
      default:
        FLastError = queued.empty() ? "TLS error " + std::to_string(error) : queued;
        return TResult::Failed;
    }
  }
}

TtslTLSEngine::TResult TtslTLSEngine::Handshake() {
  int result = 0;
  const TResult outcome = Drive([this] { return SSL_do_handshake(FSSL.get()); }, result);
  FEstablished = outcome == TResult::Done;
  return outcome;
}

TtslTLSEngine::TResult TtslTLSEngine::Read(void* buffer, int capacity, int& count) {
  count = 0;
  int result = 0;
  const TResult outcome = Drive([&] { return SSL_read(FSSL.get(), buffer, capacity); }, result);
  if (outcome == TResult::Done) count = result;
  return outcome;
}

TtslTLSEngine::TResult TtslTLSEngine::Peek(void* buffer, int capacity, int& count) {
  count = 0;
  int result = 0;
  const TResult outcome = Drive([&] { return SSL_peek(FSSL.get(), buffer, capacity); }, result);
  if (outcome == TResult::Done) count = result;
  return outcome;
}

TtslTLSEngine::TResult TtslTLSEngine::Write(const void* buffer, int count) {
  int result = 0;
  const char* at = static_cast<const char*>(buffer);
  while (count > 0) {
    const TResult outcome = Drive([&] { return SSL_write(FSSL.get(), at, count); }, result);
    if (outcome != TResult::Done) return outcome;
    at += result;
    count -= result;
  }
  return TResult::Done;
}

void TtslTLSEngine::Shutdown() {
  if (!FEstablished) return;
  FEstablished = false;
  try {
    ERR_clear_error();
    SSL_shutdown(FSSL.get());
    Flush();
  } catch (const Exception&) {
    // The peer may be gone already; the close alert is a courtesy.
  }
  ERR_clear_error();
}

TSBVersion TtslTLSEngine::Version() const {
  switch (SSL_version(FSSL.get())) {
    case TLS1_3_VERSION:
      return sbTLS13;
    case TLS1_2_VERSION:
      return sbTLS12;
    case TLS1_1_VERSION:
      return sbTLS11;
    case TLS1_VERSION:
      return sbTLS1;
    default:
      return sbSSL3;
  }
}

int TtslTLSEngine::CipherSuiteIndex() const {
  const SSL_CIPHER* cipher = SSL_get_current_cipher(FSSL.get());
  if (!cipher) return -1;
  const uint32_t id = SSL_CIPHER_get_protocol_id(cipher);
  return CipherSuiteIndexOfCode(static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id));
}

int TtslTLSEngine::ClientState() const {
  switch (SSL_get_state(FSSL.get())) {
    case TLS_ST_BEFORE:
      return 0;
    case TLS_ST_CW_CLNT_HELLO:
      return 1;
    case TLS_ST_CR_SRVR_HELLO:
      return 2;
    case TLS_ST_CR_CERT:
      return 3;
    case TLS_ST_CR_KEY_EXCH:
      return 4;
    case TLS_ST_CW_CERT:
      return 5;
    case TLS_ST_CW_KEY_EXCH:
      return 6;
    case TLS_ST_CW_CERT_VRFY:
      return 7;
    case TLS_ST_CW_CHANGE:
      return 8;
    case TLS_ST_CW_FINISHED:
      return 9;
    case TLS_ST_CR_CHANGE:
      return 10;
    case TLS_ST_CR_FINISHED:
      return 11;
    case TLS_ST_OK:
      return 12;
    case TLS_ST_CR_SRVR_DONE:
      return 13;
    default:
      return -1;
  }
}

}  // namespace kx
