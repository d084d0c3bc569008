// File operations on a database host. A host that is empty, "localhost" (any
// case) or "127.0.0.1" is this machine: its files are reached through
// std::filesystem, but only inside the folders the caller allows (the
// database's folder and the backup folders), so that no caller can touch a
// file elsewhere. Any other host would be reached through its remote file
// manager (IRFMService); that service is only spoken over mutual TLS, which
// this build does not have yet, so the remote form reports the host as
// unreachable.
//
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/DBMaintenanceHelper.h"  // IsLocalServer
#include "platform/Exception.h"

namespace kx {

class ERFMException : public Exception {
  using Exception::Exception;
};

enum class TRFMDeleteStrategy : int32_t { Careful = 0, Moderate = 1, Aggressive = 2 };

// The file service of one host.
class IRFMService {
 public:
  virtual ~IRFMService() = default;
  virtual void CopyFile(const std::string& from, const std::string& to) = 0;
  virtual bool FileExists(const std::string& fileName) = 0;
  // True when the file is gone (also when it never existed).
  virtual bool DeleteFile(const std::string& fileName) = 0;
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Replaces an existing target; copies (with fsync) across file systems.
  virtual void MoveFile(const std::string& from, const std::string& to) = 0;
  virtual void CreateDirectory(const std::string& directory) = 0;
  // Bytes available to this process on the volume of the folder.
  virtual int64_t GetFreeDiskSpace(const std::string& backupDirectory) = 0;
  // Twice the database file's size; 0 when it does not exist.
  virtual int64_t GetRequiredDiskSpace(const std::string& databaseFileName) = 0;
  virtual int64_t GetFileSize(const std::string& fileName) = 0;
  // Full names of the files of the folder whose name matches the pattern's
  // file part ("*" any text, "?" one character).
  virtual std::vector<std::string> GetBackupFileNames(const std::string& searchPath) = 0;
  // One chunk of a backup pushed from another host: written at offset (a
  // chunk at offset 0 starts the file afresh); the file is forced to disk
  // when the chunk reaches fileSize.
  virtual void ReceiveBackup(const std::string& fileName, int64_t fileSize, int64_t offset,
                             const std::string& chunk) = 0;
  // Pushes the backup file of this host in chunks of at most
  // BackupChunkSize bytes to the file service of targetHost.
  virtual void SendBackup(const std::string& fileName, const std::string& targetHost,
                          const std::string& targetFileName) = 0;
};
using IRFMServicePtr = std::unique_ptr<IRFMService>;

inline constexpr int64_t BackupChunkSize = 33554432;

// This machine's files, confined to the allowed folders: a path outside them
// raises ERFMException "Path \"%s\" is outside the folders of the file service".
IRFMServicePtr CreateLocalFileService(std::vector<std::string> allowedFolders);
// The file service of another host.
IRFMServicePtr CreateRemoteFileService(const std::string& host);
// One of the two by the host.
IRFMServicePtr FileServiceFor(const std::string& host, std::vector<std::string> allowedFolders);

// The folder part of a full name, with its trailing '/'; empty without one.
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);
std::string IncludeTrailingPathDelimiter(const std::string& folder);

}  // namespace kx
