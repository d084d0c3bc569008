// Retention of full backups, the file service's confinement and the disk
// space check, on files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "db/BackupRetention.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr const char* Db = "hl7.fdb";

// A backup file aged the given days before now, named by its index.
std::string MakeBackup(const std::string& folder, double days, int index,
                       system_clock::time_point now, const std::string& name = "") {
  char stamp[20];
  std::snprintf(stamp, sizeof stamp, "202401%02d%06d", 1 + index % 28, index);
  const std::string file = folder + (name.empty() ? std::string(Db) + "_" + stamp + ".gbk" : name);
  WriteFileBytes(file, "backup");
  const auto at =
      now - duration_cast<system_clock::duration>(duration<double, std::ratio<86400>>(days));
  fs::last_write_time(file, file_clock::from_sys(at));
  return file;
}

std::vector<std::string> Deleted(const std::string& folder, TRFMDeleteStrategy strategy,
                                 system_clock::time_point now) {
  TBackupList list(folder, now);
  list.LoadFolder(Db);
  return list.DeleteList(strategy);
}

TEST(BackupRetentionTest, OnlyTheDatabasesOwnFullBackupsMatch) {
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"hl7.fdb_20240101120000.gbk", true},
      {"hl7.fdb", false},                      // the live database
      {"hl7.fdb_20240101120000.bak", false},   // a rollback copy
      {"hl7.fdb.L0.202401011200.nbk", false},  // the incremental chain
      {"hl7.fdb_restoreInProgress_starttime_20240101120000.fdb", false},
      {"hl7.fdb_2024010112000.gbk", false},  // 13 digits
      {"hl7.fdb_2024010112000x.gbk", false},
      {"other.fdb_20240101120000.gbk", false},
      {"HL7.FDB_20240101120000.gbk", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullBackupOf(c.name, Db), c.matches) << c.name;
}

TEST(BackupRetentionTest, StrategiesDeleteTheOldestAndNeverOtherFiles) {
  const auto now = system_clock::now();
  TTempFolder folder;
  std::vector<std::string> backups;
  for (int i = 0; i < 5; ++i) backups.push_back(MakeBackup(folder.Path(), 5 - i, i, now));
  for (const char* other : {"hl7.fdb", "hl7.fdb_20240101120000.bak", "hl7.fdb.L0.202401011200.nbk",
                            "other.fdb_20240101120000.gbk"})
    MakeBackup(folder.Path(), 400, 99, now, other);

  // Aggressive with five: the three oldest.
  EXPECT_EQ(Deleted(folder.Path(), TRFMDeleteStrategy::Aggressive, now),
            (std::vector<std::string>{backups[0], backups[1], backups[2]}));

  // And through the manager, on disk: the others stay.
  TBackupFileManager(std::string(), folder.Path(), folder.Path() + Db).MakeSpaceOnDiskForBackup(2);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{"hl7.fdb", "hl7.fdb.L0.202401011200.nbk",
                                   fs::path(backups[3]).filename().string(),
                                   fs::path(backups[4]).filename().string(),
                                   "hl7.fdb_20240101120000.bak", "other.fdb_20240101120000.gbk"}));

  TTempFolder two;
  MakeBackup(two.Path(), 2, 0, now);
  MakeBackup(two.Path(), 1, 1, now);
  EXPECT_TRUE(Deleted(two.Path(), TRFMDeleteStrategy::Aggressive, now).empty());
}

TEST(BackupRetentionTest, ModerateKeepsTheNewestOfMonthAndTwoOfWeek) {
  const auto now = system_clock::now();
  TTempFolder folder;
  std::map<int, std::string> byAge;
  int index = 0;
  for (int days : {1, 2, 3, 10, 20, 40, 400})
    byAge[days] = MakeBackup(folder.Path(), days, index++, now);
  EXPECT_EQ(Deleted(folder.Path(), TRFMDeleteStrategy::Moderate, now),
            (std::vector<std::string>{byAge[400], byAge[40], byAge[20], byAge[3]}));
}

TEST(BackupRetentionTest, CarefulKeepsTheNewestOfEachDay) {
  // Noon today, so that three backups an hour apart share the day.
  const std::time_t seconds = system_clock::to_time_t(system_clock::now());
  std::tm parts{};
  localtime_r(&seconds, &parts);
  parts.tm_hour = 12;
  parts.tm_min = parts.tm_sec = 0;
  const auto noon = system_clock::from_time_t(std::mktime(&parts));
  TTempFolder folder;
  const std::string a = MakeBackup(folder.Path(), 3.0 / 24, 0, noon);
  const std::string b = MakeBackup(folder.Path(), 2.0 / 24, 1, noon);
  MakeBackup(folder.Path(), 1.0 / 24, 2, noon);
  const auto deleted = Deleted(folder.Path(), TRFMDeleteStrategy::Careful, noon);
  EXPECT_EQ(std::set<std::string>(deleted.begin(), deleted.end()), (std::set<std::string>{a, b}));
}

TEST(BackupRetentionTest, AgeBucketBoundaries) {
  const auto now = system_clock::now();
  TTempFolder folder;
  MakeBackup(folder.Path(), 7.0, 0, now);
  MakeBackup(folder.Path(), 7.5, 1, now);
  TBackupList list(folder.Path(), now);
  list.LoadFolder(Db);
  ASSERT_EQ(list.All().size(), 2u);
  EXPECT_EQ(list.Bucket(TBackupList::LastWeek).size(), 1u);
  EXPECT_EQ(list.Bucket(TBackupList::LastMonth).size(), 1u);
  // The same file twice is one entry.
  EXPECT_EQ(list.AddFile(list.All()[0].FullName()), 0u);
  EXPECT_EQ(list.All().size(), 2u);
}

TEST(FileServiceTest, RefusesPathsOutsideItsFolders) {
  TTempFolder allowed, outside;
  WriteFileBytes(outside.Path() + "secret", "x");
  WriteFileBytes(allowed.Path() + "mine", "x");
  const IRFMServicePtr service = CreateLocalFileService({allowed.Path()});
  EXPECT_TRUE(service->FileExists(allowed.Path() + "mine"));
  for (const std::string& path :
       {outside.Path() + "secret",
        allowed.Path() + "../" + fs::path(outside.Path()).parent_path().filename().string() +
            "/secret",
        std::string("/etc/passwd")}) {
    EXPECT_THROW(service->FileExists(path), ERFMException) << path;
    EXPECT_THROW(service->DeleteFile(path), ERFMException) << path;
    EXPECT_THROW(service->CopyFile(allowed.Path() + "mine", path), ERFMException) << path;
  }
  EXPECT_TRUE(fs::exists(outside.Path() + "secret"));

  // A folder that does not exist yet is allowed as well, and only itself.
  const IRFMServicePtr future = CreateLocalFileService({allowed.Path() + "later/"});
  EXPECT_FALSE(future->FileExists(allowed.Path() + "later/x.gbk"));
  EXPECT_THROW(future->FileExists(allowed.Path() + "laterx/x.gbk"), ERFMException);
  EXPECT_THROW(future->FileExists(allowed.Path() + "mine"), ERFMException);
}

TEST(FileServiceTest, LocalHostsAndTheUnreachableRemoteForm) {
  for (const char* host : {"", "localhost", "LocalHost", "127.0.0.1"})
    EXPECT_TRUE(IsLocalServer(host)) << host;
  for (const char* host : {"127.0.0.2", "dbhost"}) EXPECT_FALSE(IsLocalServer(host)) << host;
  try {
    FileServiceFor("dbhost", {})->DeleteFile("/data/x.gbk");
    FAIL() << "a remote host answered";
  } catch (const ERFMException& error) {
    EXPECT_EQ(std::string(error.what())
                  .rfind("Could not reach RFM on server dbhost when deleting file /data/x.gbk", 0),
              0u)
        << error.what();
  }
}

TEST(FileServiceTest, MoveReplacesTargetAndCopyIsComplete) {
  TTempFolder folder;
  WriteFileBytes(folder.Path() + "a", std::string(100000, 'a'));
  fs::create_directories(folder.Path() + "sub");
  WriteFileBytes(folder.Path() + "sub/b", "old");
  const IRFMServicePtr service = CreateLocalFileService({folder.Path()});
  service->CopyFile(folder.Path() + "a", folder.Path() + "c");
  EXPECT_EQ(ReadFileBytes(folder.Path() + "c"), std::string(100000, 'a'));
  service->MoveFile(folder.Path() + "a", folder.Path() + "sub/b");
  EXPECT_EQ(ReadFileBytes(folder.Path() + "sub/b"), std::string(100000, 'a'));
  EXPECT_FALSE(fs::exists(folder.Path() + "a"));
  EXPECT_THROW(service->MoveFile(folder.Path() + "a", folder.Path() + "d"), Exception);
}

TEST(FileServiceTest, SendBackupPushesChunksThatReassembleTheFile) {
  TTempFolder source, target;
  // Past one chunk, with a tail, and bytes that differ by position so that a
  // chunk written at the wrong offset shows.
  std::string bytes(static_cast<size_t>(BackupChunkSize) + 4099, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  WriteFileBytes(source.Path() + "hl7.fdb_20240101000000.gbk", bytes);
  // A longer stale file at the target is replaced, not overwritten in part.
  WriteFileBytes(target.Path() + "copy.gbk", bytes + "stale tail");
  const IRFMServicePtr service = CreateLocalFileService({source.Path()});
  service->SendBackup(source.Path() + "hl7.fdb_20240101000000.gbk", "localhost",
                      target.Path() + "copy.gbk");
  EXPECT_TRUE(ReadFileBytes(target.Path() + "copy.gbk") == bytes);

  WriteFileBytes(source.Path() + "empty.gbk", "");
  EXPECT_NO_THROW(service->SendBackup(source.Path() + "empty.gbk", "", target.Path() + "e.gbk"));

  // Chunks outside the announced size and remote hosts are refused.
  const IRFMServicePtr receiver = CreateLocalFileService({target.Path()});
  EXPECT_THROW(receiver->ReceiveBackup(target.Path() + "x", 3, 2, "ab"), ERFMException);
  EXPECT_THROW(receiver->ReceiveBackup(target.Path() + "x", 3, -1, "a"), ERFMException);
  EXPECT_THROW(receiver->ReceiveBackup("/etc/x", 1, 0, "a"), ERFMException);
  EXPECT_THROW(
      service->SendBackup(source.Path() + "hl7.fdb_20240101000000.gbk", "dbhost", "/data/e.gbk"),
      ERFMException);
  EXPECT_THROW(service->SendBackup("/etc/passwd", "", target.Path() + "p"), ERFMException);
  EXPECT_FALSE(fs::exists(target.Path() + "p"));
}

TEST(BackupDiskSpaceTest, TooLittleFreeSpaceStopsTheBackup) {
  TTempFolder folder;
  struct statvfs info {};
  ASSERT_EQ(::statvfs(folder.Path().c_str(), &info), 0);
  const int64_t free = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
  // A sparse database file whose doubled size exceeds the free space.
  const std::string database = folder.Path() + "db/hl7.fdb";
  fs::create_directories(folder.Path() + "db");
  const int handle = ::open(database.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(::ftruncate(handle, free / 2 + 1024 * 1024 * 1024), 0);
  ::close(handle);
  TDBServer server;
  server.DatabaseFileName = database;
  server.BackupDirectory = folder.Path() + "backup";
  server.DeleteStrategy = 2;
  try {
    RunBackupFileManager(server);
    FAIL() << "no disk space error";
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Not enough disk space on DB server: Free=", 0), 0u);
    EXPECT_NE(std::string(error.what())
                  .find("; Required=" + std::to_string(2 * (free / 2 + 1024 * 1024 * 1024))),
              std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(fs::is_directory(folder.Path() + "backup"));
  // A small database fits.
  ASSERT_EQ(::truncate(database.c_str(), 4096), 0);
  EXPECT_NO_THROW(RunBackupFileManager(server));
}

}  // namespace
}  // namespace kx::test
