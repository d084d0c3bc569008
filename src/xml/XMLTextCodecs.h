// The small text codecs of the lightweight XML model: UTF-8 conversions,
// escaping and unescaping of character data, two trimming functions and the
// XML date-time text, which many subsystems store and exchange.
//
// Strings are byte strings unless a function takes or gives UTF-16 text.
// Every function is stateless and safe on any thread. An empty input gives an
// empty result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace kx {

// Lenient, never raises: one byte per decoded character (Latin-1 mapping);
// characters above 0xFF, stray continuation bytes and three-byte sequences
// become "?"; a NUL byte ends the input.
std::string UTF8BytesToAnsi(std::string_view text);
// Every byte of 0x80 and more as its two-byte UTF-8 form (the byte taken as a
// Latin-1 code point).
std::string AnsiToUTF8Bytes(std::string_view text);
// Strict: raises Exception "UTF decode failed : <reason>" with "bad encoding",
// "overlong sequence" or "unicode char too large for WIDE".
std::u16string UTF8BytesToWide(std::string_view text);
// Each UTF-16 unit up to the first NUL unit as one to three bytes (surrogates
// are encoded one by one).
std::string WideToUTF8Bytes(std::u16string_view text);
// count units at text; empty for a null pointer or a count of 0 or less.
std::string WideToUTF8Bytes(const char16_t* text, int count);

// Replaces " & ' < > by their entities and the control characters other than
// tab, line feed, form feed and carriage return by decimal character references.
std::string XMLEscape(std::string_view text);
// Resolves the five entities and decimal or hexadecimal character references
// (written as UTF-8); other ampersands are kept as described in the codec.
std::string XMLUnescape(std::string_view text);
// Removes every character below space.
std::string StripControlChars(std::string_view text);
// Removes leading tab, line feed, carriage return and space.
std::string TrimLeadingWhitespace(std::string_view text);

// "yyyy-mm-dd" for a value without time of day, else
// "yyyy-mm-ddThh:nn:ss.zzzZ" of the value converted from local time to UTC.
std::string XMLDateTimeToText(TDateTime value);
// Reads a date, optionally followed by "T" and a time with an optional fraction
// and zone designator; a text with "Z" or an offset names an instant and gives
// its local time, so that text written by XMLDateTimeToText reads back as the
// value it was written from. A text without designator is local time as it
// stands. Raises EConvertError
// "XML DateTime conversion error (<text>)" for a malformed text and the date
// or time encoding error for values out of range.
TDateTime XMLTextToDateTime(const std::string& text);

}  // namespace kx
