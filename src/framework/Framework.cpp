#include "framework/Framework.h"

#include "framework/CSDirectLog.h"
#include "framework/CoreFrameworkSteps.h"
#include "framework/CoreServicesLink.h"
#include "framework/FrameworkDebugLogger.h"
#include "framework/FrameworkServices.h"
#include "framework/IniStore.h"
#include "framework/MultiLog.h"
#include "framework/StatusManager.h"
#include "framework/ThreadManager.h"

namespace kx {

void RegisterFrameworkCore() {
  RegisterIniStore();
  RegisterMultiLog();
  RegisterCoreServices();
  RegisterFrameworkDebugLogger();
}

void RegisterFramework() {
  RegisterFrameworkCore();
  RegisterCoreFrameworkSteps();
  RegisterCSLog();
  RegisterThreadManager();
  RegisterStatusManager();
  RegisterFrameworkServices();
}

}  // namespace kx
