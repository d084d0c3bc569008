#include "transport/IPText.h"

#include <cstdio>

#include "platform/Exception.h"

namespace kx {

namespace ip_text_detail {

constexpr const char* kUnit = "transport\\IPText";

std::string Format(const char* pattern, const std::string& a) {
  const int size = std::snprintf(nullptr, 0, pattern, a.c_str());
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, a.c_str());
  return text;
}

std::string Format(const char* pattern, const std::string& a, int b) {
  const int size = std::snprintf(nullptr, 0, pattern, a.c_str(), b);
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, a.c_str(), b);
  return text;
}

}  // namespace ip_text_detail

std::string NthPiece(const std::string& text, int n, char separator) {
  if (n < 1) return {};
  size_t start = 0;
  for (int piece = 1; piece < n; ++piece) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) return {};
    start = at + 1;
  }
  const size_t end = text.find(separator, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int CountChar(const std::string& text, char ch) {
  int count = 0;
  for (const char c : text) count += c == ch;
  return count;
}

std::string RemoveChars(const std::string& text, const std::string& set) {
  std::string result;
  for (const char c : text)
    if (set.find(c) == std::string::npos) result.push_back(c);
  return result;
}

bool OnlyDigits(const std::string& text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string IPTextTo12Digits(const std::string& text) {
  using ip_text_detail::Format;
  if (text.size() > 15)
    RaiseAssertion(
        Format("Illegal length for IPString![%s(%d)]", text, static_cast<int>(text.size())),
        ip_text_detail::kUnit, __LINE__);
  if (CountChar(text, '.') != 3)
    RaiseAssertion(Format("Must include exactly 3 dots! [%s]", text), ip_text_detail::kUnit,
                   __LINE__);
  std::string digits;
  for (int i = 1; i <= 4; ++i) {
    const std::string piece = NthPiece(text, i, '.');
    if (piece.empty() || piece.size() > 3)
      throw Exception(
          Format("IPAddress must include 4 pieces of length 1..3. IPAddressString[%s]", text));
    if (piece.size() > 1 && piece[0] == '0')
      throw Exception(Format("Leading zero not allowed. IPAddressString[%s]", text));
    digits += std::string(3 - piece.size(), '0') + piece;
  }
  return RemoveChars(digits, ".");
}

void Check12Digits(const std::string& digits, const std::string& shown) {
  using ip_text_detail::Format;
  if (digits.size() != 12)
    RaiseAssertion(Format("Illegal length for IPString![%s (Length:%d) ]", shown,
                          static_cast<int>(digits.size())),
                   ip_text_detail::kUnit, __LINE__);
  for (int group = 0; group < 4; ++group) {
    const std::string triplet = digits.substr(static_cast<size_t>(group) * 3, 3);
    if (!OnlyDigits(triplet))
      throw Exception("IP Address contains illegal symbols. IPAddressString[" + shown + "]");
    if (std::stoi(triplet) >= 256)
      throw Exception(Format("Triplets must be of range 0..255  IPAddressString[%s]", shown));
  }
}

void ValidateIPText(const std::string& text) {
  Check12Digits(IPTextTo12Digits(text), text);
}

int IPOctet(const std::string& text, int index) {
  ValidateIPText(text);
  if (index < 1 || index > 4) return 0;
  return std::stoi(IPTextTo12Digits(text).substr(static_cast<size_t>(index - 1) * 3, 3));
}

bool IsValidIPText(const std::string& text) {
  try {
    ValidateIPText(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kx
