// The running framework's log for the database layer; nothing outside the
// framework's life, so that database work outside it is never refused for want
// of a log.
#pragma once

#include "framework/LogIntf.h"

namespace kx {

IkxLogPtr DatabaseLog();

// Writes an entry to that log when there is one.
void LogDatabase(int32_t level, const std::string& message, const std::string& details = {});

}  // namespace kx
