#include "dbmaintenance/BackupTasks.h"

#include "config/FrameworkConfig.h"
#include "dbmaintenance/DatabaseMaintenanceManager.h"
#include "servershell/ServerMaintenanceTask.h"

namespace kx {

namespace {

IDBMaintenanceConfigPtr LiveSettings() {
  return GetFrameworkConfig()->GetDBMaintenanceConfig();
}

class TPerformInterbaseBackupTask : public TServerMaintenanceTask {
 public:
  std::string DisplayName() const override { return "Perform Firebird Backup"; }
  void Execute() override { GetDatabaseMaintenanceManager().StartAutoBackup(LiveSettings()); }
};

class TPerformInterbaseBackupAndRestoreInlineTask : public TServerMaintenanceTask {
 public:
  std::string DisplayName() const override {
    return "Perform Firebird Backup and Restore Inline (downtime)";
  }
  void Execute() override {
    GetDatabaseMaintenanceManager().StartBackupAndRestoreInline(LiveSettings(), true, true);
  }
};

class TPerformIncrementalBackupTask : public TServerMaintenanceTask {
 public:
  std::string DisplayName() const override { return "Perform Incremental Backup"; }
  void Execute() override {
    GetDatabaseMaintenanceManager().StartIncrementalBackup(LiveSettings(), true, false);
  }
};

template <class T>
void Register(const char* name) {
  GetServerMaintenanceTaskManager().RegisterTask(name, [] { return std::make_unique<T>(); });
}

}  // namespace

void RegisterBackupTasks() {
  Register<TPerformInterbaseBackupTask>("TPerformInterbaseBackupTask");
  Register<TPerformInterbaseBackupAndRestoreInlineTask>(
      "TPerformInterbaseBackupAndRestoreInlineTask");
  Register<TPerformIncrementalBackupTask>("TPerformIncrementalBackupTask");
}

}  // namespace kx
