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
