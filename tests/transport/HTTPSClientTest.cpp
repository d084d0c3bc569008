// The HTTPS client against `openssl s_server -www` on 127.0.0.1, and the pool.
#include <gtest/gtest.h>

#include "OutsidePeers.h"
#include "platform/Streams.h"
#include "transport/HTTPSClient.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::TCertificateFolder;
using test::TOpenSSLServer;

class HTTPSClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Certificates = new TCertificateFolder;
    Certificates->SelfSigned("server", "localhost", "DNS:localhost");
    Certificates->SelfSigned("other", "other.example");
  }
  static void TearDownTestSuite() {
    delete Certificates;
    Certificates = nullptr;
  }
  static std::unique_ptr<TOpenSSLServer> Server() {
    return std::make_unique<TOpenSSLServer>(
        std::vector<std::string>{"-cert", Certificates->File("server.pem"), "-key",
                                 Certificates->File("server.key"), "-www"});
  }
  static TCertificateFolder* Certificates;
};
TCertificateFolder* HTTPSClientTest::Certificates = nullptr;

TEST_F(HTTPSClientTest, GetsOverTLS12AndResumesTheSessionOnTheNextConnection) {
  auto server = Server();
  ASSERT_NE(server->Port(), 0) << server->Peer().Errors();
  TidHTTP_SB_SSL client;
  client.SetCACertStorage(Certificates->Storage("server"));
  client.SetRaiseOnError(false);
  std::string log;
  client.SetOnLog([&](TObject*, const std::string& text) { log += text + "\n"; });
  const std::string url = "https://localhost:" + std::to_string(server->Port()) + "/";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TMemoryStream response;
    EXPECT_EQ(client.Get(url, response), 200);
    std::string body(static_cast<size_t>(response.Size()), '\0');
    response.SetPosition(0);
    response.ReadBuffer(body.data(), response.Size());
    EXPECT_NE(body.find("Protocol  : TLSv1.2"), std::string::npos) << body;
    EXPECT_EQ(client.LastSessionReused(), round == 1);
    client.DropConnection();
  }
  EXPECT_NE(log.find("Certificate is correct. \r\nCertificate parameters:\r\nVersion: 3\r\nIssuer: "
                     "CN=localhost"),
            std::string::npos)
      << log;
}

TEST_F(HTTPSClientTest, AnUntrustedServerIsRefusedWithItsVerdict) {
  auto server = Server();
  ASSERT_NE(server->Port(), 0) << server->Peer().Errors();
  TidHTTP_SB_SSL client;
  client.SetCACertStorage(Certificates->Storage("other"));
  std::string errors;
  client.SetOnLogErrorEvent([&](TObject*, const std::string& text) { errors += text; });
  TMemoryStream response;
  EXPECT_THROW(client.Get("https://localhost:" + std::to_string(server->Port()) + "/", response),
               EtslException);
  EXPECT_NE(errors.find("Certificate is self-signed. "), std::string::npos) << errors;
  TidHTTP_SB_SSL without;
  try {
    without.Get("https://localhost:" + std::to_string(server->Port()) + "/", response);
    FAIL();
  } catch (const EtslException& e) {
    EXPECT_EQ(e.Message(), "you must specify a CA Cert Storage (e.g. TElWinCertStorage)");
  }
}

TEST(HTTPSClientPool, ClientsAreSharedByKeyAndCertificateAndBounded) {
  THTTPSClientPool pool(5, false);
  const IHTTPSClientPtr first = pool.Acquire("https://lab.example/a/b", nullptr);
  EXPECT_EQ(first->GetKey(), "https://lab.example:");
  pool.Release(first);
  // Another path of the same host shares the client.
  EXPECT_EQ(pool.Acquire("https://lab.example/other", nullptr), first);
  pool.Release(first);
  // Another client certificate never does.
  auto certificate = std::make_shared<TtslX509Certificate>(nullptr);
  EXPECT_NE(pool.Acquire("https://lab.example/a/b", certificate), first);
  THTTPSClientPool exact(5, true);
  exact.Release(exact.Acquire("https://lab.example/a", nullptr));
  EXPECT_EQ(exact.IdleCount(), 1);
  EXPECT_EQ(exact.Acquire("https://lab.example/b", nullptr)->GetKey(), "https://lab.example/b");
  EXPECT_EQ(exact.IdleCount(), 1);
  // Six released: the five newest stay.
  THTTPSClientPool bounded(5, true);
  std::vector<IHTTPSClientPtr> clients;
  for (int i = 0; i < 6; ++i)
    clients.push_back(bounded.Acquire("https://h" + std::to_string(i), nullptr));
  for (const auto& c : clients) bounded.Release(c);
  EXPECT_EQ(bounded.IdleCount(), 5);
  EXPECT_NE(bounded.Acquire("https://h0", nullptr), clients[0]);
  for (int i = 1; i < 6; ++i)
    EXPECT_EQ(bounded.Acquire("https://h" + std::to_string(i), nullptr),
              clients[static_cast<size_t>(i)]);
}

TEST(HTTPSClientPool, AnIdleClientExpires) {
  THTTPSClientPool pool(5, false);
  pool.SetIdleTimeout(20);
  const IHTTPSClientPtr client = pool.Acquire("https://lab.example/", nullptr);
  pool.Release(client);
  // Once its idle time has passed, the next call drops it instead of handing it out.
  EXPECT_TRUE(
      test::WaitUntil([&] { return client->GetExpiry() <= std::chrono::steady_clock::now(); }));
  EXPECT_NE(pool.Acquire("https://lab.example/", nullptr), client);
  EXPECT_EQ(pool.IdleCount(), 0);
}

}  // namespace
}  // namespace kx
