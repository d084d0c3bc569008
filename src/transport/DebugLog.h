// The transport library's diagnostics. They go to the process-wide debug
// logger (IOVLogger), never to the framework log; with no logger installed
// they go nowhere. None of these ever fails.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kx::tsl {

void DebugMsg(const std::string& text);
void DebugInteger(const std::string& name, int64_t value);
void DebugString(const std::string& name, const std::string& value);
void DebugException(const std::string& text, const std::exception& error);

}  // namespace kx::tsl
