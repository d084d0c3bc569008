#include "dbmaintenance/DatabaseMaintenanceManager.h"

#include <chrono>
#include <thread>

#include "config/FrameworkConfig.h"
#include "connection/EMailManager.h"
#include "core/errors/Exceptions.h"
#include "core/threading/GlobalThreadPool.h"
#include "core/threading/JobThread.h"
#include "db/BackupRetention.h"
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
#include "server/ServerMonitor.h"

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
    FResult = FTexts.SuccessText;
    SetServerStatus(FTexts.FinishedStatus);
    StatusEvent(29);
    succeeded = true;
  } catch (const std::exception& error) {
    FResult = ExceptionClassName(error) + ": " + error.what();
    LogDatabase(2, std::string(GetObjectClassName()) + ".ExecuteInThread", FResult);
    SetServerStatus(FTexts.ErrorPrefix + FResult);
    StatusEvent(30);
  }
  if (threads) threads->ThreadDone(&thread, succeeded, FResult);
  FManager.Finished(FResult);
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

class TBackupAndRestoreInlineDBExecuter : public TMaintenanceExecuter {
 public:
  TBackupAndRestoreInlineDBExecuter(TDatabaseMaintenanceManager& manager,
                                    IDBMaintenanceConfigPtr config, bool manual)
      : TMaintenanceExecuter(
            manager, std::move(config), manual,
            {"Backup and restore Inline", "Success", "Backup & Restore Inline DB Executer Finished",
             "Error in Backup & Restore Inline process "}) {}
  std::string GetObjectClassName() const override { return "TBackupAndRestoreInlineDBExecuter"; }

 protected:
  void Work() override {
    SetServerStatus("Starting Backup and restore Inline");
    const auto start = TClock::now();
    TDBServer source = Source();
    source.BackupFileName = BackupFileNameAt(*FConfig, start);
    RunBackupFileManager(source);
    std::vector<std::string> errors;
    int32_t result = BackupRestoreFailed;
    {
      TBlockedDatabase block;
      if (block.ShuttingDown()) throw EDBBackupError("Server is shutting down");
      SetServerStatus("Initiating backup and restore from " + source.ServerName + ":" +
                      source.DatabaseFileName + " to " + source.ServerName);
      result =
          TDBBackupRestore(FConfig->DBPageSize()).BackupAndRestore(source, source, true, errors);
    }
    RaiseOnFailure(result, errors, "Catastrophic Error during backup & restore",
                   "Backup & Restore Failed: ");
    const TDateTime stamp = ToDateTime(start);
    FConfig->SetLastBackupTimestamp(stamp);
    FConfig->SetLastBackupFileName(source.BackupFileName);
    FConfig->SetLastBackupServer(source.ServerName);
    FConfig->SetLastRestoreTimestamp(stamp);
    FConfig->SetLastRestoredServer(source.ServerName);
    FConfig->SetLastRestoredDBFilename(source.DatabaseFileName);
    FConfig->SetLastAlternateBackupTimestamp(stamp);
    FConfig->SetLastAlternateBackupServer(source.ServerName);
    FConfig->SetLastAlternateBackupFileName(source.BackupFileName);
    FConfig->SetLastInlineRestore(FConfig->LastBackupTimestamp());
  }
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
    // Nothing restored is a failure, not a finished restore.
    throw EDBBackupError("No backup or restored copy of the database was found to restore");
  }

 private:
  static bool Exists(const std::string& host, const std::string& fileName) {
    return FileServiceFor(host, {ExtractFilePath(fileName)})->FileExists(fileName);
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
  return Queue(std::make_shared<TBackupAndRestoreInlineDBExecuter>(*this, config, manual), wait);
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
