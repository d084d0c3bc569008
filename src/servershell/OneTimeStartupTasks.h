// Tasks that run once per installation at a server start: each is remembered
// as done in section "UPGRADE_TASK_HISTORY" of the store (key = its identity,
// value = when it finished) and never runs again; a failing task is logged
// and runs again at the next start.
//
// Thread safety: the registry is guarded by its own lock, held for the whole
// of RunTasks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"

namespace kx {

using TUpgradeProc = std::function<void()>;

struct TUpgradeTask {
  std::string Identity;
  std::string Description;
  TUpgradeProc UpgradeProc;
};

class TUpgradeOnStartup : public TkxInterfacedObject {
 public:
  // Raises "UpgradeProc must be specified", "Identity must be specified" or
  // "Description must be specified" (checked in that order).
  void RegisterTask(const std::string& identity, const std::string& description,
                    TUpgradeProc upgradeProc);
  void RunTasks();
  size_t Count();

 private:
  void RunTask(const TUpgradeTask& task);
  std::recursive_mutex FLock;
  std::vector<TUpgradeTask> FTasks;
};

// The process-wide registry, created on first use.
std::shared_ptr<TUpgradeOnStartup> GetOneTimeStartupTasks();
// Drops it (the helm after running the tasks; the framework shutdown).
void ReleaseUpgradeOnStartup();

}  // namespace kx
