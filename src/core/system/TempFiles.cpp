#include "core/system/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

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

void CreateFolderOnce(const std::string& folder) {
  if (DirectoryExists(folder)) return;
  if (::mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && DirectoryExists(folder)))
    throw Exception("Cannot create directory '" + folder + "'");
}

// A private temporary file (mkstemp, 0600) in the folder of target, written
// and then moved into place; removed again when it was not moved. Every
// failure raises EOSError with the system's reason.
class TReplacementFile {
 public:
  TReplacementFile(const std::string& target, const char* prefix) {
    const size_t slash = target.rfind('/');
    FName = (slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1)) +
            prefix + "XXXXXX";
    FFile = OpenUniqueFile(FName);
    if (!FFile.Valid()) RaiseLastOSError(errno);
  }
  ~TReplacementFile() {
    if (!FMoved) ::unlink(FName.c_str());
  }
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  int Fd() const { return FFile.Get(); }
  void Write(const void* data, size_t count) {
    if (!WriteFully(FFile.Get(), data, count)) RaiseLastOSError(errno);
  }
  void Flush() {
    if (::fsync(FFile.Get()) != 0) RaiseLastOSError(errno);
  }
  // Renames the file over target.
  void ReplaceTarget(const std::string& target) {
    if (::rename(FName.c_str(), target.c_str()) != 0) RaiseLastOSError(errno);
    FMoved = true;
  }
  // Gives the file the name target too; link() refuses an existing name
  // atomically. The temporary name goes with the object.
  void LinkAsTarget(const std::string& target) {
    if (::link(FName.c_str(), target.c_str()) != 0) RaiseLastOSError(errno);
  }

 private:
  std::string FName;
  TFileHandle FFile;
  bool FMoved = false;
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
  const std::string folder = IncludeTrailingPathDelimiter(GetTempBaseDir()) + "Temp";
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
  std::string value = GetEnvironmentVariable("TEMP");
  if (value.empty()) value = GetEnvironmentVariable("TMP");
  if (value.empty()) value = GetTempDir();
  return value;
}

std::string GetWorkTempDir() {
  return GetTempDir();
}

std::string GetJunkDirectory(bool create) {
  const std::string junk = GetEnvironmentVariable("JUNK");
  if (!junk.empty()) return junk;
  return GetJunkDir(create);
}

std::string GetJunkDir(bool create) {
  const std::string folder = IncludeTrailingPathDelimiter(GetTempBaseDir()) + "junk/";
  if (create) CreateFolderOnce(folder.substr(0, folder.size() - 1));
  return folder;
}

std::string GetWindowsTempPath() {
  std::string folder = GetEnvironmentVariable("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  return IncludeTrailingPathDelimiter(folder);
}

void TFile::Copy(const std::string& source, const std::string& dest, bool overwrite) {
  TFileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) RaiseLastOSError(errno);
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0) RaiseLastOSError(errno);
  if (!overwrite && ::access(dest.c_str(), F_OK) == 0) RaiseLastOSError(EEXIST);

  TReplacementFile out(dest, ".kxcopy-");
  if (::fchmod(out.Fd(), st.st_mode & 07777) != 0) RaiseLastOSError(errno);
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(errno);
    }
    if (n == 0) break;
    out.Write(buffer.data(), static_cast<size_t>(n));
  }
  out.Flush();
  if (overwrite) {
    // An existing read-only destination (no write bit at all) is not replaced,
    // whoever runs the program.
    struct stat destSt {};
    if (::stat(dest.c_str(), &destSt) == 0 && (destSt.st_mode & 0222) == 0)
      RaiseLastOSError(EACCES);
    out.ReplaceTarget(dest);
  } else {
    out.LinkAsTarget(dest);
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
  TReplacementFile out(target, ".kxini-");
  if (exists && ::fchmod(out.Fd(), targetSt.st_mode & 07777) != 0) RaiseLastOSError(errno);
  out.Write(text.data(), text.size());
  out.Flush();
  out.ReplaceTarget(target);
}

}  // namespace kx
