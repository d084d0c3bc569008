// Small helpers shared by the text functions of the core library. Internal: other
// libraries use the functions of the public text headers instead.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace kx::textdetail {

constexpr char UnitKxString[] = "lib\\util\\kxString";

constexpr bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr unsigned char Code(char c) {
  return static_cast<unsigned char>(c);
}
// White space in the sense of the run-time library's trim: every code of 32 or less.
constexpr bool IsTrimSpace(char c) {
  return Code(c) <= 32;
}

// The n characters at a and at b are the same but for ASCII case.
inline bool SameAscii(const char* a, const char* b, size_t n) {
  return SameText(std::string_view(a, n), std::string_view(b, n));
}

// The run-time library's Copy: 1-based Index, clipped to the text; a count below 1
// or an index past the end gives an empty text.
inline std::string CopyFrom(const std::string& s, long long Index, long long Count) {
  if (Index < 1) Index = 1;
  if (Count < 1 || Index > static_cast<long long>(s.size())) return {};
  return s.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

// 1-based position of the first occurrence of Sub in s, 0 when absent or Sub empty.
inline size_t PosOf(const std::string& Sub, const std::string& s) {
  if (Sub.empty()) return 0;
  const size_t p = s.find(Sub);
  return p == std::string::npos ? 0 : p + 1;
}

// Lines as the run-time library's string list reads a text: CR, LF or CR LF end a
// line, and a line end at the very end adds no empty line.
inline std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  const size_t n = Text.size();
  size_t start = 0;
  while (start < n) {
    size_t end = start;
    while (end < n && Text[end] != '\r' && Text[end] != '\n') ++end;
    lines.push_back(Text.substr(start, end - start));
    if (end < n) {
      if (Text[end] == '\r' && end + 1 < n && Text[end + 1] == '\n') ++end;
      ++end;
    }
    start = end;
  }
  return lines;
}

}  // namespace kx::textdetail
