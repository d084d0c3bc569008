// Maintenance tasks: the base of the tasks the operator schedules, and the
// process's list of task classes, each registered once by class name.
//
// Thread safety: the manager may be used from any thread; a task object is
// used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kx {

class TServerMaintenanceTask {
 public:
  virtual ~TServerMaintenanceTask() = default;
  virtual void Execute() {}
  virtual std::string DisplayName() const { return "Unnamed!"; }
  // The names of the task's parameters (none in the base).
  virtual std::vector<std::string> ParameterNames() const { return {}; }
  // Whether value suits the parameter; message says why not.
  virtual bool ValidateParameter(const std::string& name, const std::string& value,
                                 std::string& message) const;
};
using TServerMaintenanceTaskFactory = std::function<std::unique_ptr<TServerMaintenanceTask>()>;

class TServerMaintenanceTaskManager {
 public:
  // Registers the class once; a class name registered before is ignored.
  void RegisterTask(const std::string& className, TServerMaintenanceTaskFactory factory);
  std::vector<std::string> TaskClassNames();
  // A new task of the class; nullptr for an unknown class.
  std::unique_ptr<TServerMaintenanceTask> CreateTask(const std::string& className);

 private:
  std::mutex FLock;
  std::vector<std::pair<std::string, TServerMaintenanceTaskFactory>> FTasks;
};

TServerMaintenanceTaskManager& GetServerMaintenanceTaskManager();

}  // namespace kx
