// Old full backups of a database thinned out before a new one is written, and
// the disk space the new one needs. Only the database's own full backups take
// part: "<database file name>_<14 digits>.gbk". The live database, its
// rollback copies (".bak") and the incremental chain (".nbk") never match.
//
// Thread safety: objects are used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "db/DBServer.h"
#include "db/ServerFiles.h"

namespace kx {

using TBackupClock = std::chrono::system_clock;

struct TBackupFile {
  std::string FileName;           // without folder
  std::string Folder;             // with its trailing '/'
  TBackupClock::time_point Date;  // last write
  std::string FullName() const { return Folder + FileName; }
};

// The full backups of one database in one folder, in age buckets: last week
// (at most 7 days), last month (at most 31), last year (at most 365), older.
class TBackupList {
 public:
  TBackupList(std::string backupPath, TBackupClock::time_point now = TBackupClock::now());

  // Adds the folder's full backups of the database (by file name, no folder).
  void LoadFolder(const std::string& databaseFileName);
  // Adds one file (which must exist in the folder); a name already listed
  // keeps its entry. Answers its index in All().
  size_t AddFile(const std::string& fullName);
  const std::vector<TBackupFile>& All() const { return FAll; }
  // Indexes into All() by bucket, oldest first.
  std::vector<size_t> Bucket(int bucket) const;
  enum : int { LastWeek = 0, LastMonth = 1, LastYear = 2, Older = 3 };

  // Full names of the backups the strategy deletes.
  std::vector<std::string> DeleteList(TRFMDeleteStrategy strategy) const;

 private:
  std::vector<std::string> Aggressive() const;
  std::vector<std::string> Moderate() const;
  std::vector<std::string> Careful() const;
  int BucketOf(const TBackupFile& file) const;

  std::string FBackupPath;
  TBackupClock::time_point FNow;
  std::vector<TBackupFile> FAll;
};

// True for "<databaseFileName>_<14 digits>.gbk".
bool IsFullBackupOf(const std::string& fileName, const std::string& databaseFileName);

// The retention and the disk space of one database's backup folder on its host.
class TBackupFileManager {
 public:
  TBackupFileManager(std::string host, std::string backupDirectory, std::string databaseFileName);
  void EnsureBackupDirectory();
  void EnsureDatabaseDirectory();
  void MakeSpaceOnDiskForBackup(int32_t strategy);
  int64_t GetFreeDiskSpace();
  int64_t GetRequiredDiskSpace();

 private:
  std::string FHost;
  std::string FBackupDirectory;
  std::string FDatabaseFileName;
  IRFMServicePtr FService;
};

// Makes room for a backup of the server's database and raises
// "Not enough disk space on DB server: Free=%d; Required=%d" when there is
// still too little.
void RunBackupFileManager(const TDBServer& server);

}  // namespace kx
