// The TLS client socket against `openssl s_server` on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "OutsidePeers.h"
#include "transport/TLSClient.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::TCertificateFolder;
using test::TOpenSSLServer;

// A plain TCP listener on 127.0.0.1 that takes one connection and then either
// closes it at once or keeps it open without a word until the test ends.
class TMuteListener {
 public:
  explicit TMuteListener(bool closeAtOnce) {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FFd, 4);
    ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, closeAtOnce] {
      pollfd entry{FFd, POLLIN, 0};
      while (!FStop && ::poll(&entry, 1, 50) <= 0) {
      }
      if (FStop) return;
      FAccepted = ::accept(FFd, nullptr, nullptr);
      if (closeAtOnce && FAccepted >= 0) {
        ::close(FAccepted);
        FAccepted = -1;
      }
    });
  }
  ~TMuteListener() {
    FStop = true;
    FThread.join();
    if (FAccepted >= 0) ::close(FAccepted);
    ::close(FFd);
  }
  int Port() const { return FPort; }

 private:
  int FFd = -1;
  int FPort = 0;
  int FAccepted = -1;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

class TLSClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Certificates = new TCertificateFolder;
    Certificates->SelfSigned("server", "localhost", "DNS:localhost,IP:127.0.0.1");
    Certificates->Expired("expired", "other.example");
  }
  static void TearDownTestSuite() {
    delete Certificates;
    Certificates = nullptr;
  }

  static std::vector<std::string> ServerArgs(const std::string& name, const std::string& version) {
    return {"-cert", Certificates->File(name + ".pem"),
            "-key",  Certificates->File(name + ".key"),
            version, "-rev"};
  }
  std::unique_ptr<TElDuvSSLIOHandlerSocket> Client(const std::string& trusted = "server") {
    auto socket = std::make_unique<TElDuvSSLIOHandlerSocket>();
    socket->SetCertStorage(Certificates->Storage(trusted));
    socket->SetOnLog([this](TObject*, const std::string& text) { FLog += text + "\n"; });
    return socket;
  }
  // Reads up to the end of a line (the reversing server answers line by line).
  static std::string ReadLine(TtslTransport& socket) {
    std::string line;
    char c = 0;
    while (line.size() < 4096 && socket.Recv(&c, 1) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }

  static TCertificateFolder* Certificates;
  std::string FLog;
};
TCertificateFolder* TLSClientTest::Certificates = nullptr;

TEST_F(TLSClientTest, TalksToATLS12ServerAndServesSmallReadsFromTheEngine) {
  TOpenSSLServer server(ServerArgs("server", "-tls1_2"));
  ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
  auto socket = Client();
  TSBVersion version = sbSSL2;
  int suite = -2;
  socket->SetOnSSLEstablished([&](TObject*, TSBVersion v, int s) {
    version = v;
    suite = s;
  });
  socket->Connect("localhost", server.Port());
  EXPECT_EQ(version, sbTLS12);
  ASSERT_GE(suite, 0);
  EXPECT_EQ(CipherSuiteCodeName(0xC0, 0x30).substr(0, 10), CipherSuiteName(suite).substr(0, 10));
  const std::string line(99, 'a');
  ASSERT_EQ(socket->Send((line + "b\n").data(), 101), 101);
  // The answer arrives as one record: a read of 10 leaves the rest waiting
  // in the engine, where Readable sees it without the network.
  char part[10];
  ASSERT_EQ(socket->Recv(part, 10), 10);
  EXPECT_EQ(std::string(part, 10), "b" + std::string(9, 'a'));
  EXPECT_TRUE(socket->Readable(0));
  std::string rest = ReadLine(*socket);
  EXPECT_EQ(rest, std::string(90, 'a') + "\n");
  socket->Disconnect();
}

TEST_F(TLSClientTest, AServerThatClosesAtOnceFailsTheEstablishment) {
  TMuteListener listener(true);
  auto socket = Client();
  try {
    socket->Connect("127.0.0.1", listener.Port());
    FAIL() << "connected";
  } catch (const EtslException& e) {
    EXPECT_EQ(e.Message(), "SSL Session Establishment failed");
  }
  // Without an established engine nothing is sent.
  EXPECT_EQ(socket->Send("x", 1), 0);
  EXPECT_NE(FLog.find("SSL Session Establishment failed to 127.0.0.1:" +
                      std::to_string(listener.Port()) + ". (Remotely closed=-1, TLS1ClientState="),
            std::string::npos)
      << FLog;
}

TEST_F(TLSClientTest, ASilentServerTimesOutAndTheReadTimeoutIsRestored) {
  TMuteListener listener(false);
  auto socket = Client();
  socket->SetHandshakeTimeout(300);
  socket->SetReadTimeout(4321);
  try {
    socket->Connect("127.0.0.1", listener.Port());
    FAIL() << "connected";
  } catch (const EtslException& e) {
    EXPECT_EQ(e.Message(), "SSL Client Read timed out.");
  }
  EXPECT_EQ(socket->ReadTimeout(), 4321);
}

TEST_F(TLSClientTest, AnExpiredCertificateForAnotherHostIsRefusedWithItsReasons) {
  TOpenSSLServer server(ServerArgs("expired", "-tls1_2"));
  ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
  auto socket = Client("expired");
  EXPECT_THROW(socket->Connect("localhost", server.Port()), EtslException);
  EXPECT_NE(FLog.find("Certificate is invalid. "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("Certificate is expired. Valid to: 2020-02-01 00:00:00"), std::string::npos)
      << FLog;
  EXPECT_NE(FLog.find("Identity Mismatch. "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("Subject: CN=other.example"), std::string::npos) << FLog;
}

TEST_F(TLSClientTest, ServersItMustNotTrustAreRefused) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Trusted;
    const char* Host;
  };
  const TCase cases[] = {
      // Only TLS 1.2 and later are spoken, whatever the server still allows.
      {"tls 1.1 server", {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}, "server", "localhost"},
      // The chain is verified by default: an unknown self-signed certificate.
      {"untrusted", {}, "expired", "localhost"},
      // The host name is verified by default.
      {"other host", {}, "server", "localhost.localdomain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = {"-cert", Certificates->File("server.pem"), "-key",
                                     Certificates->File("server.key"), "-rev"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    TOpenSSLServer server(args);
    ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
    auto socket = Client(c.Trusted);
    socket->SetServerName(c.Host);
    try {
      socket->Connect("127.0.0.1", server.Port());
      ADD_FAILURE() << "connected";
    } catch (const EtslException& e) {
      EXPECT_EQ(e.Message(), "SSL Session Establishment failed");
    }
  }
}

TEST_F(TLSClientTest, ASecondSocketResumesTheSessionOfTheFirst) {
  for (const char* version : {"-tls1_2", "-tls1_3"}) {
    SCOPED_TRACE(version);
    TOpenSSLServer server(ServerArgs("server", version));
    ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
    auto first = Client();
    first->Connect("localhost", server.Port());
    EXPECT_FALSE(first->SessionReused());
    // A round trip lets a TLS 1.3 server's session ticket arrive.
    first->Send("x\n", 2);
    EXPECT_EQ(ReadLine(*first), "x\n");
    first->Disconnect();
    ASSERT_TRUE(first->Session());
    auto second = Client();
    second->SetOnBeforeConnection([&](TObject*) { return first.get(); });
    second->Connect("localhost", server.Port());
    EXPECT_TRUE(second->SessionReused());
    second->Send("yz\n", 3);
    EXPECT_EQ(ReadLine(*second), "zy\n");
  }
}

TEST_F(TLSClientTest, StartingTLSOnAnOpenConnectionIsNotSupportedAndNoSuiteMeansNone) {
  TElDuvSSLIOHandlerSocket socket;
  socket.SetCipherSuitesForVersions(0);
  for (int i = 0; i < CipherSuiteCount(); ++i) EXPECT_FALSE(socket.SuiteEnabled(i)) << i;
  socket.SetPassthrough(true);
  try {
    socket.OpenEncodedConnection();
    FAIL();
  } catch (const EtslException& e) {
    EXPECT_EQ(e.Message(), "TElDuvSSLIOHandlerSocket.OpenEncodedConnection not implemented");
  }
}

}  // namespace
}  // namespace kx
