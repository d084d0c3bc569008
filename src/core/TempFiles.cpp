#include "core/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

namespace {

struct TTempFilesState {
  std::mutex Lock;
  TTempBaseDirFunction Function;
  std::string CachedBase;
};

TTempFilesState& TempFilesState() {
  static TTempFilesState state;
  return state;
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateFolderOnce(const std::string& folder) {
  if (IsFolder(folder)) return;
  if (::mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && IsFolder(folder)))
    throw Exception("Cannot create directory '" + folder + "'");
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

struct TFdCloser {
  int Fd = -1;
  ~TFdCloser() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

void SetTempBaseDirFunction(TTempBaseDirFunction function) {
  TTempFilesState& state = TempFilesState();
  std::lock_guard guard(state.Lock);
  if (state.Function) throw Exception("TempFiles Base directory function is already assigned");
  state.Function = std::move(function);
}

void ClearTempBaseDirFunction() {
  TTempFilesState& state = TempFilesState();
  std::lock_guard guard(state.Lock);
  if (!state.Function)
    throw Exception(
        "TempFiles Base directory function is not assigned or has already been registered");
  state.Function = nullptr;
}

std::string GetTempBaseDir() {
  TTempFilesState& state = TempFilesState();
  TTempBaseDirFunction function;
  {
    std::lock_guard guard(state.Lock);
    function = state.Function;
    if (!function) {
      if (!state.CachedBase.empty()) return state.CachedBase;
    }
  }
  if (function) {
    std::string base;
    try {
      base = function();
    } catch (...) {
      // The base folder never fails: fall back as when no function exists.
      std::lock_guard guard(state.Lock);
      if (!state.CachedBase.empty()) return state.CachedBase;
      base.clear();
    }
    if (!base.empty()) {
      std::lock_guard guard(state.Lock);
      state.CachedBase = base;
      return base;
    }
  }
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
  return ".";
}

std::string GetTempDir() {
  const std::string folder = WithTrailingSlash(GetTempBaseDir()) + "Temp";
  CreateFolderOnce(folder);
  return folder;
}

std::string CreateTempSubDir() {
  std::string pattern = GetTempDir() + "/XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw Exception("Cannot create directory '" + pattern + "'");
  return std::string(name.data());
}

std::string GetSystemTempDir() {
  std::string value = Environment("TEMP");
  if (value.empty()) value = Environment("TMP");
  if (value.empty()) value = GetTempDir();
  return value;
}

std::string GetWorkTempDir() {
  return GetTempDir();
}

std::string GetJunkDirectory(bool create) {
  const std::string junk = Environment("JUNK");
  if (!junk.empty()) return junk;
  return GetJunkDir(create);
}

std::string GetJunkDir(bool create) {
  const std::string folder = WithTrailingSlash(GetTempBaseDir()) + "junk/";
  if (create) CreateFolderOnce(folder.substr(0, folder.size() - 1));
  return folder;
}

std::string GetWindowsTempPath() {
  std::string folder = Environment("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  return WithTrailingSlash(folder);
}

void TFile::Copy(const std::string& source, const std::string& dest, bool overwrite) {
  TFdCloser in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.Fd < 0) RaiseLastOSError(errno);
  struct stat st {};
  if (::fstat(in.Fd, &st) != 0) RaiseLastOSError(errno);
  if (!overwrite && ::access(dest.c_str(), F_OK) == 0) RaiseLastOSError(EEXIST);

  const size_t slash = dest.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string("./") : dest.substr(0, slash + 1);
  std::string pattern = folder + ".kxcopy-XXXXXX";
  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');
  TFdCloser out{::mkstemp(tempName.data())};
  if (out.Fd < 0) RaiseLastOSError(errno);
  const std::string temp(tempName.data());
  try {
    if (::fchmod(out.Fd, st.st_mode & 07777) != 0) RaiseLastOSError(errno);
    std::vector<char> buffer(65536);
    for (;;) {
      const ssize_t n = ::read(in.Fd, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseLastOSError(errno);
      }
      if (n == 0) break;
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out.Fd, buffer.data() + done, static_cast<size_t>(n - done));
        if (w < 0) {
          if (errno == EINTR) continue;
          RaiseLastOSError(errno);
        }
        done += w;
      }
    }
    if (::fsync(out.Fd) != 0) RaiseLastOSError(errno);
    if (overwrite) {
      // An existing read-only destination (no write bit at all) is not replaced,
      // whoever runs the program.
      struct stat destSt {};
      if (::stat(dest.c_str(), &destSt) == 0 && (destSt.st_mode & 0222) == 0)
        RaiseLastOSError(EACCES);
      if (::rename(temp.c_str(), dest.c_str()) != 0) RaiseLastOSError(errno);
    } else {
      // link() refuses an existing name atomically.
      if (::link(temp.c_str(), dest.c_str()) != 0) RaiseLastOSError(errno);
      ::unlink(temp.c_str());
    }
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

void TSafeMemIniFile::UpdateFile() {
  TStringList lines;
  GetStrings(lines);
  const std::string text = lines.Text();
  const std::string target = FileName();
  struct stat targetSt {};
  const bool exists = ::stat(target.c_str(), &targetSt) == 0;
  // A read-only file (no write bit at all) is not replaced, whoever runs.
  if (exists && (targetSt.st_mode & 0222) == 0) RaiseLastOSError(EACCES);
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
  std::string pattern = folder + ".kxini-XXXXXX";
  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');
  TFdCloser out{::mkstemp(tempName.data())};
  if (out.Fd < 0) RaiseLastOSError(errno);
  const std::string temp(tempName.data());
  try {
    if (exists && ::fchmod(out.Fd, targetSt.st_mode & 07777) != 0) RaiseLastOSError(errno);
    for (size_t done = 0; done < text.size();) {
      const ssize_t w = ::write(out.Fd, text.data() + done, text.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        RaiseLastOSError(errno);
      }
      done += static_cast<size_t>(w);
    }
    if (::fsync(out.Fd) != 0) RaiseLastOSError(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) RaiseLastOSError(errno);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace kx
