// The database maintenance settings and the server parameters' second key
// set over a real store, and the database account passwords at rest.
#include <gtest/gtest.h>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "db/DbAccounts.h"
#include "db/DbLibrary.h"
#include "framework/FrameworkTestSupport.h"
#include "hl7/HL7DefaultHD.h"
#include "platform/DateTime.h"

namespace kx::test {
namespace {

class TDatabaseSettingsTest : public TConfigAreaFixture {
 protected:
  IDBMaintenanceConfigPtr Maintenance() { return GetFrameworkConfig()->GetDBMaintenanceConfig(); }
  IServerParametersPtr Server() { return GetFrameworkConfig()->GetServerParameters(); }
};

TEST_F(TDatabaseSettingsTest, PathPartsOfLocalAndServerNames) {
  StartDefaultFramework();
  struct TCase {
    const char* Path;
    const char* Server;
    const char* File;
    const char* Folder;
  };
  const TCase cases[] = {
      {"C:\\Data\\main.fdb", "", "main.fdb", "C:\\Data"},
      {"dbhost:D:\\Data\\main.fdb", "dbhost", "main.fdb", "D:\\Data"},
      {"ab:D:\\k.fdb", "ab", "k.fdb", "D:\\"},
      {"a:\\k.fdb", "", "k.fdb", "a:\\"},
      {"/srv/db/main.fdb", "", "main.fdb", "/srv/db"},
      {"dbhost:/srv/db/main.fdb", "dbhost", "main.fdb", "/srv/db"},
  };
  for (const TCase& c : cases) {
    Storage()->WriteString("DATABASE", "PATH", c.Path);
    EXPECT_EQ(Maintenance()->DatabaseServer(), c.Server) << c.Path;
    EXPECT_EQ(Maintenance()->DatabaseFileName(), c.File) << c.Path;
    EXPECT_EQ(Maintenance()->DatabaseFolder(), c.Folder) << c.Path;
  }
}

TEST_F(TDatabaseSettingsTest, DatesKeepTheDayOnly) {
  StartDefaultFramework();
  auto maintenance = Maintenance();
  EXPECT_EQ(maintenance->LastBackupTimestamp(), -30000);
  maintenance->SetLastBackupTimestamp(EncodeDateTime(2024, 3, 5, 17, 45, 0, 0));
  EXPECT_EQ(Storage()->ReadString("DBMaintenance", "LastBackupTimestamp", ""), "20240305");
  EXPECT_EQ(maintenance->LastBackupTimestamp(), EncodeDate(2024, 3, 5));
  Storage()->WriteString("DBMaintenance", "LastRestoreTimestamp", "2023");
  EXPECT_EQ(maintenance->LastRestoreTimestamp(), EncodeDate(2023, 1, 1));
  Storage()->WriteString("DBMaintenance", "LastInlineRestore", "20231340");
  EXPECT_EQ(maintenance->LastInlineRestore(), -30000);
  maintenance->SetLastAlternateBackupTimestamp(EncodeDate(2020, 1, 2));
  EXPECT_EQ(maintenance->LastBackupTimestamp(), EncodeDate(2024, 3, 5));
}

TEST_F(TDatabaseSettingsTest, TheAlternateBackupHasKeysOfItsOwn) {
  StartDefaultFramework();
  auto maintenance = Maintenance();
  maintenance->SetLastBackupFileName("main.gbk");
  maintenance->SetLastBackupServer("primary");
  maintenance->SetLastAlternateBackupFileName("alt.gbk");
  maintenance->SetLastAlternateBackupServer("standby");
  EXPECT_EQ(maintenance->LastBackupFileName(), "main.gbk");
  EXPECT_EQ(maintenance->LastBackupServer(), "primary");
  EXPECT_EQ(maintenance->LastAlternateBackupFileName(), "alt.gbk");
  EXPECT_EQ(maintenance->LastAlternateBackupServer(), "standby");
  EXPECT_TRUE(maintenance->DisableDBAutoUpgrade());
  EXPECT_EQ(maintenance->DBPageSize(), 16384);
  maintenance->SetEnableSQLLogging(true);
  EXPECT_TRUE(Storage()->ReadBool("DBMaintenance", "enablesqllogging", false));
}

TEST_F(TDatabaseSettingsTest, MaxSaveWorkListsRefusesBelowOne) {
  StartDefaultFramework();
  auto server = Server();
  EXPECT_EQ(server->MaxSaveWorkLists(), 1);
  try {
    server->SetMaxSaveWorkLists(0);
    FAIL() << "0 stored";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "MaxSaveWorkLists must be >= 1");
  }
  EXPECT_FALSE(Storage()->ValueExists("SERVER", "MaxSaveWorkLists"));
  server->SetMaxSaveWorkLists(3);
  EXPECT_EQ(server->MaxSaveWorkLists(), 3);
  Storage()->WriteInteger("SERVER", "MaxSaveWorkLists", 0);
  EXPECT_EQ(server->MaxSaveWorkLists(), 0);  // the reader does not clamp
}

TEST_F(TDatabaseSettingsTest, BadEscapingFollowsTheCountry) {
  StartDefaultFramework();
  auto server = Server();
  EXPECT_TRUE(server->CheckForBadEscaping());
  server->SetCountry("New Zealand");
  EXPECT_FALSE(server->CheckForBadEscaping());
  server->SetCountry("AUSTRALIA");
  EXPECT_TRUE(server->CheckForBadEscaping());
  server->SetCheckForBadEscaping(false);
  EXPECT_FALSE(server->CheckForBadEscaping());
}

TEST_F(TDatabaseSettingsTest, RemoversListsAndDefaults) {
  StartDefaultFramework();
  auto server = Server();
  server->SetInlineHTMLImages(true);
  server->RemoveInlineHTMLImages();
  EXPECT_FALSE(server->InlineHTMLImages());
  server->SetDisplaySegmentRTFConvertBinaryToAsciiHex(false);
  server->RemoveDisplaySegmentRTFConvertBinaryToAsciiHex();
  EXPECT_TRUE(server->DisplaySegmentRTFConvertBinaryToAsciiHex());
  server->SetAddPITDisplayAlways(true);
  server->RemoveAddPITDisplayAlways();
  EXPECT_FALSE(Storage()->ValueExists("SERVER", "ADD_PIT_DISPLAY_ALWAYS"));
  Storage()->WriteString("SERVER", "UDP_KEYS", "one,\"two words\",three");
  EXPECT_EQ(server->UDPKeys(), (std::vector<std::string>{"one", "two words", "three"}));
  EXPECT_EQ(server->MaxHL7Handlers(), 600);
  EXPECT_DOUBLE_EQ(server->DiskSpaceSizeLimit(), 5.0);
  EXPECT_FALSE(server->RESTHandlingAvailabilityEnabled());
  server->SetRESTHandlingAvailabilityEnabled(true);
  EXPECT_TRUE(server->RESTHandlingAvailabilityEnabled());
  server->SetXHTMLDisplayEncoding(2);
  EXPECT_EQ(Storage()->ReadInteger("SERVER", "XHTMLDisplayEncoding", 0), 2);
}

TEST_F(TDatabaseSettingsTest, AccountPasswordsAreGeneratedAndSealed) {
  RegisterDb();
  StartDefaultFramework();
  const std::string engine = DatabaseAccountPassword(TDatabaseAccount::Engine);
  const std::string application = DatabaseAccountPassword(TDatabaseAccount::Application);
  EXPECT_EQ(engine.size(), 24u);
  EXPECT_NE(engine, application);
  // Stable once made.
  EXPECT_EQ(DatabaseAccountPassword(TDatabaseAccount::Engine), engine);
  const std::string stored = Sqlite(
      "SELECT KeyName || '=' || KeyValue FROM Keys NATURAL JOIN Sections WHERE "
      "SectionName = 'DATABASE';");
  EXPECT_NE(stored.find("SYSDBA_PASSWORD="), std::string::npos) << stored;
  EXPECT_NE(stored.find("APP_PASSWORD="), std::string::npos) << stored;
  EXPECT_EQ(stored.find(engine), std::string::npos) << stored;
  EXPECT_EQ(stored.find(application), std::string::npos) << stored;
  EXPECT_TRUE(Storage()->IsKeyProtected("DATABASE", "DBA_PASSWORD"));
}

TEST(TPasswordTest, LettersAndDigitsOnly) {
  const std::string password = GeneratePassword(2000);
  ASSERT_EQ(password.size(), 2000u);
  int digits = 0, upper = 0, lower = 0;
  for (const char c : password) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c >= 'A' && c <= 'Z')
      ++upper;
    else if (c >= 'a' && c <= 'z')
      ++lower;
    else
      ADD_FAILURE() << "character " << int(c);
  }
  EXPECT_GT(digits, 0);
  EXPECT_GT(upper, 0);
  EXPECT_GT(lower, 0);
}

}  // namespace
}  // namespace kx::test
