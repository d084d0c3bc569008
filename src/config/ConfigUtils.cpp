#include "config/ConfigUtils.h"

#include <ctime>

#include "platform/SysUtils.h"

namespace kx::config {

void SplitToStrings(TStrings& list, const std::string& text, const std::string& separators) {
  list.Clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (separators.find(text[i]) != std::string::npos) {
      list.Add(Trim(text.substr(start, i - start)));
      start = i + 1;
    } else if (i + 1 == text.size()) {
      list.Add(Trim(text.substr(start)));
    }
  }
}

void ParseArchetypePath(TStrings& list, const std::string& path) {
  list.Clear();
  std::string separators = "/[]";
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (separators.find(c) != std::string::npos) {
      const std::string piece = Trim(path.substr(start, i - start));
      if (!piece.empty()) list.Add((c == ']' ? "Qualifier:" : "Name:") + piece);
      separators = c == '[' ? "]" : "/[";
      start = i + 1;
    } else if (i + 1 == path.size()) {
      const std::string piece = Trim(path.substr(start));
      if (!piece.empty()) list.Add("Name:" + piece);
    }
  }
}

std::string JoinStrings(const TStrings& list, char separator) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) text += separator;
    text += Trim(list[i]);
  }
  return text;
}

int32_t IntegerAt(const TStrings& list, int index) {
  if (index < 0 || index >= list.Count()) return 0;
  return StrToInt(list[index]);
}

int32_t GetTimeZoneBias() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return 0;
  return static_cast<int32_t>(-local.tm_gmtoff / 60);
}

TDateTime LocalTimeToUTC(TDateTime value) {
  return value + GetTimeZoneBias() / (24.0 * 60.0);
}

TDateTime UTCToLocalTime(TDateTime value) {
  return value - GetTimeZoneBias() / (24.0 * 60.0);
}

}  // namespace kx::config
