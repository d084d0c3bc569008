#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "platform/Exception.h"

namespace kx {

// ---------------------------------------------------------------------------
// TEncoding

TEncodingPtr TEncoding::GetDefault() {
  // Created on first use, never changed: safe to share between threads.
  static const TEncodingPtr shared = std::make_shared<TEncoding>();
  return shared;
}
TEncodingPtr TEncoding::GetASCII() {
  return GetDefault();
}
TEncodingPtr TEncoding::GetUTF8() {
  return GetDefault();
}
TEncodingPtr TEncoding::GetEncoding(int codePage) {
  return std::make_shared<TEncoding>();
}
TEncodingPtr TEncoding::CreateOwned() {
  return std::make_shared<TEncoding>();
}

bool TEncoding::IsStandardEncoding(const TEncoding* encoding) {
  return encoding != nullptr && encoding == GetDefault().get();
}

TBytes TEncoding::GetBytes(std::string_view text) const {
  return TBytes(text.begin(), text.end());
}

std::string TEncoding::GetString(const TBytes& bytes) const {
  return std::string(bytes.begin(), bytes.end());
}

std::string TEncoding::GetString(const uint8_t* bytes, size_t count) const {
  return count == 0 ? std::string() : std::string(reinterpret_cast<const char*>(bytes), count);
}

// ---------------------------------------------------------------------------
// Character sets

std::string CodePageToCharsetName(int codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 20127:
      return "US-ASCII";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 874:
      return "WINDOWS-874";
    default:
      break;
  }
  if (codePage >= 1250 && codePage <= 1258) return "WINDOWS-" + std::to_string(codePage);
  if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

namespace encoding_detail {

struct TIconvCloser {
  void operator()(void* cd) const {
    if (cd) iconv_close(static_cast<iconv_t>(cd));
  }
};
using TIconvHandle = std::unique_ptr<void, TIconvCloser>;

enum class TConvertResult { Ok, UnknownCharset, InvalidText };

TConvertResult Convert(std::string_view text, const std::string& from, const std::string& to,
                       std::string& out) {
  iconv_t raw = iconv_open(to.c_str(), from.c_str());
  if (raw == reinterpret_cast<iconv_t>(-1)) return TConvertResult::UnknownCharset;
  TIconvHandle cd(raw);
  out.clear();
  if (text.empty()) return TConvertResult::Ok;
  std::string buffer(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (true) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t r =
        iconv(raw, inLeft ? &in : nullptr, inLeft ? &inLeft : nullptr, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (r != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush any shift state.
        outPtr = buffer.data();
        outLeft = buffer.size();
        iconv(raw, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        return TConvertResult::Ok;
      }
      continue;
    }
    if (errno == E2BIG) continue;        // the buffer was full: go on with the rest
    return TConvertResult::InvalidText;  // EILSEQ or EINVAL (truncated sequence)
  }
}

}  // namespace encoding_detail

bool TryConvertCharset(std::string_view text, const std::string& fromCharset,
                       const std::string& toCharset, std::string& result) {
  std::string out;
  if (encoding_detail::Convert(text, fromCharset, toCharset, out) !=
      encoding_detail::TConvertResult::Ok)
    return false;
  result = std::move(out);
  return true;
}

std::string ConvertCharset(std::string_view text, const std::string& fromCharset,
                           const std::string& toCharset) {
  std::string out;
  switch (encoding_detail::Convert(text, fromCharset, toCharset, out)) {
    case encoding_detail::TConvertResult::Ok:
      return out;
    case encoding_detail::TConvertResult::UnknownCharset:
      throw EEncodingError("Unsupported character set conversion from " + fromCharset + " to " +
                           toCharset);
    case encoding_detail::TConvertResult::InvalidText:
      break;
  }
  throw EEncodingError("Invalid " + fromCharset + " text");
}

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16

TUtf8Char ReadUtf8Char(std::string_view text, size_t at) {
  TUtf8Char c;
  const auto b0 = static_cast<unsigned char>(text[at]);
  char32_t min;
  if (b0 < 0x80) {
    c.CodePoint = b0;
    return c;
  } else if (b0 < 0xC0) {
    c.Fault = TUtf8Fault::Stray;
    return c;
  } else if (b0 < 0xE0) {
    c.LeadLength = 2;
    c.CodePoint = b0 & 0x1F;
    min = 0x80;
  } else if (b0 < 0xF0) {
    c.LeadLength = 3;
    c.CodePoint = b0 & 0x0F;
    min = 0x800;
  } else if (b0 < 0xF8) {
    c.LeadLength = 4;
    c.CodePoint = b0 & 0x07;
    min = 0x10000;
  } else {
    c.Fault = TUtf8Fault::BadLead;
    return c;
  }
  for (size_t k = 1; k < c.LeadLength; ++k) {
    if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
      c.CodePoint = 0;
      c.Fault = TUtf8Fault::CutShort;
      return c;
    }
    c.CodePoint = (c.CodePoint << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  c.Length = c.LeadLength;
  if (c.CodePoint < min)
    c.Fault = TUtf8Fault::Overlong;
  else if (c.CodePoint > 0x10FFFF)
    c.Fault = TUtf8Fault::BeyondUnicode;
  else if (c.CodePoint >= 0xD800 && c.CodePoint <= 0xDFFF)
    c.Fault = TUtf8Fault::Surrogate;
  return c;
}

namespace encoding_detail {

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool Utf8To16(std::string_view text, std::u16string& out, TUtf8Policy policy) {
  out.clear();
  out.reserve(text.size());
  return DecodeUtf8(text, policy, [&out](char32_t cp) { AppendUtf16(out, cp); });
}

bool Utf16To8(std::u16string_view text, std::string& out, bool strict) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

}  // namespace encoding_detail

void AppendUtf8(std::string& out, char32_t cp) {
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

size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const TUtf8Char c = ReadUtf8Char(text, at);
  return c.Fault == TUtf8Fault::None ? c.Length : 0;
}

bool IsValidUtf8(std::string_view text) {
  return DecodeUtf8(text, TUtf8Policy::Strict, [](char32_t) {});
}

size_t Utf8CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  encoding_detail::Utf8To16(text, out, TUtf8Policy::Replace);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  encoding_detail::Utf16To8(text, out, false);
  return out;
}

bool TryUtf8ToUtf16(std::string_view text, std::u16string& result) {
  std::u16string out;
  if (!encoding_detail::Utf8To16(text, out, TUtf8Policy::Strict)) return false;
  result = std::move(out);
  return true;
}

bool TryUtf16ToUtf8(std::u16string_view text, std::string& result) {
  std::string out;
  if (!encoding_detail::Utf16To8(text, out, true)) return false;
  result = std::move(out);
  return true;
}

}  // namespace kx
