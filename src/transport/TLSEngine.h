// One TLS connection of OpenSSL over memory buffers: the transport moves the
// bytes, the engine only encrypts and decrypts. Shared by the TLS client
// socket and the TLS server connection.
//
// Thread safety: one engine serves one connection on one thread at a time.
#pragma once

#include <openssl/ssl.h>

#include <functional>
#include <memory>
#include <string>

#include "transport/TLSTexts.h"

namespace kx {

struct TSSLCtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct TSSLFree {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct TSSLSessionFree {
  void operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }
};
using TSSLCtx = std::unique_ptr<SSL_CTX, TSSLCtxFree>;
using TSSL = std::unique_ptr<SSL, TSSLFree>;
using TSSLSession = std::shared_ptr<SSL_SESSION>;

// A shared reference to the session (nullptr stays empty).
TSSLSession ShareSession(SSL_SESSION* session);

// Applies a version set: TLS 1.2 is the floor whatever the set names (the
// older versions are never spoken), the newest version of the set the ceiling.
// False when the set holds neither TLS 1.2 nor 1.3.
bool ApplyVersions(SSL_CTX* context, TSBVersions versions);
// The engine's cipher lists for the enabled suite indices.
void ApplySuites(SSL* ssl, const bool* enabled, int count);

// The text of OpenSSL's error queue (emptied).
std::string TakeOpenSSLErrors();

class TtslTLSEngine {
 public:
  // Moves the engine's output to the peer; raises on failure.
  using TSendAll = std::function<void(const char* data, int count)>;
  // Reads raw bytes from the peer into the buffer: the count, or 0 when the
  // peer has closed; raises on a time-out or failure.
  using TReceive = std::function<int(char* buffer, int count)>;

  TtslTLSEngine(SSL_CTX* context, TSendAll send, TReceive receive);
  SSL* Handle() const { return FSSL.get(); }

  // The outcome of one step of the engine.
  enum class TResult { Done, Closed, Failed };
  // Runs the handshake to its end (client or server, as the SSL was set up).
  TResult Handshake();
  // Decrypted bytes into the buffer; Done with count > 0, Closed at the
  // peer's close_notify or the end of the raw stream.
  TResult Read(void* buffer, int capacity, int& count);
  // Read without taking the bytes.
  TResult Peek(void* buffer, int capacity, int& count);
  // Whether decrypted bytes, or received bytes not yet decrypted, wait
  // inside the engine (the handshake may have taken in the first records).
  bool HasPending() const { return SSL_pending(FSSL.get()) > 0 || BIO_ctrl_pending(FIn) > 0; }
  TResult Write(const void* buffer, int count);
  // Sends close_notify (when the handshake was done); never raises.
  void Shutdown();
  bool Established() const { return FEstablished; }
  bool RemoteClosed() const { return FRemoteClosed; }
  // The last OpenSSL error text of a failed step.
  const std::string& LastError() const { return FLastError; }
  // The negotiated version and suite index (-1 when the suite is not in the table).
  TSBVersion Version() const;
  int CipherSuiteIndex() const;
  // The handshake state as the client state numbers 0 to 13 (-1: other).
  int ClientState() const;

 private:
  template <class Step>
  TResult Drive(Step step, int& result);
  void Flush();
  bool Feed();

  TSSL FSSL;
  BIO* FIn = nullptr;   // owned by the SSL
  BIO* FOut = nullptr;  // owned by the SSL
  TSendAll FSend;
  TReceive FReceive;
  bool FEstablished = false;
  bool FRemoteClosed = false;
  std::string FLastError;
};

}  // namespace kx
