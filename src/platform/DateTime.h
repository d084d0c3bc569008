// The run-time library's date and time: TDateTime is a double of days since
// 1899-12-30 00:00, the fraction being the time of day. Before that day the
// value is negative and the time of day is the absolute fraction: -1.25 is
// 1899-12-29 06:00. Every routine here honours that, so arithmetic across
// 1899-12-30 stays right.
//
// All routines are thread safe (they use localtime_r/timegm and no shared state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FormatSettings.h"

namespace kx {

using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerHour = 60;
inline constexpr int SecsPerMin = 60;
inline constexpr int MSecsPerSec = 1000;
inline constexpr int MinsPerDay = HoursPerDay * MinsPerHour;
inline constexpr int SecsPerDay = MinsPerDay * SecsPerMin;
inline constexpr int MSecsPerDay = SecsPerDay * MSecsPerSec;
inline constexpr double OneHour = 1.0 / HoursPerDay;
inline constexpr double OneMinute = 1.0 / MinsPerDay;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;
// 1970-01-01 as a TDateTime.
inline constexpr double UnixDateDelta = 25569.0;

// Day numbers of DayOfWeek (1 = Sunday) and of DayOfTheWeek (ISO: 1 = Monday).
inline constexpr int DayMonday = 1;
inline constexpr int DaySunday = 7;

// ---------------------------------------------------------------------------
// Encoding and decoding. Years 1..9999.

// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int year, int month, int day);
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// Hour 0..23, minutes and seconds 0..59, milliseconds 0..999.
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
[[nodiscard]] bool TryEncodeTime(int hour, int minute, int second, int millisecond,
                                 TDateTime& value);
// Raises EConvertError "Invalid argument to date encode" or "... time encode".
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);
[[nodiscard]] bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

// Whole milliseconds since 0001-01-01 00:00 (the value rounded to the nearest
// millisecond), and back. Arithmetic on these is exact in real time.
int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(int64_t milliseconds);

// ---------------------------------------------------------------------------
// Calendar

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DaysInMonth(TDateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// ISO: 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(TDateTime value);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime StartOfTheDay(TDateTime value);
// 23:59:59.999 of the day.
TDateTime EndOfTheDay(TDateTime value);

// ---------------------------------------------------------------------------
// Clock (local time of the system zone unless named UTC)

TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime NowUTC();
// The system's monotonic millisecond counter, 32 bits, wrapping after about 49.7 days.
uint32_t GetTickCount();
uint64_t GetTickCount64();

// ---------------------------------------------------------------------------
// Arithmetic (exact in real time, also across 1899-12-30)

TDateTime IncYear(TDateTime value, int numberOfYears = 1);
// Keeps the time; a day beyond the new month's end becomes its last day.
TDateTime IncMonth(TDateTime value, int numberOfMonths = 1);
TDateTime IncWeek(TDateTime value, int numberOfWeeks = 1);
TDateTime IncDay(TDateTime value, int numberOfDays = 1);
TDateTime IncHour(TDateTime value, int64_t numberOfHours = 1);
TDateTime IncMinute(TDateTime value, int64_t numberOfMinutes = 1);
TDateTime IncSecond(TDateTime value, int64_t numberOfSeconds = 1);
TDateTime IncMilliSecond(TDateTime value, int64_t numberOfMilliSeconds = 1);

// Whole units between the two values, never negative.
int64_t DaysBetween(TDateTime now, TDateTime then);
int64_t HoursBetween(TDateTime now, TDateTime then);
int64_t MinutesBetween(TDateTime now, TDateTime then);
int64_t SecondsBetween(TDateTime now, TDateTime then);
int64_t MilliSecondsBetween(TDateTime now, TDateTime then);

// -1, 0 or 1; values less than one millisecond apart are equal.
int CompareDateTime(TDateTime a, TDateTime b);
bool SameDateTime(TDateTime a, TDateTime b);
bool SameDate(TDateTime a, TDateTime b);
bool SameTime(TDateTime a, TDateTime b);

// ---------------------------------------------------------------------------
// Text

// Specifiers (letters in any case): c, d, dd, ddd, dddd, ddddd, dddddd, m, mm,
// mmm, mmmm (minutes right after h/hh), yy, yyyy, h, hh (12-hour with a later
// am/pm, a/p or ampm), n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, "/" and
// ":" (the separators of the settings), '...' and "..." literals; e and ee the
// year within its era (at least one or two digits), g the first letter and gg
// the whole era name of the settings.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);
// "c": the short date, then the long time unless the time is 00:00:00.
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);

// Dates in the order of ShortDateFormat (day, month, year by default) with the
// DateSeparator; the year may be omitted (the current year) or two-digit (the
// century window). Times: hours[:minutes[:seconds[.milliseconds]]] with an
// optional AM/PM. Raise EConvertError "'<text>' is not a valid date", "... time",
// "... date and time".
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
[[nodiscard]] bool TryStrToDate(std::string_view text, TDateTime& value);
[[nodiscard]] bool TryStrToDate(std::string_view text, TDateTime& value,
                                const TFormatSettings& settings);
TDateTime StrToDateDef(std::string_view text, TDateTime defaultValue);
TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings);
[[nodiscard]] bool TryStrToTime(std::string_view text, TDateTime& value);
[[nodiscard]] bool TryStrToTime(std::string_view text, TDateTime& value,
                                const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
[[nodiscard]] bool TryStrToDateTime(std::string_view text, TDateTime& value);
[[nodiscard]] bool TryStrToDateTime(std::string_view text, TDateTime& value,
                                    const TFormatSettings& settings);
TDateTime StrToDateTimeDef(std::string_view text, TDateTime defaultValue);

// ---------------------------------------------------------------------------
// Unix time and the system time zone

// Seconds since 1970-01-01 00:00 of the same clock (no zone conversion).
int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(int64_t seconds);
// Unix seconds to local time and back, with the system zone's rules at that time.
TDateTime UnixToLocalDateTime(int64_t seconds);
int64_t LocalDateTimeToUnix(TDateTime value);

// The system zone's bias now, in minutes, with the sign convention UTC = local
// + bias (so a zone ten hours ahead of UTC has bias -600); daylight saving
// included while in effect.
int LocalTimeZoneBias();
// The bias in effect at the given local date-time.
int LocalTimeZoneBiasAt(TDateTime localValue);
// Local date-time to UTC and back with the zone's rules in effect at that
// date-time (daylight saving included). A local time that falls into a
// daylight-saving gap is taken as standard time.
TDateTime LocalToUniversalTime(TDateTime localValue);
TDateTime UniversalToLocalTime(TDateTime utcValue);

}  // namespace kx
