#include "dbmaintenance/DatabaseMaintenanceManager.h"

#include <chrono>
#include <optional>
#include <thread>

#include "config/FrameworkConfig.h"
#include "connection/EMailManager.h"
#include "core/errors/Exceptions.h"
#include "core/threading/GlobalThreadPool.h"
#include "core/threading/JobThread.h"
#include "db/BackupRetention.h"
#include "db/CreateDatabase.h"
#include "db/DBBackupRestore.h"
#include "db/DBInterface.h"
#include "db/DbAccounts.h"
#include "db/DbLog.h"
#include "db/DbSettings.h"
#include "db/IncrementalBackup.h"
#include "db/ServerFiles.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "framework/ThreadManagerIntf.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "server/ServerMonitor.h"
#include "servershell/ServerHelm.h"

namespace kx {

namespace {

using TClock = std::chrono::system_clock;

void StatusEvent(int32_t code) {
  if (!DefaultFrameworkRunning()) return;
  try {
    if (const auto status = GetFramework()->StatusManager())
      status->StatusEvent(code, "Update UI", 0, 0);
  } catch (const Exception&) {
    // No status manager: no client to tell.
  }
}

TDateTime ToDateTime(TClock::time_point time) {
  return static_cast<TDateTime>(
      Now() - std::chrono::duration<double, std::ratio<86400>>(TClock::now() - time).count());
}

// The texts of one executer in the frame.
struct TExecuterTexts {
  const char* StartTitle;
  const char* SuccessText;
  const char* FinishedStatus;
  const char* ErrorPrefix;  // the error status is this prefix + the result
};

class TDatabaseMaintenanceManager;

// The maintenance settings a host keeps: this machine answers from its own
// settings; another host only through its file service, which is not
// reachable without a mutually authenticated channel.
void RequireLocalHost(const std::string& host, const std::string& what) {
  if (!IsLocalServer(host))
    throw ERFMException("Could not reach RFM on server " + host + " when trying to " + what);
}
std::string HostDefaultDatabasePath(IDBMaintenanceConfig& config, const std::string& host) {
  RequireLocalHost(host, "Get Default Database Path");
  return config.DatabaseFolder();
}
std::string HostDefaultBackupPath(IDBMaintenanceConfig& config, const std::string& host) {
  RequireLocalHost(host, "Get Default Backup Path");
  return config.SourceBackupPath();
}
std::string HostAlternateBackupPath(IDBMaintenanceConfig& config, const std::string& host) {
  RequireLocalHost(host, "Get Alternate DBServer Backup Path");
  return config.TargetBackupPath();
}
std::string HostAlternateRestorePath(IDBMaintenanceConfig& config, const std::string& host) {
  RequireLocalHost(host, "Get Alternate DBServer Restore Path");
  return config.TargetDatabasePath();
}
int32_t HostDeleteStrategy(IDBMaintenanceConfig& config, const std::string& host, int32_t kind) {
  RequireLocalHost(host, "Get Delete Strategy type");
  return kind == 0   ? config.SourceDeleteStrategy()
         : kind == 1 ? config.TargetDeleteStrategy()
                     : config.MigrationDeleteStrategy();
}

bool ExistsOn(const std::string& host, const std::string& fileName) {
  return !fileName.empty() &&
         FileServiceFor(host, {ExtractFilePath(fileName)})->FileExists(fileName);
}

// The "last" settings of a backup and restore: the backup of the database
// that stays live, the restored copy and the alternate backup of the other.
void RecordRun(IDBMaintenanceConfig& config, TDateTime stamp, const TDBServer& source,
               const TDBServer& target, bool migrate) {
  const TDBServer& live = migrate ? target : source;
  const TDBServer& other = migrate ? source : target;
  config.SetLastBackupTimestamp(stamp);
  config.SetLastBackupFileName(live.BackupFileName);
  config.SetLastBackupServer(live.ServerName);
  config.SetLastRestoreTimestamp(stamp);
  config.SetLastRestoredServer(other.ServerName);
  config.SetLastRestoredDBFilename(other.DatabaseFileName);
  config.SetLastAlternateBackupTimestamp(stamp);
  config.SetLastAlternateBackupServer(other.ServerName);
  config.SetLastAlternateBackupFileName(other.BackupFileName);
}

// The copy that the previous run restored on the alternate server goes when
// this run has made a new one there (never the live database or this run's).
void DeletePreviousRestoredCopy(IDBMaintenanceConfig& config, const TDBServer& target) {
  const std::string server = config.LastRestoredServer();
  const std::string copy = config.LastRestoredDBFilename();
  const std::string live =
      IncludeTrailingPathDelimiter(config.DatabaseFolder()) + config.DatabaseFileName();
  if (copy.empty() || config.LastAlternateBackupServer() != server ||
      config.DatabaseServer() == server || live == copy || target.DatabaseFileName == copy)
    return;
  if (ExistsOn(server, copy)) FileServiceFor(server, {ExtractFilePath(copy)})->DeleteFile(copy);
  config.SetLastRestoredServer("");
  config.SetLastRestoredDBFilename("");
}

// After a migration the old server keeps its backups and the old database
// (the rollback copy) where a restore from another server looks for them.
void MoveSourceBackupsAside(IDBMaintenanceConfig& config, const TDBServer& source) {
  const std::string folder = ExtractFilePath(source.BackupFileName);
  const std::string alternate = HostAlternateBackupPath(config, source.ServerName);
  const std::string databaseName = ExtractFileName(source.DatabaseFileName);
  if (!alternate.empty() && IncludeTrailingPathDelimiter(alternate) != folder) {
    const IRFMServicePtr files = FileServiceFor(source.ServerName, {folder, alternate});
    for (const std::string& name : files->GetBackupFileNames(folder + databaseName + "*.*"))
      files->MoveFile(name, IncludeTrailingPathDelimiter(alternate) + ExtractFileName(name));
  }
  const std::string rollback = TDBBackupRestore::GetBAKFileName();
  const std::string restorePath = HostAlternateRestorePath(config, source.ServerName);
  if (rollback.empty() || restorePath.empty()) return;
  const std::string moved = IncludeTrailingPathDelimiter(restorePath) + databaseName;
  FileServiceFor(source.ServerName, {ExtractFilePath(rollback), restorePath})
      ->MoveFile(rollback, moved);
  TDBBackupRestore::SetBAKFileName("");
}

// The frame of every executer: registered with the thread manager, statuses
// and events by outcome, and the manager released at the end.
class TMaintenanceExecuter : public TMclThreadHandler {
 public:
  TMaintenanceExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                       bool manual, TExecuterTexts texts)
      : FManager(manager), FConfig(std::move(config)), FManual(manual), FTexts(texts) {}
  void Execute(TMclThread& thread) override;
  const std::string& Result() const { return FResult; }

 protected:
  virtual void Work() = 0;
  TDBServer Source() { return ConfiguredSourceServer(*FConfig); }
  void RecordBackup(TClock::time_point start, const TDBServer& server) {
    FConfig->SetLastBackupTimestamp(ToDateTime(start));
    FConfig->SetLastBackupFileName(server.BackupFileName);
    FConfig->SetLastBackupServer(server.ServerName);
  }
  TDatabaseMaintenanceManager& FManager;
  IDBMaintenanceConfigPtr FConfig;
  bool FManual;
  TExecuterTexts FTexts;
  std::string FSuccessText{FTexts.SuccessText};
  // The "Update UI" codes at the end: success, failure.
  std::pair<int32_t, int32_t> FEndEvents{29, 30};
  // Every executer but the scheduled initiator frees the manager at its end.
  bool FReleasesManager = true;
  std::string FResult;
};

class TDatabaseMaintenanceManager : public IDatabaseMaintenanceManager {
 public:
  bool GetMaintenanceTaskIsActive() override { return FActive; }
  void SetMaintenanceTaskIsActive(bool value) override {
    std::lock_guard guard(FLock);
    FActive = value;
  }
  std::string LastResult() override {
    std::lock_guard guard(FLock);
    return FLastResult;
  }
  // Keeps the result and frees the manager in one step.
  void Finished(const std::string& result) {
    std::lock_guard guard(FLock);
    FLastResult = result;
    FActive = false;
  }
  bool StartBackup(const IDBMaintenanceConfigPtr& config, bool wait, bool manual) override;
  bool StartIncrementalBackup(const IDBMaintenanceConfigPtr& config, bool wait,
                              bool manual) override;
  bool StartIncrementalBackupAndRestore(const IDBMaintenanceConfigPtr& config, bool wait,
                                        bool manual) override;
  bool StartBackupAndRestoreInline(const IDBMaintenanceConfigPtr& config, bool wait,
                                   bool manual) override;
  bool StartExecuteDBScript(const IDBMaintenanceConfigPtr& config,
                            const std::vector<std::string>& script, bool wait,
                            const TMaintenanceRights& rights) override;
  bool StartRestore(const IDBMaintenanceConfigPtr& config, bool wait, bool manual) override;
  bool StartAutoBackup(const IDBMaintenanceConfigPtr& config) override;
  bool StartBackupAndRestore(const IDBMaintenanceConfigPtr& config, bool wait,
                             bool manual) override;
  bool StartMigrate(const IDBMaintenanceConfigPtr& config, bool wait, bool manual) override;
  bool StartFBCloneMigrate(const IDBMaintenanceConfigPtr& config, bool wait, bool manual,
                           bool migrate) override;
  bool StartUpgrade(const IDBMaintenanceConfigPtr& config, bool wait) override;
  bool GetMigrateUsingClone(const IDBMaintenanceConfigPtr& config) override;
  bool GetMigrateAllDatabases(const IDBMaintenanceConfigPtr& config) override;
  void LoadServerSettings(const IDBMaintenanceConfigPtr& config) override;

 private:
  bool Claim(bool wait) {
    for (;;) {
      std::unique_lock guard(FLock);
      if (!FActive) {
        FActive = true;
        return true;
      }
      if (!wait) return false;
      guard.unlock();
      // A claim that waits tries again each second.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  bool Queue(const std::shared_ptr<TMaintenanceExecuter>& executer, bool wait) {
    if (!Claim(wait)) return false;
    if (!QueueThreadPoolJob(executer)) {
      SetMaintenanceTaskIsActive(false);
      return false;
    }
    return true;
  }
  std::mutex FLock;
  std::atomic<bool> FActive{false};
  std::string FLastResult;
};

void TMaintenanceExecuter::Execute(TMclThread& thread) {
  IThreadManagerPtr threads;
  try {
    threads = GetFramework()->ThreadManager();
    threads->AddThread(&thread, FTexts.StartTitle);
  } catch (const Exception&) {
    threads.reset();  // no thread manager: the work still runs
  }
  bool succeeded = false;
  try {
    Work();
    FResult = FSuccessText;
    SetServerStatus(FTexts.FinishedStatus);
    StatusEvent(FEndEvents.first);
    succeeded = true;
  } catch (const std::exception& error) {
    FResult = ExceptionClassName(error) + ": " + error.what();
    LogDatabase(2, std::string(GetObjectClassName()) + ".ExecuteInThread", FResult);
    SetServerStatus(FTexts.ErrorPrefix + FResult);
    StatusEvent(FEndEvents.second);
  }
  if (threads) threads->ThreadDone(&thread, succeeded, FResult);
  if (FReleasesManager) FManager.Finished(FResult);
}

// --- the executers

class TBackupDBExecuter : public TMaintenanceExecuter {
 public:
  TBackupDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                    bool manual)
      : TMaintenanceExecuter(manager, std::move(config), manual,
                             {"Backup DB Executer Started", "DB Backed up",
                              "Backup DB Executer Finished", "Backup DB error: "}) {}
  std::string GetObjectClassName() const override { return "TBackupDBExecuter"; }

 protected:
  void Work() override {
    const auto start = TClock::now();
    TDBServer server = Source();
    server.BackupFileName = BackupFileNameAt(*FConfig, start);
    RunBackupFileManager(server);
    TDBBackupRestore(FConfig->DBPageSize()).BackupOnSource(server, false);
    RecordBackup(start, server);
  }
};

class TIncrementalBackupDBExecuter : public TMaintenanceExecuter {
 public:
  TIncrementalBackupDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                               bool manual)
      : TMaintenanceExecuter(
            manager, std::move(config), manual,
            {"Incremental Backup DB Executer Started", "DB Backed up incrementally",
             "Incremental Backup DB Executer Finished", "Incremental Backup DB error: "}) {}
  std::string GetObjectClassName() const override { return "TIncrementalBackupDBExecuter"; }

 protected:
  void Work() override {
    const auto start = TClock::now();
    TDBServer server = Source();
    // The chain's folder may not exist yet: the engine does not create it.
    const IRFMServicePtr files = FileServiceFor(server.ServerName, {server.BackupDirectory});
    files->CreateDirectory(server.BackupDirectory);
    TIncrementalBackupRestoreManager chain(server.BackupDirectory, DefaultBackupIntervals,
                                           FConfig->DatabaseFileName());
    TIncrementalBackupFile& file = chain.NextBackupFile();
    server.BackupFileName = file.FileName;
    server.BackupLevel = static_cast<uint8_t>(file.Level);
    TDBBackupRestore().IncrementalBackupOnSource(server);
    file.Save();
    const int32_t strategy = FConfig->SourceDeleteStrategy();
    chain.Prune(strategy >= 0 && strategy <= 2 ? 2 - strategy : 2,
                [&](const std::string& name) { files->DeleteFile(name); });
    RecordBackup(start, server);
  }
};

// Blocks the database for the work and lifts the block in every case.
class TBlockedDatabase {
 public:
  TBlockedDatabase() { FShuttingDown = BlockDBAccess(); }
  ~TBlockedDatabase() {
    if (!FShuttingDown) UnblockDBAccess();
  }
  bool ShuttingDown() const { return FShuttingDown; }

 private:
  bool FShuttingDown = false;
};

void RaiseOnFailure(int32_t result, const std::vector<std::string>& errors, const char* subject,
                    const char* prefix) {
  std::string text;
  for (const std::string& line : errors) text += line + "\r\n";
  if (errors.size() > 1) LogDatabase(2, "TdmoDBBackupRestore.BackupAndRestore", text);
  if (result == BackupRestoreNotPutBack)
    GetEMailManager()->SendAdminMessage(text, "", nullptr, subject);
  if (result != BackupRestoreSuccess) throw EDBBackupError(prefix + text);
}

class TIncrementalBackupAndRestoreDBExecuter : public TMaintenanceExecuter {
 public:
  TIncrementalBackupAndRestoreDBExecuter(TDatabaseMaintenanceManager& manager,
                                         IDBMaintenanceConfigPtr config, bool manual)
      : TMaintenanceExecuter(
            manager, std::move(config), manual,
            {"Incremental Backup and Restore DB Executer Started", "DB Backed up incrementally",
             "Incremental Backup DB Executer Finished", "Incremental Backup DB error: "}) {}
  std::string GetObjectClassName() const override {
    return "TIncrementalBackupAndRestoreDBExecuter";
  }

 protected:
  void Work() override {
    const auto start = TClock::now();
    TDBServer server = Source();
    std::vector<std::string> errors;
    int32_t result = BackupRestoreFailed;
    {
      TBlockedDatabase block;
      if (block.ShuttingDown()) throw EDBBackupError("Server is shutting down");
      result = TDBBackupRestore(FConfig->DBPageSize()).IncrementalBackupAndRestore(server, errors);
    }
    RaiseOnFailure(result, errors, "Catastrophic Error during incremental backup & restore",
                   "Incremental Backup & Restore Failed: ");
    RecordBackup(start, server);
  }
};

// Where a backup and restore puts the database: back in place, on the
// alternate server as a copy beside the live one, or on the migration server
// as the new live database.
enum class TRestoreKind { Inline, Alternate, Migrate };

std::string WithDelimiter(const std::string& folder) {
  return IncludeTrailingPathDelimiter(folder);
}

TDBServer MigrationTarget(IDBMaintenanceConfig& config, const TDBServer& source) {
  TDBServer target;
  target.ServerName = config.MigrationServer();
  target.BackupDirectory = config.MigrationBackupPath();
  target.DatabaseFolder = config.MigrationPath();
  target.DatabaseFileName = WithDelimiter(config.MigrationPath()) + config.DatabaseFileName();
  target.BackupFileName =
      WithDelimiter(config.MigrationBackupPath()) + ExtractFileName(source.BackupFileName);
  target.DeleteStrategy = static_cast<uint8_t>(config.MigrationDeleteStrategy());
  return target;
}

TDBServer AlternateTarget(IDBMaintenanceConfig& config, const TDBServer& source,
                          TClock::time_point start) {
  TDBServer target;
  target.ServerName = config.TargetServer();
  target.BackupDirectory = config.TargetBackupPath();
  target.DatabaseFolder = config.TargetDatabasePath();
  target.DatabaseFileName = WithDelimiter(config.TargetDatabasePath()) +
                            ExtractFileName(source.DatabaseFileName) + "_" + BackupTimeStamp(start);
  target.BackupFileName =
      WithDelimiter(config.TargetBackupPath()) + ExtractFileName(source.BackupFileName);
  target.DeleteStrategy = static_cast<uint8_t>(config.TargetDeleteStrategy());
  return target;
}

// The module's result as the executer's outcome: a catastrophic failure (the
// old database could not be put back) also goes to the administrator.
void RaiseOnBackupAndRestoreFailure(int32_t result, const std::vector<std::string>& errors) {
  RaiseOnFailure(result, errors, "Catastrophic Error during backup & restore",
                 "Backup & Restore Failed: ");
}

class TBackupAndRestoreDBExecuter : public TMaintenanceExecuter {
 public:
  TBackupAndRestoreDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                              bool manual, TRestoreKind kind)
      : TMaintenanceExecuter(manager, std::move(config), manual, TextsOf(kind)), FKind(kind) {}
  std::string GetObjectClassName() const override {
    switch (FKind) {
      case TRestoreKind::Inline:
        return "TBackupAndRestoreInlineDBExecuter";
      case TRestoreKind::Migrate:
        return "TMigrateDBExecuter";
      case TRestoreKind::Alternate:
        break;
    }
    return "TBackupAndRestoreDBExecuter";
  }

 protected:
  void Work() override {
    if (FKind == TRestoreKind::Inline) SetServerStatus("Starting Backup and restore Inline");
    if (FKind == TRestoreKind::Migrate) SetServerStatus("Starting Migration of DB");
    DoBackupAndRestore();
    if (FKind == TRestoreKind::Inline)
      FConfig->SetLastInlineRestore(FConfig->LastBackupTimestamp());
    if (FKind == TRestoreKind::Migrate) {
      FConfig->SetMigrationOnNextScheduledBackup(false);
      FConfig->SetLastMigrationOnNextScheduledBackupCmdLineRequestId(
          FConfig->CurrentMigrationOnNextScheduledBackupCmdLineRequestId());
    }
  }

 private:
  static TExecuterTexts TextsOf(TRestoreKind kind) {
    switch (kind) {
      case TRestoreKind::Inline:
        return {"Backup and restore Inline", "Success",
                "Backup & Restore Inline DB Executer Finished",
                "Error in Backup & Restore Inline process "};
      case TRestoreKind::Migrate:
        return {"Migration of DB", "Migration of DB Finished", "Migration of DB Finished",
                "Error in Migration of DB process "};
      case TRestoreKind::Alternate:
        break;
    }
    return {"Backup & Restore DB Executer Started", "Backup & Restore DB Executer Finished",
            "Backup & Restore DB Executer Finished", "Error in Backup & Restore process "};
  }

  void DoBackupAndRestore() {
    GetDatabaseMaintenanceManager().LoadServerSettings(FConfig);
    const auto start = TClock::now();
    TDBServer source = Source();
    source.BackupFileName = BackupFileNameAt(*FConfig, start);
    RunBackupFileManager(source);
    const TDBServer target = FKind == TRestoreKind::Inline ? source
                             : FKind == TRestoreKind::Migrate
                                 ? MigrationTarget(*FConfig, source)
                                 : AlternateTarget(*FConfig, source, start);
    if (FKind != TRestoreKind::Inline) PrepareTarget(target);
    RunBackupAndRestore(source, target);
    RecordRun(*FConfig, ToDateTime(start), source, target, FKind == TRestoreKind::Migrate);
  }

  // A scheduled run whose target cannot be prepared tells the administrator
  // and goes on; a manual run stops.
  void PrepareTarget(const TDBServer& target) {
    try {
      RunBackupFileManager(target);
    } catch (const Exception& error) {
      if (FManual) throw;
      const std::string text =
          "Could not run BackupFilemanager on Target Server '" + target.ServerName +
          "'. \r\nException Class: " + ExceptionClassName(error) + "\r\nMessage: " + error.what();
      LogDatabase(2, "Could not run BackupFilemanager on Target Server", text);
      SetServerStatus(text);
      GetEMailManager()->SendAdminMessage(
          text, "", nullptr, "Unable to perform Backup and Restore - Operator Please Fix");
    }
  }

  void RunBackupAndRestore(const TDBServer& source, const TDBServer& target) {
    const bool migrate = FKind == TRestoreKind::Migrate;
    const bool inPlace = migrate || (source.ServerName == target.ServerName &&
                                     source.DatabaseFileName == target.DatabaseFileName);
    std::vector<std::string> errors;
    {
      std::optional<TBlockedDatabase> block;
      if (inPlace) {
        block.emplace();
        if (block->ShuttingDown()) throw EDBBackupError("Server is shutting down");
      }
      SetServerStatus("Initiating backup and restore from " + source.ServerName + ":" +
                      source.DatabaseFileName + " to " + target.ServerName);
      const int32_t result =
          TDBBackupRestore(FConfig->DBPageSize()).BackupAndRestore(source, target, inPlace, errors);
      RaiseOnBackupAndRestoreFailure(result, errors);
      // The reopened pool connects to the new place.
      if (migrate) SwitchToDatabase(target);
    }
    if (migrate)
      MoveSourceBackupsAside(*FConfig, source);
    else
      DeletePreviousRestoredCopy(*FConfig, target);
  }

  TRestoreKind FKind;
};

class TFBCloneMigrateDBExecuter : public TMaintenanceExecuter {
 public:
  TFBCloneMigrateDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                            bool manual, bool migrate)
      : TMaintenanceExecuter(
            manager, std::move(config), manual,
            {"Clone Migration of DB with Charset upgrade to UTF8", "Migration of DB Finished",
             "Migration of DB Finished", "Error in Migration of DB process "}),
        FMigrate(migrate) {}
  std::string GetObjectClassName() const override { return "TFBCloneMigrateDBExecuter"; }

 protected:
  void Work() override {
    SetServerStatus("Starting Clone Migration of DB with Charset upgrade to UTF8");
    GetDatabaseMaintenanceManager().LoadServerSettings(FConfig);
    const auto start = TClock::now();
    TDBServer source = Source();
    source.BackupFileName = BackupFileNameAt(*FConfig, start);
    RunBackupFileManager(source);
    // The target is reached with the source's account, as every executer's.
    TDBServer target = FMigrate ? MigrationTarget(*FConfig, source) : source;
    target.UserName = source.UserName;
    target.Password = source.Password;
    std::vector<std::string> errors;
    {
      TBlockedDatabase block;
      if (block.ShuttingDown()) throw EDBBackupError("Server is shutting down");
      SetServerStatus("Initiating clone datapump from " + source.ServerName + ":" +
                      source.DatabaseFileName + " to " + target.ServerName);
      const int32_t result =
          TDBBackupRestore(FConfig->DBPageSize()).CloneDatabase(source, target, errors);
      RaiseOnBackupAndRestoreFailure(result, errors);
      if (FMigrate) SwitchToDatabase(target);
    }
    if (FMigrate)
      MoveSourceBackupsAside(*FConfig, source);
    else
      DeletePreviousRestoredCopy(*FConfig, target);
    RecordRun(*FConfig, ToDateTime(start), source, target, FMigrate);
  }

 private:
  bool FMigrate;
};

class TUpgradeDBExecuter : public TMaintenanceExecuter {
 public:
  TUpgradeDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config)
      : TMaintenanceExecuter(manager, std::move(config), true,
                             {"Upgrade DB Executer Started", "DB upgraded",
                              "DB Upgrade Executer Finished", "DB upgrade error: "}) {
    FEndEvents = {37, 37};
  }
  std::string GetObjectClassName() const override { return "TUpgradeDBExecuter"; }

 protected:
  void Work() override {
    GetDatabaseMaintenanceManager().LoadServerSettings(FConfig);
    TDBServer server = Source();
    TdmCreateDatabase module;
    if (DBVersion(server) >= module.GetCurrentVersion()) {
      FSuccessText.clear();  // nothing to upgrade
      return;
    }
    StatusEvent(36);
    TBlockedDatabase block;
    if (block.ShuttingDown()) throw EDBBackupError("Server is shutting down");
    int32_t current = 0;
    if (!module.UpgradeDatabase(server.ConnectionName(), current, -1))
      throw EDBBackupError("The database could not be upgraded beyond version " +
                           std::to_string(current));
    GetServerHelm()->ReReadDatabaseVersion();
  }
};

// Chooses the scheduled operation and starts it once the manager is free; it
// does not claim the manager itself.
class TAutoBackupDBExecuter : public TMaintenanceExecuter {
 public:
  TAutoBackupDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config)
      : TMaintenanceExecuter(
            manager, std::move(config), false,
            {"Auto Backup DB Task Initiator Started", "Auto Backup DB Task Initiator Finished",
             "Auto Backup DB Task Initiator Finished", ""}) {
    FReleasesManager = false;
  }
  std::string GetObjectClassName() const override { return "TAutoBackupDBExecuter"; }

 protected:
  void Work() override;
};

class TDBScriptExecuter : public TMaintenanceExecuter {
 public:
  TDBScriptExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                    std::vector<std::string> script)
      : TMaintenanceExecuter(manager, std::move(config), true,
                             {"DB Script Executer Started", "DB Script Executer Finished",
                              "Execute DB Script Finished", ""}),
        FScript(std::move(script)) {}
  std::string GetObjectClassName() const override { return "TDBScriptExecuter"; }

 protected:
  void Work() override {
    std::string text;
    for (const std::string& line : FScript) text += line + "\n";
    TBlockedDatabase block;
    if (block.ShuttingDown()) throw EDBBackupError("Server is shutting down");
    TDBBackupRestore module;
    module.OnAdminReport = [](const std::string& subject, const std::string& body) {
      GetEMailManager()->SendAdminMessage(body, "", nullptr, subject);
    };
    module.ExecuteDBScript(Source(), text);
  }

 private:
  std::vector<std::string> FScript;
};

class TRestoreDBExecuter : public TMaintenanceExecuter {
 public:
  TRestoreDBExecuter(TDatabaseMaintenanceManager& manager, IDBMaintenanceConfigPtr config,
                     bool manual)
      : TMaintenanceExecuter(manager, std::move(config), manual,
                             {"Restore DB Executer Started", "Restore DB Finished",
                              "Restore DB Executer Finished", ""}) {}
  std::string GetObjectClassName() const override { return "TRestoreDBExecuter"; }

 protected:
  void Work() override {
    const TDBServer configured = Source();
    if (FileExistsOnServer(configured, configured.DatabaseFileName))
      throw EDBBackupError("Can't restore the database as there is already an existing one");
    TBlockedDatabase block;
    if (block.ShuttingDown()) throw EDBBackupError("Server is shutting down");
    const std::string restoredCopy = FConfig->LastRestoredDBFilename();
    const std::string restoredServer = FConfig->LastRestoredServer();
    TDBBackupRestore module(FConfig->DBPageSize());
    if (FConfig->LastRestoreTimestamp() == FConfig->LastBackupTimestamp() &&
        !restoredCopy.empty() && restoredCopy != configured.DatabaseFileName &&
        Exists(restoredServer, restoredCopy)) {
      TDBServer copy = configured;
      copy.ServerName = restoredServer;
      copy.DatabaseFileName = restoredCopy;
      module.BringDatabaseOnline(copy);
      SwitchToDatabase(copy);
      FConfig->SetLastRestoredDBFilename("");
      FConfig->SetLastRestoredServer("");
      FConfig->SetLastAlternateBackupTimestamp(0);
      return;
    }
    const std::string backup = FConfig->LastBackupFileName();
    if (configured.ServerName == FConfig->LastBackupServer() && !backup.empty() &&
        Exists(configured.ServerName, backup)) {
      TDBServer record = configured;
      record.BackupFileName = backup;
      const TDBServer restored = TDBBackupRestore::MakeRestoreTarget(record, TClock::now());
      module.RestoreOnTarget(restored);
      TDBBackupRestore::SwapInRestored(record, restored);
      return;
    }
    const std::string alternateServer = FConfig->LastAlternateBackupServer();
    const std::string alternateBackup = FConfig->LastAlternateBackupFileName();
    if (!alternateBackup.empty() && Exists(alternateServer, alternateBackup)) {
      TDBServer record = configured;
      record.ServerName = alternateServer;
      record.BackupFileName = alternateBackup;
      record.DatabaseFolder = HostDefaultDatabasePath(*FConfig, alternateServer);
      record.DatabaseFileName =
          IncludeTrailingPathDelimiter(record.DatabaseFolder) + FConfig->DatabaseFileName();
      if (Exists(record.ServerName, record.DatabaseFileName))
        throw EDBBackupError("Can't restore the database as there is already an existing one");
      const TDBServer restored = TDBBackupRestore::MakeRestoreTarget(record, TClock::now());
      module.RestoreOnTarget(restored);
      TDBBackupRestore::SwapInRestored(record, restored);
      SwitchToDatabase(record);
      return;
    }
    // Nothing restored is a failure, not a finished restore.
    throw EDBBackupError("No backup or restored copy of the database was found to restore");
  }

 private:
  static bool Exists(const std::string& host, const std::string& fileName) {
    return ExistsOn(host, fileName);
  }
};

bool TDatabaseMaintenanceManager::StartBackup(const IDBMaintenanceConfigPtr& config, bool wait,
                                              bool manual) {
  return Queue(std::make_shared<TBackupDBExecuter>(*this, config, manual), wait);
}
bool TDatabaseMaintenanceManager::StartIncrementalBackup(const IDBMaintenanceConfigPtr& config,
                                                         bool wait, bool manual) {
  return Queue(std::make_shared<TIncrementalBackupDBExecuter>(*this, config, manual), wait);
}
bool TDatabaseMaintenanceManager::StartIncrementalBackupAndRestore(
    const IDBMaintenanceConfigPtr& config, bool wait, bool manual) {
  return Queue(std::make_shared<TIncrementalBackupAndRestoreDBExecuter>(*this, config, manual),
               wait);
}
bool TDatabaseMaintenanceManager::StartBackupAndRestoreInline(const IDBMaintenanceConfigPtr& config,
                                                              bool wait, bool manual) {
  return Queue(
      std::make_shared<TBackupAndRestoreDBExecuter>(*this, config, manual, TRestoreKind::Inline),
      wait);
}
bool TDatabaseMaintenanceManager::StartExecuteDBScript(const IDBMaintenanceConfigPtr& config,
                                                       const std::vector<std::string>& script,
                                                       bool wait,
                                                       const TMaintenanceRights& rights) {
  if (!rights.EditServerConfiguration) throw EHL7AccessException("Access Denied");
  return Queue(std::make_shared<TDBScriptExecuter>(*this, config, script), wait);
}
bool TDatabaseMaintenanceManager::StartRestore(const IDBMaintenanceConfigPtr& config, bool wait,
                                               bool manual) {
  return Queue(std::make_shared<TRestoreDBExecuter>(*this, config, manual), wait);
}
bool TDatabaseMaintenanceManager::StartAutoBackup(const IDBMaintenanceConfigPtr& config) {
  return QueueThreadPoolJob(std::make_shared<TAutoBackupDBExecuter>(*this, config));
}
bool TDatabaseMaintenanceManager::StartBackupAndRestore(const IDBMaintenanceConfigPtr& config,
                                                        bool wait, bool manual) {
  return Queue(
      std::make_shared<TBackupAndRestoreDBExecuter>(*this, config, manual, TRestoreKind::Alternate),
      wait);
}
bool TDatabaseMaintenanceManager::StartMigrate(const IDBMaintenanceConfigPtr& config, bool wait,
                                               bool manual) {
  return Queue(
      std::make_shared<TBackupAndRestoreDBExecuter>(*this, config, manual, TRestoreKind::Migrate),
      wait);
}
bool TDatabaseMaintenanceManager::StartFBCloneMigrate(const IDBMaintenanceConfigPtr& config,
                                                      bool wait, bool manual, bool migrate) {
  return Queue(std::make_shared<TFBCloneMigrateDBExecuter>(*this, config, manual, migrate), wait);
}
bool TDatabaseMaintenanceManager::StartUpgrade(const IDBMaintenanceConfigPtr& config, bool wait) {
  return Queue(std::make_shared<TUpgradeDBExecuter>(*this, config), wait);
}
bool TDatabaseMaintenanceManager::GetMigrateUsingClone(const IDBMaintenanceConfigPtr& config) {
  const std::string host = config->DatabaseServer();
  if (!IsLocalServer(host)) throw ERFMException("Could not reach RFM on server " + host);
  return false;
}
bool TDatabaseMaintenanceManager::GetMigrateAllDatabases(const IDBMaintenanceConfigPtr& config) {
  const std::string host = config->DatabaseServer();
  if (!IsLocalServer(host)) throw ERFMException("Could not reach RFM on server " + host);
  return false;
}

void TDatabaseMaintenanceManager::LoadServerSettings(const IDBMaintenanceConfigPtr& config) {
  if (config->OverrideRFMSettings()) return;
  const auto failed = [](const char* what, const Exception& error) {
    SetServerStatus(std::string(what) + ", using cached settings: \r\n" +
                    ExceptionClassName(error) + " - " + error.what());
  };
  try {
    const std::string host = config->DatabaseServer();
    config->SetSourceBackupPath(HostDefaultBackupPath(*config, host));
    config->SetSourceDeleteStrategy(HostDeleteStrategy(*config, host, 0));
    // This machine's other target and migration server are its own settings.
    try {
      const std::string target = Trim(config->TargetServer());
      if (target.empty()) {
        config->SetTargetDatabasePath("");
        config->SetTargetBackupPath("");
        config->SetTargetDeleteStrategy(0);
      } else {
        config->SetTargetDatabasePath(HostAlternateRestorePath(*config, target));
        config->SetTargetBackupPath(HostAlternateBackupPath(*config, target));
        config->SetTargetDeleteStrategy(HostDeleteStrategy(*config, target, 1));
      }
    } catch (const ERFMException& error) {
      failed("Load Target Server Settings Failed", error);
    }
    try {
      const std::string migration = Trim(config->MigrationServer());
      if (migration.empty()) {
        config->SetMigrationPath("");
        config->SetMigrationBackupPath("");
        config->SetMigrationDeleteStrategy(0);
      } else {
        config->SetMigrationPath(HostDefaultDatabasePath(*config, migration));
        config->SetMigrationBackupPath(HostDefaultBackupPath(*config, migration));
        config->SetMigrationDeleteStrategy(HostDeleteStrategy(*config, migration, 2));
      }
    } catch (const ERFMException& error) {
      failed("Load Migration Server Settings Failed", error);
    }
  } catch (const Exception& error) {
    failed("Load Server Settings Failed", error);
  }
}

// The id of "-MigrateOnNextBackup=<id>" (or "/..."), empty without one.
std::string MigrateOnNextBackupRequestId() {
  static constexpr std::string_view Switch = "migrateonnextbackup=";
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() <= Switch.size() || (argument[0] != '-' && argument[0] != '/')) continue;
    if (LowerCase(argument.substr(1, Switch.size())) == Switch)
      return argument.substr(1 + Switch.size());
  }
  return "";
}

void TAutoBackupDBExecuter::Work() {
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  manager.LoadServerSettings(FConfig);
  const std::string requestId = MigrateOnNextBackupRequestId();
  const bool migrationDue =
      manager.GetMigrateAllDatabases(FConfig) || FConfig->MigrationOnNextScheduledBackup() ||
      (!requestId.empty() &&
       requestId != FConfig->LastMigrationOnNextScheduledBackupCmdLineRequestId());
  if (migrationDue && FConfig->DatabaseServer() != FConfig->MigrationServer()) {
    FConfig->SetCurrentMigrationOnNextScheduledBackupCmdLineRequestId(requestId);
    if (manager.GetMigrateUsingClone(FConfig))
      manager.StartFBCloneMigrate(FConfig, true, false, true);
    else
      manager.StartMigrate(FConfig, true, false);
    return;
  }
  if (Now() > FConfig->LastInlineRestore() + FConfig->MaxDaysBetweenBackupAndRestoreInline())
    manager.StartBackupAndRestoreInline(FConfig, true, false);
  else if (!FConfig->TargetServer().empty() && !FConfig->TargetDatabasePath().empty() &&
           !FConfig->TargetBackupPath().empty())
    manager.StartBackupAndRestore(FConfig, true, false);
  else
    manager.StartBackup(FConfig, true, false);
}

}  // namespace

IDatabaseMaintenanceManager& GetDatabaseMaintenanceManager() {
  static TDatabaseMaintenanceManager manager;
  return manager;
}

TDBServer ConfiguredSourceServer(IDBMaintenanceConfig& config) {
  TDBServer server;
  server.ServerName = config.DatabaseServer();
  server.BackupDirectory = config.SourceBackupPath();
  server.DatabaseFolder = config.DatabaseFolder();
  server.DatabaseFileName =
      IncludeTrailingPathDelimiter(config.DatabaseFolder()) + config.DatabaseFileName();
  server.DeleteStrategy = static_cast<uint8_t>(config.SourceDeleteStrategy());
  server.UserName = ReadSetting(*GetFramework()->Storage(), settings::DatabaseUserNameSetting);
  return server;
}

std::string BackupFileNameAt(IDBMaintenanceConfig& config, TClock::time_point start) {
  return IncludeTrailingPathDelimiter(config.SourceBackupPath()) + config.DatabaseFileName() + "_" +
         BackupTimeStamp(start) + ".gbk";
}

bool BlockDBAccess() {
  SetServerStatus("Blocking further DB connection pool access");
  LogDatabase(3, "BlockDBAccess", "");
  bool shuttingDown = false;
  GetServerMonitor()->BlockDatabaseAccess(shuttingDown);
  if (shuttingDown) return true;
  SetServerStatus("Shutting down DB connection pool...");
  for (;;) {
    try {
      if (IsDBInterfaceRegistered()) GetDBInterface()->CloseDatabase();
      return false;
    } catch (const EHL7PoolShutdownErorrConnectionInUse&) {
      SetServerStatus("Waiting for database connection pool connection to finish...");
      std::this_thread::sleep_for(std::chrono::seconds(1));
    } catch (const Exception& error) {
      LogDatabase(2, "BlockDBAccess", error.what());
      return false;
    }
  }
}

bool UnblockDBAccess() {
  bool shuttingDown = false;
  GetServerMonitor()->UnblockDatabaseAccess(shuttingDown);
  if (!shuttingDown && IsDBInterfaceRegistered()) GetDBInterface()->ResetConnections();
  return shuttingDown;
}

void SwitchToDatabase(const TDBServer& server) {
  const IFrameworkPtr framework = GetFramework();
  const IkxStoragePtr storage = framework->Storage();
  const std::string path = IsLocalServer(server.ServerName)
                               ? server.DatabaseFileName
                               : server.ServerName + ":" + server.DatabaseFileName;
  const std::string password = DatabaseAccountPassword(TDatabaseAccount::Application);
  {
    TStoreWriteLock guard(*framework->Store());
    WriteSetting(*storage, settings::DatabasePathSetting, path);
    WriteSetting(*storage, settings::DatabaseUserNameSetting,
                 std::string(DatabaseAccountName(TDatabaseAccount::Application)));
    WriteSetting(*storage, settings::DatabasePasswordSetting, password);
  }
  storage->UpdateFile();
}

}  // namespace kx
