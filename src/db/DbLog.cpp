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

void LogDatabase(int32_t level, const std::string& message, const std::string& details) {
  if (const IkxLogPtr log = DatabaseLog()) log->Log(level, message, details);
}

}  // namespace kx
