#include "servershell/ServerMaintenanceTask.h"

#include "platform/SysUtils.h"

namespace kx {

bool TServerMaintenanceTask::ValidateParameter(const std::string&, const std::string& value,
                                               std::string& message) const {
  int64_t number = 0;
  if (TryStrToInt64(value, number)) return true;
  message = "Value must be a number.";
  return false;
}

void TServerMaintenanceTaskManager::RegisterTask(const std::string& className,
                                                 TServerMaintenanceTaskFactory factory) {
  std::lock_guard guard(FLock);
  for (const auto& [name, existing] : FTasks)
    if (name == className) return;
  FTasks.emplace_back(className, std::move(factory));
}

std::vector<std::string> TServerMaintenanceTaskManager::TaskClassNames() {
  std::lock_guard guard(FLock);
  std::vector<std::string> names;
  for (const auto& [name, factory] : FTasks) names.push_back(name);
  return names;
}

std::unique_ptr<TServerMaintenanceTask> TServerMaintenanceTaskManager::CreateTask(
    const std::string& className) {
  std::lock_guard guard(FLock);
  for (const auto& [name, factory] : FTasks)
    if (name == className) return factory();
  return nullptr;
}

TServerMaintenanceTaskManager& GetServerMaintenanceTaskManager() {
  static TServerMaintenanceTaskManager manager;
  return manager;
}

}  // namespace kx
