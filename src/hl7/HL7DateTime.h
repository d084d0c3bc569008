// HL7 v2 date and time texts: TS (time stamp), DT (date) and TM (time), their
// time zones, and their conversions to and from date-time values.
//
// A date-time value (TDateTime) is local clock time. A TS that carries a time
// and a zone is moved from its zone to the local zone when it is read, so that
// values read from different zones compare correctly; a TS without a zone is
// taken as local time. Message scripts call these routines by these names and
// argument orders.
//
// All routines are reentrant and may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace kx {

// The value parsers return for an empty or unreadable text (10 November 1817).
inline constexpr TDateTime HL7NullDate = -30000.0;

using TStringArray = std::vector<std::string>;

// A TS taken apart. Year 0 or less: unreadable; -1 (-1.0): the part is absent.
struct TTSRec {
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
  double FractionalSecond = 0.0;
  std::string TimeZone;  // "+hhmm" or "-hhmm", or empty
};

// ---- Parsing to a date-time value

// The null date for a text shorter than 4 characters (blanks removed) or an
// invalid date. A time of exactly 24:00 is the midnight that ends the day; any
// other time of day out of range leaves the date alone (no time, no zone).
// Raises EHL7DateTimeConversion for characters other than digits and one "."
// at position 15 and for 5 digits, and EHL7DateTimeTimeZoneInvalid for a
// malformed zone after a time.
TDateTime HL7TSToTDateTime(const std::string& TS);
TDateTime HL7TSToTDateTimeDef(const std::string& TS, TDateTime Default);
[[nodiscard]] bool ParseValidHL7TS(const std::string& TS, TDateTime& Value);
bool IsHL7TSValid(const std::string& TS);
[[nodiscard]] bool TryHL7TSToDateTime(const std::string& TS, TDateTime& Value);
[[nodiscard]] bool TryHL7TSToDate(const std::string& TS, TDateTime& Value);
bool IsHL7DateStringNullorValid(const std::string& Text);
TDateTime HL7DTToTDateTime(const std::string& DT);
// The time of day; 1.0 (the end of the day) for 24:00; 0.0 when out of range.
TDateTime HL7TMToTDateTime(const std::string& TM);
double HL7TMToSeconds(const std::string& TM);

// ---- Formatting (precision index 0 "yyyy" ... 5 "yyyymmddhhnnss", 6 with
// milliseconds, 7 with ten-thousandths of a second)

std::string DateTimeToHL7TS(uint8_t Precision, bool AddZone, TDateTime Value);
std::string HL7NowToTS(uint8_t Precision, bool AddZone);
std::string TDateTimeToHL7DT(TDateTime Value);
std::string TDateTimeToHL7DateTimeAutoPrecision(TDateTime Value, bool IncludeZone);
// Precision 3 to 7; raises EHL7DateTimeConversion "Invalid precision" otherwise.
std::string DateTimeToHL7TM(uint8_t Precision, bool AddZone, TDateTime Value);

// ---- Parts and records

bool HL7DTDecode(const std::string& DT, int32_t& Year, int32_t& Month, int32_t& Day);
[[nodiscard]] bool TryHL7DTEncode(int32_t Year, int32_t Month, int32_t Day, std::string& DT);
std::string HL7DTEncode(int32_t Year, int32_t Month, int32_t Day);
bool HL7TMDecode(const std::string& TM, int32_t& Hour, int32_t& Minute, int32_t& Second,
                 double& Fraction);
[[nodiscard]] bool TryHL7TMEncode(int32_t Hour, int32_t Minute, int32_t Second, double Fraction,
                                  std::string& TM);
std::string HL7TMEncode(int32_t Hour, int32_t Minute, int32_t Second, double Fraction);
bool HL7TMGetFractionalSecond_withNumeratorDenominator(const std::string& TM, int64_t& Numerator,
                                                       int64_t& Denominator);
bool HL7TMGetFractionalSecond(const std::string& TM, double& Fraction);
bool HL7TSDecode(const std::string& TS, TTSRec& Rec);
[[nodiscard]] bool TryHL7TSRecEncode(const TTSRec& Rec, std::string& TS);
std::string HL7TSRecEncode(const TTSRec& Rec);
[[nodiscard]] bool TryHL7TSEncode(int32_t Year, int32_t Month, int32_t Day, int32_t Hour,
                                  int32_t Minute, int32_t Second, double Fraction, std::string& TS);
std::string HL7TSEncode(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute,
                        int32_t Second, double Fraction);
std::string HL7TSSetHour(const std::string& TS, const std::string& Hour);

// ---- Text slices

// 0 for 4 characters (zone removed), 1 for 6, 2 for 8, 3 for 10, 4 for 12, 5
// for 14, 6 for 16, else 7.
uint8_t HL7TSPrecisionOf(const std::string& TS);
std::string HL7TSToHL7DT(const std::string& TS);
std::string HL7TSToHL7TM(const std::string& TS);
std::string StripTimezone(const std::string& TS);
std::string HL7TSStripTimezone(const std::string& TS);
std::string HL7TMStripTimezone(const std::string& TM);
std::string HL7TimeZoneFromTS(const std::string& TS);
std::string HL7TimeZoneFromTM(const std::string& TM);
std::string HL7TSTruncateToPrecision(const std::string& TS, uint8_t Precision);
std::string StripCrazyTimeValuesFromDOB(const std::string& TS);
std::string HL7TSToSortableTimeStamp(const std::string& TS);
void HL7TSRangeHigh(std::string& TS);
void HL7TSRangeLow(std::string& TS);

// ---- Time zones (bias in minutes: UTC = local time + bias)

// The local zone now, "+hhmm" or "-hhmm"; UTC itself is "+0000".
std::string HL7LocalTimeZone();
std::string HL7LocalTimeZoneXML();
// Raises EHL7DateTimeTimeZoneMissing for an empty zone and
// EHL7DateTimeTimeZoneInvalid for a malformed one.
int32_t HL7TimeZoneToBiasMinutes(const std::string& Zone);
std::string HL7TSChangeTimeZone(const std::string& TS, const std::string& NewZone);
std::string HL7TSChangeTimeZoneToLocal(const std::string& TS);
std::string HL7TSToLocalTS(const std::string& TS, bool IncludeZone);
std::string AddSpecificTimezone(const std::string& TS, const std::string& Zone);
std::string AddLocalTimezone(const std::string& TS);
std::string AddConfigTimeZone(const std::string& TS);

// ---- Arithmetic and comparison

std::string HL7TSAddDay(const std::string& TS, int32_t Increment);
std::string HL7TSAddMonth(const std::string& TS, int32_t Increment);
std::string HL7TSAddYear(const std::string& TS, int32_t Increment);
std::string HL7DTAddDays(const std::string& DT, int32_t Days);
void LastFullMonth(std::string& StartDT, std::string& EndDT);
bool HL7TSSameOrAfter(const std::string& A, const std::string& B);
bool HL7TSBefore(const std::string& A, const std::string& B);
bool HL7TSSameOrBefore(const std::string& A, const std::string& B);
bool HL7TSInFuture(const std::string& TS);

// ---- Database, SQL and XML texts

// "'yyyy-mm-dd hh:mm:ss'", or NULL for an empty or unreadable TS.
std::string HL7TSToDatabaseText(const std::string& TS);
std::string HL7TSToSQLText(const std::string& TS);
std::string HL7TSToReverseGregorian(const std::string& TS);
std::string DateTimeXMLToString(TDateTime Value);
std::string HL7DateToXMLFormat(const std::string& TS);
std::string HL7TSToXMLDateTime(const std::string& TS);
std::string XMLDateTimeToHL7TS(const std::string& Text);

}  // namespace kx
