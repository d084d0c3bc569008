// Date and time procedures used across the system: the RFC 1123 date of web
// and mail headers (with the small text-scanning procedures it needs),
// date-time comparisons, ages in whole years, formatting with the configured
// date and time formats, and deadlines on the millisecond tick counter.
//
// Everything here is thread safe; the configured-format providers are guarded
// by a lock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace kx {

class TStrings;

// ---------------------------------------------------------------------------
// RFC 1123 dates

// "ddd, dd mmm yyyy hh:nn:ss GMT" with English day and month abbreviations.
// The value is a local date-time; it is converted to UTC before it is written,
// so that the "GMT" label is true.
std::string FormatRFC1123Date(TDateTime localValue);
// The same routine under the name the transport and HL7 code use.
inline std::string RFC1123DateText(TDateTime localValue) {
  return FormatRFC1123Date(localValue);
}
// Reads "[ddd,] dd mmm yyyy hh:nn[:ss[.fff]] GMT" (the day name optional) and
// answers the local date-time of that UTC moment, so that a date written by
// FormatRFC1123Date reads back as the value it was written from. A zone other
// than "GMT" raises EConvertError "Expected GMT time zone."; an unknown month
// or an invalid date or time raises EConvertError.
TDateTime ParseRFC1123Date(std::string_view text);

// ---------------------------------------------------------------------------
// Small text scanning

// The text before the first delimiter (all of it when there is none); that
// part and every delimiter directly after it are removed from text.
std::string FetchToken(std::string& text, char delimiter);
// The same with a set of delimiter characters, where a delimiter between
// double quotes does not end the token (the quotes stay in the token).
std::string FetchTokenOutsideQuotes(std::string& text, std::string_view delimiters);
// FetchToken with a blank, converted with ValInt.
int32_t FetchInt(std::string& text);
// The run time's value conversion with its error position ignored: leading
// blanks, a sign, decimal digits (or hexadecimal after "$" or "0x"); the value
// of the digits read before the first character that does not fit; 0 when
// there are none.
int32_t ValInt(std::string_view text);
// 1-based position of word among the blank-separated words of words, compared
// exactly; 0 when absent.
int WordIndex(std::string_view word, std::string_view words);
// A to Z lowered, every other byte unchanged.
std::string LowerCaseASCII(std::string_view text);
// A blank or a tab.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
// Blanks and tabs removed from both ends.
std::string TrimBlanks(std::string_view text);
// Characters with codes 0 to 32 removed from both ends.
std::string TrimControl(std::string_view text);
// -1, 0 or 1.
inline int CompareInt(int64_t a, int64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Tick deadlines (the system's 32-bit millisecond tick counter)

// Milliseconds since system start, wrapping after about 49.7 days.
inline uint32_t TickCount() {
  return GetTickCount();
}
// The current tick count plus milliseconds (wrapping).
uint32_t TickDeadline(uint32_t milliseconds);
// True once the current tick count minus deadline, as a signed 32-bit number,
// is 0 or more; right across the counter's wrap for deadlines up to about
// 24.8 days ahead.
bool TickDeadlinePassed(uint32_t deadline);
// The same test against a given tick count.
constexpr bool TickDeadlinePassed(uint32_t deadline, uint32_t tickCount) {
  return static_cast<int32_t>(tickCount - deadline) >= 0;
}

// ---------------------------------------------------------------------------
// Comparisons: values less than one millisecond apart are equal.

bool IsAfter(TDateTime a, TDateTime b);
bool IsAfterOrEqual(TDateTime a, TDateTime b);
bool IsBefore(TDateTime a, TDateTime b);
bool IsBeforeOrEqual(TDateTime a, TDateTime b);
// low < value < high; with inclusive, low <= value <= high.
bool DateTimeInRange(bool inclusive, TDateTime value, TDateTime low, TDateTime high);
// Now (local) is later than a / earlier than a.
bool IsPast(TDateTime a);
bool IsFuture(TDateTime a);
bool DateTimesDiffer(TDateTime a, TDateTime b);

// The same comparisons under the names the transport and HL7 code use.
inline bool DateTimeAfter(TDateTime a, TDateTime b) {
  return IsAfter(a, b);
}
inline bool DateTimeSameOrAfter(TDateTime a, TDateTime b) {
  return IsAfterOrEqual(a, b);
}
inline bool DateTimeBefore(TDateTime a, TDateTime b) {
  return IsBefore(a, b);
}
inline bool DateTimeSameOrBefore(TDateTime a, TDateTime b) {
  return IsBeforeOrEqual(a, b);
}
// The value is later than the current local time.
inline bool DateTimeInFuture(TDateTime value) {
  return IsFuture(value);
}

// ---------------------------------------------------------------------------
// Ages

// years = the whole years from earlier to later: the calendar years between
// them, less one when earlier is later than later moved back by that many
// years (so a 29 February birthday completes a year on 1 March in other
// years); true when later is not before earlier.
[[nodiscard]] bool TryYearsBetween(int& years, TDateTime later, TDateTime earlier);
// The same years; later before earlier is an assertion failure.
int YearsBetween(TDateTime later, TDateTime earlier);
// "N/A" when birth is not before reference or the calendar years differ by 120
// or more; otherwise "<n> years"; "Error in calculation" when anything fails.
std::string AgeText(TDateTime reference, TDateTime birth);

// ---------------------------------------------------------------------------
// Configured formats

// Where the configured date and time formats come from. The framework installs
// providers at start-up (its HTML date and time format settings); until then
// the platform's short date format and short time format apply. Passing an
// empty function restores the default.
using TConfiguredFormatProvider = std::function<std::string()>;
void SetConfiguredDateFormatProvider(TConfiguredFormatProvider provider);
void SetConfiguredTimeFormatProvider(TConfiguredFormatProvider provider);

// The value formatted with the configured date format / time format.
std::string FormatConfiguredDate(TDateTime value);
std::string FormatConfiguredTime(TDateTime value);
inline std::string DateToConfiguredText(TDateTime value) {
  return FormatConfiguredDate(value);
}

// ---------------------------------------------------------------------------
// Time zone and month names

// Local date-time to UTC and back, with the system zone's rules in effect at
// that date-time (daylight saving included).
TDateTime LocalTimeToUTC(TDateTime localValue);
TDateTime UTCToLocalTime(TDateTime utcValue);

// Clears the list and adds "January" to "December", each with its month number
// (int) as the attached object. A null list is an assertion failure.
void FillMonthNames(TStrings* list);

}  // namespace kx
