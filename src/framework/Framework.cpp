#include "framework/Framework.h"

#include "framework/CoreServicesLink.h"
#include "framework/FrameworkDebugLogger.h"
#include "framework/IniStore.h"
#include "framework/MultiLog.h"

namespace kx {

void RegisterFramework() {
  RegisterIniStore();
  RegisterMultiLog();
  RegisterCoreServices();
  RegisterFrameworkDebugLogger();
}

}  // namespace kx
