#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Exception.h"
#include "platform/Streams.h"

namespace kx {

namespace files_detail {

size_t LastSeparator(std::string_view path) {
  const size_t p = path.find_last_of("/\\");
  return p;
}

struct TCommandLine {
  std::mutex Lock;
  std::vector<std::string> Args;
};

TCommandLine& CommandLine() {
  static TCommandLine commandLine;
  return commandLine;
}

bool MatchFrom(std::string_view name, size_t n, std::string_view mask, size_t m) {
  // Iterative wildcard match with back-tracking to the last '*'.
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || AsciiLower(mask[m]) == AsciiLower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

struct TDirCloser {
  void operator()(DIR* dir) const {
    if (dir) closedir(dir);
  }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

int EntryAttributes(const std::string& name, const struct stat& st) {
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if (!name.empty() && name[0] == '.') attr |= faHidden;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= faSysFile;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= faReadOnly;
  if (S_ISREG(st.st_mode)) attr |= faArchive;
  return attr;
}

}  // namespace files_detail

bool IsPathDelimiter(char c) {
  return c == '/' || c == '\\';
}

std::string NormalizePath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string ExtractFilePath(std::string_view fileName) {
  const size_t p = files_detail::LastSeparator(fileName);
  return p == std::string_view::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  const size_t p = files_detail::LastSeparator(fileName);
  if (p == std::string_view::npos) return std::string();
  if (p == 0) return std::string(fileName.substr(0, 1));  // the root keeps its separator
  return std::string(fileName.substr(0, p));
}

std::string ExtractFileName(std::string_view fileName) {
  const size_t p = files_detail::LastSeparator(fileName);
  return std::string(p == std::string_view::npos ? fileName : fileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  const size_t p = fileName.find_last_of("/\\.");
  if (p == std::string_view::npos || fileName[p] != '.') return std::string();
  return std::string(fileName.substr(p));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  const size_t p = fileName.find_last_of("/\\.");
  const size_t cut = (p == std::string_view::npos || fileName[p] != '.') ? fileName.size() : p;
  return std::string(fileName.substr(0, cut)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  if (path.empty() || IsPathDelimiter(path.back())) return std::string(path);
  return std::string(path) + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  if (path.size() > 1 && IsPathDelimiter(path.back()))
    return std::string(path.substr(0, path.size() - 1));
  return std::string(path);
}

std::string ExpandFileName(std::string_view fileName) {
  std::string path = NormalizePath(fileName);
  if (path.empty() || path[0] != '/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  if (out.empty()) out = "/";
  // A trailing separator names a folder: keep it.
  if (out.size() > 1 && !path.empty() && path.back() == '/') out += '/';
  return out;
}

bool FileExists(const std::string& fileName) {
  struct stat st;
  return !fileName.empty() && ::stat(NormalizePath(fileName).c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& dirName) {
  struct stat st;
  return !dirName.empty() && ::stat(NormalizePath(dirName).c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dirName) {
  if (dirName.empty()) throw EInOutError("Unable to create directory");
  const std::string dir = ExcludeTrailingPathDelimiter(NormalizePath(dirName));
  if (DirectoryExists(dir)) return true;
  const std::string parent = ExtractFileDir(dir);
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  return CreateDir(dir) || DirectoryExists(dir);
}

bool CreateDir(const std::string& dirName) {
  return ::mkdir(NormalizePath(dirName).c_str(), 0755) == 0;
}
bool RemoveDir(const std::string& dirName) {
  return ::rmdir(NormalizePath(dirName).c_str()) == 0;
}
bool DeleteFile(const std::string& fileName) {
  return ::unlink(NormalizePath(fileName).c_str()) == 0;
}

bool RenameFile(const std::string& oldNameIn, const std::string& newNameIn) {
  const std::string oldName = NormalizePath(oldNameIn), newName = NormalizePath(newNameIn);
  if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: test first (not atomic there).
  struct stat st;
  if (::lstat(newName.c_str(), &st) == 0) return false;
  return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool RenameFileReplacing(const std::string& oldName, const std::string& newName) {
  return ::rename(NormalizePath(oldName).c_str(), NormalizePath(newName).c_str()) == 0;
}

int64_t FileAge(const std::string& fileName) {
  struct stat st;
  if (::stat(NormalizePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

bool FileAge(const std::string& fileName, TDateTime& value) {
  const int64_t age = FileAge(fileName);
  if (age < 0) return false;
  value = FileDateToDateTime(age);
  return true;
}

TDateTime FileDateToDateTime(int64_t fileDate) {
  return UnixToLocalDateTime(fileDate);
}

int64_t FileSize(const std::string& fileName) {
  struct stat st;
  if (::stat(NormalizePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::string GetCurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

bool SetCurrentDir(const std::string& dirName) {
  return ::chdir(NormalizePath(dirName).c_str()) == 0;
}

void SetCommandLine(int argc, const char* const* argv) {
  auto& commandLine = files_detail::CommandLine();
  std::lock_guard guard(commandLine.Lock);
  commandLine.Args.clear();
  for (int i = 0; i < argc; ++i) commandLine.Args.emplace_back(argv[i] ? argv[i] : "");
}

int ParamCount() {
  auto& commandLine = files_detail::CommandLine();
  std::lock_guard guard(commandLine.Lock);
  return commandLine.Args.empty() ? 0 : static_cast<int>(commandLine.Args.size()) - 1;
}

std::string ParamStr(int index) {
  if (index == 0) return ProgramFileName();
  auto& commandLine = files_detail::CommandLine();
  std::lock_guard guard(commandLine.Lock);
  if (index < 0 || static_cast<size_t>(index) >= commandLine.Args.size()) return std::string();
  return commandLine.Args[static_cast<size_t>(index)];
}

std::string ProgramFileName() {
  std::vector<char> buffer(PATH_MAX);
  while (true) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  return files_detail::MatchFrom(name, 0, mask, 0);
}

int FindNext(TSearchRec& rec) {
  auto* dir = static_cast<DIR*>(rec.FindHandle.get());
  if (!dir) return EBADF;
  const int hiddenMask = faHidden | faSysFile | faDirectory;
  while (true) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (!entry) return errno ? errno : ENOENT;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchesMask(name, rec.FindMask)) continue;
    struct stat st;
    const std::string full = rec.FindFolder + name;
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    const int attr = files_detail::EntryAttributes(name, st);
    // Entries with attributes the caller did not ask for are left out.
    if ((attr & hiddenMask & ~rec.FindAttr) != 0) continue;
    rec.Name = name;
    rec.Attr = attr;
    rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    rec.Time = static_cast<int64_t>(st.st_mtime);
    rec.TimeStamp = FileDateToDateTime(rec.Time);
    return 0;
  }
}

int FindFirst(const std::string& path, int attr, TSearchRec& rec) {
  FindClose(rec);
  const std::string normal = NormalizePath(path);
  rec.FindFolder = ExtractFilePath(normal);
  rec.FindMask = ExtractFileName(normal);
  if (rec.FindMask.empty()) rec.FindMask = "*";
  rec.FindAttr = attr;
  DIR* dir = ::opendir(rec.FindFolder.empty() ? "." : rec.FindFolder.c_str());
  if (!dir) return errno ? errno : ENOENT;
  rec.FindHandle = std::shared_ptr<void>(dir, [](void* d) { ::closedir(static_cast<DIR*>(d)); });
  const int result = FindNext(rec);
  if (result != 0) FindClose(rec);
  return result;
}

void FindClose(TSearchRec& rec) {
  rec.FindHandle.reset();
}

std::string ReadFileToString(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
  std::string bytes;
  char buffer[65536];
  while (true) {
    const int64_t got = stream.Read(buffer, sizeof buffer);
    if (got < 0) throw EReadError("Stream read error");
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

bool TryReadFileToString(const std::string& fileName, std::string& bytes) {
  bytes.clear();
  TFileHandle file(::open(NormalizePath(fileName).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return false;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    bytes.append(chunk, static_cast<size_t>(got));
  }
}

TFileHandle OpenUniqueFile(std::string& name) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  TFileHandle file(::mkstemp(buffer.data()));
  if (file.Valid()) name.assign(buffer.data());
  return file;
}

std::string CreateUniqueFile(const std::string& pattern) {
  std::string name = pattern;
  if (!OpenUniqueFile(name).Valid()) RaiseLastOSError(errno);
  return name;
}

void WriteStringToFileAtomic(const std::string& fileNameIn, std::string_view bytes) {
  const std::string fileName = NormalizePath(fileNameIn);
  std::string folder = ExtractFilePath(fileName);
  std::string tempName = folder + "." + ExtractFileName(fileName) + ".XXXXXX";
  TFileHandle fd = OpenUniqueFile(tempName);
  if (!fd.Valid()) {
    const int error = errno;
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
  }
  struct TRemoveOnFailure {
    const std::string& name;
    bool armed = true;
    ~TRemoveOnFailure() {
      if (armed) ::unlink(name.c_str());
    }
  } cleanup{tempName};
  // Keep the permissions of the file being replaced; new files get 0644.
  struct stat st;
  const mode_t mode = ::stat(fileName.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd.Get(), mode);
  if (!WriteFully(fd.Get(), bytes.data(), bytes.size())) throw EWriteError("Stream write error");
  if (::fsync(fd.Get()) != 0) throw EWriteError("Stream write error");
  if (::close(fd.Release()) != 0) throw EWriteError("Stream write error");
  if (::rename(tempName.c_str(), fileName.c_str()) != 0) {
    const int error = errno;
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
  }
  cleanup.armed = false;
  // Make the new name itself durable.
  TFileHandle dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

}  // namespace kx
