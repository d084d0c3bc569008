#include "servershell/OneTimeStartupTasks.h"

#include "core/object/CreationLock.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/StoreIntf.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* HistorySection = "UPGRADE_TASK_HISTORY";

struct TUpgradeOnStartupState {
  TkxCreationLock CreationLock;
  std::mutex FieldLock;
  std::shared_ptr<TUpgradeOnStartup> Instance;
};

TUpgradeOnStartupState& UpgradeOnStartupState() {
  static TUpgradeOnStartupState state;
  return state;
}

}  // namespace

void TUpgradeOnStartup::RegisterTask(const std::string& identity, const std::string& description,
                                     TUpgradeProc upgradeProc) {
  if (!upgradeProc) throw Exception("UpgradeProc must be specified");
  if (identity.empty()) throw Exception("Identity must be specified");
  if (description.empty()) throw Exception("Description must be specified");
  std::lock_guard guard(FLock);
  FTasks.push_back({identity, description, std::move(upgradeProc)});
}

size_t TUpgradeOnStartup::Count() {
  std::lock_guard guard(FLock);
  return FTasks.size();
}

void TUpgradeOnStartup::RunTasks() {
  IInterfacePtr exit = GetFramework()->Log()->EnterMethod(this, "RunTasks");
  std::lock_guard guard(FLock);
  for (const TUpgradeTask& task : FTasks) RunTask(task);
}

void TUpgradeOnStartup::RunTask(const TUpgradeTask& task) {
  IFrameworkPtr framework = GetFramework();
  try {
    IkxStorePtr store = framework->Store();
    double done = 0;
    {
      TStoreReadLock lock(*store);
      done = framework->Storage()->ReadDateTime(HistorySection, task.Identity, 0);
    }
    if (done != 0) return;
    framework->Log()->Log(llInfo, Format("Running upgrade task: %s", {task.Description}),
                          "Identity=" + task.Identity);
    task.UpgradeProc();
    TStoreWriteLock lock(*store);
    framework->Storage()->WriteDateTime(HistorySection, task.Identity, Now());
    framework->Storage()->UpdateFile();
  } catch (const std::exception& e) {
    framework->Log()->Log(llError, "UpgradeTaskFailed ", Format("Identity: %s", {task.Identity}));
    framework->Log()->SendException(&e, "TUpgradeTask.RunTask -" + task.Identity, true);
  }
}

std::shared_ptr<TUpgradeOnStartup> GetOneTimeStartupTasks() {
  TUpgradeOnStartupState& state = UpgradeOnStartupState();
  return KeptService(state.FieldLock, state.Instance, state.CreationLock,
                     [] { return TkxInterfacedObject::Create<TUpgradeOnStartup>(); });
}

void ReleaseUpgradeOnStartup() {
  std::shared_ptr<TUpgradeOnStartup> released;
  TUpgradeOnStartupState& state = UpgradeOnStartupState();
  std::lock_guard guard(state.FieldLock);
  released = std::move(state.Instance);
}

}  // namespace kx
