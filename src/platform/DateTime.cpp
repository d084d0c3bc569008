#include "platform/DateTime.h"

#include <time.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace datetime_detail {

// Days from 0001-01-01 (day 1) to 1899-12-30 (TDateTime 0).
constexpr int64_t DateDelta = 693594;
constexpr int MonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// A TDateTime taken apart into whole days (day 1 = 0001-01-01) and
// milliseconds of the day, the way the run time does it: the date is the
// truncated value, the time the rounded absolute fraction.
struct TTimeStamp {
  int64_t Date;
  int64_t Time;
};

TTimeStamp ToTimeStamp(TDateTime value) {
  // Values from damaged data (not finite, or far outside the calendar) decode
  // as "no date" instead of overflowing the integer conversions.
  if (std::isnan(value)) value = 1e7;
  if (std::fabs(value) > 1e7) value = std::copysign(1e7, value);
  const double whole = std::trunc(value);
  TTimeStamp ts;
  ts.Date = DateDelta + static_cast<int64_t>(whole);
  ts.Time = std::llround(std::fabs(value - whole) * MSecsPerDay);
  if (ts.Time >= MSecsPerDay) {
    // The fraction rounded up to a whole day: the next day's midnight.
    ts.Time -= MSecsPerDay;
    ts.Date += 1;
  }
  return ts;
}

TDateTime FromTimeStamp(const TTimeStamp& ts) {
  const double days = static_cast<double>(ts.Date - DateDelta);
  const double fraction = static_cast<double>(ts.Time) / MSecsPerDay;
  return days < 0 ? days - fraction : days + fraction;
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void DecodeDays(int64_t t, int& year, int& month, int& day) {
  if (t <= 0 || t > 3652059) {
    year = month = day = 0;
    return;
  }
  constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  --t;
  int64_t y = 1;
  y += (t / D400) * 400;
  t %= D400;
  int64_t i = t / D100, d = t % D100;
  if (i == 4) {
    --i;
    d += D100;
  }
  y += i * 100;
  i = d / D4;
  d %= D4;
  y += i * 4;
  i = d / D1;
  d %= D1;
  if (i == 4) {
    --i;
    d += D1;
  }
  y += i;
  const bool leap = IsLeapYear(static_cast<int>(y));
  int m = 1;
  while (d >= MonthDays[leap][m]) {
    d -= MonthDays[leap][m];
    ++m;
  }
  year = static_cast<int>(y);
  month = m;
  day = static_cast<int>(d) + 1;
}

// Real time in days (monotonic in the moment, unlike the raw value before 1899-12-30).
double RealDays(TDateTime value) {
  const double whole = std::trunc(value);
  return whole + std::fabs(value - whole);
}

TDateTime FromRealDays(double real) {
  const double whole = std::floor(real);
  const double fraction = real - whole;
  return whole < 0 ? whole - fraction : whole + fraction;
}

std::string Quote(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace datetime_detail

// ---------------------------------------------------------------------------
// Encoding and decoding

bool IsLeapYear(int year) {
  return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = IsLeapYear(year);
  if (day > datetime_detail::MonthDays[leap][month]) return false;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += datetime_detail::MonthDays[leap][m];
  const int64_t y = year - 1;
  value =
      static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + days - datetime_detail::DateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value;
  if (!TryEncodeDate(year, month, day, value))
    throw EConvertError("Invalid argument to date encode");
  return value;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
  if (hour < 0 || hour >= HoursPerDay || minute < 0 || minute >= MinsPerHour || second < 0 ||
      second >= SecsPerMin || millisecond < 0 || millisecond >= MSecsPerSec)
    return false;
  value =
      static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime value;
  if (!TryEncodeTime(hour, minute, second, millisecond, value))
    throw EConvertError("Invalid argument to time encode");
  return value;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime& value) {
  TDateTime date, time;
  if (!TryEncodeDate(year, month, day, date) ||
      !TryEncodeTime(hour, minute, second, millisecond, time))
    return false;
  value = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, minute, second, millisecond);
  return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  datetime_detail::DecodeDays(datetime_detail::ToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  int64_t ms = datetime_detail::ToTimeStamp(value).Time;
  millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, millisecond);
}

int64_t DateTimeToMilliseconds(TDateTime value) {
  const datetime_detail::TTimeStamp ts = datetime_detail::ToTimeStamp(value);
  return ts.Date * MSecsPerDay + ts.Time;
}

TDateTime MillisecondsToDateTime(int64_t milliseconds) {
  datetime_detail::TTimeStamp ts;
  ts.Date = datetime_detail::FloorDiv(milliseconds, MSecsPerDay);
  ts.Time = milliseconds - ts.Date * MSecsPerDay;
  return datetime_detail::FromTimeStamp(ts);
}

// ---------------------------------------------------------------------------
// Calendar

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return datetime_detail::MonthDays[IsLeapYear(year)][month];
}

int DaysInMonth(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return DaysInAMonth(y, m);
}

int DayOfWeek(TDateTime value) {
  const int64_t days = datetime_detail::ToTimeStamp(value).Date;
  return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

int DayOfTheWeek(TDateTime value) {
  const int d = DayOfWeek(value);  // 1 = Sunday
  return d == 1 ? 7 : d - 1;
}

int YearOf(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return y;
}
int MonthOf(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return m;
}
int DayOf(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return d;
}
int HourOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return h;
}
int MinuteOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return n;
}
int SecondOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return s;
}
int MilliSecondOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return z;
}

TDateTime DateOf(TDateTime value) {
  return std::trunc(value);
}
TDateTime TimeOf(TDateTime value) {
  return std::fabs(value - std::trunc(value));
}
TDateTime StartOfTheDay(TDateTime value) {
  return std::trunc(value);
}
TDateTime EndOfTheDay(TDateTime value) {
  const double date = std::trunc(value);
  const double time = EncodeTime(23, 59, 59, 999);
  return date < 0 ? date - time : date + time;
}

// ---------------------------------------------------------------------------
// Clock

namespace datetime_detail {
TDateTime FromTm(const struct tm& t, long nanoseconds) {
  TDateTime value = 0;
  if (!TryEncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                         t.tm_sec > 59 ? 59 : t.tm_sec, static_cast<int>(nanoseconds / 1000000),
                         value))
    return 0;
  return value;
}
}  // namespace datetime_detail

TDateTime Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  return datetime_detail::FromTm(t, ts.tv_nsec);
}

TDateTime Date() {
  return std::trunc(Now());
}
TDateTime Time() {
  return TimeOf(Now());
}

TDateTime NowUTC() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  gmtime_r(&ts.tv_sec, &t);
  return datetime_detail::FromTm(t, ts.tv_nsec);
}

uint64_t GetTickCount64() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t GetTickCount() {
  return static_cast<uint32_t>(GetTickCount64());
}

// ---------------------------------------------------------------------------
// Arithmetic

TDateTime IncMonth(TDateTime value, int numberOfMonths) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  int64_t months = static_cast<int64_t>(y) * 12 + (m - 1) + numberOfMonths;
  const int newYear = static_cast<int>(datetime_detail::FloorDiv(months, 12));
  const int newMonth = static_cast<int>(months - static_cast<int64_t>(newYear) * 12) + 1;
  const int days = DaysInAMonth(newYear, newMonth);
  if (d > days) d = days;
  const TDateTime date = EncodeDate(newYear, newMonth, d);
  const TDateTime time = TimeOf(value);
  return date < 0 ? date - time : date + time;
}

TDateTime IncYear(TDateTime value, int numberOfYears) {
  return IncMonth(value, numberOfYears * 12);
}
TDateTime IncWeek(TDateTime value, int numberOfWeeks) {
  return IncMilliSecond(value, static_cast<int64_t>(numberOfWeeks) * 7 * MSecsPerDay);
}
TDateTime IncDay(TDateTime value, int numberOfDays) {
  return IncMilliSecond(value, static_cast<int64_t>(numberOfDays) * MSecsPerDay);
}
TDateTime IncHour(TDateTime value, int64_t numberOfHours) {
  return IncMilliSecond(value, numberOfHours * 3600000);
}
TDateTime IncMinute(TDateTime value, int64_t numberOfMinutes) {
  return IncMilliSecond(value, numberOfMinutes * 60000);
}
TDateTime IncSecond(TDateTime value, int64_t numberOfSeconds) {
  return IncMilliSecond(value, numberOfSeconds * 1000);
}
TDateTime IncMilliSecond(TDateTime value, int64_t numberOfMilliSeconds) {
  return MillisecondsToDateTime(DateTimeToMilliseconds(value) + numberOfMilliSeconds);
}

int64_t MilliSecondsBetween(TDateTime now, TDateTime then) {
  const int64_t d = DateTimeToMilliseconds(now) - DateTimeToMilliseconds(then);
  return d < 0 ? -d : d;
}
int64_t SecondsBetween(TDateTime now, TDateTime then) {
  return MilliSecondsBetween(now, then) / 1000;
}
int64_t MinutesBetween(TDateTime now, TDateTime then) {
  return MilliSecondsBetween(now, then) / 60000;
}
int64_t HoursBetween(TDateTime now, TDateTime then) {
  return MilliSecondsBetween(now, then) / 3600000;
}
int64_t DaysBetween(TDateTime now, TDateTime then) {
  return MilliSecondsBetween(now, then) / MSecsPerDay;
}

int CompareDateTime(TDateTime a, TDateTime b) {
  const double ra = datetime_detail::RealDays(a), rb = datetime_detail::RealDays(b);
  if (std::fabs(ra - rb) < OneMillisecond) return 0;
  return ra < rb ? -1 : 1;
}
bool SameDateTime(TDateTime a, TDateTime b) {
  return CompareDateTime(a, b) == 0;
}
bool SameDate(TDateTime a, TDateTime b) {
  return std::trunc(a) == std::trunc(b);
}
bool SameTime(TDateTime a, TDateTime b) {
  return datetime_detail::ToTimeStamp(a).Time == datetime_detail::ToTimeStamp(b).Time;
}

// ---------------------------------------------------------------------------
// Formatting

namespace datetime_detail {

void AppendNumber(std::string& out, int value, int digits) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
  out += s;
}

bool StartsWithText(std::string_view text, size_t pos, std::string_view what) {
  if (pos + what.size() > text.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (AsciiUpper(text[pos + i]) != AsciiUpper(what[i])) return false;
  return true;
}

// Whether an am/pm, a/p or ampm specifier follows (outside quotes).
bool HasAmPmAfter(std::string_view f, size_t pos) {
  char quote = 0;
  for (size_t i = pos; i < f.size(); ++i) {
    const char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == 'a' || c == 'A') {
      if (StartsWithText(f, i, "am/pm") || StartsWithText(f, i, "a/p") ||
          StartsWithText(f, i, "ampm"))
        return true;
    }
  }
  return false;
}

void AppendFormat(std::string& out, std::string_view f, TDateTime value, const TFormatSettings& fs,
                  int nesting) {
  if (nesting > 2) return;
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  char lastToken = ' ';
  size_t i = 0;
  const size_t n = f.size();
  while (i < n) {
    const char starter = f[i];
    ++i;
    char token = AsciiUpper(starter);
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    auto getCount = [&]() {
      int count = 1;
      while (i < n && f[i] == starter) {
        ++count;
        ++i;
      }
      return count;
    };
    switch (token) {
      case 'Y': {
        const int count = getCount();
        if (count <= 2)
          AppendNumber(out, year % 100, 2);
        else
          AppendNumber(out, year, 4);
        break;
      }
      case 'E': {
        // The year within its era: the era begins at year 1, so it is the year.
        const int count = getCount();
        AppendNumber(out, year, count >= 2 ? 2 : 1);
        break;
      }
      case 'G': {
        // g: the era's first letter; gg (or more): its whole name.
        const int count = getCount();
        out += count == 1 ? fs.EraName.substr(0, 1) : fs.EraName;
        break;
      }
      case 'M': {
        const int count = getCount();
        if (count <= 2)
          AppendNumber(out, month, count);
        else if (count == 3)
          out += fs.ShortMonthNames[static_cast<size_t>(month - 1) % 12];
        else
          out += fs.LongMonthNames[static_cast<size_t>(month - 1) % 12];
        break;
      }
      case 'D': {
        const int count = getCount();
        const size_t dow = static_cast<size_t>(DayOfWeek(value) - 1);
        switch (count) {
          case 1:
          case 2:
            AppendNumber(out, day, count);
            break;
          case 3:
            out += fs.ShortDayNames[dow];
            break;
          case 4:
            out += fs.LongDayNames[dow];
            break;
          case 5:
            AppendFormat(out, fs.ShortDateFormat, value, fs, nesting + 1);
            break;
          default:
            AppendFormat(out, fs.LongDateFormat, value, fs, nesting + 1);
            break;
        }
        break;
      }
      case 'H': {
        int count = getCount();
        int h = hour;
        if (HasAmPmAfter(f, i)) {
          if (h == 0)
            h = 12;
          else if (h > 12)
            h -= 12;
        }
        if (count > 2) count = 2;
        AppendNumber(out, h, count);
        break;
      }
      case 'N': {
        int count = getCount();
        if (count > 2) count = 2;
        AppendNumber(out, minute, count);
        break;
      }
      case 'S': {
        int count = getCount();
        if (count > 2) count = 2;
        AppendNumber(out, second, count);
        break;
      }
      case 'Z': {
        int count = getCount();
        if (count > 3) count = 3;
        AppendNumber(out, msec, count);
        break;
      }
      case 'T': {
        const int count = getCount();
        AppendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                     nesting + 1);
        break;
      }
      case 'C': {
        getCount();
        AppendFormat(out, fs.ShortDateFormat, value, fs, nesting + 1);
        if (hour != 0 || minute != 0 || second != 0) {
          out += ' ';
          AppendFormat(out, fs.LongTimeFormat, value, fs, nesting + 1);
        }
        break;
      }
      case 'A': {
        const size_t at = i - 1;
        if (StartsWithText(f, at, "am/pm")) {
          out += f.substr(hour >= 12 ? at + 3 : at, 2);
          i = at + 5;
        } else if (StartsWithText(f, at, "a/p")) {
          out += f[hour >= 12 ? at + 2 : at];
          i = at + 3;
        } else if (StartsWithText(f, at, "ampm")) {
          out += hour >= 12 ? fs.TimePMString : fs.TimeAMString;
          i = at + 4;
        } else {
          out += starter;
        }
        break;
      }
      case '/':
        out += fs.DateSeparator;
        break;
      case ':':
        out += fs.TimeSeparator;
        break;
      case '\'':
      case '"': {
        const size_t end = f.find(starter, i);
        const size_t stop = end == std::string_view::npos ? n : end;
        out += f.substr(i, stop - i);
        i = stop == n ? n : stop + 1;
        break;
      }
      default:
        out += starter;
        break;
    }
  }
}

}  // namespace datetime_detail

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, DefaultFormatSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings) {
  std::string out;
  if (format.empty())
    datetime_detail::AppendFormat(out, "C", value, settings, 0);
  else
    datetime_detail::AppendFormat(out, format, value, settings, 0);
  return out;
}

std::string DateTimeToStr(TDateTime value) {
  return FormatDateTime("c", value);
}
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
std::string DateToStr(TDateTime value) {
  return FormatDateTime("ddddd", value);
}
std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", value, settings);
}
std::string TimeToStr(TDateTime value) {
  return FormatDateTime("tt", value);
}
std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}

// ---------------------------------------------------------------------------
// Reading dates and times

namespace datetime_detail {

void ScanBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

bool ScanNumber(std::string_view s, size_t& pos, int& number, int& length) {
  ScanBlanks(s, pos);
  const size_t start = pos;
  int n = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < 1000) {
    n = n * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  number = n;
  length = static_cast<int>(pos - start);
  return true;
}

bool ScanChar(std::string_view s, size_t& pos, char c) {
  ScanBlanks(s, pos);
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool ScanString(std::string_view s, size_t& pos, std::string_view what) {
  if (what.empty()) return false;
  ScanBlanks(s, pos);
  if (StartsWithText(s, pos, what)) {
    pos += what.size();
    return true;
  }
  return false;
}

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder GetDateOrder(std::string_view format) {
  for (char c : format) {
    switch (AsciiUpper(c)) {
      case 'D':
        return doDMY;
      case 'M':
        return doMDY;
      case 'Y':
        return doYMD;
      default:
        break;
    }
  }
  return doMDY;
}

bool ScanDate(std::string_view s, size_t& pos, TDateTime& date, const TFormatSettings& fs) {
  const TDateOrder order = GetDateOrder(fs.ShortDateFormat);
  int n1, n2, n3, l1, l2, l3;
  if (!(ScanNumber(s, pos, n1, l1) && ScanChar(s, pos, fs.DateSeparator) &&
        ScanNumber(s, pos, n2, l2)))
    return false;
  int y, m, d;
  if (ScanChar(s, pos, fs.DateSeparator)) {
    if (!ScanNumber(s, pos, n3, l3)) return false;
    int yearLength;
    switch (order) {
      case doMDY:
        y = n3, yearLength = l3, m = n1, d = n2;
        break;
      case doDMY:
        y = n3, yearLength = l3, m = n2, d = n1;
        break;
      default:
        y = n1, yearLength = l1, m = n2, d = n3;
        break;
    }
    if (yearLength <= 2) {
      const int currentYear = YearOf(Now());
      const int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
      y += centuryBase / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
    }
  } else {
    y = YearOf(Now());
    if (order == doDMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  ScanBlanks(s, pos);
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(std::string_view s, size_t& pos, TDateTime& time, const TFormatSettings& fs) {
  int baseHour = -1;
  if (ScanString(s, pos, fs.TimeAMString) || ScanString(s, pos, "AM"))
    baseHour = 0;
  else if (ScanString(s, pos, fs.TimePMString) || ScanString(s, pos, "PM"))
    baseHour = 12;
  if (baseHour >= 0) ScanBlanks(s, pos);
  int hour, length, minute = 0, second = 0, msec = 0;
  if (!ScanNumber(s, pos, hour, length)) return false;
  if (ScanChar(s, pos, fs.TimeSeparator)) {
    if (!ScanNumber(s, pos, minute, length)) return false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
      if (!ScanNumber(s, pos, second, length)) return false;
      if (ScanChar(s, pos, fs.DecimalSeparator))
        if (!ScanNumber(s, pos, msec, length)) return false;
    }
  }
  if (baseHour < 0) {
    if (ScanString(s, pos, fs.TimeAMString) || ScanString(s, pos, "AM"))
      baseHour = 0;
    else if (ScanString(s, pos, fs.TimePMString) || ScanString(s, pos, "PM"))
      baseHour = 12;
  }
  if (baseHour >= 0) {
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  ScanBlanks(s, pos);
  return TryEncodeTime(hour, minute, second, msec, time);
}

}  // namespace datetime_detail

bool TryStrToDate(std::string_view text, TDateTime& value) {
  return TryStrToDate(text, value, DefaultFormatSettings());
}
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  size_t pos = 0;
  TDateTime date;
  if (!datetime_detail::ScanDate(text, pos, date, settings) || pos < text.size()) return false;
  value = date;
  return true;
}
TDateTime StrToDate(std::string_view text) {
  return StrToDate(text, DefaultFormatSettings());
}
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDate(text, value, settings))
    throw EConvertError(datetime_detail::Quote(text) + " is not a valid date");
  return value;
}
TDateTime StrToDateDef(std::string_view text, TDateTime defaultValue) {
  TDateTime value;
  return TryStrToDate(text, value) ? value : defaultValue;
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
  return TryStrToTime(text, value, DefaultFormatSettings());
}
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  size_t pos = 0;
  TDateTime time;
  if (!datetime_detail::ScanTime(text, pos, time, settings) || pos < text.size()) return false;
  value = time;
  return true;
}
TDateTime StrToTime(std::string_view text) {
  return StrToTime(text, DefaultFormatSettings());
}
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToTime(text, value, settings))
    throw EConvertError(datetime_detail::Quote(text) + " is not a valid time");
  return value;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  return TryStrToDateTime(text, value, DefaultFormatSettings());
}
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  size_t pos = 0;
  TDateTime date = 0, time = 0;
  if (!datetime_detail::ScanDate(text, pos, date, settings) ||
      !(pos >= text.size() ||
        (datetime_detail::ScanTime(text, pos, time, settings) && pos >= text.size())))
    return TryStrToTime(text, value, settings);
  value = date >= 0 ? date + time : date - time;
  return true;
}
TDateTime StrToDateTime(std::string_view text) {
  return StrToDateTime(text, DefaultFormatSettings());
}
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDateTime(text, value, settings))
    throw EConvertError(datetime_detail::Quote(text) + " is not a valid date and time");
  return value;
}
TDateTime StrToDateTimeDef(std::string_view text, TDateTime defaultValue) {
  TDateTime value;
  return TryStrToDateTime(text, value) ? value : defaultValue;
}

// ---------------------------------------------------------------------------
// Unix time and time zone

namespace datetime_detail {
// 1970-01-01 00:00 in the milliseconds of DateTimeToMilliseconds.
constexpr int64_t UnixEpochMs = (DateDelta + 25569) * MSecsPerDay;
}  // namespace datetime_detail

int64_t DateTimeToUnix(TDateTime value) {
  const int64_t ms = DateTimeToMilliseconds(value) - datetime_detail::UnixEpochMs;
  return datetime_detail::FloorDiv(ms + 500, 1000);
}

TDateTime UnixToDateTime(int64_t seconds) {
  return MillisecondsToDateTime(datetime_detail::UnixEpochMs + seconds * 1000);
}

TDateTime UnixToLocalDateTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&t, &local)) return UnixToDateTime(seconds);
  return IncSecond(UnixToDateTime(seconds), local.tm_gmtoff);
}

int64_t LocalDateTimeToUnix(TDateTime value) {
  return DateTimeToUnix(value) + static_cast<int64_t>(LocalTimeZoneBiasAt(value)) * 60;
}

int LocalTimeZoneBias() {
  const time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return 0;
  return static_cast<int>(-local.tm_gmtoff / 60);
}

int LocalTimeZoneBiasAt(TDateTime localValue) {
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(localValue, year, month, day, hour, minute, second, msec);
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const time_t asLocal = mktime(&t);
  // The same wall-clock time read as UTC, minus the moment it denotes locally.
  const int64_t asUtc = DateTimeToUnix(EncodeDateTime(year, month, day, hour, minute, second, 0));
  return static_cast<int>((static_cast<int64_t>(asLocal) - asUtc) / 60);
}

TDateTime LocalToUniversalTime(TDateTime localValue) {
  return IncMinute(localValue, LocalTimeZoneBiasAt(localValue));
}

TDateTime UniversalToLocalTime(TDateTime utcValue) {
  const int64_t seconds = datetime_detail::FloorDiv(
      DateTimeToMilliseconds(utcValue) - datetime_detail::UnixEpochMs, 1000);
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&t, &local)) return utcValue;
  return IncSecond(utcValue, local.tm_gmtoff);
}

}  // namespace kx
