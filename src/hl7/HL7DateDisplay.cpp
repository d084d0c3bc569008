#include "hl7/HL7DateDisplay.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

#include "core/errors/Exceptions.h"
#include "core/object/ObserverPattern.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7Settings.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kDateDisplayUnit = "hl7/HL7DateDisplay";
constexpr std::string_view kFormatLetters = "CDEGHMNSTYZ";
constexpr std::string_view kFormatTokens[] = {
    "c",  "d", "dd", "ddd", "dddd", "ddddd", "dddddd", "e",     "ee",  "g",
    "gg", "m", "mm", "mmm", "mmmm", "yy",    "yyyy",   "h",     "hh",  "n",
    "nn", "s", "ss", "z",   "zzz",  "t",     "tt",     "am/pm", "a/p", "ampm"};

enum class TTokenClass { Day, Month, Hour, Minute, Second, Millisecond, AmPm };

std::atomic<bool> gShowTimeZone{false};

[[noreturn]] void RaiseDateError(const std::string& message) {
  HL7RaiseError<EHL7DateTimeConversion>(nullptr, message);
}

bool IsFormatToken(const std::string& token) {
  const std::string lower = LowerCase(token);
  for (std::string_view t : kFormatTokens)
    if (lower == t) return true;
  return false;
}

bool InClass(const std::string& token, TTokenClass tokenClass) {
  const std::string t = LowerCase(token);
  switch (tokenClass) {
    case TTokenClass::Day:
      return t == "d" || t == "dd" || t == "ddd";
    case TTokenClass::Month:
      return t == "m" || t == "mm" || t == "mmm" || t == "mmmm";
    case TTokenClass::Hour:
      return t == "h" || t == "hh";
    case TTokenClass::Minute:
      return t == "n" || t == "nn";
    case TTokenClass::Second:
      return t == "s" || t == "ss";
    case TTokenClass::Millisecond:
      return t == "z" || t == "zzz";
    case TTokenClass::AmPm:
      return t == "am/pm" || t == "a/p" || t == "ampm";
  }
  return false;
}

void DropClass(std::vector<std::string>& tokens, TTokenClass tokenClass) {
  for (size_t i = 0; i < tokens.size(); ++i)
    if (InClass(tokens[i], tokenClass)) {
      tokens[i].clear();
      RemoveOrphanSeparator(tokens, static_cast<int>(i));
    }
}

std::string JoinTrimmed(const std::vector<std::string>& tokens) {
  std::string format;
  for (const std::string& token : tokens) format += token;
  return TrimDateFormat(format);
}

char ConfiguredDateSeparator() {
  if (!DefaultFrameworkRunning()) return DefaultFormatSettings().DateSeparator;
  try {
    return HTMLDateSeparator();
  } catch (const std::exception&) {
    return DefaultFormatSettings().DateSeparator;
  }
}

std::vector<std::string> SplitDateParts(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '-' || c == '.' || c == '/')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  for (std::string& part : parts) part = Trim(part);
  return parts;
}

std::string InDoubleQuotes(const std::string& text) {
  return "\"" + text + "\"";
}

void ReadShowTimeZone() {
  try {
    gShowTimeZone = settings::ShowTimeZone();
  } catch (const std::exception&) {
    // The setting keeps its last value when the store cannot be read.
  }
}

}  // namespace

// ---- format tokens

std::string NextDateFormatToken(const std::string& format, int& position) {
  const int length = static_cast<int>(format.size());
  if (position < 1 || position > length) return {};
  const int start = position;
  const char c = format[static_cast<size_t>(start - 1)];
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int end = start;  // last position of the token
  auto invalid = [&] {
    RaiseDateError(Format("Invalid date format string at position %d\r\n%s", {start, format}));
  };
  if (c == '/' || c == ':') {
    end = start;
  } else if (c == '"' || c == '\'') {
    const size_t close = format.find(c, static_cast<size_t>(start));
    if (close == std::string::npos) invalid();
    end = static_cast<int>(close) + 1;
  } else if (kFormatLetters.find(upper) != std::string_view::npos) {
    while (end < length &&
           std::toupper(static_cast<unsigned char>(format[static_cast<size_t>(end)])) == upper)
      ++end;
  } else if (upper == 'A') {
    const std::string rest = LowerCase(format.substr(static_cast<size_t>(start - 1)));
    if (rest.starts_with("am/pm"))
      end = start + 4;
    else if (rest.starts_with("ampm"))
      end = start + 3;
    else if (rest.starts_with("a/p"))
      end = start + 2;
    else
      invalid();
  } else {
    while (end < length) {
      const char next = static_cast<char>(
          std::toupper(static_cast<unsigned char>(format[static_cast<size_t>(end)])));
      if (next == 'A' || kFormatLetters.find(next) != std::string_view::npos) break;
      ++end;
    }
  }
  position = end + 1;
  return format.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1));
}

std::vector<std::string> TokeniseDateFormat(const std::string& format) {
  std::vector<std::string> tokens;
  int position = 1;
  for (std::string token = NextDateFormatToken(format, position); !token.empty();
       token = NextDateFormatToken(format, position))
    tokens.push_back(std::move(token));
  return tokens;
}

std::string TrimDateFormat(const std::string& format) {
  const std::vector<std::string> tokens = TokeniseDateFormat(format);
  int first = -1, last = -1;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (IsFormatToken(tokens[i])) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  std::string trimmed;
  if (first < 0) return trimmed;
  for (int i = first; i <= last; ++i) trimmed += tokens[static_cast<size_t>(i)];
  return trimmed;
}

void RemoveOrphanSeparator(std::vector<std::string>& tokens, int index) {
  const int count = static_cast<int>(tokens.size());
  if (index <= 0 || index >= count - 1 || !tokens[static_cast<size_t>(index)].empty()) return;
  if (!IsFormatToken(tokens[static_cast<size_t>(index - 1)]) &&
      !IsFormatToken(tokens[static_cast<size_t>(index + 1)]))
    tokens[static_cast<size_t>(index - 1)].clear();
}

// ---- display

std::string HL7DTToDisplayString(const std::string& DT, const std::string& format) {
  std::string withSeparator = format;
  for (char& c : withSeparator)
    if (c == '?') c = ConfiguredDateSeparator();
  return HL7DTToDisplayStringEx(DT, withSeparator, DefaultFormatSettings());
}

std::string HL7DTToDisplayStringEx(const std::string& DT, const std::string& format,
                                   const TFormatSettings& settings) {
  if (DT.empty()) return {};
  int32_t year, month, day;
  HL7DTDecode(DT, year, month, day);
  std::vector<std::string> tokens = TokeniseDateFormat(format);
  // A missing month takes the day with it: a year alone shows the year alone.
  if (day < 0) DropClass(tokens, TTokenClass::Day);
  if (month < 0) DropClass(tokens, TTokenClass::Month);
  TDateTime value;
  if (!TryEncodeDate(year, month < 0 ? 1 : month, day < 0 ? 1 : day, value))
    RaiseDateError("The date is invalid");
  return FormatDateTime(JoinTrimmed(tokens), value, settings);
}

std::string HL7TMToDisplayString(const std::string& TM, const std::string& format) {
  return HL7TMToDisplayStringEx(TM, format, DefaultFormatSettings());
}

std::string HL7TMToDisplayStringEx(const std::string& TM, const std::string& format,
                                   const TFormatSettings& settings) {
  if (TM.empty()) return {};
  int32_t hour, minute, second;
  double fraction;
  HL7TMDecode(TM, hour, minute, second, fraction);
  std::vector<std::string> tokens = TokeniseDateFormat(format);
  if (fraction < 0) DropClass(tokens, TTokenClass::Millisecond);
  if (second < 0) DropClass(tokens, TTokenClass::Second);
  const TDateTime value =
      EncodeTime(hour, minute < 0 ? 0 : minute, second < 0 ? 0 : second,
                 fraction < 0 ? 0 : static_cast<int>(std::lround(fraction * 1000)));
  return FormatDateTime(JoinTrimmed(tokens), value, settings);
}

std::string HL7TSToDisplayString(const std::string& TS, const std::string& format) {
  try {
    return HL7TSToDisplayStringEx(TS, format, DefaultFormatSettings(), false);
  } catch (const std::exception&) {
    return "Invalid date";
  }
}

std::string HL7TSToDisplayStringEx(const std::string& TS, const std::string& format,
                                   const TFormatSettings& settings, bool errorText) {
  if (TS.empty()) return {};
  try {
    TTSRec rec;
    if (!HL7TSDecode(TS, rec)) RaiseDateError("The date is invalid");
    std::vector<std::string> tokens = TokeniseDateFormat(format);
    if (rec.Minute < 0 && rec.Hour >= 0) rec.Minute = 0;
    if (rec.FractionalSecond < 0) DropClass(tokens, TTokenClass::Millisecond);
    if (rec.Second < 0) DropClass(tokens, TTokenClass::Second);
    if (rec.Minute < 0) DropClass(tokens, TTokenClass::Minute);
    if (rec.Hour < 0) {
      DropClass(tokens, TTokenClass::Hour);
      DropClass(tokens, TTokenClass::AmPm);
    }
    if (rec.Day < 0) DropClass(tokens, TTokenClass::Day);
    if (rec.Month < 0) DropClass(tokens, TTokenClass::Month);
    TDateTime date, time;
    if (!TryEncodeDate(rec.Year, rec.Month < 0 ? 1 : rec.Month, rec.Day < 0 ? 1 : rec.Day, date))
      RaiseDateError("The date is invalid");
    const int milliseconds =
        rec.FractionalSecond < 0 ? 0 : static_cast<int>(std::lround(rec.FractionalSecond * 1000));
    if (!TryEncodeTime(rec.Hour < 0 ? 0 : rec.Hour, rec.Minute < 0 ? 0 : rec.Minute,
                       rec.Second < 0 ? 0 : rec.Second, milliseconds, time))
      RaiseDateError("The date is invalid");
    std::string text = FormatDateTime(JoinTrimmed(tokens), date + time, settings);
    if (ShowTimeZone() && !rec.TimeZone.empty()) text += " (" + rec.TimeZone + ")";
    return text;
  } catch (const std::exception&) {
    if (errorText) return "Invalid Date";
    throw;
  }
}

std::string HL7TSToShortDateText(const std::string& TS) {
  TDateTime value;
  if (!ParseValidHL7TS(TS, value)) return {};
  std::string format = DefaultFormatSettings().ShortDateFormat;
  if (DefaultFrameworkRunning()) {
    try {
      format = HTMLDateFormat();
    } catch (const std::exception&) {
      // The default format serves when the store cannot be read.
    }
  }
  return FormatDateTime(format, value, DefaultFormatSettings());
}

std::string HL7TMtoOBXDisplayString(const std::string& TM) {
  int32_t hour, minute, second;
  double fraction;
  HL7TMDecode(TM, hour, minute, second, fraction);
  const int level = fraction > 0 ? 4 : second > 0 ? 3 : minute > 0 ? 2 : hour > 0 ? 1 : 0;
  if (level == 0) return {};
  std::string text;
  if (hour > 0) text += std::to_string(hour) + " hrs ";
  if (minute > 0 || level >= 2) text += std::to_string(std::max(minute, 0)) + " mins ";
  if (second > 0 || level >= 3) text += std::to_string(std::max(second, 0)) + " secs ";
  if (fraction > 0) text += std::to_string(static_cast<int>(fraction * 1000)) + " msec";
  return text;
}

// ---- entry

bool ScanDateStr_withError(const std::string& text, std::string& day, std::string& month,
                           std::string& year, std::string& error) {
  const std::vector<std::string> parts = SplitDateParts(text);
  error = "'" + text + "' is not a valid date";
  if (parts.size() > 3) return false;
  year = parts.back();
  month = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
  day = parts.size() == 3 ? parts[0] : std::string();
  if ((year.empty() && (!month.empty() || !day.empty())) || (month.empty() && !day.empty()))
    return false;
  error.clear();
  return true;
}

void ScanDateStr(const std::string& text, std::string& day, std::string& month, std::string& year) {
  std::string error;
  if (!ScanDateStr_withError(text, day, month, year, error)) RaiseDateError(error);
}

std::string DateStrToHL7DT(const std::string& text, bool acceptTwoDigitYears, bool addZone) {
  int year, month, day;
  DecodeDate(Date(), year, month, day);
  return DateStrToHL7DTInYear(text, acceptTwoDigitYears, addZone, year);
}

std::string DateStrToHL7DTInYear(const std::string& text, bool acceptTwoDigitYears, bool addZone,
                                 int32_t currentYear) {
  std::string day, month, year;
  ScanDateStr(text, day, month, year);
  if (!day.empty()) day = Format("%.2d", {StrToInt(day)});
  if (!month.empty()) month = Format("%.2d", {StrToInt(month)});
  if (year.size() == 1 || year.size() == 3) RaiseDateError("Invalid year " + InDoubleQuotes(year));
  if (year.size() == 2) {
    if (!acceptTwoDigitYears)
      RaiseDateError(InDoubleQuotes(year) + " invalid. Use a 4-digit year.");
    const int window = currentYear - 85;
    int full = StrToInt(year) + (window / 100) * 100;
    if (full < window) full += 100;
    year = std::to_string(full);
  }
  if ((year.empty() && (!month.empty() || !day.empty())) || (month.empty() && !day.empty()))
    RaiseDateError("Invalid date " + InDoubleQuotes(text));
  std::string result = year + month + day;
  if (!day.empty() && addZone) result += HL7LocalTimeZone();
  if (!IsHL7DateStringNullorValid(result)) RaiseDateError("Invalid date " + InDoubleQuotes(text));
  return result;
}

std::string AutoCompleteDate(const std::string& text, bool addTime) {
  const std::vector<std::string> parts = SplitDateParts(text);
  if (parts.size() > 3) return text;
  const std::string separator(1, ConfiguredDateSeparator());
  int year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(Now(), year, month, day, hour, minute, second, millisecond);
  auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  if (part(0).empty()) return std::to_string(day) + separator;
  if (part(1).empty()) return part(0) + separator + std::to_string(month) + separator;
  if (part(2).empty()) return part(0) + separator + part(1) + separator + std::to_string(year);
  if (!addTime) return text;
  return part(0) + separator + part(1) + separator + part(2) + " " +
         Format("%.2d:%.2d", {hour, minute});
}

int32_t LongMonthStringtoMonth(const std::string& month) {
  const TFormatSettings& settings = DefaultFormatSettings();
  for (size_t i = 0; i < settings.LongMonthNames.size(); ++i)
    if (SameText(month, settings.LongMonthNames[i])) return static_cast<int32_t>(i) + 1;
  return 0;
}

std::string MedicalDirectorDateToHL7DT(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : Trim(text) + " ") {
    if (c != ' ') {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (pieces.size() != 3) return {};
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pieces[0]) || !digits(pieces[2])) return {};
  const int day = StrToInt(pieces[0]);
  const int month = LongMonthStringtoMonth(pieces[1]);
  int year = StrToInt(pieces[2]);
  if (day < 1 || day > 31 || month == 0 || year == 0) return {};
  if (year < 100) year += 2000;
  return TDateTimeToHL7DT(EncodeDate(year, month, day));
}

std::string MinutesToHL7TM(int32_t minutes) {
  const int32_t hours = minutes / 60;
  if (minutes < 0 || hours >= 25)
    RaiseAssertion("Hour is out of range - Minutes was: " + std::to_string(minutes),
                   kDateDisplayUnit, __LINE__);
  return Format("%.2d%.2d", {hours, (minutes + 60) % 60});
}

int32_t HL7TMtoMinutes(const std::string& TM) {
  if (TM.size() < 2) return 0;
  int32_t minutes = StrToInt(TM.substr(0, 2)) * 60;
  if (TM.size() > 3) minutes += StrToInt(TM.substr(2, 2));
  return minutes;
}

// ---- the zone display setting

bool ShowTimeZone() {
  return gShowTimeZone;
}

void SetShowTimeZone(bool value) {
  gShowTimeZone = value;
}

void RegisterHL7DateDisplay() {
  GetFrameworkReg().RegisterProcedures(
      50, "HL7DateTime",
      [] {
        ReadShowTimeZone();
        GetFramework()->Storage()->GetObservers()->AddProcedure(ReadShowTimeZone);
      },
      [] {
        try {
          GetFramework()->Storage()->GetObservers()->RemoveProcedure(ReadShowTimeZone);
        } catch (const std::exception&) {
          // The store is gone already: nothing will call back.
        }
      });
}

}  // namespace kx
