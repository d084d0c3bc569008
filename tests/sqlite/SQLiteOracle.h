// The sqlite3 command-line program as the oracle of what a store wrote.
#pragma once

#include <string>

#include "support/Process.h"

namespace kx::test {

// The output of one SQL text run by sqlite3 on the file (default output mode).
inline std::string Sql(const std::string& file, const std::string& sql) {
  return CheckedOutput({"sqlite3", file, sql});
}

}  // namespace kx::test
