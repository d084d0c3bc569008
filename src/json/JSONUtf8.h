// UTF-8 and escape helpers of the JSON reader and writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AsciiChars.h"
#include "platform/Encoding.h"

namespace kx::json_detail {

// The UTF-8 coding itself is the platform's (platform/Encoding.h).
using ::kx::AppendUtf8;
using ::kx::Utf8SequenceLength;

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
  s += LowerHexDigits[c >> 4];
  s += LowerHexDigits[c & 15];
  return s;
}

// Walks the text of a JSON string in runs: plain(run) for each stretch that
// goes out as it stands (printable ASCII other than the double quote and the
// backslash, and well-formed UTF-8), escaped(text) for the escape of each
// other character (a control character, a quote, a backslash, or a byte that
// is not part of valid UTF-8).
template <class TPlain, class TEscaped>
void ForEachJSONRun(std::string_view text, TPlain&& plain, TEscaped&& escaped) {
  size_t run = 0;
  auto flush = [&](size_t end) {
    if (end > run) plain(text.substr(run, end - run));
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t n = Utf8SequenceLength(text, i)) {
        i += n;
        continue;
      }
    }
    flush(i);
    if (c == '"' || c == '\\') {
      const char pair[2] = {'\\', static_cast<char>(c)};
      escaped(std::string_view(pair, 2));
    } else {
      escaped(std::string_view(JSONEscapeOf(c)));
    }
    run = ++i;
  }
  flush(text.size());
}

}  // namespace kx::json_detail
