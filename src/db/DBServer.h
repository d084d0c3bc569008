// One database on one host, as the backup, restore and maintenance
// operations describe it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

struct TDBServer {
  std::string ServerName;        // empty, "localhost" or "127.0.0.1": this machine
  std::string DatabaseFileName;  // full path on the host
  std::string DatabaseFolder;
  std::string BackupDirectory;
  std::string BackupFileName;
  std::string UserName;
  std::string Password;
  uint8_t DeleteStrategy = 0;  // 0 careful, 1 moderate, 2 aggressive
  uint8_t BackupLevel = 0;
};

struct TIncrementalRestoreServer {
  std::string ServerName;
  std::string DatabaseFileName;
  std::string UserName;
  std::string Password;
  std::vector<std::string> BackupFiles;  // one chain, level 0 first
};

}  // namespace kx
