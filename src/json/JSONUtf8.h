// UTF-8 helpers of the JSON reader and writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::json_detail {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[at],
// or 0 when the bytes there are not one (a stray continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF or a cut-off sequence).
inline size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const size_t left = text.size() - at;
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  auto tail = [&](size_t i) { return i < left && (byte(i) & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) return tail(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 2) return 0;
    const unsigned char b1 = byte(1);
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) return 0;
    return tail(1) && tail(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 2) return 0;
    const unsigned char b1 = byte(1);
    if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) return 0;
    return tail(1) && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

inline void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Appends the code point of a \u escape. A high surrogate followed by a low one
// (pending holds the high one between the two calls) becomes one character; a
// surrogate without its partner becomes U+FFFD, since UTF-8 cannot carry it.
class TUtf16Joiner {
 public:
  void Add(std::string& out, uint32_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      Flush(out);
      FHigh = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (FHigh) {
        AppendUtf8(out, 0x10000 + ((FHigh - 0xD800) << 10) + (unit - 0xDC00));
        FHigh = 0;
      } else {
        AppendUtf8(out, 0xFFFD);
      }
      return;
    }
    Flush(out);
    AppendUtf8(out, unit);
  }
  // Call before anything other than a \u escape is appended, and at the end.
  void Flush(std::string& out) {
    if (FHigh) AppendUtf8(out, 0xFFFD);
    FHigh = 0;
  }

 private:
  uint32_t FHigh = 0;
};

// Whether a string's text can go out as it stands: no control character, no
// double quote, no backslash and only well-formed UTF-8.
inline bool JSONTextIsPlain(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 32 || c == '"' || c == '\\') return false;
      ++i;
      continue;
    }
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

inline const char* kJSONHexDigits = "0123456789abcdef";

// The escape of a control character or of a byte outside valid UTF-8:
// \b \t \n \f \r, or \u00 and two lower-case hexadecimal digits.
inline std::string JSONEscapeOf(unsigned char c) {
  switch (c) {
    case 8:
      return "\\b";
    case 9:
      return "\\t";
    case 10:
      return "\\n";
    case 12:
      return "\\f";
    case 13:
      return "\\r";
    default:
      break;
  }
  std::string s = "\\u00";
  s += kJSONHexDigits[c >> 4];
  s += kJSONHexDigits[c & 15];
  return s;
}

}  // namespace kx::json_detail
