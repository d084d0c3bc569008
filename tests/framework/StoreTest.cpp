// The configuration store on real SQLite files: validation, value formats,
// the first-start import, secrets at rest and writers in two processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <openssl/evp.h>

#include "core/digests/Base64.h"
#include "core/errors/Exceptions.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/SecretProtection.h"
#include "framework/StoreIntf.h"
#include "platform/IniFiles.h"
#include "sqlite/DISQLite3IniFile.h"
#include "support/Exceptions.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

using TStoreTest = TFrameworkFixture;

TEST_F(TStoreTest, WritesAreValidatedBeforeAnythingIsStored) {
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  const struct {
    const char* Section;
    const char* Key;
    std::string Value;
    bool Valid;
  } cases[] = {
      {"GENERAL", "LOGLEVEL", "3", true},
      {"GENERAL", "Tabbed", "a\tb", true},
      {"GENERAL", "Empty", "", true},
      {"GEN]ERAL", "K", "v", false},
      {"[GENERAL", "K", "v", false},
      {"   ", "K", "v", false},
      {"GENERAL", "a=b", "v", false},
      {"GENERAL", "   ", "v", false},
      {"GENERAL", "K[1]", "v", false},
      {"GENERAL", "LineFeed", "a\nb", false},
      {"GENERAL", "Control", std::string("a\x01") + "b", false},
  };
  for (const auto& c : cases) {
    if (c.Valid) {
      EXPECT_NO_THROW(storage->WriteString(c.Section, c.Key, c.Value)) << c.Section << "/" << c.Key;
      EXPECT_EQ(storage->ReadString(c.Section, c.Key, "missing"), c.Value);
    } else {
      EXPECT_EQ(test::MessageOf<EHL7ValidationError>(
                    [&] { storage->WriteString(c.Section, c.Key, c.Value); }),
                "Validation error")
          << "accepted " << c.Section << "/" << c.Key;
      EXPECT_FALSE(storage->ValueExists(c.Section, c.Key));
    }
  }
}

TEST_F(TStoreTest, ValuesKeepTheStoreFormats) {
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  storage->WriteBool("Flags", "On", true);
  storage->WriteBool("Flags", "Off", false);
  EXPECT_EQ(Sqlite("SELECT k.KeyValue FROM Keys k JOIN Sections s USING (SectionID) "
                   "WHERE s.SectionName='Flags' ORDER BY k.KeyID;"),
            "1\n0\n");
  storage->WriteString("Flags", "Text", "TRUE");
  EXPECT_TRUE(storage->ReadBool("Flags", "Text", true)) << "\"TRUE\" is no integer: the default";
  EXPECT_FALSE(storage->ReadBool("Flags", "Text", false));
  EXPECT_TRUE(storage->ReadBool("Flags", "Missing", true));
  storage->WriteString("Numbers", "Lead", "42abc");
  EXPECT_EQ(storage->ReadInteger("Numbers", "Lead", -1), -1) << "no integer: the default";
  storage->WriteString("Numbers", "None", "abc");
  EXPECT_EQ(storage->ReadInteger("Numbers", "None", -1), -1);
  EXPECT_EQ(storage->ReadInteger("Numbers", "Missing", -1), -1);

  // Names compare without regard to case; the last key takes its section along.
  EXPECT_EQ(storage->ReadString("numbers", "LEAD", ""), "42abc");
  storage->DeleteKey("Numbers", "Lead");
  storage->DeleteKey("Numbers", "None");
  EXPECT_FALSE(storage->SectionExists("Numbers"));
  EXPECT_EQ(FileMode(FFolder + "kestrin.db3"), 0600);
}

TEST_F(TStoreTest, UserAndCounterStoragesUseTheirFiles) {
  StartDefaultFramework();
  IkxStorePtr store = GetFramework()->Store();
  EXPECT_EQ(store->GlobalFileName(), FFolder + "kestrin.db3");
  store->CounterStorage()->WriteInteger("COUNTERS", "Next", 7);
  EXPECT_EQ(store->GlobalStorage()->ReadInteger("COUNTERS", "Next", 0), 7)
      << "the counter store shares the file";
  const std::string userFile = store->UserFileName();
  EXPECT_EQ(ExtractFilePath(userFile), FFolder);
  EXPECT_NE(userFile, store->GlobalFileName());

  // After a form-settings call the store's own reads go to the user storage.
  store->GlobalStorage()->WriteString("Options", "Colour", "global");
  auto settings = store->FormSettings();
  settings->WriteOptionString("Colour", "user");
  EXPECT_FALSE(store->GetUseGlobal());
  EXPECT_EQ(Supports<IkxStorage>(store)->ReadString("Options", "Colour", ""), "user");
  EXPECT_EQ(store->GlobalStorage()->ReadString("Options", "Colour", ""), "global");

  auto counter = store->CounterStorage();
  store->ReleaseStorages();
  EXPECT_EQ(store->CounterStorage(), counter);
  EXPECT_EQ(store->GlobalStorage()->ReadString("Options", "Colour", ""), "global");
}

TEST_F(TStoreTest, IniBesideTheProgramIsImportedOnFirstStartOnly) {
  WriteText("kestrin.ini",
            "[GENERAL]\nLOGLEVEL=3\nServiceIdentifier=LAB ONE\n[SERVER]\nCOUNTRY=Australia\n");
  StartDefaultFramework();
  GetFramework()->Store()->GlobalStorage();
  StopDefaultFramework();

  EXPECT_EQ(Sqlite("SELECT s.SectionName || '/' || k.KeyName || '=' || k.KeyValue FROM Keys k "
                   "JOIN Sections s USING (SectionID) ORDER BY k.KeyID;"),
            "GENERAL/LOGLEVEL=3\nGENERAL/ServiceIdentifier=LAB ONE\nSERVER/COUNTRY=Australia\n");
  EXPECT_FALSE(FileExists(FFolder + "kestrin.ini"));
  EXPECT_TRUE(FileExists(FFolder + "kestrin.ini.imported"));
  EXPECT_EQ(FileMode(FFolder + "kestrin.ini.imported"), 0600);

  // A new old-style file appearing later is not imported again.
  WriteText("kestrin.ini", "[GENERAL]\nLOGLEVEL=6\n[NEW]\nKey=1\n");
  StartDefaultFramework();
  EXPECT_EQ(GetFramework()->Storage()->ReadInteger("GENERAL", "LOGLEVEL", 0), 3);
  StopDefaultFramework();
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Sections WHERE SectionName='NEW';"), "0\n");
  EXPECT_TRUE(FileExists(FFolder + "kestrin.ini"));
}

TEST_F(TStoreTest, ProtectedKeysAreEncryptedAtRestAndScrubbedFromTheImport) {
  RegisterConfig();
  WriteText("kestrin.ini",
            "[DATABASE]\npassword=s3cret-db\nserver=localhost\n[SERVER_TRANSPORT_TLS_1]\n"
            "ACME_State=acme-secret\n");
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  // Sealed at start-up: the store holds no clear password...
  const std::string stored = Sqlite(
      "SELECT k.KeyValue FROM Keys k JOIN Sections s USING (SectionID) "
      "WHERE s.SectionName='DATABASE' AND k.KeyName='password';");
  EXPECT_EQ(stored.rfind(std::string(ProtectedSecretPrefix), 0), 0u) << stored;
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys WHERE KeyValue LIKE '%s3cret%' OR KeyValue LIKE "
                   "'%acme-secret%';"),
            "0\n");
  // ...but reads give the clear value, and new writes are sealed too.
  EXPECT_EQ(storage->ReadString("DATABASE", "password", ""), "s3cret-db");
  EXPECT_EQ(storage->ReadString("server_transport_tls_1", "acme_state", ""), "acme-secret");
  storage->WriteString("PKI", "PASSWORD", "pki-pass");
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys WHERE KeyValue LIKE '%pki-pass%';"), "0\n");
  EXPECT_EQ(storage->ReadString("PKI", "PASSWORD", ""), "pki-pass");
  EXPECT_EQ(storage->ReadString("DATABASE", "server", ""), "localhost")
      << "other keys stay in clear";

  // The imported copy keeps the other keys but not the secrets.
  const std::string imported = ReadFileToString(FFolder + "kestrin.ini.imported");
  EXPECT_EQ(imported.find("s3cret-db"), std::string::npos);
  EXPECT_EQ(imported.find("acme-secret"), std::string::npos);
  EXPECT_NE(imported.find("server=localhost"), std::string::npos);

  // The key lives beside the store, private to the user.
  EXPECT_EQ(FileMode(InstallationKeyFile(FFolder)), 0600);
  // Exports leave protected keys out unless asked.
  TStringList lines;
  GetFramework()->Store()->FormSettings()->ExportGlobalStore(lines, false);
  EXPECT_EQ(lines.Text().find("password"), std::string::npos);
  EXPECT_NE(lines.Text().find("server=localhost"), std::string::npos);
}

// A sealed value belongs to its section and key: copied under a key that is
// not protected it stays the text it is; copied under another protected key
// it does not decrypt.
TEST_F(TStoreTest, ASealedValueCopiedUnderAnotherKeyIsNotDecrypted) {
  RegisterConfig();
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  storage->WriteString("DATABASE", "password", "s3cret-db");
  storage->WriteString("PKI", "PASSWORD", "pki-pass");
  storage->WriteString("GENERAL", "ServiceIdentifier", "LAB");
  const std::string sealed = Sqlite(
      "SELECT KeyValue FROM Keys JOIN Sections USING (SectionID) WHERE SectionName='DATABASE' "
      "AND KeyName='password';");
  ASSERT_EQ(sealed.rfind(std::string(ProtectedSecretPrefix), 0), 0u) << sealed;
  const std::string copy =
      "UPDATE Keys SET KeyValue=(SELECT k.KeyValue FROM Keys k JOIN Sections s USING (SectionID) "
      "WHERE s.SectionName='DATABASE' AND k.KeyName='password') WHERE KeyName IN "
      "('ServiceIdentifier', 'PASSWORD');";
  ASSERT_EQ(Sqlite(copy), "");
  const std::string read = storage->ReadString("GENERAL", "ServiceIdentifier", "");
  EXPECT_EQ(read + "\n", sealed) << "decrypted under another key";
  TStringList lines;
  storage->ReadSectionValues("GENERAL", lines);
  EXPECT_EQ(lines.Values("ServiceIdentifier") + "\n", sealed);
  EXPECT_THROW(storage->ReadString("PKI", "PASSWORD", ""), ESecretProtection);
  EXPECT_EQ(storage->ReadString("DATABASE", "password", ""), "s3cret-db");
}

// Keys whose names say they hold secrets are protected without being listed.
TEST_F(TStoreTest, SecretKeyNamesAreProtectedByTheirName) {
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  const std::pair<const char*, bool> keys[] = {
      {"SmtpPassword", true},    {"client secret", true}, {"Api_Token", true},
      {"TLS-Private-Key", true}, {"KeyPassphrase", true}, {"ServiceIdentifier", false},
      {"PublicKeyFile", false},  {"PrivateFolder", false}};
  for (const auto& [key, secret] : keys) {
    storage->WriteString("MAIL", key, "value-of-" + std::string(key));
    EXPECT_EQ(storage->IsKeyProtected("MAIL", key), secret) << key;
    EXPECT_EQ(storage->ReadString("MAIL", key, ""), "value-of-" + std::string(key)) << key;
    const std::string stored =
        Sqlite("SELECT KeyValue FROM Keys WHERE KeyName='" + std::string(key) + "';");
    EXPECT_EQ(stored.rfind(std::string(ProtectedSecretPrefix), 0) == 0, secret) << key << stored;
  }
}

// The unbound form of earlier versions: Base64 of nonce, cipher text and tag
// under the installation key, without associated data.
std::string LegacySeal(const std::string& plain, const std::string& keyFile) {
  const std::string key = ReadFileToString(keyFile);
  unsigned char out[12 + 64 + 16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key.data()), out),
            1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out + 12, &length,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())),
            1);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out + 12 + length, &length), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out + 12 + plain.size()), 1);
  EVP_CIPHER_CTX_free(ctx);
  return std::string(LegacySecretPrefix) +
         Base64Encode(out, static_cast<std::ptrdiff_t>(12 + plain.size() + 16));
}

// Values sealed by an earlier version stay readable under their protected
// key and are sealed again, bound to their place, at start-up; under a key
// that is not protected they stay text.
TEST_F(TStoreTest, ValuesSealedBeforeTheBindingAreSealedAgainAtStart) {
  RegisterConfig();
  StartDefaultFramework();
  GetFramework()->Storage()->WriteString("PKI", "PASSWORD", "first");  // makes the key
  StopDefaultFramework();
  const std::string legacy = LegacySeal("old-db-pass", InstallationKeyFile(FFolder));
  ASSERT_EQ(Sqlite("UPDATE Keys SET KeyValue='" + legacy +
                   "' WHERE KeyName='PASSWORD';"
                   "INSERT INTO Sections (SectionName) VALUES ('GENERAL');"
                   "INSERT INTO Keys (SectionID, KeyName, KeyValue) SELECT SectionID, 'Note', '" +
                   legacy + "' FROM Sections WHERE SectionName='GENERAL';"),
            "");
  StartDefaultFramework();
  const std::string stored = Sqlite("SELECT KeyValue FROM Keys WHERE KeyName='PASSWORD';");
  EXPECT_EQ(stored.rfind(std::string(ProtectedSecretPrefix), 0), 0u) << stored;
  EXPECT_EQ(GetFramework()->Storage()->ReadString("PKI", "PASSWORD", ""), "old-db-pass");
  EXPECT_EQ(GetFramework()->Storage()->ReadString("GENERAL", "Note", ""), legacy);
}

TEST(SecretProtectionTest, WrongKeyOrDamageIsRefused) {
  TTempFolder folderA, folderB;
  const std::string a = folderA.Path(), b = folderB.Path();
  EnsureInstallationKey(a, [] { return true; });
  const std::string sealed = ProtectSecret("hunter2", a);
  EXPECT_NE(sealed, ProtectSecret("hunter2", a)) << "each value gets its own nonce";
  EXPECT_EQ(UnprotectSecret(sealed, a), "hunter2");
  EXPECT_EQ(UnprotectSecret("plain", a), "plain");
  EXPECT_THROW(UnprotectSecret(sealed, b), ESecretProtection);
  std::string damaged = sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_THROW(UnprotectSecret(damaged, a), ESecretProtection);
}

TEST_F(TStoreTest, UserConfigurationIsImportedWithItsKeyProtected) {
  WriteText(
      "UserConfiguration.ini",
      "[UserConfiguration.users]\nrow[1].username=alice\nrow[2].username=bob\n"
      "[UserConfiguration.user_settings]\nrow[1].user_id=1\nrow[1].name=totpAuthenticationKey\n"
      "row[1].value=jbswy3dpehpk3pxp\nrow[2].user_id=2\nrow[2].name=theme\nrow[2].value=dark\n"
      "[UserConfiguration.evil; DROP TABLE users]\nrow[1].x=1\n");
  StartDefaultFramework();
  GetFramework()->Store()->GlobalStorage();
  EXPECT_EQ(Sqlite("SELECT id || ':' || username FROM users ORDER BY id;"), "1:alice\n2:bob\n");
  EXPECT_EQ(Sqlite("SELECT value FROM user_settings WHERE name='theme';"), "dark\n");
  const std::string key =
      Sqlite("SELECT value FROM user_settings WHERE name='totpAuthenticationKey';");
  EXPECT_EQ(key.rfind(std::string(ProtectedSecretPrefix), 0), 0u) << key;
  EXPECT_EQ(UnprotectSecret(key.substr(0, key.size() - 1), FFolder,
                            SecretContext("user_settings", "totpAuthenticationKey")),
            "jbswy3dpehpk3pxp");
  EXPECT_FALSE(FileExists(FFolder + "UserConfiguration.ini"));
  const std::string imported = ReadFileToString(FFolder + "UserConfiguration.ini.imported");
  EXPECT_EQ(imported.find("jbswy3dpehpk3pxp"), std::string::npos);
  EXPECT_NE(imported.find("alice"), std::string::npos);
  EXPECT_EQ(FileMode(FFolder + "UserConfiguration.ini.imported"), 0600);
}

TEST_F(TStoreTest, AFailedImportLeavesNoStoreAndIsRetried) {
  // A device row without its required columns makes the import fail.
  WriteText("UserConfiguration.ini",
            "[UserConfiguration.user_2fa_devices_v2]\nrow[1].device=phone\n");
  WriteText("kestrin.ini", "[GENERAL]\nLOGLEVEL=4\n");
  StartDefaultFramework();
  EXPECT_THROW(GetFramework()->Store()->GlobalStorage(), Exception);
  EXPECT_FALSE(FileExists(FFolder + "kestrin.db3"));
  EXPECT_TRUE(FileExists(FFolder + "kestrin.ini")) << "nothing was marked imported";
  StopDefaultFramework();

  WriteText("UserConfiguration.ini", "[UserConfiguration.users]\nrow[1].username=carol\n");
  StartDefaultFramework();
  EXPECT_EQ(GetFramework()->Storage()->ReadInteger("GENERAL", "LOGLEVEL", 0), 4);
}

// Two processes write disjoint keys into one store file at the same time;
// every key of both must be there afterwards.
TEST_F(TStoreTest, TwoProcessesDoNotLoseEachOthersKeys) {
  const std::string database = FFolder + "shared.db3";
  { TDISQLite3ThreadsafeIniFile create(database); }
  constexpr int KeysPerProcess = 150;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      TDISQLite3ThreadsafeIniFile ini(database);
      for (int i = 0; i < KeysPerProcess; ++i)
        ini.WriteString("SHARED", "child" + std::to_string(i), "c");
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  {
    TDISQLite3ThreadsafeIniFile ini(database);
    for (int i = 0; i < KeysPerProcess; ++i)
      ini.WriteString("SHARED", "parent" + std::to_string(i), "p");
  }
  int status = -1;
  if (!WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, 120000)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the writer process did not finish in time";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  TDISQLite3ThreadsafeIniFile ini(database);
  TStringList keys;
  ini.ReadSection("SHARED", keys);
  EXPECT_EQ(keys.Count(), 2 * KeysPerProcess);
  EXPECT_EQ(RunProcess({"sqlite3", "-batch", database, "SELECT COUNT(*) FROM Sections;"}).Output,
            "1\n");
}

}  // namespace
}  // namespace kx::test
