// Whole-database operations through a backup file: a full backup, a restore
// into a new file, the backup and restore in place (to rebuild the database),
// the incremental backup and the restore of a chain. Backups run through the
// service manager of the database's host (for this machine, the embedded
// engine inside this process).
//
// A database replaced in place goes offline by a multi-user shutdown while it
// is backed up; the restored copy is brought online and checked before it is
// swapped in, and the old file is kept as the recorded rollback copy
// (DATABASE/BAKFileName) until the swap has succeeded.
//
// Thread safety: one object serves one operation on one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/DBServer.h"
#include "db/FBServices.h"
#include "platform/Exception.h"

namespace kx {

class TUIBDataBase;

class EDBBackupError : public Exception {
  using Exception::Exception;
};
class EDBBackupDBVersionDoesNotMeetMinimumRequirement : public EDBBackupError {
  using EDBBackupError::EDBBackupError;
};

inline constexpr int64_t MinimumBackupSize = 1048576;
inline constexpr int64_t MinimumRestoredSize = 5242880;

// Result codes of the compound operations.
enum : int32_t { BackupRestoreSuccess = 0, BackupRestoreFailed = 1, BackupRestoreNotPutBack = 2 };

class TDBBackupRestore {
 public:
  explicit TDBBackupRestore(int32_t pageSize = 16384) : FPageSize(pageSize) {}

  void BackupOnSource(const TDBServer& server, bool skipGarbageCollection);
  void RestoreOnTarget(const TDBServer& server);
  void IncrementalBackupOnSource(const TDBServer& server);
  void IncrementalRestoreOnTarget(const TIncrementalRestoreServer& server);
  // In place (or onto the same server and path, or a migration): the source
  // offline for its backup, the restore into a new file brought online and
  // checked, then swapped in as the target while the source is kept as the
  // rollback copy. To another server or path without inPlace: the backup of
  // the online source is restored there as a new database. Failures go into
  // errors as "<class>: <message>"; the result is one of the codes above.
  int32_t BackupAndRestore(const TDBServer& source, const TDBServer& target, bool inPlace,
                           std::vector<std::string>& errors);
  // A clone by datapump (with the character set brought to UTF8) is left to
  // the outside clone tool: after the source's backup this always fails.
  int32_t CloneDatabase(const TDBServer& source, const TDBServer& target,
                        std::vector<std::string>& errors);
  // The next file of the incremental chain, then a restore of the chain into
  // a new file swapped in place of the live one, then a new level 0 and the
  // pruning by the server's delete strategy.
  int32_t IncrementalBackupAndRestore(TDBServer& server, std::vector<std::string>& errors);

  // Runs the script's statements on a copy of the database, each in its own
  // transaction, and swaps the copy in only when every statement succeeded.
  // A failing "create index" does not stop the run but keeps the copy out;
  // any other failure ends it. The failures go to the administrator.
  void ExecuteDBScript(const TDBServer& server, const std::string& script);

  void ShutDownDatabase(const TDBServer& server);
  void BringDatabaseOnline(const TDBServer& server);

  // Copies the source host's backup file to the target's BackupFileName.
  static void MoveBackupToTargetServer(const TDBServer& source, const TDBServer& target);
  // Refuses a move between engine versions that cannot read each other's
  // backups (older pairs only for databases of version 42 or later).
  static void CheckServerVersions(const TDBServer& source, const TDBServer& target,
                                  const std::function<int32_t()>& databaseVersion);

  static void CheckFileCreated(const std::string& host, const std::string& fileName,
                               int64_t minimumSize);
  static TDBServer MakeRestoreTarget(const TDBServer& target,
                                     std::chrono::system_clock::time_point start);
  // Renames the live file aside and records it as the rollback copy.
  static void RenameOriginalAside(const TDBServer& server,
                                  std::chrono::system_clock::time_point start);
  static void SwapInRestored(const TDBServer& target, const TDBServer& restored);
  // Puts the recorded rollback copy back: 1 when done, 2 when it could not.
  static int32_t PutBackOriginal(const TDBServer& server, std::vector<std::string>& errors);
  static std::string GetBAKFileName();
  static void SetBAKFileName(const std::string& fileName);

  const std::string& LastLine() const { return FLastLine; }

  // Where reports for the administrator go (subject, body); the log without one.
  std::function<void(const std::string&, const std::string&)> OnAdminReport;

 private:
  TFBServiceTarget ServiceTarget(const TDBServer& server) const;
  void Verbose(const std::string& line);
  // Sets result on success and when a failed swap could not put the source
  // back (the exception goes on).
  void ReplaceOffline(const TDBServer& source, const TDBServer& target, bool same, int32_t& result,
                      std::vector<std::string>& errors);
  int32_t CopyToTarget(const TDBServer& source, const TDBServer& target);
  static void RefuseExistingTarget(const TDBServer& target);
  TDBServer RestoreCheckedCopy(const TDBServer& target,
                               std::chrono::system_clock::time_point start);
  void BringOnlineAfterward(const TDBServer& server, std::vector<std::string>& errors);
  // Opens the database as its owner and reads its relations.
  void CheckDatabaseOpens(const TDBServer& server);
  // Attaches fileName on the server's host as the operation's account.
  void Attach(TUIBDataBase& database, const TDBServer& server, const std::string& fileName) const;

  int32_t FPageSize;
  std::string FLastLine;
};

// "yyyymmddhhnnss" of the time in local time.
std::string BackupTimeStamp(std::chrono::system_clock::time_point time);

// The services of the host's file service that the operations above use,
// confined to the server's database and backup folders.
bool FileExistsOnServer(const TDBServer& server, const std::string& fileName);

}  // namespace kx
