#include "db/DBBackupRestore.h"

#include <ctime>

#include "db/DbAccounts.h"
#include "db/DbLog.h"
#include "db/FBClient.h"
#include "db/IncrementalBackup.h"
#include "db/ScriptRunner.h"
#include "db/ServerFiles.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

IRFMServicePtr FileService(const TDBServer& server, const std::string& extraFolder = "") {
  return FileServiceFor(server.ServerName,
                        {ExtractFilePath(server.DatabaseFileName), server.BackupDirectory,
                         ExtractFilePath(server.BackupFileName), extraFolder});
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string ErrorLine(const std::exception& error) {
  return ExceptionClassName(error) + ": " + error.what();
}

}  // namespace

std::string BackupTimeStamp(std::chrono::system_clock::time_point time) {
  return LocalTimeText(time, "%Y%m%d%H%M%S");
}

bool FileExistsOnServer(const TDBServer& server, const std::string& fileName) {
  return FileService(server, ExtractFilePath(fileName))->FileExists(fileName);
}

TFBServiceTarget TDBBackupRestore::ServiceTarget(const TDBServer& server) const {
  TFBServiceTarget target;
  target.Host = IsLocalServer(server.ServerName) ? std::string() : server.ServerName;
  target.DatabaseFileName = server.DatabaseFileName;
  target.UserName = server.UserName.empty() ? DatabaseAccountName(TDatabaseAccount::Administrator)
                                            : server.UserName;
  target.Password = server.Password;
  if (target.Password.empty() && !target.Host.empty())
    target.Password = DatabaseAccountPassword(TDatabaseAccount::Administrator);
  return target;
}

void TDBBackupRestore::Verbose(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty()) return;
  SetServerStatus(trimmed);
  FLastLine = trimmed;
}

void TDBBackupRestore::CheckFileCreated(const std::string& host, const std::string& fileName,
                                        int64_t minimumSize) {
  const IRFMServicePtr service = FileServiceFor(host, {ExtractFilePath(fileName)});
  if (!service->FileExists(fileName)) throw EDBBackupError("File \"" + fileName + "\" not created");
  if (service->GetFileSize(fileName) <= minimumSize)
    throw EDBBackupError("File \"" + fileName + "\" too small");
}

void TDBBackupRestore::BackupOnSource(const TDBServer& server, bool skipGarbageCollection) {
  LogDatabase(3, "TdmoDBBackupRestore.BackupOnSource", "BackupFileName=" + server.BackupFileName);
  FLastLine.clear();
  if (skipGarbageCollection) SetServerStatus("Backup without garbage collection about to start");
  FBServiceBackup(ServiceTarget(server), server.BackupFileName, skipGarbageCollection,
                  [this](const std::string& line) { Verbose(line); });
  if (!StartsWith(FLastLine, "gbak: closing file, committing, and finishing.") &&
      !StartsWith(FLastLine, "gbak:closing file, committing, and finishing."))
    throw EDatabaseError("Backup " + server.DatabaseFileName + " to " + server.BackupFileName +
                         " on " + server.ServerName + " failed with status message \"" + FLastLine +
                         "\"");
  CheckFileCreated(server.ServerName, server.BackupFileName, MinimumBackupSize);
}

void TDBBackupRestore::RestoreOnTarget(const TDBServer& server) {
  LogDatabase(3, "TdmoDBBackupRestore.RestoreOnTarget", "Start");
  SetServerStatus("Database Restore Started");
  FLastLine.clear();
  FBServiceRestore(ServiceTarget(server), server.BackupFileName, FPageSize,
                   [this](const std::string& line) { Verbose(line); });
  if (FLastLine != "gbak: finishing, closing, and going home" &&
      !StartsWith(FLastLine, "gbak:finishing, closing, and going home") &&
      !StartsWith(FLastLine, "gbak:adjusting the ONLINE and FORCED WRITES flags"))
    throw EDatabaseError("Restore " + server.DatabaseFileName + " from " + server.BackupFileName +
                         " on " + server.ServerName + " failed with status message \"" + FLastLine +
                         "\"");
  CheckFileCreated(server.ServerName, server.DatabaseFileName, MinimumRestoredSize);
  LogDatabase(4, "TdmoDBBackupRestore.RestoreOnTarget", "Complete");
  SetServerStatus("Database Restore Completed");
}

void TDBBackupRestore::ShutDownDatabase(const TDBServer& server) {
  FBServiceShutdown(ServiceTarget(server));
}

void TDBBackupRestore::BringDatabaseOnline(const TDBServer& server) {
  FBServiceOnline(ServiceTarget(server));
}

void TDBBackupRestore::Attach(TUIBDataBase& database, const TDBServer& server,
                              const std::string& fileName) const {
  const TFBServiceTarget target = ServiceTarget(server);
  database.SetDatabaseName(target.Host.empty() ? fileName : target.Host + ":" + fileName);
  database.SetUserName(target.UserName);
  database.SetPassWord(target.Password);
  database.SetAllowRemote(!target.Host.empty());
  database.SetConnected(true);
}

void TDBBackupRestore::CheckDatabaseOpens(const TDBServer& server) {
  TUIBDataBase database;
  Attach(database, server, server.DatabaseFileName);
  if (QueryScalar(database, "SELECT COUNT(*) FROM RDB$RELATIONS").value_or(0) <= 0)
    throw EDBBackupError("Restored database \"" + server.DatabaseFileName + "\" is empty");
  database.SetConnected(false);
}

TDBServer TDBBackupRestore::MakeRestoreTarget(const TDBServer& target,
                                              std::chrono::system_clock::time_point start) {
  TDBServer restored = target;
  restored.DatabaseFileName =
      target.DatabaseFileName + "_restoreInProgress_starttime_" + BackupTimeStamp(start) + ".fdb";
  return restored;
}

void TDBBackupRestore::SwapInRestored(const TDBServer& target, const TDBServer& restored) {
  SetServerStatus("Renaming database");
  try {
    FileService(target)->RenameFile(restored.DatabaseFileName, target.DatabaseFileName);
  } catch (const std::exception& error) {
    throw EDBBackupError("Could not rename completely restored DB to final target DB filename \"" +
                         target.DatabaseFileName + "\". Reason: " + error.what());
  }
}

void TDBBackupRestore::RenameOriginalAside(const TDBServer& server,
                                           std::chrono::system_clock::time_point start) {
  const std::string aside = server.DatabaseFileName + "_" + BackupTimeStamp(start) + ".bak";
  try {
    FileService(server)->RenameFile(server.DatabaseFileName, aside);
  } catch (const std::exception&) {
    throw EDBBackupError("Could not rename original DB file \"" + server.DatabaseFileName + "\".");
  }
  SetBAKFileName(aside);
}

// The rollback copy is the name RenameOriginalAside recorded, never a name
// guessed from the database's.
int32_t TDBBackupRestore::PutBackOriginal(const TDBServer& server,
                                          std::vector<std::string>& errors) {
  const std::string aside = GetBAKFileName();
  try {
    const IRFMServicePtr service = FileService(server);
    if (aside.empty() || !service->FileExists(aside))
      throw EDBBackupError("No rollback copy \"" + aside + "\"");
    service->DeleteFile(server.DatabaseFileName);
    service->RenameFile(aside, server.DatabaseFileName);
    SetBAKFileName("");
    return BackupRestoreFailed;
  } catch (const std::exception&) {
    errors.push_back("Could not copy back original DB file \"" + server.DatabaseFileName + "\".");
    return BackupRestoreNotPutBack;
  }
}

std::string TDBBackupRestore::GetBAKFileName() {
  const IFrameworkPtr framework = GetFramework();
  TStoreReadLock guard(*framework->Store());
  return framework->Storage()->ReadString("DATABASE", "BAKFileName", "");
}

void TDBBackupRestore::SetBAKFileName(const std::string& fileName) {
  const IFrameworkPtr framework = GetFramework();
  {
    TStoreWriteLock guard(*framework->Store());
    framework->Storage()->WriteString("DATABASE", "BAKFileName", fileName);
  }
  framework->Storage()->UpdateFile();
}

void TDBBackupRestore::MoveBackupToTargetServer(const TDBServer& source, const TDBServer& target) {
  LogDatabase(4, "RFMService.SendBackup", "BeforeCall");
  FileServiceFor(source.ServerName, {ExtractFilePath(source.BackupFileName)})
      ->SendBackup(source.BackupFileName, target.ServerName, target.BackupFileName);
  LogDatabase(4, "RFMService.SendBackup", "AfterCall");
}

void TDBBackupRestore::CheckServerVersions(const TDBServer& source, const TDBServer& target,
                                           const std::function<int32_t()>& databaseVersion) {
  const std::string from = GetServerVersionText(source);
  const std::string to = GetServerVersionText(target);
  if (from == to) return;
  static constexpr std::pair<std::string_view, std::string_view> OldEnginePairs[] = {
      {"Firebird 1.5", "Firebird 2.1"},
      {"Firebird 1.5", "Firebird 2.5"},
      {"Firebird 2.1", "Firebird 2.5"}};
  for (const auto& [older, newer] : OldEnginePairs) {
    if (!from.starts_with(older) || !to.starts_with(newer)) continue;
    const int32_t version = databaseVersion();
    if (version >= 42) return;
    throw EDBBackupDBVersionDoesNotMeetMinimumRequirement(
        "Requested operation is not allowed between " + from + " and " + to + " for a " +
        std::to_string(version) + " version database\r\nUpgrade the DB Version to 42 or select a " +
        "Firebird server running " + from + ".");
  }
  throw EDBBackupError("Upgrade of database from " + from + " to " + to +
                       " is not supported in this software version.");
}

int32_t TDBBackupRestore::BackupAndRestore(const TDBServer& source, const TDBServer& target,
                                           bool inPlace, std::vector<std::string>& errors) {
  LogDatabase(4, "BackupAndRestore", "Start");
  SetServerStatus("BackupAndRestore started");
  const bool same =
      source.ServerName == target.ServerName && source.DatabaseFileName == target.DatabaseFileName;
  int32_t result = BackupRestoreFailed;
  try {
    if (inPlace || same)
      ReplaceOffline(source, target, same, result, errors);
    else
      result = CopyToTarget(source, target);
  } catch (const std::exception& error) {
    if (const IkxLogPtr log = DatabaseLog())
      log->Log(2, "TdmoDBBackupRestore.BackupAndRestore", ErrorLine(error));
    if (result == BackupRestoreSuccess) result = BackupRestoreFailed;
    errors.push_back(ErrorLine(error));
  }
  return result;
}

// The source goes offline for its backup; the restored copy replaces the
// target (the source itself in place, or the migration's new home) and the
// source is kept as the recorded rollback copy until the swap has succeeded.
void TDBBackupRestore::ReplaceOffline(const TDBServer& source, const TDBServer& target, bool same,
                                      int32_t& result, std::vector<std::string>& errors) {
  SetServerStatus(same ? "Source server & database path IS EQUAL to target server & database path"
                       : "Source server & database path IS NOT EQUAL to target server & database "
                         "path");
  SetServerStatus("Shutting down database");
  ShutDownDatabase(source);
  try {
    const auto start = std::chrono::system_clock::now();
    SetServerStatus("No other user connected");
    BackupOnSource(source, true);
    LogDatabase(4, "BackupOnSource", "Done");
    SetServerStatus("DB backup on source server completed");
    bool renamedAside = false;
    try {
      if (!same) {
        CheckServerVersions(source, target, [&] { return DBVersion(source); });
        RefuseExistingTarget(target);
        MoveBackupToTargetServer(source, target);
        LogDatabase(4, "MoveBackupToTargetServer", "Done");
      }
      const TDBServer restored = RestoreCheckedCopy(target, start);
      SetServerStatus("Swapping in restored database");
      RenameOriginalAside(source, start);
      renamedAside = true;
      SwapInRestored(target, restored);
      if (same) {
        LogDatabase(4, "DeleteOldDatabaseCopy", "Start");
        FileService(source)->DeleteFile(GetBAKFileName());
        SetBAKFileName("");
        SetServerStatus("Deleted old database copy");
      }
      result = BackupRestoreSuccess;
      LogDatabase(4, "BackupAndRestore", "Finished successful");
    } catch (const std::exception&) {
      if (renamedAside) result = PutBackOriginal(source, errors);
      throw;
    }
  } catch (...) {
    BringOnlineAfterward(source, errors);
    throw;
  }
  // The live database is online in every outcome: a migrated source stays
  // shut down as the rollback copy.
  BringOnlineAfterward(target, errors);
}

// The source stays online; its backup is restored as a new database on the
// target, which must not exist yet.
int32_t TDBBackupRestore::CopyToTarget(const TDBServer& source, const TDBServer& target) {
  SetServerStatus("Source server & database path IS NOT EQUAL to target server & database path");
  RefuseExistingTarget(target);
  const auto start = std::chrono::system_clock::now();
  BackupOnSource(source, true);
  LogDatabase(1, "BackupOnSource", "Done");
  if (source.ServerName != target.ServerName || source.BackupFileName != target.BackupFileName) {
    SetServerStatus("DB backup on source server completed");
    MoveBackupToTargetServer(source, target);
    LogDatabase(1, "MoveBackupToTargetServer", "Done");
    SetServerStatus("Moved backup to target server");
  }
  CheckServerVersions(source, target, [&] { return DBVersion(source); });
  const TDBServer restored = RestoreCheckedCopy(target, start);
  SwapInRestored(target, restored);
  LogDatabase(4, "RestoreOnTarget", "Done");
  SetServerStatus("Restore on target server completed");
  LogDatabase(4, "BackupAndRestore", "Finished successful");
  return BackupRestoreSuccess;
}

void TDBBackupRestore::RefuseExistingTarget(const TDBServer& target) {
  if (FileService(target)->FileExists(target.DatabaseFileName))
    throw EDBBackupError(
        "Target database \"" + target.DatabaseFileName + "\" already exists on " +
        (target.ServerName.empty() ? std::string("this server") : target.ServerName));
}

// Restores the target's backup into a new file beside the target and brings
// it online; a copy that fails on the way is deleted.
TDBServer TDBBackupRestore::RestoreCheckedCopy(const TDBServer& target,
                                               std::chrono::system_clock::time_point start) {
  const TDBServer restored = MakeRestoreTarget(target, start);
  try {
    RestoreOnTarget(restored);
    LogDatabase(4, "RestoreOnTarget", "Done");
    BringDatabaseOnline(restored);
    CheckDatabaseOpens(restored);
  } catch (...) {
    FileService(target)->DeleteFile(restored.DatabaseFileName);
    throw;
  }
  SetServerStatus("Restore on target server completed");
  return restored;
}

void TDBBackupRestore::BringOnlineAfterward(const TDBServer& server,
                                            std::vector<std::string>& errors) {
  try {
    BringDatabaseOnline(server);
  } catch (const std::exception& error) {
    errors.push_back(ErrorLine(error));
  }
}

int32_t TDBBackupRestore::CloneDatabase(const TDBServer& source, const TDBServer& target,
                                        std::vector<std::string>& errors) {
  LogDatabase(4, "CloneDatabase", "Start");
  SetServerStatus("CloneDatabase started");
  try {
    ShutDownDatabase(source);
    try {
      BackupOnSource(source, false);
      LogDatabase(1, "BackupOnSource", "Done");
      GetDatabaseDefaultCharacterSet(source.ConnectionName());
      SetServerStatus("Cloning database via datapump to target server " + target.ServerName);
      // The datapump into a UTF8 database is the outside clone tool's work.
      throw EDBBackupError("Clone must be performed using external FBClone utility");
    } catch (...) {
      BringOnlineAfterward(source, errors);
      throw;
    }
  } catch (const std::exception& error) {
    if (const IkxLogPtr log = DatabaseLog())
      log->Log(2, "TdmoDBBackupRestore.CloneDatabase", ErrorLine(error));
    errors.push_back(ErrorLine(error));
  }
  return BackupRestoreFailed;
}

void TDBBackupRestore::IncrementalBackupOnSource(const TDBServer& server) {
  FileService(server)->DeleteFile(server.BackupFileName);
  FBServiceIncrementalBackup(ServiceTarget(server), server.BackupFileName, server.BackupLevel);
}

void TDBBackupRestore::IncrementalRestoreOnTarget(const TIncrementalRestoreServer& server) {
  TDBServer host;
  host.ServerName = server.ServerName;
  host.DatabaseFileName = server.DatabaseFileName;
  for (size_t i = 0; i < server.BackupFiles.size(); ++i) {
    const std::string& name = server.BackupFiles[i];
    if (name.empty())
      throw EDBBackupError("Incremental backup file name for level " + std::to_string(i) +
                           " is empty");
    if (!FileExistsOnServer(host, name))
      throw EDBBackupError("Incremental backup file <" + name + "> for level " + std::to_string(i) +
                           " does not exist");
  }
  FileService(host)->DeleteFile(server.DatabaseFileName);
  TFBServiceTarget target{
      IsLocalServer(server.ServerName) ? "" : server.ServerName, server.DatabaseFileName,
      server.UserName.empty() ? DatabaseAccountName(TDatabaseAccount::Administrator)
                              : server.UserName,
      server.Password};
  FBServiceIncrementalRestore(target, server.BackupFiles);
}

int32_t TDBBackupRestore::IncrementalBackupAndRestore(TDBServer& server,
                                                      std::vector<std::string>& errors) {
  ShutDownDatabase(server);
  const auto start = std::chrono::system_clock::now();
  int32_t result = BackupRestoreFailed;
  bool renamedAside = false;
  try {
    TIncrementalBackupRestoreManager chain(server.BackupDirectory, DefaultBackupIntervals,
                                           ExtractFileName(server.DatabaseFileName));
    TIncrementalBackupFile& file = chain.NextBackupFile();
    server.BackupFileName = file.FileName;
    server.BackupLevel = static_cast<uint8_t>(file.Level);
    IncrementalBackupOnSource(server);
    file.Save();
    SetServerStatus("DB backup on source server completed");

    const TDBServer restored = MakeRestoreTarget(server, start);
    TIncrementalRestoreServer restore{restored.ServerName, restored.DatabaseFileName,
                                      server.UserName, server.Password, chain.CurrentChain()};
    IncrementalRestoreOnTarget(restore);
    BringDatabaseOnline(restored);
    CheckDatabaseOpens(restored);
    SetServerStatus("Restore on target server completed");
    SetServerStatus("Swapping in restored database");
    RenameOriginalAside(server, start);
    renamedAside = true;
    SwapInRestored(server, restored);
    FileService(server)->DeleteFile(GetBAKFileName());
    SetBAKFileName("");
    SetServerStatus("Deleted old database copy");

    // A restored database starts a new chain.
    TIncrementalBackupFile& level0 = chain.NewLevel0();
    server.BackupFileName = level0.FileName;
    server.BackupLevel = 0;
    IncrementalBackupOnSource(server);
    level0.Save();
    SetServerStatus("Level 0 backup on restored DB completed");
    const IRFMServicePtr files = FileService(server);
    chain.Prune(server.DeleteStrategy == 0   ? 2
                : server.DeleteStrategy == 1 ? 1
                                             : 0,
                [&](const std::string& name) { files->DeleteFile(name); });
    result = BackupRestoreSuccess;
  } catch (const std::exception& error) {
    if (renamedAside) result = PutBackOriginal(server, errors);
    errors.push_back(ErrorLine(error));
  }
  try {
    BringDatabaseOnline(server);
  } catch (const std::exception& error) {
    errors.push_back(ErrorLine(error));
  }
  return result;
}

void TDBBackupRestore::ExecuteDBScript(const TDBServer& server, const std::string& script) {
  const IRFMServicePtr files = FileService(server);
  std::vector<std::string> recorded;
  const auto report = [&](const std::string& subject) {
    std::string body;
    for (const std::string& line : recorded) body += line + "\r\n";
    if (OnAdminReport)
      OnAdminReport(subject, body);
    else
      LogDatabase(2, subject, body);
  };
  ShutDownDatabase(server);
  std::string copy;
  try {
    copy =
        server.DatabaseFileName + "_" + BackupTimeStamp(std::chrono::system_clock::now()) + ".bak";
    files->CopyFile(server.DatabaseFileName, copy);
    SetBAKFileName(copy);
    {
      TUIBDataBase database;
      Attach(database, server, copy);
      TUIBTransaction transaction;
      transaction.SetDataBase(&database);
      TSQLScriptRunner runner(database, transaction);
      // A failing index creation is recorded and the run goes on; any other
      // failure ends it.
      runner.OnError = [&](const std::string& statement, const std::exception& error) {
        LogDatabase(2, "Error in SQL Script", RedactSQLPasswords(statement));
        recorded.push_back(ExceptionClassName(error) + " error on " +
                           RedactSQLPasswords(statement));
        recorded.push_back(std::string("  ErrorMsg=") + error.what());
        recorded.push_back("");
        return LowerCase(Trim(statement).substr(0, 12)) == "create index";
      };
      try {
        runner.Execute(script);
        transaction.Commit();
      } catch (...) {
        if (transaction.InTransaction()) transaction.Rollback();
        throw;
      }
      database.SetConnected(false);
    }
    if (recorded.empty()) {
      const std::string aside = server.DatabaseFileName + ".tmp";
      files->DeleteFile(aside);
      files->RenameFile(server.DatabaseFileName, aside);
      files->RenameFile(copy, server.DatabaseFileName);
      files->DeleteFile(aside);
    } else {
      report("Error in SQL Script on " + ExtractFileName(server.DatabaseFileName));
      files->DeleteFile(copy);
    }
    SetBAKFileName("");
  } catch (...) {
    if (!copy.empty()) files->DeleteFile(copy);
    SetBAKFileName("");
    report(ExtractFileName(server.DatabaseFileName));
    BringDatabaseOnline(server);
    throw;
  }
  BringDatabaseOnline(server);
  if (!recorded.empty()) throw EDBBackupError("The script failed; the database is unchanged");
}

}  // namespace kx
