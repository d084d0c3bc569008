// Full and incremental backups and the restores in place on real embedded
// databases; gbak, nbackup and isql-fb judge the files.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/DBBackupRestore.h"
#include "db/FirebirdTestSupport.h"
#include "db/IncrementalBackup.h"
#include "framework/FrameworkTestSupport.h"
#include "support/Files.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::string Count(const std::string& database) {
  return CountRows(database, "R");
}

// A database in its own folder, filled beyond the size floors of the checks.
std::string DatabaseInFolder(const std::string& folder, int rows) {
  const std::string source = CreateTestDatabase(
      "backup", "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(2000))");
  FillTestRows(source, rows, 1500);
  fs::create_directories(folder);
  const std::string name = folder + "hl7.fdb";
  fs::rename(source, name);
  return name;
}

class TBackupRestoreTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    WriteText("kestrin.ini", "[DATABASE]\nUSERNAME=SYSDBA\n");
    StartDefaultFramework();
    FDatabase = DatabaseInFolder(FFolder + "data/", 6000);
    FServer.DatabaseFileName = FDatabase;
    FServer.DatabaseFolder = FFolder + "data/";
    FServer.BackupDirectory = FFolder + "backup/";
    FServer.UserName = "SYSDBA";
    fs::create_directories(FServer.BackupDirectory);
  }
  std::string FDatabase;
  TDBServer FServer;
};

TEST_F(TBackupRestoreTest, BackupOnSourceWritesAFileGbakRestores) {
  FServer.BackupFileName = FServer.BackupDirectory + "hl7.fdb_20240101120000.gbk";
  TDBBackupRestore module;
  module.BackupOnSource(FServer, false);
  EXPECT_EQ(module.LastLine().rfind("gbak:closing file, committing, and finishing.", 0), 0u);
  const std::string restored = FFolder + "data/gbak.fdb";
  const auto run = RunProcess({"gbak", "-c", "-user", "SYSDBA", FServer.BackupFileName, restored},
                              {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Count(restored), "6000");

  // The module's own restore, and its refusal to write over a database.
  TDBServer target = FServer;
  target.DatabaseFileName = FFolder + "data/module.fdb";
  module.RestoreOnTarget(target);
  EXPECT_EQ(Count(target.DatabaseFileName), "6000");
  EXPECT_THROW(module.RestoreOnTarget(target), EUIBError);
}

TEST_F(TBackupRestoreTest, SizeFloorsOfTheCreatedFile) {
  const std::string file = FFolder + "data/floor.gbk";
  const struct {
    int64_t size;
    const char* error;
  } cases[] = {{-1, "not created"}, {MinimumBackupSize, "too small"}, {MinimumBackupSize + 1, ""}};
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.size >= 0)
      fs::resize_file((WriteFileBytes(file, ""), file), static_cast<uintmax_t>(c.size));
    try {
      TDBBackupRestore::CheckFileCreated("", file, MinimumBackupSize);
      EXPECT_STREQ(c.error, "") << c.size;
    } catch (const EDBBackupError& error) {
      EXPECT_EQ(std::string(error.what()), "File \"" + file + "\" " + c.error) << c.size;
    }
  }
}

TEST_F(TBackupRestoreTest, InPlaceBackupAndRestoreSwapsInAnOnlineCopy) {
  FServer.BackupFileName = FServer.BackupDirectory + "hl7.fdb_20240101120000.gbk";
  Isql(FDatabase, "DELETE FROM R WHERE ID >= 3000;\nCOMMIT;\n");
  const auto before = fs::file_size(FDatabase);
  std::vector<std::string> errors;
  TDBBackupRestore module;
  EXPECT_EQ(module.BackupAndRestore(FServer, FServer, true, errors), BackupRestoreSuccess)
      << (errors.empty() ? "" : errors[0]);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Count(FDatabase), "3000");
  EXPECT_LT(fs::file_size(FDatabase), before);  // rebuilt without the deleted rows
  // Online again: any user attaches.
  EXPECT_EQ(Isql(FDatabase, "SELECT 1 FROM RDB$DATABASE;\n", "SOMEONE").find("shutdown"),
            std::string::npos);
  EXPECT_EQ(TDBBackupRestore::GetBAKFileName(), "");
  for (const auto& entry : fs::directory_iterator(FFolder + "data/"))
    EXPECT_EQ(entry.path().filename().string().find(".bak"), std::string::npos);
}

TEST_F(TBackupRestoreTest, PutBackUsesTheRecordedRollbackName) {
  const auto start = system_clock::now();
  TDBBackupRestore::RenameOriginalAside(FServer, start);
  const std::string aside = TDBBackupRestore::GetBAKFileName();
  EXPECT_EQ(aside, FDatabase + "_" + BackupTimeStamp(start) + ".bak");
  EXPECT_FALSE(fs::exists(FDatabase));
  std::vector<std::string> errors;
  EXPECT_EQ(TDBBackupRestore::PutBackOriginal(FServer, errors), BackupRestoreFailed);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Count(FDatabase), "6000");
  // Nothing recorded: the database stays and the failure is reported.
  EXPECT_EQ(TDBBackupRestore::PutBackOriginal(FServer, errors), BackupRestoreNotPutBack);
  EXPECT_EQ(errors, std::vector<std::string>{"Could not copy back original DB file \"" + FDatabase +
                                             "\"."});
  EXPECT_TRUE(fs::exists(FDatabase));
}

TEST_F(TBackupRestoreTest, IncrementalChainRestoredByServerAndNbackupAlike) {
  TDBBackupRestore module;
  std::vector<std::string> errors;
  ASSERT_EQ(module.IncrementalBackupAndRestore(FServer, errors), BackupRestoreSuccess)
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(Count(FDatabase), "6000");
  // Level 0 of the restored database, recorded in the store.
  TIncrementalBackupRestoreManager chain(FServer.BackupDirectory, DefaultBackupIntervals,
                                         "hl7.fdb");
  ASSERT_EQ(chain.CurrentChain().size(), 1u);
  EXPECT_EQ(ExtractFileName(chain.CurrentChain()[0]).rfind("hl7.fdb.L0.", 0), 0u);

  Isql(FDatabase, "INSERT INTO R VALUES (100000, 'after level 0');\nCOMMIT;\n");
  TIncrementalBackupFile& next = chain.NextBackupFile();
  ASSERT_EQ(next.Level, 1);
  TDBServer level1 = FServer;
  level1.BackupFileName = next.FileName;
  level1.BackupLevel = 1;
  module.IncrementalBackupOnSource(level1);
  next.Save();
  const auto files = chain.CurrentChain();
  ASSERT_EQ(files.size(), 2u);

  const std::string byNbackup = FFolder + "data/nbackup.fdb";
  const auto run = RunProcess({"nbackup", "-R", byNbackup, files[0], files[1]},
                              {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  const std::string byServer = FFolder + "data/server.fdb";
  module.IncrementalRestoreOnTarget({"", byServer, "SYSDBA", "", files});
  EXPECT_EQ(Count(byNbackup), "6001");
  EXPECT_EQ(Count(byServer), "6001");

  EXPECT_THROW(module.IncrementalRestoreOnTarget({"", byServer, "SYSDBA", "", {files[0], ""}}),
               EDBBackupError);
  EXPECT_THROW(module.IncrementalRestoreOnTarget(
                   {"", byServer, "SYSDBA", "", {files[0], FServer.BackupDirectory + "none.nbk"}}),
               EDBBackupError);
}

class TIncrementalChainTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    StartDefaultFramework();
  }
  TIncrementalBackupRestoreManager Chain() {
    return TIncrementalBackupRestoreManager("/backup", DefaultBackupIntervals, "hl7.fdb",
                                            [this] { return FNow; });
  }
  static system_clock::time_point At(int year, int month, int day, int hour, int minute) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&parts));
  }
  system_clock::time_point FNow = At(2024, 1, 7, 12, 0);
};

TEST_F(TIncrementalChainTest, LevelsNamesAndIntervals) {
  const auto start = FNow;
  EXPECT_EQ(Chain().NextBackupFile().FileName, "/backup/hl7.fdb.L0.202401071200.nbk");
  Chain().NextBackupFile().Save();
  FNow = start + minutes(10079);
  {
    auto chain = Chain();
    TIncrementalBackupFile& level1 = chain.NextBackupFile();
    EXPECT_EQ(level1.Level, 1);
    EXPECT_EQ(level1.FileName, "/backup/hl7.fdb.L1.202401141159.L0.202401071200.nbk");
    EXPECT_EQ(TIncrementalBackupRestoreManager::TimeOfName(level1.FileName, 1), FNow);
  }
  FNow = start + minutes(10080);
  EXPECT_EQ(Chain().NextBackupFile().Level, 0);

  // Below a level-1 file 60 minutes old and a level-2 file 30 minutes old.
  FNow = start + minutes(30);
  Chain().NextBackupFile().Save();
  FNow = start + minutes(60);
  Chain().NextBackupFile().Save();
  FNow = start + minutes(90);
  {
    auto chain = Chain();
    TIncrementalBackupFile& level3 = chain.NextBackupFile();
    EXPECT_EQ(level3.Level, 3);
    level3.Save();
    // Same minute: the same file, written once.
    auto again = Chain();
    TIncrementalBackupFile& same = again.NextBackupFile();
    EXPECT_EQ(same.FileName, level3.FileName);
    EXPECT_FALSE(same.IsNew);
    EXPECT_EQ(again.CurrentChain().size(), 4u);
  }
  FNow = start + minutes(60 + 61);
  EXPECT_EQ(Chain().NextBackupFile().Level, 2);
}

TEST_F(TIncrementalChainTest, PruneKeepsTheCurrentChain) {
  std::vector<std::string> deleted;
  {
    auto chain = Chain();
    chain.NextBackupFile().Save();  // old level 0
    FNow += minutes(60);
    chain.NextBackupFile().Save();  // its level 1
    FNow += hours(24 * 8);
    chain.NextBackupFile().Save();  // new level 0
    FNow += minutes(60);
    chain.NextBackupFile().Save();  // its level 1
    const auto current = chain.CurrentChain();
    ASSERT_EQ(current.size(), 2u);
    chain.Prune(0, [&](const std::string& name) { deleted.push_back(name); });
    EXPECT_EQ(chain.CurrentChain(), current);
    ASSERT_EQ(deleted.size(), 2u);
    for (const auto& name : deleted) EXPECT_NE(name.find("202401071"), std::string::npos) << name;
  }
  auto reloaded = Chain();
  EXPECT_EQ(reloaded.Files().size(), 1u);
}

}  // namespace
}  // namespace kx::test
