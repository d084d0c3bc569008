// The TLS listener settings over a real store (ports, inherited keys of the
// secure-messaging kind, protocols, cipher levels, client CAs), the rule that
// protects the renewal state of every TLS section, and sqlite3 finding no
// password or renewal state in clear (the remote readers' refusals are in
// AreaSecretsTest).
#include <gtest/gtest.h>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "platform/Exception.h"
#include "sqlite/SharedSQLiteStore.h"

namespace kx::test {
namespace {

class TListenerSettingsTest : public TConfigAreaFixture {
 protected:
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    // The shared store of this test's own "machine".
    SetCommonDirectory(FFolder + "common/");
    RegisterSharedSQLiteStore();
  }
  void TearDown() override {
    TConfigAreaFixture::TearDown();
    SetCommonDirectory(DefaultCommonDirectory);
  }
  IServerTransportTLSPtr TLS(TTLSTransportKind kind) { return Root()->GetServerTransportTLS(kind); }
  static std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "|") + item;
    return text;
  }
};

TEST_F(TListenerSettingsTest, PortsFollowTheServerPortByKind) {
  Start();
  struct TCase {
    TTLSTransportKind Kind;
    const char* Section;
    int32_t Port;
  };
  const TCase cases[] = {
      {TTLSTransportKind::OVS, "SERVER_TRANSPORT_TLS_OVS", 19999},
      {TTLSTransportKind::OVC, "SERVER_TRANSPORT_TLS_OVC", 29999},
      {TTLSTransportKind::SMD, "SERVER_TRANSPORT_TLS_SMD", 39999},
      {TTLSTransportKind::OVP, "SERVER_TRANSPORT_TLS_OVP", 49999},
      {TTLSTransportKind::OVC2, "SERVER_TRANSPORT_TLS_OVC2", 59999},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Section);
    auto tls = TLS(c.Kind);
    EXPECT_EQ(tls->Kind(), c.Kind);
    EXPECT_EQ(tls->Port(), c.Port);
    EXPECT_FALSE(tls->ProtocolEnabled("TLS1_0"));
    EXPECT_FALSE(tls->ProtocolEnabled("TLS1_1"));
    EXPECT_TRUE(tls->ProtocolEnabled("TLS1_2"));
    EXPECT_TRUE(tls->ProtocolEnabled("TLS1_3"));
    tls->SetPort(c.Port + 1);
    EXPECT_EQ(Storage()->ReadInteger(c.Section, "Port", 0), c.Port + 1);
  }
  // The kinds move with the HTTP port; a kind's own port stays.
  Storage()->WriteInteger("SERVER", "PORT", 8000);
  Storage()->DeleteKey("SERVER_TRANSPORT_TLS_OVP", "Port");
  EXPECT_EQ(TLS(TTLSTransportKind::OVP)->Port(), 48000);
  EXPECT_EQ(TLS(TTLSTransportKind::OVS)->Port(), 20000);
  EXPECT_THROW(Root()->GetServerTransportTLS(static_cast<TTLSTransportKind>(5)), EAssertionFailed);
}

TEST_F(TListenerSettingsTest, TheSecureMessagingKindInheritsItsOlderKeys) {
  Start();
  IkxStoragePtr storage = Storage();
  auto smd = TLS(TTLSTransportKind::SMD);
  storage->WriteInteger("SERVER_TRANSPORT_TLS", "Port_SMD_Port", 6000);
  EXPECT_EQ(smd->Port(), 6000);
  storage->WriteInteger("SMD", "Port_SMD_Port", 5000);
  EXPECT_EQ(smd->Port(), 5000);
  storage->WriteInteger("SERVER_TRANSPORT_TLS_SMD", "Port", 5001);
  EXPECT_EQ(smd->Port(), 5001);

  EXPECT_FALSE(smd->Enabled());
  storage->WriteBool("SERVER_TRANSPORT_TLS", "Port_SMD_Enabled", true);
  EXPECT_TRUE(smd->Enabled());
  storage->WriteBool("SMD", "Port_SMD_Enabled", false);
  EXPECT_FALSE(smd->Enabled());

  storage->WriteString("SMD", "Port_SMD_Hostname", "SMD.Example.ORG");
  storage->WriteString("SMD", "Port_SMD_Bound_IP", "127.0.0.1");
  EXPECT_EQ(smd->Hostname(), "smd.example.org");
  EXPECT_EQ(smd->BoundIP(), "127.0.0.1");
  // Other kinds do not inherit the secure-messaging keys.
  auto ovs = TLS(TTLSTransportKind::OVS);
  EXPECT_EQ(ovs->Hostname(), "");
  EXPECT_EQ(ovs->BoundIP(), "");
  EXPECT_FALSE(ovs->Enabled());
  ovs->SetHostname("Mixed.Case.Host");
  EXPECT_EQ(storage->ReadString("SERVER_TRANSPORT_TLS_OVS", "Hostname", ""), "Mixed.Case.Host");
  EXPECT_EQ(ovs->Hostname(), "mixed.case.host");
}

TEST_F(TListenerSettingsTest, TheCertificateNameIsTheCommonNameOfTheOlderKey) {
  Start();
  IkxStoragePtr storage = Storage();
  auto ovc = TLS(TTLSTransportKind::OVC);
  EXPECT_EQ(ovc->ServerCertificateCommonName(), "");
  storage->WriteString("SERVER_TRANSPORT_TLS_OVC", "ServerCertificateCommonName",
                       "CN=lab.example.org,O=Example Lab");
  EXPECT_EQ(ovc->ServerCertificateCommonName(), "lab.example.org");
  storage->WriteString("SERVER_TRANSPORT_TLS_OVC", "ServerCertificateCommonName", "plain name");
  EXPECT_EQ(ovc->ServerCertificateCommonName(), "plain name");
  ovc->SetServerCertificateCommonName("new.example.org");
  EXPECT_EQ(ovc->ServerCertificateCommonName(), "new.example.org");
  EXPECT_EQ(storage->ReadString("SERVER_TRANSPORT_TLS_OVC", "ServerCertificateCommonName", ""),
            "plain name");
  // The secure-messaging kind reads its oldest key last.
  storage->WriteString("SERVER_TRANSPORT_TLS", "Port_SMD_ServerCertificateCommonName",
                       "CN=smd.example.org,OU=x");
  EXPECT_EQ(TLS(TTLSTransportKind::SMD)->ServerCertificateCommonName(), "smd.example.org");
}

TEST_F(TListenerSettingsTest, CipherLevelsAreStoredByName) {
  Start();
  auto tls = TLS(TTLSTransportKind::OVP);
  EXPECT_EQ(tls->MinimumTLSCipherSuiteSecurityLevel(), TTLSSecurityLevel::Normal);
  struct TCase {
    const char* Stored;
    TTLSSecurityLevel Level;
  };
  const TCase cases[] = {{"high", TTLSSecurityLevel::High},
                         {"INSECURE", TTLSSecurityLevel::Insecure},
                         {"Highest", TTLSSecurityLevel::Highest},
                         {"strong", TTLSSecurityLevel::Normal},
                         {"", TTLSSecurityLevel::Normal}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    Storage()->WriteString("SERVER_TRANSPORT_TLS_OVP", "MinimumTLSCipherSuiteSecurityLevel",
                           c.Stored);
    EXPECT_EQ(tls->MinimumTLSCipherSuiteSecurityLevel(), c.Level);
  }
  tls->SetMinimumTLSCipherSuiteSecurityLevel(TTLSSecurityLevel::Acceptable);
  EXPECT_EQ(
      Storage()->ReadString("SERVER_TRANSPORT_TLS_OVP", "MinimumTLSCipherSuiteSecurityLevel", ""),
      "ACCEPTABLE");
  tls->SetProtocolEnabled("TLS1_2", false);
  EXPECT_FALSE(tls->ProtocolEnabled("TLS1_2"));
  EXPECT_TRUE(TLS(TTLSTransportKind::OVS)->ProtocolEnabled("TLS1_2"));
}

TEST_F(TListenerSettingsTest, ClientCAListsFallBackToTheKindsDefaults) {
  Start();
  auto ovs = TLS(TTLSTransportKind::OVS);
  auto smd = TLS(TTLSTransportKind::SMD);
  EXPECT_EQ(Joined(ovs->ClientCAList()),
            "Orvane Client CA - G3|Orvane Administrator CA|Orvane Organisation CA");
  EXPECT_EQ(Joined(smd->ClientCAList()),
            "Orvane Organisation CA|Orvane Administrator CA|Orvane Organisation CA|"
            "Medicare Australia Organisation Certification Authority");
  ovs->SetClientCAList({"Own CA", "Second, with comma"});
  EXPECT_EQ(Storage()->ReadString("SERVER_TRANSPORT_TLS_OVS_CLIENT_CA_LIST", "1", ""),
            "Second, with comma");
  EXPECT_EQ(Joined(ovs->ClientCAList()), "Own CA|Second, with comma");
  ovs->SetClientCAList({});
  EXPECT_FALSE(Storage()->SectionExists("SERVER_TRANSPORT_TLS_OVS_CLIENT_CA_LIST"));
  EXPECT_EQ(ovs->ClientCAList().size(), 3u);

  Storage()->WriteString("SERVER_TRANSPORT_TLS_OVS_CIPHER_OVERRIDES", "AES", "x=y");
  EXPECT_EQ(Joined(ovs->CipherOverrides()), "AES=x=y");
  // The hosts of other installations live in the machine's shared store.
  ovs->SetOVDHosts("a.example.org,b.example.org");
  EXPECT_EQ(GetFramework()->SharedStorage()->ReadString("SERVER_TRANSPORT_TLS_OVS", "OVDHosts", ""),
            "a.example.org,b.example.org");
  EXPECT_FALSE(Storage()->ValueExists("SERVER_TRANSPORT_TLS_OVS", "OVDHosts"));
  EXPECT_EQ(ovs->OVDHosts(), "a.example.org,b.example.org");
}

TEST_F(TListenerSettingsTest, TheRenewalStateRuleTrimsTheSectionBeforeThePrefix) {
  struct TCase {
    const char* Section;
    const char* Key;
    bool Protected;
  };
  const TCase cases[] = {
      {"SERVER_TRANSPORT_TLS_OVC", "ACME_State", true},
      {" server_transport_tls_ovc ", "acme_state", true},
      {"\tSERVER_TRANSPORT_TLS_SMD\r\n", "ACME_STATE", true},
      {"SERVER_TRANSPORT_TLS_", "ACME_State", true},
      {"SERVER_TRANSPORT_TLS_OVC_CLIENT_CA_LIST", "ACME_State", true},
      {"SERVER_TRANSPORT_TLS", "ACME_State", false},
      {"SERVER_TRANSPORT_TL", "ACME_State", false},
      {"X SERVER_TRANSPORT_TLS_OVC", "ACME_State", false},
      {"SERVER_TRANSPORT_TLS_OVC", "ACME_Enabled", false},
      {"SERVER_TRANSPORT_TLS_OVC", " ACME_State", false},
      {"", "ACME_State", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("[") + c.Section + "]/" + c.Key);
    EXPECT_EQ(IsTLSACMEStateKey(c.Section, c.Key), c.Protected);
  }
}

TEST_F(TListenerSettingsTest, PasswordsAndRenewalStateAreNeverStoredInClear) {
  // An older store's SMS password, in clear, reads back and is sealed at start.
  WriteText("kestrin.ini", "[APPOINTMENTS]\nSMSPASSWORD=older-sms-secret\nSMSACCOUNTID=acct7\n");
  IFrameworkConfigPtr root = Start();
  IApptConfigPtr appointments = root->GetApptConfig();
  EXPECT_EQ(appointments->SMSPassword(), "older-sms-secret");
  EXPECT_EQ(Sqlite(".dump").find("older-sms-secret"), std::string::npos);

  appointments->SetSMSPassword("sms pass \xE2\x82\xAC 2");
  root->GetDemographicsConnectorConfig()->SetSQLPassword("sql-secret-9");
  TLS(TTLSTransportKind::OVC)->SetACMEState("acme-account-key-material");
  EXPECT_EQ(appointments->SMSPassword(), "sms pass \xE2\x82\xAC 2");
  EXPECT_EQ(root->GetDemographicsConnectorConfig()->SQLPassword(), "sql-secret-9");
  EXPECT_EQ(TLS(TTLSTransportKind::OVC)->ACMEState(), "acme-account-key-material");

  const std::string dump = Sqlite(".dump");
  EXPECT_NE(dump.find("acct7"), std::string::npos) << "the dump reads the store";
  for (const char* secret : {"sms pass", "sql-secret-9", "acme-account-key-material"})
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace kx::test
