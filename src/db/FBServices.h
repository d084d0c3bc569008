// Requests to the engine's service manager: backup and restore with verbose
// output, the incremental (nbackup) backup and restore, and the database's
// shutdown and online modes. A host that is empty names this process's
// embedded engine ("service_mgr" with no host), which is the only way to back
// up a database the server holds open: an outside tool cannot attach to a
// live embedded database.
//
// Engine errors are EUIBError, as for connections.
//
// Thread safety: one request object per thread; requests to different
// databases may run at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/FBService.h"

namespace kx {

struct TFBServiceTarget {
  std::string Host;  // empty: the embedded engine of this process
  std::string DatabaseFileName;
  std::string UserName;  // embedded: trusted as given
  std::string Password;
};

using TFBVerboseHandler = TFBServiceLineHandler;

// A full backup into backupFile; each verbose line goes to the handler.
void FBServiceBackup(const TFBServiceTarget& target, const std::string& backupFile,
                     bool skipGarbageCollection, const TFBVerboseHandler& onLine);
// A restore of backupFile as a new database target.DatabaseFileName.
void FBServiceRestore(const TFBServiceTarget& target, const std::string& backupFile,
                      int32_t pageSize, const TFBVerboseHandler& onLine);
// An nbackup file of the level.
void FBServiceIncrementalBackup(const TFBServiceTarget& target, const std::string& backupFile,
                                int32_t level);
// Rebuilds target.DatabaseFileName from a chain of nbackup files, level 0 first.
void FBServiceIncrementalRestore(const TFBServiceTarget& target,
                                 const std::vector<std::string>& backupFiles);
// Multi-user shutdown (only the owner and the administrator still attach);
// other attachments are ended at once.
void FBServiceShutdown(const TFBServiceTarget& target);
// Back to normal (online) mode; a database already online stays so.
void FBServiceOnline(const TFBServiceTarget& target);

}  // namespace kx
