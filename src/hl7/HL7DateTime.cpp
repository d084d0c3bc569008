#include "hl7/HL7DateTime.h"

#include <cmath>
#include <cstdio>

#include "core/text/DateTimeUtils.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7Settings.h"
#include "platform/AsciiChars.h"
#include "platform/SysUtils.h"

namespace kx {

namespace hl7datetime_detail {

constexpr const char* DateTimeUnit = "lib\\hl7\\HL7DateTime";

[[noreturn]] void ConversionError(const std::string& message) {
  HL7RaiseError<EHL7DateTimeConversion>(nullptr, message);
}

// Two (or n) digits at a 0-based position, all known to be digits.
inline int Digits(const std::string& s, size_t pos, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (s[pos + i] - '0');
  return v;
}

// The run-time library's "read as a number": a decimal integer with an
// optional sign; Default when the text is not one.
int32_t NumberAt(const std::string& s, int index, int count, int32_t def) {
  return StrToIntDef(Copy(s, index, count), def);
}

std::string Pad(int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

// A zone text for a bias (UTC = local + bias): "+hhmm" ahead of UTC and for
// UTC itself, "-hhmm" behind it.
std::string ZoneText(int32_t bias, bool xml) {
  const char sign = bias <= 0 ? '+' : '-';
  const int32_t magnitude = bias < 0 ? -bias : bias;
  const int32_t hours = magnitude / 60;
  const int32_t minutes = magnitude - hours * 60;
  std::string text(1, sign);
  text += Pad(hours, 2);
  if (xml) text += ':';
  text += Pad(minutes, 2);
  return text;
}

double DayFraction(TDateTime value) {
  return std::fabs(value - std::trunc(value));
}

// 24:00 (or 2400, 240000) is the midnight at the end of the day.
bool IsEndOfDay(int hour, int minute, int second, int ms) {
  return hour == 24 && minute == 0 && second == 0 && ms == 0;
}

struct TClockTS {
  TDateTime Value = HL7NullDate;
  std::string Zone;  // the text from the first sign on
  bool HasTime = false;
};

// A TS read as the clock time it writes, with its zone text kept apart.
TClockTS ParseClock(const std::string& TS) {
  TClockTS result;
  std::string s;
  s.reserve(TS.size());
  for (char c : TS)
    if (c != ' ') s += c;
  size_t cut = s.find('-');
  size_t plus = s.find('+');
  if (plus != std::string::npos && (cut == std::string::npos || plus < cut)) cut = plus;
  std::string body = cut == std::string::npos ? s : s.substr(0, cut);
  if (cut != std::string::npos) result.Zone = s.substr(cut);
  if (body.size() < 4) return result;
  for (char c : body)
    if (c != '.' && !IsAsciiDigit(c)) ConversionError("Invalid chars in TS \"" + body + "\"");
  for (size_t i = 0; i < body.size(); ++i)
    if (body[i] == '.' && i != 14) ConversionError("Invalid decimal point in HL7TS");
  if (body.size() == 5) ConversionError("Invalid Number of digits \"" + body + "\"");
  const int year = Digits(body, 0, 4);
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  const size_t n = body.size();
  if (n >= 6) month = Digits(body, 4, 2);
  if (n >= 8) day = Digits(body, 6, 2);
  if (n >= 10) hour = Digits(body, 8, 2);
  if (n >= 12) minute = Digits(body, 10, 2);
  if (n >= 14) second = Digits(body, 12, 2);
  if (n >= 16 && body[14] == '.') {
    int digits[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && 15 + i < n; ++i) digits[i] = body[15 + i] - '0';
    ms = digits[0] * 100 + digits[1] * 10 + digits[2] + (digits[3] >= 5 ? 1 : 0);
    // A fraction that rounds up to the next second stays in this one.
    if (ms > 999) ms = 999;
  }
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) return result;
  result.Value = date;
  TDateTime time;
  if (IsEndOfDay(hour, minute, second, ms) && date < EncodeDate(9999, 12, 31))
    time = 1.0;
  else if (!TryEncodeTime(hour, minute, second, ms, time))
    return result;  // a time out of range leaves the date alone, without a time
  result.HasTime = n >= 10;
  result.Value = date + time;
  return result;
}

int ZoneStart(const std::string& TS) {
  size_t pos = TS.find('+');
  if (pos == std::string::npos) pos = TS.find('-');
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

}  // namespace hl7datetime_detail

namespace dtd = hl7datetime_detail;

// ---------------------------------------------------------------------------
// Parsing

TDateTime HL7TSToTDateTime(const std::string& TS) {
  const dtd::TClockTS clock = dtd::ParseClock(TS);
  if (clock.Value == HL7NullDate || !clock.HasTime || clock.Zone.empty()) return clock.Value;
  // The instant the TS names, as local time.
  const int32_t bias = HL7TimeZoneToBiasMinutes(clock.Zone);
  return UniversalToLocalTime(clock.Value + bias * OneMinute);
}

TDateTime HL7TSToTDateTimeDef(const std::string& TS, TDateTime Default) {
  try {
    const TDateTime value = HL7TSToTDateTime(TS);
    return value == HL7NullDate ? Default : value;
  } catch (const std::exception&) {
    return Default;
  }
}

bool ParseValidHL7TS(const std::string& TS, TDateTime& Value) {
  if (Trim(TS).empty()) return false;
  try {
    const TDateTime value = HL7TSToTDateTime(TS);
    if (value == HL7NullDate) return false;
    Value = value;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsHL7TSValid(const std::string& TS) {
  TDateTime value;
  return ParseValidHL7TS(TS, value);
}

bool TryHL7TSToDateTime(const std::string& TS, TDateTime& Value) {
  const TDateTime value = HL7TSToTDateTimeDef(TS, 0);
  if (value <= 0) return false;
  Value = value;
  return true;
}

bool TryHL7TSToDate(const std::string& TS, TDateTime& Value) {
  TDateTime value;
  if (!TryHL7TSToDateTime(TS, value)) return false;
  Value = std::trunc(value);
  return true;
}

bool IsHL7DateStringNullorValid(const std::string& Text) {
  if (Text.empty()) return true;
  if (Text.size() < 4) return false;
  for (char c : Text)
    if (c != '+' && c != '-' && !IsAsciiDigit(c)) return false;
  try {
    return HL7TSToTDateTime(Text) != HL7NullDate;
  } catch (const std::exception&) {
    return false;
  }
}

TDateTime HL7DTToTDateTime(const std::string& DT) {
  if (DT.empty()) return HL7NullDate;
  int32_t year;
  if (!TryStrToInt(Copy(DT, 1, 4), year)) return HL7NullDate;
  const int32_t month = dtd::NumberAt(DT, 5, 2, 1);
  const int32_t day = dtd::NumberAt(DT, 7, 2, 1);
  TDateTime value;
  return TryEncodeDate(year, month, day, value) ? value : HL7NullDate;
}

TDateTime HL7TMToTDateTime(const std::string& TM) {
  int32_t hour;
  if (!TryStrToInt(Copy(TM, 1, 2), hour)) return 0.0;
  const int32_t minute = TM.size() >= 3 ? dtd::NumberAt(TM, 3, 2, 0) : 0;
  const int32_t second = TM.size() >= 5 ? dtd::NumberAt(TM, 5, 2, 0) : 0;
  if (dtd::IsEndOfDay(hour, minute, second, 0)) return 1.0;
  TDateTime value;
  return TryEncodeTime(hour, minute, second, 0, value) ? value : 0.0;
}

double HL7TMToSeconds(const std::string& TM) {
  int32_t hour;
  if (!TryStrToInt(Copy(TM, 1, 2), hour)) return 0;
  const int32_t minute = TM.size() >= 3 ? dtd::NumberAt(TM, 3, 2, 0) : 0;
  const int32_t second = TM.size() >= 5 ? dtd::NumberAt(TM, 5, 2, 0) : 0;
  return hour * 3600.0 + minute * 60.0 + second;
}

// ---------------------------------------------------------------------------
// Formatting

std::string DateTimeToHL7TS(uint8_t Precision, bool AddZone, TDateTime Value) {
  if (Value == HL7NullDate) return {};
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(Value, year, month, day, hour, minute, second, ms);
  std::string text = dtd::Pad(year, 4);
  if (Precision >= 1) text += dtd::Pad(month, 2);
  if (Precision >= 2) text += dtd::Pad(day, 2);
  if (Precision >= 3) text += dtd::Pad(hour, 2);
  if (Precision >= 4) text += dtd::Pad(minute, 2);
  if (Precision >= 5) text += dtd::Pad(second, 2);
  if (Precision == 6) {
    text += '.';
    text += dtd::Pad(ms, 3);
  } else if (Precision >= 7) {
    const int64_t t = std::llround(dtd::DayFraction(Value) * 864000000.0);
    int64_t rest = t - hour * 36000000LL - minute * 600000LL - second * 10000LL;
    if (rest < 0) rest = 0;
    if (rest > 9999) rest = 9999;
    text += '.';
    text += dtd::Pad(rest, 4);
  }
  // The zone in effect at that date and time, so that the text names the
  // same instant whatever the daylight-saving state is now.
  if (AddZone && Precision >= 2) text += dtd::ZoneText(LocalTimeZoneBiasAt(Value), false);
  return text;
}

std::string HL7NowToTS(uint8_t Precision, bool AddZone) {
  return DateTimeToHL7TS(Precision, AddZone, Now());
}

std::string TDateTimeToHL7DT(TDateTime Value) {
  return DateTimeToHL7TS(2, false, Value);
}

std::string TDateTimeToHL7DateTimeAutoPrecision(TDateTime Value, bool IncludeZone) {
  if (Value == HL7NullDate) return {};
  const int64_t ms = std::llround(dtd::DayFraction(Value) * MSecsPerDay);
  return DateTimeToHL7TS(ms % MSecsPerDay != 0 ? 4 : 2, IncludeZone, Value);
}

std::string DateTimeToHL7TM(uint8_t Precision, bool AddZone, TDateTime Value) {
  if (Precision < 3 || Precision > 7) dtd::ConversionError("Invalid precision");
  int hour, minute, second, ms;
  DecodeTime(Value, hour, minute, second, ms);
  std::string text = dtd::Pad(hour, 2);
  if (Precision >= 4) text += dtd::Pad(minute, 2);
  if (Precision >= 5) text += dtd::Pad(second, 2);
  if (Precision == 6) {
    text += '.';
    text += dtd::Pad(ms, 3);
  } else if (Precision == 7) {
    const int64_t t = std::llround(dtd::DayFraction(Value) * 864000000.0);
    int64_t rest = t - hour * 36000000LL - minute * 600000LL - second * 10000LL;
    if (rest < 0) rest = 0;
    if (rest > 9999) rest = 9999;
    text += '.';
    text += dtd::Pad(rest, 4);
  }
  if (AddZone) text += HL7LocalTimeZone();
  return text;
}

// ---------------------------------------------------------------------------
// Parts and records

bool HL7DTDecode(const std::string& DT, int32_t& Year, int32_t& Month, int32_t& Day) {
  Year = dtd::NumberAt(DT, 1, 4, -1);
  Month = dtd::NumberAt(DT, 5, 2, -1);
  Day = dtd::NumberAt(DT, 7, 2, -1);
  return Year != -1;
}

bool TryHL7DTEncode(int32_t Year, int32_t Month, int32_t Day, std::string& DT) {
  DT.clear();
  const bool hasYear = Year >= 0, hasMonth = Month >= 0, hasDay = Day >= 0;
  if (Month == 0 || Day == 0) return false;
  if (!hasYear && (hasMonth || hasDay)) return false;
  if (!hasMonth && hasDay) return false;
  if (!hasYear) return true;
  TDateTime value;
  if (!hasMonth) {
    DT = dtd::Pad(Year, 4);
    return true;
  }
  if (!hasDay) {
    if (!TryEncodeDate(Year, Month, 1, value)) return false;
    DT = dtd::Pad(Year, 4) + dtd::Pad(Month, 2);
    return true;
  }
  if (!TryEncodeDate(Year, Month, Day, value)) return false;
  DT = dtd::Pad(Year, 4) + dtd::Pad(Month, 2) + dtd::Pad(Day, 2);
  return true;
}

std::string HL7DTEncode(int32_t Year, int32_t Month, int32_t Day) {
  std::string DT;
  if (!TryHL7DTEncode(Year, Month, Day, DT)) dtd::ConversionError("Invalid date");
  return DT;
}

bool HL7TMGetFractionalSecond_withNumeratorDenominator(const std::string& TM, int64_t& Numerator,
                                                       int64_t& Denominator) {
  const std::string digits = Copy(HL7TMStripTimezone(TM), 8);
  if (digits.empty()) {
    Numerator = 0;
    Denominator = 0;
    return false;
  }
  if (TM.size() < 7 || TM[6] != '.') dtd::ConversionError("Invalid TM - " + TM);
  Numerator = StrToInt64(digits);
  Denominator = std::llround(std::pow(10.0, static_cast<double>(digits.size())));
  return true;
}

bool HL7TMGetFractionalSecond(const std::string& TM, double& Fraction) {
  int64_t numerator, denominator;
  if (HL7TMGetFractionalSecond_withNumeratorDenominator(TM, numerator, denominator) &&
      denominator != 0) {
    Fraction = static_cast<double>(numerator) / static_cast<double>(denominator);
    return true;
  }
  Fraction = 0.0;
  return false;
}

bool HL7TMDecode(const std::string& TM, int32_t& Hour, int32_t& Minute, int32_t& Second,
                 double& Fraction) {
  const std::string time = HL7TMStripTimezone(TM);
  Hour = dtd::NumberAt(time, 1, 2, -1);
  Minute = dtd::NumberAt(time, 3, 2, -1);
  Second = dtd::NumberAt(time, 5, 2, -1);
  if (!HL7TMGetFractionalSecond(time, Fraction)) Fraction = -1.0;
  return Hour >= 0;
}

bool TryHL7TMEncode(int32_t Hour, int32_t Minute, int32_t Second, double Fraction,
                    std::string& TM) {
  TM.clear();
  if (Hour >= 24 || Minute >= 60 || Second >= 60) return false;
  if (Hour < 0) return true;
  TM = dtd::Pad(Hour, 2);
  if (Minute >= 0) TM += dtd::Pad(Minute, 2);
  if (Second >= 0) TM += dtd::Pad(Second, 2);
  if (Fraction >= 0.0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", Fraction);
    TM += '.';
    TM += std::string(buffer).substr(2);
  }
  return true;
}

std::string HL7TMEncode(int32_t Hour, int32_t Minute, int32_t Second, double Fraction) {
  std::string TM;
  if (!TryHL7TMEncode(Hour, Minute, Second, Fraction, TM)) dtd::ConversionError("Invalid TM");
  return TM;
}

bool HL7TSDecode(const std::string& TS, TTSRec& Rec) {
  Rec = TTSRec{};
  const int zone = dtd::ZoneStart(TS);
  std::string body = TS;
  if (zone >= 0) {
    body = TS.substr(0, static_cast<size_t>(zone));
    Rec.TimeZone = TS.substr(static_cast<size_t>(zone), 5);
  }
  Rec.Year = dtd::NumberAt(body, 1, 4, 0);
  if (Rec.Year < 1) return false;
  Rec.Month = dtd::NumberAt(body, 5, 2, -1);
  Rec.Day = dtd::NumberAt(body, 7, 2, -1);
  Rec.Hour = dtd::NumberAt(body, 9, 2, -1);
  Rec.Minute = dtd::NumberAt(body, 11, 2, -1);
  Rec.Second = dtd::NumberAt(body, 13, 2, -1);
  if (!HL7TMGetFractionalSecond(HL7TSToHL7TM(body), Rec.FractionalSecond))
    Rec.FractionalSecond = -1.0;
  return true;
}

bool TryHL7TSRecEncode(const TTSRec& Rec, std::string& TS) {
  std::string date, time;
  const bool dateOk = TryHL7DTEncode(Rec.Year, Rec.Month, Rec.Day, date);
  const bool timeOk = TryHL7TMEncode(Rec.Hour, Rec.Minute, Rec.Second, Rec.FractionalSecond, time);
  TS = date + time;
  return dateOk && timeOk;
}

std::string HL7TSRecEncode(const TTSRec& Rec) {
  std::string TS;
  if (!TryHL7TSRecEncode(Rec, TS)) dtd::ConversionError("Invalid HL7TS");
  return TS;
}

bool TryHL7TSEncode(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute,
                    int32_t Second, double Fraction, std::string& TS) {
  TTSRec rec;
  rec.Year = Year;
  rec.Month = Month;
  rec.Day = Day;
  rec.Hour = Hour;
  rec.Minute = Minute;
  rec.Second = Second;
  rec.FractionalSecond = Fraction;
  return TryHL7TSRecEncode(rec, TS);
}

std::string HL7TSEncode(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute,
                        int32_t Second, double Fraction) {
  std::string TS;
  if (!TryHL7TSEncode(Year, Month, Day, Hour, Minute, Second, Fraction, TS))
    dtd::ConversionError("Invalid HL7TS");
  return TS;
}

std::string HL7TSSetHour(const std::string& TS, const std::string& Hour) {
  Assert(Hour.size() == 2, "Invalid hour length", dtd::DateTimeUnit, __LINE__);
  Assert(IsAsciiDigit(Hour[0]) && IsAsciiDigit(Hour[1]), "Invalid hour format", dtd::DateTimeUnit,
         __LINE__);
  const uint8_t precision = HL7TSPrecisionOf(TS);
  TTSRec rec;
  if (precision >= 3 && precision <= 7 && HL7TSDecode(TS, rec)) {
    rec.Hour = dtd::Digits(Hour, 0, 2);
    return HL7TSRecEncode(rec);
  }
  return {};
}

// ---------------------------------------------------------------------------
// Text slices

uint8_t HL7TSPrecisionOf(const std::string& TS) {
  switch (HL7TSStripTimezone(TS).size()) {
    case 4:
      return 0;
    case 6:
      return 1;
    case 8:
      return 2;
    case 10:
      return 3;
    case 12:
      return 4;
    case 14:
      return 5;
    case 16:
      return 6;
    default:
      return 7;
  }
}

std::string HL7TSToHL7DT(const std::string& TS) {
  return TS.substr(0, 8);
}

std::string HL7TSToHL7TM(const std::string& TS) {
  return Copy(StripTimezone(TS), 9);
}

std::string StripTimezone(const std::string& TS) {
  size_t pos = TS.find('+');
  if (pos == std::string::npos) pos = TS.find('-');
  return pos == std::string::npos ? TS : TS.substr(0, pos);
}

std::string HL7TSStripTimezone(const std::string& TS) {
  if (TS.size() >= 5 && (TS[TS.size() - 5] == '+' || TS[TS.size() - 5] == '-'))
    return TS.substr(0, TS.size() - 5);
  return TS;
}

std::string HL7TMStripTimezone(const std::string& TM) {
  return HL7TSStripTimezone(TM);
}

std::string HL7TimeZoneFromTS(const std::string& TS) {
  if (TS.size() < 6) return {};
  const char sign = TS[TS.size() - 5];
  return sign == '+' || sign == '-' ? TS.substr(TS.size() - 5) : std::string();
}

std::string HL7TimeZoneFromTM(const std::string& TM) {
  return HL7TimeZoneFromTS(TM);
}

std::string HL7TSTruncateToPrecision(const std::string& TS, uint8_t Precision) {
  static constexpr size_t Lengths[8] = {4, 6, 8, 10, 12, 14, 18, 255};
  const size_t length = Lengths[Precision > 7 ? 7 : Precision];
  const int zone = Precision >= 7 ? -1 : dtd::ZoneStart(TS);
  std::string result =
      zone < 0 ? TS.substr(0, length) : TS.substr(0, static_cast<size_t>(zone)).substr(0, length);
  if (Precision >= 3 && Precision <= 6) result += HL7TimeZoneFromTS(TS);
  return result;
}

std::string StripCrazyTimeValuesFromDOB(const std::string& TS) {
  const std::string text = StripTimezone(TS);
  if (text.size() <= 4) return text;
  TTSRec rec;
  HL7TSDecode(text, rec);
  uint8_t precision;
  if (rec.Year <= 0) return {};
  if (rec.Month <= 0)
    precision = 0;
  else if (rec.Day <= 0)
    precision = 1;
  else if (rec.Hour <= 0)
    precision = 2;
  else if (rec.Minute <= 0)
    precision = 3;
  else if (rec.Second > 0)
    precision = 5;
  else
    precision = 4;
  return HL7TSTruncateToPrecision(text, precision);
}

std::string HL7TSToSortableTimeStamp(const std::string& TS) {
  TTSRec rec;
  HL7TSDecode(TS, rec);
  std::string text = rec.Year == -1 ? std::string("0000") : dtd::Pad(rec.Year, 4);
  for (int32_t part : {rec.Month, rec.Day, rec.Hour, rec.Minute})
    text += part == -1 ? "00" : dtd::Pad(part, 2);
  text += rec.Second == -1 ? "00" : dtd::Pad(rec.Second, 2);
  text += '.';
  text += rec.FractionalSecond == -1.0
              ? std::string("0000")
              : dtd::Pad(static_cast<int64_t>(std::trunc(rec.FractionalSecond * 10000)), 4);
  if (rec.TimeZone.size() == 5) text += rec.TimeZone;
  return text;
}

void HL7TSRangeHigh(std::string& TS) {
  if (TS.size() < 25) TS.append(25 - TS.size(), '9');
}

void HL7TSRangeLow(std::string& TS) {
  if (TS.size() < 25) TS.append(25 - TS.size(), '0');
}

// ---------------------------------------------------------------------------
// Time zones

std::string HL7LocalTimeZone() {
  return dtd::ZoneText(LocalTimeZoneBias(), false);
}

std::string HL7LocalTimeZoneXML() {
  return dtd::ZoneText(LocalTimeZoneBias(), true);
}

int32_t HL7TimeZoneToBiasMinutes(const std::string& Zone) {
  if (Zone.empty()) throw EHL7DateTimeTimeZoneMissing("TimeZone is missing");
  bool valid = Zone.size() == 5 && (Zone[0] == '+' || Zone[0] == '-');
  for (size_t i = 1; valid && i < 5; ++i) valid = IsAsciiDigit(Zone[i]);
  if (!valid) throw EHL7DateTimeTimeZoneInvalid("TimeZone \"" + Zone + "\" is invalid");
  const int32_t minutes = dtd::Digits(Zone, 1, 2) * 60 + dtd::Digits(Zone, 3, 2);
  return Zone[0] == '+' ? -minutes : minutes;
}

std::string HL7TSChangeTimeZone(const std::string& TS, const std::string& NewZone) {
  const std::string zone = HL7TimeZoneFromTS(TS);
  if (zone.empty()) return TS;
  const int32_t shift = HL7TimeZoneToBiasMinutes(zone) - HL7TimeZoneToBiasMinutes(NewZone);
  const TDateTime clock = dtd::ParseClock(TS).Value;
  if (clock == HL7NullDate) return TS;
  return DateTimeToHL7TS(HL7TSPrecisionOf(TS), false, clock + shift * OneMinute) + NewZone;
}

std::string HL7TSChangeTimeZoneToLocal(const std::string& TS) {
  return HL7TSChangeTimeZone(TS, HL7LocalTimeZone());
}

std::string HL7TSToLocalTS(const std::string& TS, bool IncludeZone) {
  const std::string local = HL7TSChangeTimeZoneToLocal(TS);
  return IncludeZone ? local : HL7TSStripTimezone(local);
}

std::string AddSpecificTimezone(const std::string& TS, const std::string& Zone) {
  const std::string trimmed = Trim(TS);
  if (!trimmed.empty() && trimmed.find('+') == std::string::npos &&
      trimmed.find('-') == std::string::npos)
    return trimmed + Zone;
  return trimmed;
}

std::string AddLocalTimezone(const std::string& TS) {
  return AddSpecificTimezone(TS, HL7LocalTimeZone());
}

std::string AddConfigTimeZone(const std::string& TS) {
  const std::string zone = HL7ConfiguredTimeZone();
  return AddSpecificTimezone(TS, zone.empty() ? HL7LocalTimeZone() : zone);
}

// ---------------------------------------------------------------------------
// Arithmetic and comparison

std::string HL7TSAddDay(const std::string& TS, int32_t Increment) {
  const std::string time = HL7TSToHL7TM(TS);
  int32_t year, month, day;
  HL7DTDecode(HL7TSToHL7DT(TS), year, month, day);
  if (year == -1) return {};
  if (month == -1) {
    month = 1;
    day = 1;
    if (Increment > 0) --Increment;
  } else if (day == -1) {
    day = 1;
    if (Increment > 0) --Increment;
  }
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) dtd::ConversionError("The date is invalid");
  try {
    int y, m, d;
    DecodeDate(date + Increment, y, m, d);
    return HL7DTEncode(y, m, d) + time;
  } catch (const std::exception& e) {
    ExceptionFactory().ReRaiseFrom(nullptr, e);
  }
}

std::string HL7TSAddMonth(const std::string& TS, int32_t Increment) {
  const std::string time = HL7TSToHL7TM(TS);
  int32_t year, month, day;
  HL7DTDecode(HL7TSToHL7DT(TS), year, month, day);
  if (year == -1) return {};
  if (month == -1) {
    month = 1;
    if (Increment > 0) --Increment;
  }
  const bool hadDay = day != -1;
  if (!hadDay) day = 1;
  const int64_t total = static_cast<int64_t>(year) * 12 + (month - 1) + Increment;
  int64_t newYear = total / 12;
  int64_t newMonth = total % 12;
  if (newMonth < 0) {
    newMonth += 12;
    --newYear;
  }
  ++newMonth;
  if (newYear < 1 || newYear > 9999 || newMonth < 1 || newMonth > 12)
    dtd::ConversionError("Invalid date");
  const int32_t lastDay = DaysInAMonth(static_cast<int>(newYear), static_cast<int>(newMonth));
  if (day > lastDay) day = lastDay;
  return HL7DTEncode(static_cast<int32_t>(newYear), static_cast<int32_t>(newMonth),
                     hadDay ? day : -1) +
         time;
}

std::string HL7TSAddYear(const std::string& TS, int32_t Increment) {
  return HL7TSAddMonth(TS, 12 * Increment);
}

std::string HL7DTAddDays(const std::string& DT, int32_t Days) {
  const TDateTime value = HL7DTToTDateTime(DT);
  if (value == HL7NullDate) return {};
  return TDateTimeToHL7DT(value + Days);
}

void LastFullMonth(std::string& StartDT, std::string& EndDT) {
  int year, month, day;
  DecodeDate(Date(), year, month, day);
  EndDT = HL7DTEncode(year, month, 1);
  if (--month == 0) {
    month = 12;
    --year;
  }
  StartDT = HL7DTEncode(year, month, 1);
}

bool HL7TSSameOrAfter(const std::string& A, const std::string& B) {
  return HL7TSToTDateTime(A) >= HL7TSToTDateTime(B);
}

bool HL7TSBefore(const std::string& A, const std::string& B) {
  return HL7TSToTDateTime(A) < HL7TSToTDateTime(B);
}

bool HL7TSSameOrBefore(const std::string& A, const std::string& B) {
  return HL7TSToTDateTime(A) <= HL7TSToTDateTime(B);
}

bool HL7TSInFuture(const std::string& TS) {
  return HL7TSToTDateTime(TS) > Now();
}

// ---------------------------------------------------------------------------
// Database, SQL and XML texts

std::string HL7TSToDatabaseText(const std::string& TS) {
  const TDateTime value = HL7TSToTDateTime(TS);
  if (value == HL7NullDate) return "NULL";
  return QuotedStr(FormatDateTime("yyyy-mm-dd hh:nn:ss", value));
}

std::string HL7TSToSQLText(const std::string& TS) {
  const TDateTime value = HL7TSToTDateTime(TS);
  if (value == HL7NullDate) return {};
  return FormatDateTime("dd/mm/yyyy", value);
}

std::string HL7TSToReverseGregorian(const std::string& TS) {
  const TDateTime value = HL7TSToTDateTime(TS);
  if (value == 0 || value == HL7NullDate) return {};
  return FormatDateTime("yyyymmddhhnnsszzz", value);
}

std::string DateTimeXMLToString(TDateTime Value) {
  if (Value == HL7NullDate) return {};
  const bool hasTime = dtd::DayFraction(Value) != 0;
  // A time is labelled "Z", so it must be written as UTC, not as local clock time.
  if (hasTime) Value = LocalTimeToUTC(Value);
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(Value, year, month, day, hour, minute, second, ms);
  char buffer[64];
  if (hasTime)
    std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", year, month, day,
                  hour, minute, second, ms);
  else
    std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d", year, month, day);
  return buffer;
}

std::string HL7DateToXMLFormat(const std::string& TS) {
  if (TS.empty()) return {};
  return DateTimeXMLToString(HL7TSToTDateTime(TS));
}

std::string HL7TSToXMLDateTime(const std::string& TS) {
  if (TS.empty()) return {};
  const size_t length = TS.size();
  std::string zone;
  if (length > 11) {
    zone = HL7TimeZoneFromTS(TS);
    if (!zone.empty())
      zone.insert(3, ":");
    else
      zone = HL7LocalTimeZoneXML();
  }
  const std::string t = TS.substr(0, 12);
  std::string result = t.substr(0, 4) + "-" + Copy(t, 5, 2);
  if (length > 6) result += "-" + Copy(t, 7, 2);
  if (length > 8) {
    result += "T" + Copy(t, 9, 2);
    if (length > 10) result += ":" + Copy(t, 11, 2);
    if (!zone.empty())
      result += zone.size() >= 5 && zone.compare(zone.size() - 5, 5, "00:00") == 0 ? "Z" : zone;
  }
  return result;
}

std::string XMLDateTimeToHL7TS(const std::string& Text) {
  size_t end = Text.size();
  while (end > 0 && (Text[end - 1] == '0' || Text[end - 1] == '.' || Text[end - 1] == '-')) --end;
  return Text.substr(0, end);
}

}  // namespace kx
