#include "framework/FrameworkServices.h"

#include "framework/EventTraceLog.h"
#include "framework/Frame.h"
#include "framework/UIServices.h"

namespace kx {

void RegisterFrameworkServices() {
  GetFrameworkReg().RegisterProcedures(0, "kxCodeSiteInit", OpenSystemLog, CloseSystemLog);
  RegisterEventTraceLog();
  RegisterUIServices();
}

}  // namespace kx
