// Small questions about the machine and the process: the operating system's
// release, the parent process, the user running the process and unique
// temporary files.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Windows versions are numbered 0..21; this system runs on Linux, where the
// number is always 0 ("Unknown") and the version name is the OS release.
int GetWindowsVersion();
// "Unknown", "Windows 95", ... "Windows 2016 Server "; "You need an update!" for
// numbers outside the table.
std::string WindowsVersionText(int version);
// The operating system's release name ("Debian GNU/Linux 12 (bookworm)"), from
// /etc/os-release, else the kernel's name and release. addX64 appends " x64"
// only for a 32-bit process on a 64-bit system, which never applies here.
std::string GetWindowsVersionName(bool addX64);
// The version gates of service configuration: a current Linux system ranks
// above both.
bool IsWindowsXPOrLater();
bool IsWindowsVistaOrLater();
// True for a 32-bit process on a 64-bit system: never on this build.
bool IsWow64();

struct TProcessEntry {
  uint32_t ProcessID = 0;
  uint32_t ParentProcessID = 0;
  std::string ExeFile;  // executable file name without folder
};

// The process that started this one; false when there is none (it has ended
// and the process was re-parented to init, or /proc cannot be read).
[[nodiscard]] bool GetParentProcessEntry(TProcessEntry& entry);
std::string GetParentProcessName();
[[nodiscard]] bool GetParentProcessID(uint32_t& id);

// Name of the user running the process (effective user); empty when it cannot
// be read.
std::string GetWindowsUserName();
// Extended name formats do not exist here: false and an empty name.
[[nodiscard]] bool GetWindowsUserNameEx(int format, std::string& name);

// A new, empty, uniquely named file (mode 0600) in the system's temporary
// folder whose name begins with prefix; raises EOSError on failure.
std::string GetTempFileNameWithPrefix(const std::string& prefix);

}  // namespace kx
