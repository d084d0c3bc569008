// The run-time library's text, number and conversion routines with the rules
// the system's code was written against: 1-based positions, Pos answering 0
// for "absent", Copy clamping past the end, ASCII-only case folding, '.' as
// the decimal separator and the conversion error texts of the run time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiChars.h"
#include "platform/FormatSettings.h"

namespace kx {

using TBytes = std::vector<uint8_t>;

// The line break written by the run-time text routines (TStrings.Text, AdjustLineBreaks).
inline constexpr std::string_view sLineBreak = "\r\n";

// ---------------------------------------------------------------------------
// Integers

std::string IntToStr(int64_t value);
// Raises EConvertError "'<text>' is not a valid integer value". Accepts leading
// blanks, a sign, decimal digits, or hexadecimal after "$", "0x" or "0X".
int32_t StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);
[[nodiscard]] bool TryStrToInt(std::string_view text, int32_t& value);
int64_t StrToInt64(std::string_view text);
int64_t StrToInt64Def(std::string_view text, int64_t defaultValue);
[[nodiscard]] bool TryStrToInt64(std::string_view text, int64_t& value);
// The start of an integer in the run time's text form: leading blanks, an
// optional sign and an optional "$", "x", "X", "0x" or "0X" that makes the
// digits hexadecimal. Answers the index of the first digit (text.size() when
// nothing follows the prefix).
size_t ScanIntegerPrefix(std::string_view text, bool& negative, bool& hex);

// Upper-case hexadecimal, at least `digits` digits; a negative value shows its
// two's complement in 32 (int32_t) or 64 (int64_t) bits.
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(int64_t value, int digits);
std::string IntToHex(uint32_t value, int digits);
std::string IntToHex(uint64_t value, int digits);

// ---------------------------------------------------------------------------
// Floating point ('.' decimal separator unless settings say otherwise)

// General format with 15 significant digits: "0.1", "1E20", "1.5E-7"; NAN, INF, -INF.
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
// Raises EConvertError "'<text>' is not a valid floating point value". Accepts
// leading and trailing blanks, a sign, digits with one decimal separator and an
// optional exponent (E or e, optional sign).
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloatDef(std::string_view text, double defaultValue);
[[nodiscard]] bool TryStrToFloat(std::string_view text, double& value);
[[nodiscard]] bool TryStrToFloat(std::string_view text, double& value,
                                 const TFormatSettings& settings);
// Picture formats: '0' digit, '#' optional digit, '.' decimal point, ','
// thousands (anywhere left of the point), "E+"/"E-"/"e+"/"e-" exponent,
// quoted literals, and up to three ';'-separated sections (positive;negative;zero).
std::string FormatFloat(std::string_view format, double value);
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings);

// ---------------------------------------------------------------------------
// Format with an argument list

// One argument of Format. Strings are held by view: the argument must outlive
// the Format call (temporaries in the call expression do).
class TVarRec {
 public:
  enum class TKind { vtInteger, vtInt64, vtUInt64, vtExtended, vtString, vtChar, vtPointer };

  TVarRec(int value) : FKind(TKind::vtInteger), FInt(value) {}
  TVarRec(unsigned value) : FKind(TKind::vtInt64), FInt(value) {}
  TVarRec(long value) : FKind(TKind::vtInt64), FInt(value) {}
  TVarRec(long long value) : FKind(TKind::vtInt64), FInt(value) {}
  TVarRec(unsigned long value) : FKind(TKind::vtUInt64), FUInt(value) {}
  TVarRec(unsigned long long value) : FKind(TKind::vtUInt64), FUInt(value) {}
  TVarRec(double value) : FKind(TKind::vtExtended), FFloat(value) {}
  TVarRec(char value) : FKind(TKind::vtChar), FText(&FCharStore, 1), FCharStore(value) {}
  TVarRec(const char* value) : FKind(TKind::vtString), FText(value ? value : "") {}
  TVarRec(std::string_view value) : FKind(TKind::vtString), FText(value) {}
  TVarRec(const std::string& value) : FKind(TKind::vtString), FText(value) {}
  TVarRec(const void* value) : FKind(TKind::vtPointer), FPointer(value) {}
  TVarRec(const TVarRec& other);
  TVarRec& operator=(const TVarRec& other);

  TKind Kind() const { return FKind; }
  int64_t AsInt64() const { return FInt; }
  uint64_t AsUInt64() const { return FUInt; }
  double AsFloat() const { return FFloat; }
  std::string_view AsString() const { return FText; }
  const void* AsPointer() const { return FPointer; }

 private:
  TKind FKind;
  int64_t FInt = 0;
  uint64_t FUInt = 0;
  double FFloat = 0;
  std::string_view FText;
  const void* FPointer = nullptr;
  char FCharStore = 0;
};

// "%" [index ":"] ["-"] [width] ["." precision] type, with width and precision
// also as "*" (taken from the arguments). Types: d (decimal, precision = minimum
// digits), u (unsigned 32/64 bits), x (upper-case hex), e (scientific, precision
// = significant digits, default 15, three exponent digits), f (fixed, default 2
// decimals), g (general, default 15 significant digits), n (fixed with thousands
// separators), m (money in the settings' currency form, precision = decimals,
// default CurrencyDecimals), p (pointer), s (string, precision = maximum
// characters); "%%" is
// a percent sign. A specifier that does not suit its argument raises
// EConvertError "Format '<format>' invalid or incompatible with argument"; a
// missing argument raises EConvertError "No argument for format '<format>'".
std::string Format(std::string_view format, std::initializer_list<TVarRec> args);
std::string Format(std::string_view format, std::span<const TVarRec> args);
std::string Format(std::string_view format, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings);

// ---------------------------------------------------------------------------
// Text: case, comparison, trimming

// ASCII letters only; every other byte is kept.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Comparisons answer < 0, 0 or > 0.
int CompareStr(std::string_view a, std::string_view b);   // byte order
int CompareText(std::string_view a, std::string_view b);  // ASCII upper-cased, byte order
bool SameText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// The list sorting order: ASCII lower-cased, then byte order.
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Characters with codes up to 32 (' ') are removed from both ends.
std::string Trim(std::string_view text);

// ---------------------------------------------------------------------------
// Text: 1-based positions

// 1-based position of the first occurrence of substr in text; 0 when absent or
// when substr is empty.
int Pos(std::string_view substr, std::string_view text);
// The same from position offset (1-based); 0 when offset is below 1 or past the end.
int PosEx(std::string_view substr, std::string_view text, int offset = 1);
// Up to count characters from position index (1-based); an index below 1 counts
// as 1, anything past the end is clamped; a negative count gives "".
std::string Copy(std::string_view text, int index, int count);
// Copy from index to the end.
std::string Copy(std::string_view text, int index);
// Removes up to count characters from position index; nothing when index is
// out of 1..Length.
void Delete(std::string& text, int index, int count);
// Inserts source before position index (clamped to 1..Length+1).
void Insert(std::string_view source, std::string& text, int index);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
std::string StringReplace(std::string_view text, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags);

std::string StringOfChar(char ch, int count);
std::string DupeString(std::string_view text, int count);

// 'it''s' form: quote, text with each quote doubled, quote.
std::string QuotedStr(std::string_view text);
std::string AnsiQuotedStr(std::string_view text, char quote);
// The reverse of AnsiQuotedStr. A text that does not start with the quote, or
// whose quoted part runs to the end without ending in the quote, comes back
// unchanged; text after the closing quote is dropped ("'a'b" gives "a").
std::string AnsiDequotedStr(std::string_view text, char quote);
// Reads a quoted text starting at text[pos] (which must be the quote) and moves
// pos past the closing quote (to the end when unterminated). Doubled quotes
// inside become one. Answers "" (pos unchanged) when text[pos] is not the quote.
std::string AnsiExtractQuotedStr(std::string_view text, size_t& pos, char quote);

// 1-based position of the last character of text that is in delimiters; 0 when none.
int LastDelimiter(std::string_view delimiters, std::string_view text);
// Whether the character at 1-based index is in delimiters.
bool IsDelimiter(std::string_view delimiters, std::string_view text, int index);

// Every CR, LF or CR LF becomes the given line break (CR LF by default).
std::string AdjustLineBreaks(std::string_view text, std::string_view lineBreak = sLineBreak);

bool StartsStr(std::string_view subText, std::string_view text);
bool EndsStr(std::string_view subText, std::string_view text);
bool StartsText(std::string_view subText, std::string_view text);
bool EndsText(std::string_view subText, std::string_view text);
bool ContainsStr(std::string_view text, std::string_view subText);
bool ContainsText(std::string_view text, std::string_view subText);

// ---------------------------------------------------------------------------
// Booleans

// "True"/"False", or "-1"/"0" when useBoolStrs is false.
std::string BoolToStr(bool value, bool useBoolStrs = false);

// The run time's forms of routines whose plain names the core text library
// gives other meanings (TrimLeft/TrimRight of blanks only, StrToBool of the
// first letter). Reach them as rtl::TrimLeft and so on.
namespace rtl {
// Characters with codes up to 32 removed from the start / the end.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// "True"/"False" in any case, or a number (0 = false, anything else true).
// Raises EConvertError "'<text>' is not a valid boolean value".
bool StrToBool(std::string_view text);
bool StrToBoolDef(std::string_view text, bool defaultValue);
[[nodiscard]] bool TryStrToBool(std::string_view text, bool& value);
}  // namespace rtl

// ---------------------------------------------------------------------------
// Process environment

// The variable's value, or "" when it is not set.
std::string GetEnvironmentVariable(const std::string& name);
// Suspends the calling thread.
void Sleep(uint32_t milliseconds);

}  // namespace kx
