// Single-character helpers of the system's own text rules: ASCII-only case
// folding and hexadecimal digits. Everything here is constexpr and usable in
// constant expressions (the GUID parser relies on it).
#pragma once

namespace kx {

// The ASCII upper or lower case of c; every other byte comes back unchanged.
constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Whether c is a decimal digit (0-9) or an ASCII letter (a-z, A-Z).
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value (0 to 9) of a decimal digit; -1 for any other character.
constexpr int DecimalDigitValue(char c) {
  return (c >= '0' && c <= '9') ? c - '0' : -1;
}

// The value (0 to 15) of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sixteen digits in order, for writing hexadecimal.
inline constexpr char UpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char LowerHexDigits[] = "0123456789abcdef";

}  // namespace kx
