#include "core/system/SystemInfo.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/system/TempFiles.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace kx {

namespace {

constexpr std::array<const char*, 22> WindowsVersionTexts = {
    "Unknown",
    "Windows 95",
    "Windows 98",
    "Windows 98SE",
    "Windows NT Workstation",
    "Windows NT Server",
    "Windows ME",
    "Windows 2000 Professional",
    "Windows 2000 Server",
    "Windows XP",
    "Windows 2003 Server",
    "Windows Vista",
    "Windows 2008 Server",
    "Windows 7",
    "Windows 2008 Server R2",
    "Windows 8",
    "Windows 2012 Server",
    "Windows 8.1",
    "Windows 2012 Server R2",
    "Windows 10 Technical Preview",
    "Windows 10",
    "Windows 2016 Server ",
};

std::string OsReleasePrettyName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

// The fields of /proc/<pid>/stat: "pid (comm) state ppid ...". comm may hold
// blanks and parentheses, so the text after the last ')' is parsed.
bool ReadProcStat(uint32_t pid, std::string& comm, uint32_t& parent) {
  std::string text;
  if (!TryReadFileToString("/proc/" + std::to_string(pid) + "/stat", text)) return false;
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  comm = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  long long ppid = -1;
  if (!(rest >> state >> ppid) || ppid < 0) return false;
  parent = static_cast<uint32_t>(ppid);
  return true;
}

// The executable file name of a process: the target of /proc/<pid>/exe without
// folder when it can be read (it needs the same user), else the kernel's
// command name (cut to 15 characters).
std::string ProcessExeName(uint32_t pid, const std::string& comm) {
  std::vector<char> buffer(4096);
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (n > 0) {
    std::string path(buffer.data(), static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  return comm;
}

}  // namespace

int GetWindowsVersion() {
  return 0;
}

std::string WindowsVersionText(int version) {
  if (version < 0 || version >= static_cast<int>(WindowsVersionTexts.size()))
    return "You need an update!";
  return WindowsVersionTexts[static_cast<size_t>(version)];
}

std::string GetWindowsVersionName(bool addX64) {
  std::string name = OsReleasePrettyName();
  if (name.empty()) {
    struct utsname info {};
    if (::uname(&info) == 0)
      name = std::string(info.sysname) + " " + info.release;
    else
      name = WindowsVersionText(0);
  }
  if (addX64 && IsWow64()) name += " x64";
  return name;
}

bool IsWindowsXPOrLater() {
  return true;
}
bool IsWindowsVistaOrLater() {
  return true;
}
bool IsWow64() {
  return false;
}

bool GetParentProcessEntry(TProcessEntry& entry) {
  std::string comm;
  uint32_t parent = 0;
  if (!ReadProcStat(static_cast<uint32_t>(::getpid()), comm, parent) || parent == 0) return false;
  std::string parentComm;
  uint32_t grandParent = 0;
  if (!ReadProcStat(parent, parentComm, grandParent)) return false;
  entry.ProcessID = parent;
  entry.ParentProcessID = grandParent;
  entry.ExeFile = ProcessExeName(parent, parentComm);
  return true;
}

std::string GetParentProcessName() {
  TProcessEntry entry;
  return GetParentProcessEntry(entry) ? entry.ExeFile : std::string();
}

bool GetParentProcessID(uint32_t& id) {
  TProcessEntry entry;
  if (!GetParentProcessEntry(entry)) return false;
  id = entry.ProcessID;
  return true;
}

std::string GetWindowsUserName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  struct passwd pwd {};
  struct passwd* result = nullptr;
  if (::getpwuid_r(::geteuid(), &pwd, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_name)
    return {};
  return result->pw_name;
}

bool GetWindowsUserNameEx(int, std::string& name) {
  name.clear();
  return false;
}

std::string GetTempFileNameWithPrefix(const std::string& prefix) {
  return CreateUniqueFile(GetWindowsTempPath() + prefix + "XXXXXX");
}

}  // namespace kx
