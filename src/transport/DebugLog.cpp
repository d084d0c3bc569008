#include "transport/DebugLog.h"

#include "framework/OVLoggerIntf.h"

namespace kx::tsl {

// A diagnostic must never turn into a failure of the operation that wrote it.

void DebugMsg(const std::string& text) {
  try {
    GetOVLogger()->SendMsg(text);
  } catch (...) {
  }
}

void DebugInteger(const std::string& name, int64_t value) {
  try {
    GetOVLogger()->SendInteger(name, static_cast<int32_t>(value));
  } catch (...) {
  }
}

void DebugString(const std::string& name, const std::string& value) {
  try {
    GetOVLogger()->SendString(name, value);
  } catch (...) {
  }
}

void DebugException(const std::string& text, const std::exception& error) {
  try {
    GetOVLogger()->SendExceptionMsg(text, error);
  } catch (...) {
  }
}

}  // namespace kx::tsl
