// TLS on loopback: full and resumed handshakes per second for TLS 1.2 and
// 1.3 (the client socket against the server handler on a TCP server, each
// handshake followed by one byte each way so that a TLS 1.3 session ticket
// arrives), and MB/s through one established session.
#include <benchmark/benchmark.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "transport/Connection.h"
#include "transport/TLSClient.h"
#include "transport/TLSServer.h"

namespace kx {
namespace {

// A self-signed P-256 certificate for "localhost", written to a temporary
// folder and loaded as the server's storage.
ItslCertStoragePtr MakeServerStorage() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  char folder[] = "/tmp/kx-tls-bench-XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  const std::string certFile = std::string(folder) + "/cert.pem";
  const std::string keyFile = std::string(folder) + "/key.pem";
  FILE* out = std::fopen(certFile.c_str(), "w");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  auto storage = std::make_shared<TtslCertStorage>();
  storage->LoadCertificates(certFile);
  storage->LoadPrivateKey(keyFile);
  std::remove(certFile.c_str());
  std::remove(keyFile.c_str());
  ::rmdir(folder);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return storage;
}

// Each message is a 4-byte length and that many bytes; the server answers
// every message with one byte.
struct TTLSBenchServer {
  ItslCertStoragePtr Storage = MakeServerStorage();
  TElDuvSSLServerIOHandler Handler;
  TtslTCPServer Server;

  TTLSBenchServer() {
    Handler.SetCertStorage(Storage);
    Handler.SetVersions(VersionBit(sbTLS12) | VersionBit(sbTLS13));
    Handler.SetupCipherSuites(VersionBit(sbTLS12) | VersionBit(sbTLS13), 4);
    auto pool = std::make_shared<TtslSessionPool>();
    pool->SetMaxSessions(100000);
    Handler.SetSessionPool(pool);
    Server.SetBindings("127.0.0.1");
    Server.SetIOHandler(&Handler);
    Server.SetOnExecute([](TtslTCPServerSession& session) {
      auto& c = *static_cast<TtslTextConnection*>(session.Connection());
      std::string block(64 * 1024, '\0');
      try {
        while (c.Readable(60000)) {
          uint32_t length = 0;
          c.ReadBuffer(&length, 4);
          for (uint32_t left = length; left > 0;) {
            const int piece = static_cast<int>(std::min<uint32_t>(left, 64 * 1024));
            c.ReadBuffer(block.data(), piece);
            left -= static_cast<uint32_t>(piece);
          }
          c.WriteBuffer("k", 1);
          c.flush();
        }
      } catch (const Exception&) {
        // The client has gone.
      }
    });
    Server.SetActive(true);
  }
};

TTLSBenchServer& BenchServer() {
  static TTLSBenchServer server;
  return server;
}

ItslCertStoragePtr Trusted() {
  return BenchServer().Storage;
}

bool Exchange(TElDuvSSLIOHandlerSocket& socket, const std::string& payload) {
  // One write: a second small one would wait for the first one's delayed ACK.
  const uint32_t length = static_cast<uint32_t>(payload.size());
  std::string message(reinterpret_cast<const char*>(&length), 4);
  message += payload;
  socket.Send(message.data(), static_cast<int>(message.size()));
  char answer = 0;
  return socket.Recv(&answer, 1) == 1 && answer == 'k';
}

std::unique_ptr<TElDuvSSLIOHandlerSocket> Client(TSBVersion version) {
  auto socket = std::make_unique<TElDuvSSLIOHandlerSocket>();
  socket->SetVersions(VersionBit(version));
  socket->SetCipherSuitesForVersions(VersionBit(version));
  socket->SetCertStorage(Trusted());
  return socket;
}

void Handshakes(benchmark::State& state, TSBVersion version, bool resume) {
  const int port = BenchServer().Server.ListeningPort();
  std::unique_ptr<TElDuvSSLIOHandlerSocket> previous;
  for (auto _ : state) {
    auto socket = Client(version);
    if (resume && previous) socket->SetOnBeforeConnection([&](TObject*) { return previous.get(); });
    socket->Connect("localhost", port);
    if (!Exchange(*socket, "x") || (resume && previous && !socket->SessionReused())) {
      state.SkipWithError("handshake failed or was not resumed");
      break;
    }
    socket->Disconnect();
    previous = std::move(socket);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TLS12FullHandshake(benchmark::State& state) {
  Handshakes(state, sbTLS12, false);
}
void BM_TLS12ResumedHandshake(benchmark::State& state) {
  Handshakes(state, sbTLS12, true);
}
void BM_TLS13FullHandshake(benchmark::State& state) {
  Handshakes(state, sbTLS13, false);
}
void BM_TLS13ResumedHandshake(benchmark::State& state) {
  Handshakes(state, sbTLS13, true);
}
BENCHMARK(BM_TLS12FullHandshake)->UseRealTime();
BENCHMARK(BM_TLS12ResumedHandshake)->UseRealTime();
BENCHMARK(BM_TLS13FullHandshake)->UseRealTime();
BENCHMARK(BM_TLS13ResumedHandshake)->UseRealTime();

void BM_TLSSessionThroughput(benchmark::State& state) {
  const auto version = static_cast<TSBVersion>(state.range(0));
  auto socket = Client(version);
  socket->Connect("localhost", BenchServer().Server.ListeningPort());
  const std::string payload(1 << 20, 'p');
  for (auto _ : state) {
    if (!Exchange(*socket, payload)) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  socket->Disconnect();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_TLSSessionThroughput)->Arg(sbTLS12)->Arg(sbTLS13)->UseRealTime();

}  // namespace
}  // namespace kx
