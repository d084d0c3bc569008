// The one place from which whole-database operations start while the server
// runs: backup, incremental backup, backup and restore in place, SQL script
// on a copy and restore. One operation at a time runs as a job on the global
// thread pool, registered with the framework's thread manager; an operation
// that replaces the live database blocks the server monitor's database access
// and closes the connection pool around its work.
//
// Thread safety: every operation may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/ConfigAreas.h"
#include "db/DBServer.h"

namespace kx {

// What the caller of an operation may do; a script needs the right to edit
// the server's configuration.
struct TMaintenanceRights {
  bool EditServerConfiguration = false;
};

class IDatabaseMaintenanceManager {
 public:
  virtual ~IDatabaseMaintenanceManager() = default;
  virtual bool GetMaintenanceTaskIsActive() = 0;
  virtual void SetMaintenanceTaskIsActive(bool value) = 0;
  // The result text of the operation that ended last (empty before one ends).
  virtual std::string LastResult() = 0;
  // Each Start claims the manager: without wait it starts nothing while
  // another operation runs, with wait it tries again each second. Answers
  // whether the operation was queued.
  virtual bool StartBackup(const IDBMaintenanceConfigPtr& config, bool wait, bool manual) = 0;
  virtual bool StartIncrementalBackup(const IDBMaintenanceConfigPtr& config, bool wait,
                                      bool manual) = 0;
  virtual bool StartIncrementalBackupAndRestore(const IDBMaintenanceConfigPtr& config, bool wait,
                                                bool manual) = 0;
  virtual bool StartBackupAndRestoreInline(const IDBMaintenanceConfigPtr& config, bool wait,
                                           bool manual) = 0;
  // Raises "Access Denied" without the configuration-editing right.
  virtual bool StartExecuteDBScript(const IDBMaintenanceConfigPtr& config,
                                    const std::vector<std::string>& script, bool wait,
                                    const TMaintenanceRights& rights) = 0;
  virtual bool StartRestore(const IDBMaintenanceConfigPtr& config, bool wait, bool manual) = 0;
  // The scheduled backup: chooses among migration, inline backup and
  // restore, backup and restore to the other target and a plain backup, and
  // starts the choice (waiting for the manager) from a job of its own,
  // without claiming the manager itself.
  virtual bool StartAutoBackup(const IDBMaintenanceConfigPtr& config) = 0;
  // The backup of the live database restored as a copy on the other target.
  virtual bool StartBackupAndRestore(const IDBMaintenanceConfigPtr& config, bool wait,
                                     bool manual) = 0;
  // The database moved to the migration server, which becomes the live one.
  virtual bool StartMigrate(const IDBMaintenanceConfigPtr& config, bool wait, bool manual) = 0;
  // A clone by datapump is the outside clone tool's work: the run fails.
  virtual bool StartFBCloneMigrate(const IDBMaintenanceConfigPtr& config, bool wait, bool manual,
                                   bool migrate) = 0;
  // Upgrades the database to the version this build expects (the result is
  // empty when nothing had to be done).
  virtual bool StartUpgrade(const IDBMaintenanceConfigPtr& config, bool wait) = 0;
  virtual bool GetMigrateUsingClone(const IDBMaintenanceConfigPtr& config) = 0;
  virtual bool GetMigrateAllDatabases(const IDBMaintenanceConfigPtr& config) = 0;
  // Refreshes the server, path and strategy settings from the hosts (this
  // machine answers from its own settings) unless OverrideRFMSettings is set;
  // a host that cannot be asked keeps the stored values.
  virtual void LoadServerSettings(const IDBMaintenanceConfigPtr& config) = 0;
};

IDatabaseMaintenanceManager& GetDatabaseMaintenanceManager();

// The record of the configured database, its backup folder and strategy.
TDBServer ConfiguredSourceServer(IDBMaintenanceConfig& config);
// "<backup path>/<database file>_<yyyymmddhhnnss>.gbk".
std::string BackupFileNameAt(IDBMaintenanceConfig& config,
                             std::chrono::system_clock::time_point start);

// The server monitor's block and the closed pool around a replacement of the
// live database; answers whether the server is shutting down.
bool BlockDBAccess();
bool UnblockDBAccess();

// Points DATABASE/PATH at the server's database (a path alone on this
// machine), the application account and its password, through the store.
void SwitchToDatabase(const TDBServer& server);

}  // namespace kx
