#include "core/system/DigestUtils.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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
