#include "core/system/SystemTexts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/system/SystemInfo.h"
#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/SysUtils.h"

namespace kx {

std::string CreateGUIDString() {
  // The registry form without its braces (it holds no blanks or brackets).
  const std::string text = GUIDToString(CreateGUID());
  return text.substr(1, text.size() - 2);
}

std::string CreateLowerGUIDString() {
  return LowerCase(CreateGUIDString());
}

std::string RFC822DateTime() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  return text;
}

// True only when: the first "@" comes after the first character; every
// character is a letter, a digit or one of & - . @ _ ~; there is no "..",
// "@." or ".@"; the text neither ends in "." or a digit nor starts with "-" or
// "."; and the part after the first "@" (at most 255 characters of it) is
// longer than 3 characters with a "." after its first character.
bool IsValidEMailAddress(const std::string& text) {
  const int at = Pos("@", text);
  if (at <= 1) return false;
  for (char c : text) {
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '&' && c != '-' && c != '.' && c != '@' && c != '_' && c != '~')
      return false;
  }
  if (Pos("..", text) > 0 || Pos("@.", text) > 0 || Pos(".@", text) > 0) return false;
  const char last = text.back();
  if (last == '.' || (last >= '0' && last <= '9')) return false;
  if (text.front() == '-' || text.front() == '.') return false;
  const std::string domain = Copy(text, at + 1, 255);
  return domain.size() > 3 && Pos(".", domain) > 1;
}

namespace {

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A mountinfo field with its octal escapes ("\\040" for a blank) decoded.
std::string MountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The device of the mount that holds path: its source when that is a device
// node (file systems such as btrfs give their files an anonymous st_dev),
// else the mount's own major:minor.
bool MountDevice(const std::string& path, unsigned& major, unsigned& minor) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  size_t bestLength = 0;
  bool found = false;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint;
    fields >> id >> parent >> numbers >> root >> mountPoint;
    mountPoint = MountField(mountPoint);
    const bool under = path == mountPoint || mountPoint == "/" ||
                       (path.rfind(mountPoint, 0) == 0 && path.size() > mountPoint.size() &&
                        path[mountPoint.size()] == '/');
    if (!under || mountPoint.size() < bestLength) continue;
    const size_t separator = line.find(" - ");
    std::string fsType, source;
    if (separator != std::string::npos)
      std::istringstream(line.substr(separator + 3)) >> fsType >> source;
    struct stat node {};
    if (source.rfind("/dev/", 0) == 0 && ::stat(source.c_str(), &node) == 0 &&
        S_ISBLK(node.st_mode)) {
      major = ::major(node.st_rdev);
      minor = ::minor(node.st_rdev);
    } else if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) {
      continue;
    }
    bestLength = mountPoint.size();
    found = true;
  }
  return found;
}

}  // namespace

bool IsRemovableBlockDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path link =
      fs::path(sysRoot) / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
  fs::path device = fs::canonical(link, error);
  if (error) return false;
  // A partition's removable mark is its disk's.
  if (fs::exists(device / "partition", error)) device = device.parent_path();
  return FirstLine(device / "removable") == "1";
}

bool IsRemovableDrive(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(fileName, error);
  if (error) return false;
  while (!fs::exists(path, error) && path.has_parent_path() && path != path.parent_path())
    path = path.parent_path();
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  unsigned major = 0, minor = 0;
  if (!MountDevice(real.string(), major, minor)) return false;
  return major != 0 && IsRemovableBlockDevice(major, minor);
}

std::string ComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) RaiseLastOSError();
  return name;
}

std::string WindowsVersionName() {
  return GetWindowsVersionName(true);
}

std::string WindowsUserName() {
  return GetWindowsUserName();
}

}  // namespace kx
