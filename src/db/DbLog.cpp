#include "db/DbLog.h"

#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "platform/Exception.h"

namespace kx {

IkxLogPtr DatabaseLog() {
  if (!DefaultFrameworkRunning()) return nullptr;
  try {
    return GetFramework()->Log();
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace kx
