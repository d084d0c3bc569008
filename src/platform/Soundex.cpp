#include "platform/Soundex.h"

namespace kx {

namespace {

// The Soundex digit of a character: 0 for vowels, Y and anything that is not
// a letter, -1 for H and W (they keep the previous digit).
int SoundexDigit(char c) {
  static constexpr std::string_view Digits = "01230120022455012623010202";  // A..Z
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return 0;
  if (c == 'H' || c == 'W') return -1;
  return Digits[static_cast<size_t>(c - 'A')] - '0';
}

}  // namespace

std::string Soundex(std::string_view text) {
  if (text.empty()) return {};
  char first = text[0];
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  std::string code(1, first);
  int previous = SoundexDigit(text[0]);
  for (size_t i = 1; i < text.size() && code.size() < 4; ++i) {
    const int digit = SoundexDigit(text[i]);
    if (digit < 0) continue;
    if (digit > 0 && digit != previous) code += static_cast<char>('0' + digit);
    previous = digit;
  }
  code.resize(4, '0');
  return code;
}

}  // namespace kx
