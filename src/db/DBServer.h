// The records of the backup and restore operations: one database on one host
// (db/DBMaintenanceHelper.h) and the chain of incremental files a restore
// reads.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "db/DBMaintenanceHelper.h"

namespace kx {

struct TIncrementalRestoreServer {
  std::string ServerName;
  std::string DatabaseFileName;
  std::string UserName;
  std::string Password;
  std::vector<std::string> BackupFiles;  // one chain, level 0 first
};

// The time in local time, formatted with strftime's format (the time stamps
// of backup file names).
std::string LocalTimeText(std::chrono::system_clock::time_point time, const char* format);

}  // namespace kx
