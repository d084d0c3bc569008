#include "db/ServerFiles.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "db/DBServer.h"
#include "db/DbLog.h"
#include "platform/FileHandle.h"
#include "platform/SysUtils.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void RaiseOS(const std::string& what, int error) {
  throw EOSError(what + ": " + std::strerror(error), error);
}

// Copies with the data forced to disk before the copy counts as made.
void DurableCopy(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) RaiseOS("Cannot copy \"" + from + "\" to \"" + to + "\"", error.value());
  const int handle = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) RaiseOS("Cannot open \"" + to + "\"", errno);
  const int synced = ::fsync(handle);
  const int syncError = errno;
  ::close(handle);
  if (synced != 0) RaiseOS("Cannot flush \"" + to + "\"", syncError);
}

class TLocalFileService : public IRFMService {
 public:
  explicit TLocalFileService(std::vector<std::string> allowedFolders) {
    for (const std::string& folder : allowedFolders) {
      if (folder.empty()) continue;
      // A folder that does not exist yet keeps its trailing '/' as an empty
      // last element, which no file inside it would match.
      fs::path normal = fs::weakly_canonical(fs::absolute(folder));
      if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
      FAllowed.push_back(normal);
    }
  }

  void CopyFile(const std::string& from, const std::string& to) override {
    DurableCopy(Allowed(from), Allowed(to));
  }
  bool FileExists(const std::string& fileName) override {
    std::error_code error;
    return fs::is_regular_file(Allowed(fileName), error);
  }
  bool DeleteFile(const std::string& fileName) override {
    std::error_code error;
    fs::remove(Allowed(fileName), error);
    return !error;
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    std::error_code error;
    fs::rename(Allowed(from), Allowed(to), error);
    if (error) RaiseOS("Cannot rename \"" + from + "\" to \"" + to + "\"", error.value());
    return true;
  }
  void MoveFile(const std::string& from, const std::string& to) override {
    const std::string source = Allowed(from), target = Allowed(to);
    if (!fs::exists(source)) throw Exception("File \"" + from + "\" does not exist");
    const fs::path folder = fs::path(target).parent_path();
    if (!folder.empty()) fs::create_directories(folder);
    std::error_code error;
    fs::rename(source, target, error);
    if (error == std::errc::cross_device_link) {
      DurableCopy(source, target);
      fs::remove(source);
    } else if (error) {
      RaiseOS("Cannot move \"" + from + "\" to \"" + to + "\"", error.value());
    }
  }
  void CreateDirectory(const std::string& directory) override {
    fs::create_directories(Allowed(directory));
  }
  int64_t GetFreeDiskSpace(const std::string& backupDirectory) override {
    struct statvfs info {};
    if (::statvfs(Allowed(backupDirectory).c_str(), &info) != 0)
      RaiseOS("Cannot read the free space of \"" + backupDirectory + "\"", errno);
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
  }
  int64_t GetRequiredDiskSpace(const std::string& databaseFileName) override {
    const std::string name = Allowed(databaseFileName);
    std::error_code error;
    if (!fs::exists(name, error)) return 0;
    return 2 * GetFileSize(databaseFileName);
  }
  int64_t GetFileSize(const std::string& fileName) override {
    std::error_code error;
    const auto size = fs::file_size(Allowed(fileName), error);
    if (error) RaiseOS("Cannot read the size of \"" + fileName + "\"", error.value());
    return static_cast<int64_t>(size);
  }
  std::vector<std::string> GetBackupFileNames(const std::string& searchPath) override {
    const fs::path pattern(searchPath);
    const std::string folder = Allowed(pattern.parent_path().string());
    const std::string name = pattern.filename().string();
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string file = entry.path().filename().string();
      if (::fnmatch(name.c_str(), file.c_str(), FNM_PERIOD) == 0)
        names.push_back(entry.path().string());
    }
    return names;
  }
  void ReceiveBackup(const std::string& fileName, int64_t fileSize, int64_t offset,
                     const std::string& chunk) override {
    const std::string name = Allowed(fileName);
    if (offset < 0 || offset + static_cast<int64_t>(chunk.size()) > fileSize)
      throw ERFMException("Chunk at " + std::to_string(offset) + " lies outside \"" + fileName +
                          "\"");
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (offset == 0 ? O_TRUNC : 0);
    const TFileHandle file(::open(name.c_str(), flags, 0600));
    if (!file.Valid()) RaiseOS("Cannot open \"" + fileName + "\"", errno);
    size_t written = 0;
    while (written < chunk.size()) {
      const ssize_t count = ::pwrite(file.Get(), chunk.data() + written, chunk.size() - written,
                                     static_cast<off_t>(offset + static_cast<int64_t>(written)));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) RaiseOS("Cannot write \"" + fileName + "\"", errno);
      written += static_cast<size_t>(count);
    }
    if (offset + static_cast<int64_t>(chunk.size()) == fileSize && ::fsync(file.Get()) != 0)
      RaiseOS("Cannot flush \"" + fileName + "\"", errno);
  }
  void SendBackup(const std::string& fileName, const std::string& targetHost,
                  const std::string& targetFileName) override {
    const std::string name = Allowed(fileName);
    const int64_t size = GetFileSize(fileName);
    const IRFMServicePtr target = FileServiceFor(targetHost, {ExtractFilePath(targetFileName)});
    const TFileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) RaiseOS("Cannot open \"" + fileName + "\"", errno);
    std::string chunk;
    for (int64_t position = 0; position < size;) {
      chunk.resize(static_cast<size_t>(std::min(BackupChunkSize, size - position)));
      size_t read = 0;
      while (read < chunk.size()) {
        const ssize_t count = ::pread(file.Get(), chunk.data() + read, chunk.size() - read,
                                      static_cast<off_t>(position + static_cast<int64_t>(read)));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) RaiseOS("Cannot read \"" + fileName + "\"", count < 0 ? errno : EIO);
        read += static_cast<size_t>(count);
      }
      target->ReceiveBackup(targetFileName, size, position, chunk);
      position += static_cast<int64_t>(chunk.size());
      SetServerStatus("  " + targetHost + ":" + targetFileName + " o=" + std::to_string(position) +
                      ", l=" + std::to_string(chunk.size()));
    }
    SetServerStatus("Finished sending backup file");
  }

 private:
  // The normalised path when it lies inside an allowed folder.
  std::string Allowed(const std::string& path) const {
    const fs::path normal = fs::weakly_canonical(fs::absolute(path));
    for (const fs::path& folder : FAllowed) {
      auto [end, at] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
      if (end == folder.end()) return normal.string();
    }
    throw ERFMException("Path \"" + path + "\" is outside the folders of the file service");
  }

  std::vector<fs::path> FAllowed;
};

class TRemoteFileService : public IRFMService {
 public:
  explicit TRemoteFileService(std::string host) : FHost(std::move(host)) {}
  void CopyFile(const std::string& from, const std::string&) override {
    Unreachable("when copying file " + from);
  }
  bool FileExists(const std::string& fileName) override {
    Unreachable("when checking file " + fileName);
  }
  bool DeleteFile(const std::string& fileName) override {
    Unreachable("when deleting file " + fileName);
  }
  bool RenameFile(const std::string& from, const std::string&) override {
    Unreachable("when renaming file " + from);
  }
  void MoveFile(const std::string& from, const std::string&) override {
    Unreachable("when renaming file " + from);
  }
  void CreateDirectory(const std::string& directory) override {
    Unreachable("when creating directory " + directory);
  }
  int64_t GetFreeDiskSpace(const std::string& folder) override {
    Unreachable("when reading the free disk space of " + folder);
  }
  int64_t GetRequiredDiskSpace(const std::string& fileName) override {
    Unreachable("when reading the required disk space of " + fileName);
  }
  int64_t GetFileSize(const std::string& fileName) override {
    Unreachable("when reading the size of file " + fileName);
  }
  std::vector<std::string> GetBackupFileNames(const std::string& searchPath) override {
    Unreachable("when listing " + searchPath);
  }
  void ReceiveBackup(const std::string& fileName, int64_t, int64_t, const std::string&) override {
    Unreachable("when receiving backup " + fileName);
  }
  void SendBackup(const std::string& fileName, const std::string&, const std::string&) override {
    Unreachable("when sending backup " + fileName);
  }

 private:
  [[noreturn]] void Unreachable(const std::string& what) const {
    throw ERFMException("Could not reach RFM on server " + FHost + " " + what +
                        " (no mutually authenticated channel to the file service)");
  }
  std::string FHost;
};

}  // namespace

IRFMServicePtr CreateLocalFileService(std::vector<std::string> allowedFolders) {
  return std::make_unique<TLocalFileService>(std::move(allowedFolders));
}

IRFMServicePtr CreateRemoteFileService(const std::string& host) {
  return std::make_unique<TRemoteFileService>(host);
}

IRFMServicePtr FileServiceFor(const std::string& host, std::vector<std::string> allowedFolders) {
  if (IsLocalServer(host)) return CreateLocalFileService(std::move(allowedFolders));
  return CreateRemoteFileService(host);
}

std::string LocalTimeText(std::chrono::system_clock::time_point time, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

std::string ExtractFilePath(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

}  // namespace kx
