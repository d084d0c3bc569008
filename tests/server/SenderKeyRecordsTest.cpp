// The utility manager's sender key records (HL7PGPKEY) on the store's
// schema, read back by isql-fb; the key rings are doubles until the PGP and
// GnuPG engines register theirs.
#include <gtest/gtest.h>

#include <map>

#include "../hl7/HL7TypedMessage.h"
#include "MessageStoreFixture.h"
#include "core/crypto/Encrypt.h"
#include "core/object/Registrar.h"
#include "db/UIBSQLQuery.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7ZDLSegment.h"
#include "server/HL7UtilManager.h"
#include "server/SenderKeyRings.h"

namespace kx::test {
namespace {

// Stands for the PGP engine's key rings.
class TRingDouble : public TkxInterfacedObject,
                    public virtual IPGPKeyRing,
                    public virtual IGnuPGKeyRing {
 public:
  std::map<std::string, TRingKey> Keys;
  // The key the engine would read from an armoured text.
  std::map<std::string, TRingKey> Importable;
  std::vector<std::string> Imported;

  bool KeyByName(const std::string& name, TRingKey& key) override {
    const auto found = Keys.find(name);
    if (found == Keys.end()) return false;
    key = found->second;
    return true;
  }
  std::string ExportPublicKey(uint32_t keyIDA, uint32_t keyIDB) override {
    for (const auto& [name, key] : Keys)
      if (key.KeyIDA == keyIDA && key.KeyIDB == keyIDB) return Armoured(name);
    throw EHL7Exception("no key of that ID");
  }
  bool KeyByID(uint32_t keyIDA, uint32_t keyIDB, TRingKey& key) override {
    for (const auto& [name, held] : Keys)
      if (held.KeyIDA == keyIDA && held.KeyIDB == keyIDB) {
        key = held;
        return true;
      }
    return false;
  }
  void ImportArmouredKeys(const std::string& armouredText) override {
    Imported.push_back(armouredText);
    const auto found = Importable.find(armouredText);
    if (found != Importable.end()) Keys[found->second.Name] = found->second;
  }
  std::string ExportPublicKey(const std::string& name) override {
    if (!Keys.count(name)) throw EHL7Exception("no key of that name");
    return Armoured(name);
  }
  bool PublicKeyByName(const std::string& name, TRingKey& key) override {
    return KeyByName(name, key);
  }
  static std::string Armoured(const std::string& name) {
    return "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n" + name +
           "\n-----END PGP PUBLIC KEY BLOCK-----\n";
  }
};

class TPGPRingDouble : public TRingDouble {};
class TGnuPGRingDouble : public TRingDouble {};

class TSenderKeyRecordsTest : public TMessageStoreTest {
 protected:
  std::shared_ptr<IUtilDataQuery> Util() { return Manager<IUtilDataQuery>("HL7UTIL"); }
  std::string KeyRows(const std::string& name) {
    return Trimmed(
        Sql("SELECT KEYIDA, KEYIDB, FINGERPRINT, DELETE_DATE FROM HL7PGPKEY "
            "WHERE PGP_KEY_NAME = '" +
            name + "';"));
  }
  int32_t KeyRowCount(const std::string& name) {
    return std::stoi(IsqlValueOf(
        FDatabase, "SELECT COUNT(*) FROM HL7PGPKEY WHERE PGP_KEY_NAME = '" + name + "'"));
  }
  // The rings the registrar hands out, filled by the test.
  std::shared_ptr<TRingDouble> RegisterPGPRing() {
    RegistrarRegister<IPGPKeyRing, TPGPRingDouble>("DEFAULT");
    return std::dynamic_pointer_cast<TRingDouble>(RegistrarGet<IPGPKeyRing>("DEFAULT", true));
  }
  std::shared_ptr<TRingDouble> RegisterGnuPGRing() {
    RegistrarRegister<IGnuPGKeyRing, TGnuPGRingDouble>("DEFAULT");
    return std::dynamic_pointer_cast<TRingDouble>(RegistrarGet<IGnuPGKeyRing>("DEFAULT", true));
  }
};

TEST_F(TSenderKeyRecordsTest, BareNamesAreRecordedOnceAndOtherTypesRecordNothing) {
  struct TCase {
    const char* Name;
    TEncryptionType Type;
    bool Recorded;
  };
  const std::vector<TCase> cases = {
      {"plain-lab", etNone, true},
      {"pki-lab", etPKI, true},
      {"ROOT", etPGP, true},  // with no PGP ring registered: never asked
      {"lockbox-lab", etLockBox, false},
      {"unknown-lab", etUnknown, false},
      {"ca-lab", etPKICA, false},
      {"", etNone, false},
  };
  Lend();
  const auto util = Util();
  std::map<std::string, int32_t> keys;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t key = util->SavePGPKeyName(c.Name, c.Type);
    if (!c.Recorded) {
      EXPECT_EQ(key, 0);
      continue;
    }
    EXPECT_GE(key, 100000);
    keys[c.Name] = key;
    // A recorded name answers the same key whatever the type says now.
    for (int type = 0; type < EncryptionTypeCount; ++type)
      EXPECT_EQ(util->SavePGPKeyName(c.Name, type), key) << type;
    int32_t found = 0;
    EXPECT_TRUE(util->FindEncryptionKey(c.Name, found));
    EXPECT_EQ(found, key);
    std::string name;
    util->PGPKeyNameFromDBKey(key, name);
    EXPECT_EQ(name, c.Name);
  }
  int32_t found = 0;
  EXPECT_FALSE(util->FindEncryptionKey("lockbox-lab", found));
  EXPECT_EQ(found, -1);
  Commit();
  Release();
  for (const TCase& c : cases) {
    if (*c.Name) {
      EXPECT_EQ(KeyRowCount(c.Name), c.Recorded ? 1 : 0) << c.Name;
    }
  }
  // A bare name has no key ID and no fingerprint.
  EXPECT_EQ(KeyRows("pki-lab"), "KEYIDAKEYIDBFINGERPRINTDELETE_DATE00<null>");
}

TEST_F(TSenderKeyRecordsTest, PGPAndGnuPGKeysAreCopiedFromTheirRings) {
  const auto pgp = RegisterPGPRing();
  const auto gnupg = RegisterGnuPGRing();
  ASSERT_NE(pgp, nullptr);
  ASSERT_NE(gnupg, nullptr);
  pgp->Keys["lab-pgp"] = {"lab-pgp", "ABCD0123", 0xFFFFFFF0u, 0x12345678u};
  gnupg->Keys["lab-gpg"] = {"lab-gpg", "EF015566", 0xCAFEBABEu, 0};
  Lend();
  const auto util = Util();
  const int32_t pgpKey = util->SavePGPKeyName("lab-pgp", etPGP);
  const int32_t gpgKey = util->SavePGPKeyName("lab-gpg", etGNUPG);
  EXPECT_GT(gpgKey, pgpKey);
  std::string armoured;
  util->RetrievePGPPublicKeyString("lab-pgp", armoured);
  EXPECT_EQ(armoured, TRingDouble::Armoured("lab-pgp"));
  util->RetrievePGPPublicKeyString("lab-gpg", armoured);
  EXPECT_EQ(armoured, TRingDouble::Armoured("lab-gpg"));

  // A PGP name missing on the ring is refused and nothing is recorded ...
  try {
    util->SavePGPKeyName("lab-missing", etPGP);
    FAIL() << "a missing PGP key was recorded";
  } catch (const EHL7ValidationError& e) {
    EXPECT_NE(e.Message().find("PGPKeyName \"lab-missing\" not found on PGP Keyring - ?PKI Key, "
                               "but Key Type is stated as PGP"),
              std::string::npos)
        << e.Message();
  }
  // ... unless routing records are stored unregistered: then it is no key.
  GetFrameworkConfig()->GetServerParameters()->SetDoNotRegisterZDL(true);
  EXPECT_EQ(util->SavePGPKeyName("lab-missing", etPGP), 0);
  Commit();
  Release();
  // Key IDs are stored as unsigned values.
  EXPECT_NE(KeyRows("lab-pgp").find("4294967280305419896ABCD0123<null>"), std::string::npos)
      << KeyRows("lab-pgp");
  EXPECT_NE(KeyRows("lab-gpg").find("34056915820EF015566<null>"), std::string::npos)
      << KeyRows("lab-gpg");
  EXPECT_EQ(KeyRowCount("lab-missing"), 0);
}

TEST_F(TSenderKeyRecordsTest, WithoutARingAPGPNameIsAnErrorNotAPlainRecord) {
  Lend();
  const auto util = Util();
  EXPECT_THROW(util->SavePGPKeyName("lab-pgp", etPGP), EHL7ConfigError);
  EXPECT_THROW(util->SavePGPKeyName("lab-gpg", etGNUPG), EHL7ConfigError);
  int32_t found = 0;
  EXPECT_FALSE(util->FindEncryptionKey("lab-pgp", found));
  EXPECT_FALSE(util->FindEncryptionKey("lab-gpg", found));
}

TEST_F(TSenderKeyRecordsTest, ADeletedRecordStillAnswersItsPublicKeyOnly) {
  Lend();
  const auto util = Util();
  const int32_t key = util->SavePGPKey("old-lab", "FP", "KEY TEXT", 1, 2);
  auto query = TComponent::Create<TkxUIBSQLQuery>();
  query->SetDatabase(FConnection->Database());
  query->SQL().SetText(
      "UPDATE HL7PGPKEY SET DELETE_DATE = CURRENT_TIMESTAMP WHERE GUID_KEY = :GUID_KEY");
  query->GetParam(0).SetAsInteger(key);
  query->ExecSQL("SenderKeyRecordsTest.Delete");

  int32_t found = 0;
  EXPECT_FALSE(util->FindEncryptionKey("old-lab", found));
  std::string text;
  util->PGPKeyNameFromDBKey(key, text);
  EXPECT_EQ(text, "");
  util->RetrievePGPPublicKeyString("old-lab", text);
  EXPECT_EQ(text, "KEY TEXT");
  util->RetrievePGPPublicKeyString("never-seen", text);
  EXPECT_EQ(text, "");
  // The name is recorded again under a new key.
  const int32_t renewed = util->SavePGPKeyName("old-lab", etNone);
  EXPECT_NE(renewed, key);
  EXPECT_TRUE(util->FindEncryptionKey("old-lab", found));
  EXPECT_EQ(found, renewed);
}

TEST_F(TSenderKeyRecordsTest, TheManagerAnswersTheVersionAndItselfAndStoresNoDatasets) {
  Lend();
  const auto util = Util();
  EXPECT_EQ(util->DatabaseVersion(), GetDBInterface()->LatestDatabaseVersion());
  EXPECT_EQ(util->UtilObject(), dynamic_cast<TObject*>(util.get()));
  const auto manager = Supports<IHL7DataManager>(util);
  ASSERT_NE(manager, nullptr);
  EXPECT_ANY_THROW(manager->DeleteObject(100001, 0));
  THL7SrvDataSet dataset;
  int32_t key = 0;
  EXPECT_THROW(manager->SaveObject(&dataset, 0, key), EHL7Exception);
  EXPECT_THROW(manager->RetrieveObject(&dataset, 1), EHL7Exception);
}

// The routing records the utility manager stores check their key against
// the PGP ring: a key already there is only recorded, a key the record
// carries is imported first, and a key that cannot be had stops the record.
TEST_F(TSenderKeyRecordsTest, RoutingRecordsHaveTheirKeyOnTheRingBeforeTheyAreStored) {
  RegisterHL7MessageObjects();
  RegisterHL7SegmentClasses();
  RegisterHL7RoutingSegments();
  const auto ring = RegisterPGPRing();
  ring->Keys["north-key"] = {"north-key", "FP-NORTH", 0x11, 0x22};
  const std::string carried = "EAST-KEY-BLOCK";
  ring->Importable[carried] = {"east-key", "FP-EAST", 0x1A, 0x2B};
  Lend();
  const auto util = Util();
  const TZDLSender master{nullptr, true};
  const auto save = [&](const std::string& zdl) {
    TTypedMessage parsed(
        "MSH|^~\\&|KESTRIN|NORTHLAB|KESTRIN|EASTPRAC|20240301090000||ZDL^Z01|1|P|"
        "2.3.1\r" +
        zdl + "\r");
    bool saved = false;
    util->SaveZDL(*parsed.At<IZDL>(1), parsed.Message->GetHL7SegmentString(1), master, saved);
    return saved;
  };

  EXPECT_TRUE(save("ZDL|North|NORTH^1.2.36.1.3^ISO|PGP|north-key|1||11|22|||SERVER"));
  EXPECT_TRUE(ring->Imported.empty());

  EXPECT_TRUE(save("ZDL|East|EAST^1.2.36.1.1^ISO|PGP|east-key|1||1A|2B|" + carried + "||SERVER"));
  EXPECT_EQ(ring->Imported, std::vector<std::string>{carried});

  try {
    save("ZDL|West|WEST^1.2.36.1.2^ISO|PGP|west-key|1||3C|4D|||SERVER");
    ADD_FAILURE() << "a record whose key cannot be had was stored";
  } catch (const EHL7RoutingException& e) {
    EXPECT_EQ(e.Message(), "Could not Add PGP Key");
  }
  Commit();
  EXPECT_NE(KeyRows("north-key").find("1734FP-NORTH<null>"), std::string::npos)
      << KeyRows("north-key");
  EXPECT_NE(KeyRows("east-key").find("2643FP-EAST<null>"), std::string::npos)
      << KeyRows("east-key");
  EXPECT_EQ(KeyRowCount("west-key"), 0);
}

}  // namespace
}  // namespace kx::test
