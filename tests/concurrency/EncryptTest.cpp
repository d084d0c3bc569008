#include "core/crypto/Encrypt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ConcurrencyTestSupport.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

using testing::TScopedRecorder;

// An engine of a later subsystem, as far as the registry sees it.
class TListingEngine : public TNullEncryptionEngine {
 public:
  std::string EngineName() override { return "Listing"; }
  TEncryptionType EncryptionType() override { return etPGP; }
  void ListKeys(bool ownKeys, TStrings& keys, const std::string&) override {
    keys.Add(ownKeys ? "own-key" : "peer-key");
  }
  bool CheckEncryptionKeyExists(const std::string& keyName, const std::string&) override {
    return keyName == "peer-key";
  }
};

class TFailingEngine : public TNullEncryptionEngine {
 public:
  void ListKeys(bool, TStrings&, const std::string&) override {
    throw EHL7EncryptionError("keyring locked");
  }
  bool CheckEncryptionKeyExists(const std::string&, const std::string&) override { return false; }
};

class TNotAnEngine : public TkxInterfacedObject {};

std::shared_ptr<TEncryptionManager> NewManager() {
  auto manager = TkxInterfacedObject::Create<TEncryptionManager>();
  manager->RegisterEngine(etNone, "None", EncryptionEngineClass<TNullEncryptionEngine>());
  return manager;
}

TEST(EncryptionRegistry, FreshManagerHoldsTheNullEngineUnderItsNameAndType) {
  auto manager = NewManager();
  EXPECT_EQ(manager->Count(), 1);
  EXPECT_EQ(manager->AvailableTypes(), TEncryptionTypes().set(etNone));
  auto byName = manager->EngineByName("None");
  auto byPrefixedName = manager->EngineByName("etNone");
  auto byType = manager->EngineByType(etNone);
  EXPECT_NE(byName, byPrefixedName) << "every lookup makes a new engine";
  for (auto& engine : {byName, byPrefixedName, byType}) EXPECT_EQ(engine->EngineName(), "None");
  EXPECT_FALSE(manager->IsAvailable(200));
  EXPECT_FALSE(manager->IsAvailable(etPGP));
}

TEST(EncryptionRegistry, PrefixIsDroppedOnlyInLowerCase) {
  auto manager = NewManager();
  manager->RegisterEngine(etPGP, "PGP", EncryptionEngineClass<TListingEngine>());
  EXPECT_EQ(manager->EngineByName("PGP")->EngineName(), "Listing");
  EXPECT_EQ(manager->EngineByName("etPGP")->EngineName(), "Listing");
  EXPECT_EQ(manager->EngineByName("pgp")->EngineName(), "Listing");
  try {
    manager->EngineByName("ETPGP");
    FAIL() << "no exception";
  } catch (const EHL7EncryptionError& e) {
    EXPECT_EQ(e.Message(), "ETPGP Encryption not available");
    EXPECT_EQ(e.RaisedBy(), "TEncryptionManager");
  }
  ASSERT_EQ(test::MessageOf<EHL7EncryptionError>([&] { manager->EngineByType(etGNUPG); }),
            "etGNUPG Encryption not available");
  EXPECT_THROW(manager->EngineByName(""), EAssertionFailed);
}

TEST(EncryptionRegistry, FirstRegistrationOfATypeWins) {
  auto manager = NewManager();
  manager->RegisterEngine(etPGP, "PGP", EncryptionEngineClass<TListingEngine>());
  manager->RegisterEngine(etPGP, "PGP2", EncryptionEngineClass<TFailingEngine>());
  EXPECT_EQ(manager->EngineByType(etPGP)->EngineName(), "Listing");
  TStringList names;
  manager->GetEngineNames(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[2], "PGP2");
  EXPECT_EQ(names.Objects(2).As<TEncryptionType>(), etPGP);
}

TEST(EncryptionRegistry, AClassWithoutTheEngineInterfaceFailsTheLookup) {
  auto manager = NewManager();
  manager->RegisterEngine(etPKI, "PKI", [] {
    return std::static_pointer_cast<IInterface>(TkxInterfacedObject::Create<TNotAnEngine>());
  });
  EXPECT_THROW(manager->EngineByType(etPKI), EInvalidCast);
}

TEST(EncryptionRegistry, AllRegisteredKeysLogsAFailingEngineAndListsTheOthers) {
  TScopedRecorder recorder;
  auto manager = NewManager();
  manager->RegisterEngine(etGNUPG, "GNUPG", EncryptionEngineClass<TFailingEngine>());
  manager->RegisterEngine(etPGP, "PGP", EncryptionEngineClass<TListingEngine>());
  TStringList keys;
  manager->AllRegisteredKeys(keys);
  manager->AllRegisteredKeys(keys, true);
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys[0], "peer-key");
  EXPECT_EQ(keys[1], "own-key");
  auto exceptions = recorder->EntriesOf("Exception");
  ASSERT_EQ(exceptions.size(), 2u);
  EXPECT_EQ(exceptions[0].Message, "TEncryptionManager.AllRegisteredKeys");
  EXPECT_EQ(recorder->EntriesOf("Status").at(0).Message, "keyring locked");
}

TEST(EncryptionRegistry, NullEngineReturnsItsInputEverywhere) {
  auto engine = TkxInterfacedObject::Create<TNullEncryptionEngine>();
  std::string k1, k2;
  const std::string data("MSH|^~\\&|\x00\xff", 12);
  EXPECT_EQ(engine->Decrypt(data, k1, k2, false), data);
  EXPECT_EQ(engine->DecryptBinaryString(data, k1, k2, false), data);
  EXPECT_EQ(engine->DecryptToBinary(data, k1, k2, true), data);
  EXPECT_EQ(engine->Encrypt(data, "key", "Default"), data);
  EXPECT_EQ(engine->EncryptForServer(data, nullptr, ""), data);
  TStringList recipients;
  EXPECT_EQ(engine->EncryptForKeys(data, recipients, "Default"), data);
  const TBytes bytes = {0, 1, 2, 255};
  EXPECT_EQ(engine->DecryptBytes(bytes, k1, k2, false), bytes);
  EXPECT_EQ(engine->EncryptBytes(bytes, "k", "Default"), bytes);
  EXPECT_EQ(engine->PayloadMimeType(), "application/hl7");
  EXPECT_EQ(engine->AttachmentMimeType(), "application/octet-stream");
  EXPECT_EQ(engine->EncryptionType(), etNone);
  ASSERT_EQ(test::MessageOf<EHL7EncryptionError>([&] { engine->ImportPublicKey("k", "text"); }),
            "Null encryption cannot load a public key");
}

struct TNameCase {
  const char* Text;
  int Expected;  // -1: refused
};

class EncryptionTypeNames : public ::testing::TestWithParam<TNameCase> {};

TEST_P(EncryptionTypeNames, ReadBackFromSettings) {
  const auto& c = GetParam();
  if (c.Expected < 0) {
    EXPECT_THROW(EncryptionTypeFromName(c.Text), EHL7EncryptionError);
    EXPECT_FALSE(TryEncryptionTypeFromName(c.Text).has_value());
  } else {
    EXPECT_EQ(EncryptionTypeFromName(c.Text), c.Expected);
  }
}

// An unknown or mistyped name is refused rather than read as "no encryption".
INSTANTIATE_TEST_SUITE_P(Names, EncryptionTypeNames,
                         ::testing::Values(TNameCase{"etPGP", etPGP}, TNameCase{"PGP", etPGP},
                                           TNameCase{"lockbox", etLockBox},
                                           TNameCase{"ETPKICA", etPKICA},
                                           TNameCase{"etNone", etNone}, TNameCase{"None", etNone},
                                           TNameCase{"PGPP", -1}, TNameCase{"", -1},
                                           TNameCase{"Plain Text", -1}));

TEST(EncryptionTypes, DisplayNamesMapBothWays) {
  EXPECT_EQ(EncryptionTypeFromDisplayName("PKI CA"), etPKICA);
  EXPECT_EQ(EncryptionTypeFromDisplayName("etPKI CA"), etPKICA);
  EXPECT_EQ(EncryptionTypeFromDisplayName("plain text"), etNone);
  EXPECT_EQ(EncryptionTypeFromDisplayName("PGPP"), etUnknown);
  EXPECT_EQ(EncryptionTypeDisplayName(etGNUPG), "GNUPG");
  auto manager = NewManager();
  EXPECT_EQ(manager->EncryptionTypeName(etPGP), "etPGP");
  EXPECT_THROW(manager->EncryptionTypeFromName("nonsense"), EHL7EncryptionError);
}

TEST(GlobalEncryptionManager, OneManagerForConcurrentCallersAndShutdownState) {
  EncryptionManagerStartup();
  std::vector<IEncryptionManagerPtr> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = GetEncryptionManager(); });
  for (auto& t : threads) t.join();
  for (auto& m : seen) EXPECT_EQ(m, seen[0]);
  EXPECT_EQ(seen[0]->Count(), 1);
  EXPECT_EQ(GetEncryptionManagerFor(nullptr), seen[0])
      << "no framework runs: the default one is none";

  // Key lookup needs the three key-holding engines to be registered.
  EXPECT_THROW(seen[0]->EncryptionTypeForKey("peer-key"), EHL7EncryptionError);
  seen[0]->RegisterEngine(etPGP, "PGP", EncryptionEngineClass<TFailingEngine>());
  seen[0]->RegisterEngine(etGNUPG, "GNUPG", EncryptionEngineClass<TListingEngine>());
  seen[0]->RegisterEngine(etPKI, "PKI", EncryptionEngineClass<TFailingEngine>());
  EXPECT_EQ(seen[0]->EncryptionTypeForKey("peer-key"), etGNUPG);
  EXPECT_EQ(seen[0]->EncryptionTypeForKey("nobody"), etNone);

  EncryptionManagerShutdown();
  ASSERT_EQ(test::MessageOf<EEncryptionManagerShutdown>([&] { GetEncryptionManager(); }),
            "Encryption manager is in shutdown state");
  EncryptionManagerStartup();
  auto fresh = GetEncryptionManager();
  EXPECT_NE(fresh, seen[0]);
  EXPECT_EQ(fresh->Count(), 1);
}

}  // namespace
}  // namespace kx
