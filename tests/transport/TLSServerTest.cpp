// The TLS server handler on a TtslTCPServer, with `openssl s_client` as the
// client on 127.0.0.1.
#include <gtest/gtest.h>

#include <mutex>

#include "OutsidePeers.h"
#include "transport/Connection.h"
#include "transport/TLSClient.h"
#include "transport/TLSServer.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::TCertificateFolder;

struct TSeen {
  std::string ServerName;
  std::string ClientCertificate;
  bool Reused = false;
};

class TLSServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Certificates = new TCertificateFolder;
    Certificates->SelfSigned("server", "localhost", "DNS:localhost,IP:127.0.0.1");
    Certificates->SelfSigned("sni", "sni.example");
    Certificates->SelfSigned("acme", "acme.example");
    Certificates->SelfSigned("ca", "Test CA");
    Certificates->IssuedBy("client", "client.example", "ca");
    Certificates->IssuedBy("stapled", "localhost", "ca");
  }
  static void TearDownTestSuite() {
    delete Certificates;
    Certificates = nullptr;
  }
  static ItslCertStoragePtr Storage(const std::string& name, bool withKey) {
    return Certificates->Storage(name, withKey);
  }

  void SetUp() override {
    FHandler.SetCertStorage(Storage("server", true));
    FHandler.SetOnLog([this](TObject*, const std::string& text) {
      std::lock_guard guard(FLock);
      FLog += text + "\n";
    });
    FHandler.SetOnSSLEstablished([this](TElDuvSSLIOHandlerServerSocket& c, TSBVersion, int) {
      const ItslX509CertificatePtr certificate = c.GetClientCertificate();
      std::lock_guard guard(FLock);
      FSeen.push_back({c.ServerName(),
                       certificate ? SubjectCommonName(certificate->GetPackCertificate()) : "",
                       c.SessionReused()});
    });
  }
  void Start() {
    FServer.SetBindings("127.0.0.1");
    FServer.SetIOHandler(&FHandler);
    FServer.SetActive(true);
    ASSERT_TRUE(FServer.Active());
  }
  void TearDown() override { FServer.SetActive(false); }

  // s_client's report of one handshake (standard input ends at once).
  std::string Client(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"openssl", "s_client", "-connect",
                                         "127.0.0.1:" + std::to_string(FServer.ListeningPort())});
    const auto result = test::RunProcess(arguments, {.TimeoutMs = 60000, .MergeErrors = true});
    return result.Output;
  }
  std::vector<TSeen> Seen(size_t count) {
    test::WaitUntil(
        [&] {
          std::lock_guard guard(FLock);
          return FSeen.size() >= count;
        },
        test::kPeerTimeoutMs);
    std::lock_guard guard(FLock);
    return FSeen;
  }
  std::string Log() {
    std::lock_guard guard(FLock);
    return FLog;
  }

  static TCertificateFolder* Certificates;
  TElDuvSSLServerIOHandler FHandler;
  TtslTCPServer FServer;
  std::mutex FLock;
  std::string FLog;
  std::vector<TSeen> FSeen;
};
TCertificateFolder* TLSServerTest::Certificates = nullptr;

TEST_F(TLSServerTest, TheRequestedHostNameChoosesTheCertificate) {
  const ItslCertStoragePtr sni = Storage("sni", true);
  FHandler.SetOnFindCertStorage([&](TElDuvSSLServerIOHandler&, const std::string& name) {
    return name == "sni.example" ? sni : nullptr;
  });
  Start();
  EXPECT_NE(Client({"-servername", "sni.example"}).find("subject=CN = sni.example"),
            std::string::npos);
  EXPECT_NE(Client({"-servername", "other.example"}).find("subject=CN = localhost"),
            std::string::npos);
  const auto seen = Seen(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].ServerName, "sni.example");
  EXPECT_EQ(seen[1].ServerName, "other.example");
}

TEST_F(TLSServerTest, AStatusIsStapledOnlyWhenAnOCSPResponseExists) {
  const ItslCertStoragePtr storage = Storage("stapled", true);
  FHandler.SetCertStorage(storage);
  auto manager = std::make_shared<TtslOCSPManager>();
  FHandler.Context()->SetOCSPManager(manager);
  Start();
  const std::string none = Client({"-status", "-tls1_2"});
  EXPECT_NE(none.find("OCSP response: no response sent"), std::string::npos) << none;
  EXPECT_EQ(none.find("OCSP Response Data"), std::string::npos) << none;
  // A real response, signed by the issuer with `openssl ocsp`.
  const std::string serial = test::CheckedOutput(
      {"openssl", "x509", "-in", Certificates->File("stapled.pem"), "-noout", "-serial"});
  const std::string index = Certificates->Folder().Write(
      "ocsp-index.txt", "V\t301231000000Z\t\t" + serial.substr(7, serial.find('\n') - 7) +
                            "\tunknown\t/CN=localhost\n");
  test::CheckedOutput({"openssl", "ocsp", "-issuer", Certificates->File("ca.pem"), "-cert",
                       Certificates->File("stapled.pem"), "-reqout",
                       Certificates->File("ocsp-request.der"), "-no_nonce"});
  test::CheckedOutput({"openssl", "ocsp", "-index", index, "-rsigner", Certificates->File("ca.pem"),
                       "-rkey", Certificates->File("ca.key"), "-CA", Certificates->File("ca.pem"),
                       "-reqin", Certificates->File("ocsp-request.der"), "-respout",
                       Certificates->File("ocsp-response.der"), "-ndays", "1"});
  manager->SetOCSPResponse(storage->GetCertificateAt(0),
                           test::ReadFileBytes(Certificates->File("ocsp-response.der")));
  const std::string stapled = Client({"-status", "-tls1_2"});
  EXPECT_NE(stapled.find("OCSP Response Status: successful"), std::string::npos) << stapled;
  EXPECT_NE(stapled.find("Cert Status: good"), std::string::npos) << stapled;
}

TEST_F(TLSServerTest, AnAcmeChallengeIsAnsweredWithTheChallengeCertificate) {
  const ItslCertStoragePtr challenge = Storage("acme", true);
  AddAcmeChallengeStorage(challenge);
  struct TRemove {
    ItslCertStoragePtr Storage;
    ~TRemove() { RemoveAcmeChallengeStorage(Storage); }
  } remove{challenge};
  Start();
  const std::string answer = Client({"-servername", "acme.example", "-alpn", "acme-tls/1"});
  EXPECT_NE(answer.find("subject=CN = acme.example"), std::string::npos) << answer;
  EXPECT_NE(answer.find("ALPN protocol: acme-tls/1"), std::string::npos) << answer;
  EXPECT_NE(Log().find("ALPN ACME-TLS-01 challenge received for acme.example."), std::string::npos);
  // Another protocol beside it: no challenge.
  const std::string other = Client({"-servername", "acme.example", "-alpn", "h2,acme-tls/1"});
  EXPECT_NE(other.find("subject=CN = localhost"), std::string::npos) << other;
  EXPECT_EQ(other.find("ALPN protocol: acme-tls/1"), std::string::npos) << other;
  // A host without a challenge certificate.
  Client({"-servername", "nobody.example", "-alpn", "acme-tls/1"});
  EXPECT_NE(Log().find("ALPN ACME-TLS-01 challenge missing for nobody.example."),
            std::string::npos);
}

TEST_F(TLSServerTest, AResumedSessionStillKnowsTheClientCertificate) {
  FHandler.SetClientAuthentication(true);
  FHandler.SetAuthenticationLevel(alRequestCert);
  FHandler.SetClientCertStorage(Storage("ca", false));
  FHandler.SetSessionPool(std::make_shared<TtslSessionPool>());
  Start();
  const std::string session = Certificates->File("session.pem");
  const std::string full = Client({"-tls1_2", "-cert", Certificates->File("client.pem"), "-key",
                                   Certificates->File("client.key"), "-sess_out", session});
  ASSERT_NE(full.find("New, TLSv1.2"), std::string::npos) << full;
  const std::string resumed = Client({"-tls1_2", "-sess_in", session});
  EXPECT_NE(resumed.find("Reused, TLSv1.2"), std::string::npos) << resumed;
  const auto seen = Seen(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].ClientCertificate, "client.example");
  EXPECT_FALSE(seen[0].Reused);
  EXPECT_EQ(seen[1].ClientCertificate, "client.example");
  EXPECT_TRUE(seen[1].Reused);
  EXPECT_NE(Log().find(" client certificate validated. saved to session context."),
            std::string::npos);
}

TEST_F(TLSServerTest, OldProtocolsAndUntrustedClientsAreRefused) {
  FHandler.SetClientAuthentication(true);
  FHandler.SetClientCertStorage(Storage("ca", false));
  Start();
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
  } cases[] = {
      {"tls 1.1", {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}},
      {"no certificate", {"-tls1_2"}},
      {"certificate of another issuer",
       {"-tls1_2", "-cert", Certificates->File("sni.pem"), "-key", Certificates->File("sni.key")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string report = Client(c.Args);
    EXPECT_NE(report.find(":error:"), std::string::npos) << report;
  }
  EXPECT_TRUE(Seen(0).empty());
  EXPECT_NE(Log().find("X509 Validity Check Failed for cert \"CN=sni.example\""), std::string::npos)
      << Log();
}

TEST_F(TLSServerTest, TheOwnClientResumesItsSessionWithTheOwnServer) {
  FHandler.SetSessionPool(std::make_shared<TtslSessionPool>());
  FServer.SetOnExecute([](TtslTCPServerSession& session) {
    auto& c = *static_cast<TtslTextConnection*>(session.Connection());
    std::string line;
    while (c.Readable(30000) && c.ReadLn(line) && !line.empty()) {
      c.WriteLn(line + "!");
      c.flush();
    }
  });
  Start();
  for (const TSBVersion version : {sbTLS12, sbTLS13}) {
    SCOPED_TRACE(VersionText(version));
    std::unique_ptr<TElDuvSSLIOHandlerSocket> previous;
    for (int round = 0; round < 3; ++round) {
      auto socket = std::make_unique<TElDuvSSLIOHandlerSocket>();
      socket->SetVersions(VersionBit(version));
      socket->SetCertStorage(Storage("server", false));
      if (previous) socket->SetOnBeforeConnection([&](TObject*) { return previous.get(); });
      socket->Connect("localhost", FServer.ListeningPort());
      EXPECT_EQ(socket->NegotiatedVersion(), version);
      EXPECT_EQ(socket->SessionReused(), round > 0) << round;
      socket->Send("ping\r\n", 6);
      char answer[7] = {};
      int got = 0;
      while (got < 7) {
        const int n = socket->Recv(answer + got, 7 - got);
        if (n <= 0) break;
        got += n;
      }
      EXPECT_EQ(std::string(answer, static_cast<size_t>(got)), "ping!\r\n");
      socket->Disconnect();
      previous = std::move(socket);
    }
  }
}

TEST(TLSServerHandler, DefaultsOfferStrongSuitesOfTLS12AndLater) {
  TElDuvSSLServerIOHandler handler;
  EXPECT_EQ(handler.VersionsText(), "[sbTLS12,sbTLS13]");
  EXPECT_FALSE(handler.ClientAuthentication());
  for (int i = 0; i < CipherSuiteCount(); ++i)
    EXPECT_EQ(handler.GetSuiteEnabled(i),
              CipherSuiteStrength(i) >= 4 &&
                  CipherSuiteName(i) != "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384" &&
                  CipherSuiteName(i) != "TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256")
        << CipherSuiteName(i);
  handler.SetupCipherSuites(VersionBit(sbTLS1) | VersionBit(sbTLS12), 3);
  EXPECT_NE(handler.EnabledSuitesText().find("TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"),
            std::string::npos);
  EXPECT_EQ(BytesToColonHex(std::string("\x01\xAB\xFF", 3)), "01:AB:FF");
}

}  // namespace
}  // namespace kx
