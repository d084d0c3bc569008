#include "xml/XMLTextCodecs.h"

#include <algorithm>
#include <cmath>

#include "core/text/DateTimeUtils.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace xml_codecs_detail {

[[noreturn]] void RaiseDecode(const char* reason) {
  throw Exception(std::string("UTF decode failed : ") + reason);
}

// The text of a character reference after "&#" up to (not including) the
// semicolon or the end: decimal digits, or "x" and hexadecimal digits; other
// characters are ignored. Values past the Unicode range are held just above it.
uint32_t CharacterReferenceValue(std::string_view body) {
  constexpr uint32_t kBeyond = 0x110000;
  uint32_t value = 0;
  const bool hex = !body.empty() && body[0] == 'x';
  for (size_t i = hex ? 1 : 0; i < body.size(); ++i) {
    const int digit =
        hex ? HexDigitValue(body[i]) : (body[i] >= '0' && body[i] <= '9' ? body[i] - '0' : -1);
    if (digit < 0) continue;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    if (value >= kBeyond) value = kBeyond;
  }
  return value;
}

// Reads exactly count digits at pos; false when one is missing.
bool ReadDigits(const std::string& text, size_t& pos, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i, ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  return true;
}

}  // namespace xml_codecs_detail

using namespace xml_codecs_detail;

std::string UTF8BytesToAnsi(std::string_view text) {
  // A NUL byte ends the input.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const TUtf8Char c = ReadUtf8Char(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    // Never raises, so here the lead byte alone decides how many bytes a
    // character takes, whether or not they are continuation bytes.
    switch (c.LeadLength) {
      case 1:
        if (c.Fault == TUtf8Fault::None)
          out += static_cast<char>(lead);
        else if (c.Fault == TUtf8Fault::Stray)
          out += '?';
        ++i;  // a byte that starts no sequence is dropped
        break;
      case 2:
        if (lead <= 0xC1) {  // the overlong leads are dropped
          ++i;
        } else {
          const unsigned char next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
          const uint32_t code = (static_cast<uint32_t>(lead - 0xC0) << 6) | (next & 0x3Fu);
          out += code > 0xFF ? '?' : static_cast<char>(code);
          i += i + 1 < n ? 2 : 1;
        }
        break;
      case 3:
        out += '?';
        i = std::min(n, i + 3);
        break;
      default:  // four-byte leads are dropped; their continuation bytes then show as stray
        ++i;
    }
  }
  return out;
}

std::string AnsiToUTF8Bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each byte is the ISO 8859-1 character of the same code.
  for (const char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::u16string UTF8BytesToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const TUtf8Char c = ReadUtf8Char(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    // Strict, but the UTF-16 result holds lone surrogates, the overlong leads
    // 0xC0 and 0xC1 are skipped alone, and every four-byte lead is "too large".
    if (c.LeadLength == 4 || (c.Fault == TUtf8Fault::BadLead && lead <= 0xFD))
      RaiseDecode("unicode char too large for WIDE");
    if (c.LeadLength == 2 && lead <= 0xC1) {
      ++i;
      continue;
    }
    switch (c.Fault) {
      case TUtf8Fault::None:
      case TUtf8Fault::Surrogate:
        out += static_cast<char16_t>(c.CodePoint);
        i += c.Length;
        break;
      case TUtf8Fault::Overlong:
        RaiseDecode("overlong sequence");
      default:
        RaiseDecode("bad encoding");
    }
  }
  return out;
}

std::string WideToUTF8Bytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char16_t c : text) {
    if (c == 0) break;
    AppendUtf8(out, c);
  }
  return out;
}

std::string WideToUTF8Bytes(const char16_t* text, int count) {
  if (!text || count <= 0) return {};
  return WideToUTF8Bytes(std::u16string_view(text, static_cast<size_t>(count)));
}

std::string XMLEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        if (b >= 0x01 && b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D) {
          out += "&#";
          out += IntToStr(b);
          out += ';';
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string XMLUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto entityAt = [&](size_t at, std::string_view name) {
    return text.substr(at, name.size()) == name;
  };
  while (i < n) {
    const char c = text[i];
    if (c != '&' || i + 1 >= n) {
      out += c;
      ++i;
      continue;
    }
    const char next = text[i + 1];
    if (next == '#') {
      size_t end = text.find(';', i + 2);
      const size_t bodyEnd = end == std::string_view::npos ? n : end;
      const uint32_t code = CharacterReferenceValue(text.substr(i + 2, bodyEnd - (i + 2)));
      if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        out += '?';
      else
        AppendUtf8(out, code);
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    if (next == 'a' || next == 'g' || next == 'l' || next == 'q') {
      const size_t at = i + 1;
      if (next == 'a' && entityAt(at, "amp;")) {
        out += '&';
        i = at + 4;
      } else if (next == 'a' && entityAt(at, "apos;")) {
        out += '\'';
        i = at + 5;
      } else if (next == 'g' && entityAt(at, "gt;")) {
        out += '>';
        i = at + 3;
      } else if (next == 'l' && entityAt(at, "lt;")) {
        out += '<';
        i = at + 3;
      } else if (next == 'q' && entityAt(at, "quot;")) {
        out += '"';
        i = at + 5;
      } else {
        i = at;  // the ampersand is dropped; copying goes on with the letter
      }
      continue;
    }
    out += c;
    out += next;
    i += 2;
  }
  return out;
}

std::string StripControlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  return out;
}

std::string TrimLeadingWhitespace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == ' '))
    ++i;
  return std::string(text.substr(i));
}

std::string XMLDateTimeToText(TDateTime value) {
  int year, month, day, hour, minute, second, millisecond;
  if (value == std::trunc(value)) {
    DecodeDate(value, year, month, day);
    return Format("%.4d-%.2d-%.2d", {year, month, day});
  }
  // The text says "Z", so the instant written is the UTC one.
  DecodeDateTime(LocalTimeToUTC(value), year, month, day, hour, minute, second, millisecond);
  return Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ",
                {year, month, day, hour, minute, second, millisecond});
}

TDateTime XMLTextToDateTime(const std::string& text) {
  auto fail = [&text]() { throw EConvertError("XML DateTime conversion error (" + text + ")"); };
  size_t pos = 0;
  auto at = [&](char c) { return pos < text.size() && text[pos] == c; };
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  if (!ReadDigits(text, pos, 4, year)) fail();
  if (at('-')) {
    ++pos;
    if (!ReadDigits(text, pos, 2, month)) fail();
    if (at('-')) {
      ++pos;
      if (!ReadDigits(text, pos, 2, day)) fail();
    }
  }
  int zoneSign = 0, zoneHours = 0, zoneMinutes = 0;
  if (at('T')) {
    ++pos;
    if (!ReadDigits(text, pos, 2, hour)) fail();
    if (at(':')) {
      ++pos;
      if (!ReadDigits(text, pos, 2, minute)) fail();
      if (at(':')) {
        ++pos;
        if (!ReadDigits(text, pos, 2, second)) fail();
        if (at('.')) {
          ++pos;
          int digits = 0;
          while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 3) millisecond = millisecond * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
          }
          if (digits == 0) fail();
          for (int scale = digits; scale < 3; ++scale) millisecond *= 10;
        }
      }
    }
    if (at('+') || at('-')) {
      zoneSign = at('+') ? 1 : -1;
      ++pos;
      if (!ReadDigits(text, pos, 2, zoneHours)) fail();
      if (at(':')) {
        ++pos;
        if (!ReadDigits(text, pos, 2, zoneMinutes)) fail();
      }
    } else if (at('Z')) {
      ++pos;
    }
  }
  if (pos != text.size()) fail();
  TDateTime value = EncodeDateTime(year, month, day, hour, minute, second, millisecond);
  if (zoneSign != 0) {
    (void)EncodeTime(zoneHours, zoneMinutes, 0,
                     0);  // an offset of 24 hours or more is out of range
    value = IncMinute(value, -static_cast<int64_t>(zoneSign) * (zoneHours * 60 + zoneMinutes));
  }
  return value;
}

}  // namespace kx
