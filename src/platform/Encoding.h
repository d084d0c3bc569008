// Text encodings. The system code page is UTF-8, and the system's text is
// byte strings: TEncoding therefore converts between strings and byte arrays
// without changing any byte, whatever code page it stands for. Conversion
// between named character sets (for the places that really convert) goes
// through iconv.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"
#include "platform/SysUtils.h"

namespace kx {

class TEncoding;
using TEncodingPtr = std::shared_ptr<TEncoding>;

// Thread safe: the shared instance is created on first use and never changes.
class TEncoding : public TObject {
 public:
  // The one shared pass-through instance.
  static TEncodingPtr GetASCII();
  static TEncodingPtr GetDefault();
  static TEncodingPtr GetUTF8();
  // A new instance of its own (a holder keeps it alive as long as it needs it).
  static TEncodingPtr GetEncoding(int codePage);
  static TEncodingPtr CreateOwned();
  // True for the shared instance.
  static bool IsStandardEncoding(const TEncoding* encoding);
  static bool IsStandardEncoding(const TEncodingPtr& encoding) {
    return IsStandardEncoding(encoding.get());
  }

  TBytes GetBytes(std::string_view text) const;
  std::string GetString(const TBytes& bytes) const;
  std::string GetString(const uint8_t* bytes, size_t count) const;
};

// iconv's name of a Windows code page number: 1252 "WINDOWS-1252", 28591
// "ISO-8859-1", 65001 "UTF-8", 20127 "US-ASCII", 1200 "UTF-16LE"; 874 and
// 1250..1258 "WINDOWS-<n>", 28592..28605 "ISO-8859-<n>"; others "CP<n>".
std::string CodePageToCharsetName(int codePage);

// Converts text between two character sets as iconv names them. Raises
// EEncodingError "Unsupported character set conversion from <a> to <b>" for a
// name iconv does not know and EEncodingError "Invalid <a> text" for bytes that
// are not valid in the source set or have no form in the target set.
std::string ConvertCharset(std::string_view text, const std::string& fromCharset,
                           const std::string& toCharset);
[[nodiscard]] bool TryConvertCharset(std::string_view text, const std::string& fromCharset,
                                     const std::string& toCharset, std::string& result);

// The one UTF-8 decoder. ReadUtf8Char reads one sequence and says what is
// wrong with it, if anything; DecodeUtf8 runs it over a text under a policy.
// Codecs with leniency of their own read sequence by sequence and decide per
// fault.
enum class TUtf8Fault : uint8_t {
  None,           // a well-formed sequence
  Stray,          // a continuation byte (0x80..0xBF) where a character starts
  BadLead,        // 0xF8..0xFF, which start no sequence
  CutShort,       // a continuation byte is missing: another byte or the end comes first
  Overlong,       // a longer form than the code point needs (every 0xC0 and 0xC1 lead)
  Surrogate,      // U+D800..U+DFFF, which UTF-8 does not carry
  BeyondUnicode,  // above U+10FFFF
};
struct TUtf8Char {
  // What the bytes spell: set for None, Overlong, Surrogate and BeyondUnicode.
  char32_t CodePoint = 0;
  // The sequence length the first byte announces: 1 for ASCII, Stray and BadLead.
  uint8_t LeadLength = 1;
  // The bytes the sequence takes: LeadLength when they are all there, else 1.
  uint8_t Length = 1;
  TUtf8Fault Fault = TUtf8Fault::None;
};
// The sequence that starts at text[at]; at must be below text.size().
TUtf8Char ReadUtf8Char(std::string_view text, size_t at);

// What DecodeUtf8 does with a malformed sequence.
enum class TUtf8Policy : uint8_t {
  Strict,   // stops: DecodeUtf8 answers false
  Replace,  // emits U+FFFD for its first byte and goes on with the next byte
};
// Calls emit(char32_t) for every character of text. False when the Strict
// policy met a malformed sequence (emit has then seen the characters before it).
template <class TEmit>
bool DecodeUtf8(std::string_view text, TUtf8Policy policy, TEmit&& emit) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      emit(static_cast<char32_t>(b));
      ++i;
      continue;
    }
    const TUtf8Char c = ReadUtf8Char(text, i);
    if (c.Fault == TUtf8Fault::None) {
      emit(c.CodePoint);
      i += c.Length;
    } else if (policy == TUtf8Policy::Strict) {
      return false;
    } else {
      emit(char32_t{0xFFFD});
      ++i;
    }
  }
  return true;
}

bool IsValidUtf8(std::string_view text);
// The characters of a UTF-8 text as a display counts them: every byte that is
// not a continuation byte, so a malformed byte counts as one character.
size_t Utf8CharacterCount(std::string_view text);
// Appends the UTF-8 form of a code point below U+110000. A surrogate (a lone
// UTF-16 unit) gets its three-byte form; callers that must not write one
// check for it first.
void AppendUtf8(std::string& out, char32_t cp);
// The length (1 to 4) of the well-formed UTF-8 sequence that starts at
// text[at], or 0 when the bytes there are not one (a stray continuation byte,
// an overlong form, a surrogate, a value above U+10FFFF or a cut-off sequence).
// at must be below text.size().
size_t Utf8SequenceLength(std::string_view text, size_t at);
// UTF-8 to UTF-16 and back. Malformed input (invalid UTF-8, lone surrogates)
// becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Strict forms: false for malformed input.
[[nodiscard]] bool TryUtf8ToUtf16(std::string_view text, std::u16string& result);
[[nodiscard]] bool TryUtf16ToUtf8(std::u16string_view text, std::string& result);

}  // namespace kx
