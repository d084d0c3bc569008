// The service manager requests on real embedded databases, with gbak,
// nbackup and isql-fb as the outside judges of what they wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/FBServices.h"
#include "db/FirebirdTestSupport.h"

namespace kx::test {
namespace {

// A database of rows enough to pass the size floors of the backup checks.
std::string ServiceDatabase(const std::string& stem, int rows = 3000) {
  const std::string name =
      CreateTestDatabase(stem, "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(2000))");
  FillTestRows(name, rows);
  return name;
}

TFBServiceTarget Local(const std::string& database) {
  return {"", database, "SYSDBA", ""};
}

TEST(FBServicesTest, BackupIsReadByGbakAndRestoreReadsGbakFiles) {
  const std::string source = ServiceDatabase("svcsource");
  const std::string backup = source + ".gbk";
  std::vector<std::string> lines;
  FBServiceBackup(Local(source), backup, false,
                  [&](const std::string& line) { lines.push_back(line); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("gbak:closing file, committing, and finishing.", 0), 0u)
      << lines.back();

  const std::string byGbak = Firebird().NewDatabaseName("bygbak");
  const auto restored = RunProcess({"gbak", "-c", "-user", "SYSDBA", backup, byGbak},
                                   {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(restored.ExitCode, 0) << restored.Output;
  EXPECT_EQ(CountRows(byGbak, "R"), "3000");

  const std::string byService = Firebird().NewDatabaseName("byservice");
  lines.clear();
  FBServiceRestore(Local(byService), backup, 8192,
                   [&](const std::string& line) { lines.push_back(line); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(CountRows(byService, "R"), "3000");
  // A restore never overwrites an existing database.
  EXPECT_THROW(FBServiceRestore(Local(byService), backup, 8192, {}), EUIBError);
}

TEST(FBServicesTest, BackupOfMissingDatabaseRaisesEngineError) {
  EXPECT_THROW(FBServiceBackup(Local(Firebird().Root() + "absent.fdb"),
                               Firebird().Root() + "absent.gbk", false, {}),
               EUIBError);
}

TEST(FBServicesTest, IncrementalChainIsReadByNbackup) {
  const std::string source = ServiceDatabase("svcinc", 200);
  const std::string level0 = source + ".L0.nbk";
  const std::string level1 = source + ".L1.nbk";
  FBServiceIncrementalBackup(Local(source), level0, 0);
  Isql(source, "INSERT INTO R VALUES (100000, 'after level 0');\nCOMMIT;\n");
  FBServiceIncrementalBackup(Local(source), level1, 1);

  const std::string byNbackup = Firebird().NewDatabaseName("bynbackup");
  const auto restored = RunProcess({"nbackup", "-R", byNbackup, level0, level1},
                                   {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(restored.ExitCode, 0) << restored.Output;
  EXPECT_EQ(CountRows(byNbackup, "R"), "201");

  const std::string byService = Firebird().NewDatabaseName("bynrest");
  FBServiceIncrementalRestore(Local(byService), {level0, level1});
  EXPECT_EQ(CountRows(byService, "R"), "201");
}

TEST(FBServicesTest, MultiShutdownLetsOnlyTheOwnerInUntilOnline) {
  const std::string database = ServiceDatabase("svcshut", 10);
  FBServiceShutdown(Local(database));
  EXPECT_NE(Isql(database, "SELECT COUNT(*) FROM R;\n", "SOMEONE").find("shutdown"),
            std::string::npos);
  EXPECT_EQ(CountRows(database, "R"), "10");
  FBServiceOnline(Local(database));
  EXPECT_NO_THROW(FBServiceOnline(Local(database)));  // already online
  EXPECT_EQ(Isql(database, "SELECT COUNT(*) FROM R;\n", "SOMEONE").find("shutdown"),
            std::string::npos);
}

}  // namespace
}  // namespace kx::test
