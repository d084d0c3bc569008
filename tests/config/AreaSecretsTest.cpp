// Secrets of the configuration areas in a real store: GnuPG passphrases and
// open LLP listener passwords are kept encrypted (sqlite3 finds no clear
// text), values of an older store (Base64 or clear) read back and are sealed
// at start, and remote readers are refused.
#include <gtest/gtest.h>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "core/digests/Base64.h"
#include "platform/Exception.h"

namespace kx::test {
namespace {

class TAreaSecretsTest : public TConfigAreaFixture {
 protected:
  std::string StoredValue(const std::string& section, const std::string& key) {
    return Sqlite(
        "SELECT k.KeyValue FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID "
        "WHERE s.SectionName = '" +
        section + "' AND k.KeyName = '" + key + "';");
  }
  std::string WholeStore() { return Sqlite(".dump"); }
};

const std::string Passphrase = "  two words \xC3\xBC\xC3\xA9 \xE2\x82\xAC ";

TEST_F(TAreaSecretsTest, APassphraseRoundTripsAndIsNeverStoredInClear) {
  IGNUPGConfigPtr gnupg = Start()->GetGNUPGConfig();
  EXPECT_EQ(gnupg->Passphrase("0xNEVER"), "");
  gnupg->SetPassphrase("0xA1B2", Passphrase);
  gnupg->SetDefaultKey("0xA1B2");
  EXPECT_EQ(gnupg->Passphrase("0xA1B2"), Passphrase);
  EXPECT_EQ(gnupg->DefaultKey(), "0xA1B2");
  const std::string dump = WholeStore();
  EXPECT_EQ(dump.find("two words"), std::string::npos);
  EXPECT_EQ(dump.find(Base64Encode(Passphrase)), std::string::npos);
  EXPECT_NE(StoredValue("GNUPG", "0xA1B2"), "");
  // The key's name and the default key are no secrets.
  EXPECT_EQ(StoredValue("GNUPG", "DEFAULT_KEY"), "0xA1B2\n");
}

TEST_F(TAreaSecretsTest, AListenerPasswordIsEncryptedAndTheRestIsNot) {
  IOpenLLPConfigPtr llp = Start()->GetOpenLLPConfig();
  auto listener = TkxInterfacedObject::Create<TLLPListenConfig>("LLPLISTENER\\A");
  listener->SetPort(2575);
  listener->SetMaxConnections(5);
  listener->SetUsername("lab");
  listener->SetPassword("s3cret pass");
  llp->SaveListener("LLPLISTENER\\A", listener);
  auto read = llp->GetListener("LLPLISTENER\\A");
  EXPECT_EQ(read->Name(), "LLPLISTENER\\A");
  EXPECT_EQ(read->Port(), 2575);
  EXPECT_EQ(read->MaxConnections(), 5);
  EXPECT_EQ(read->Username(), "lab");
  EXPECT_EQ(read->Password(), "s3cret pass");
  EXPECT_EQ(WholeStore().find("s3cret"), std::string::npos);
  EXPECT_EQ(StoredValue("LLPLISTENER\\A", "USERNAME"), "lab\n");
}

// An older store's values are imported in clear; the start seals them, and
// the areas read them as before.
TEST_F(TAreaSecretsTest, LegacyValuesReadBackAndAreSealedAtStart) {
  WriteText("kestrin.ini", "[GNUPG]\nDEFAULT_KEY=0xOLD\n0xOLD=" + Base64Encode("old phrase") +
                               "\n[LLPLISTENER\\B]\nPORT=2576\nPASSWORD=plainpw\n");
  IFrameworkConfigPtr root = Start();
  EXPECT_EQ(root->GetGNUPGConfig()->Passphrase("0xOLD"), "old phrase");
  EXPECT_EQ(root->GetOpenLLPConfig()->GetListener("LLPLISTENER\\B")->Password(), "plainpw");
  const std::string dump = WholeStore();
  EXPECT_EQ(dump.find(Base64Encode("old phrase")), std::string::npos);
  EXPECT_EQ(dump.find("plainpw"), std::string::npos);
  EXPECT_EQ(StoredValue("LLPLISTENER\\B", "PORT"), "2576\n");
}

TEST_F(TAreaSecretsTest, RemoteReadersAreRefusedEverySecret) {
  Start();
  IkxStoragePtr storage = Storage();
  struct TCase {
    const char* Section;
    const char* Key;
    bool Refused;
  };
  const TCase cases[] = {
      {"GNUPG", "0xA1B2", true},
      {"gnupg", "0xA1B2", true},
      {"GNUPG", "DEFAULT_KEY", false},
      {"GNUPG", "KEYRING_FOLDER", false},
      {"LLPLISTENER\\A", "PASSWORD", true},
      {"llplistener\\a", "password", true},
      {"LLPLISTENER\\A", "USERNAME", false},
      {"COMPLIANCE", "ZUVA_Password", true},
      {"OTHER", "USERNAME", false},
      // The renewal state of every TLS listener section, however it is written.
      {" server_transport_tls_ovc ", "acme_state", true},
      {"SERVER_TRANSPORT_TLS_OVC2", "ACME_State", true},
      {"SERVER_TRANSPORT_TLS_OVC", "Port", false},
      {"database", "PASSWORD", true},
      {"DATABASE", "password", true},
      {"DATABASE", "PATH", false},
      {"PKI", "PASSWORD", true},
      {"VMRCACHE", "CouchDbPassword", true},
      {"APPOINTMENTS", "SMSPASSWORD", true},
      {"appointments", "smspassword", true},
      {"APPOINTMENTS", "SMSACCOUNTID", false},
      {"DEMOGRAPHICS_CONNECTOR", "SQL_PASSWORD", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    EXPECT_EQ(storage->IsKeyProtected(c.Section, c.Key), c.Refused);
    if (c.Refused) {
      try {
        storage->CheckKeyAccess(c.Section, c.Key);
        ADD_FAILURE() << "not refused";
      } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessage(e), "Access Denied");
      }
    } else {
      EXPECT_NO_THROW(storage->CheckKeyAccess(c.Section, c.Key));
    }
  }
}

}  // namespace
}  // namespace kx::test
