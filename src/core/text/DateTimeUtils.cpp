#include "core/text/DateTimeUtils.h"

#include <mutex>

#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace datetimeutils_detail {

constexpr const char* UnitName = "lib\\util\\UDateTimeUtils";

struct TFormatProviders {
  std::mutex Lock;
  TConfiguredFormatProvider DateFormat;
  TConfiguredFormatProvider TimeFormat;
};

TFormatProviders& Providers() {
  static TFormatProviders providers;
  return providers;
}

bool IsDelimiterOf(char c, std::string_view delimiters) {
  return delimiters.find(c) != std::string_view::npos;
}

}  // namespace datetimeutils_detail

// ---------------------------------------------------------------------------
// RFC 1123 dates

std::string FormatRFC1123Date(TDateTime localValue) {
  // The English names are those of the fixed default format settings.
  return FormatDateTime("ddd, dd mmm yyyy hh:nn:ss", LocalTimeToUTC(localValue)) + " GMT";
}

TDateTime ParseRFC1123Date(std::string_view text) {
  std::string rest(text);
  const size_t comma = rest.find(',');
  if (comma != std::string::npos) {
    size_t after = comma;
    while (after < rest.size() && rest[after] == ',') ++after;
    rest.erase(0, after);
  }
  size_t blanks = 0;
  while (blanks < rest.size() && rest[blanks] == ' ') ++blanks;
  rest.erase(0, blanks);

  const int day = ValInt(FetchToken(rest, ' '));
  const int month = WordIndex(LowerCaseASCII(FetchToken(rest, ' ')),
                              "jan feb mar apr may jun jul aug sep oct nov dec");
  const int year = ValInt(FetchToken(rest, ' '));
  std::string time = FetchToken(rest, ' ');
  if (rest != "GMT") throw EConvertError("Expected GMT time zone.");
  const int hour = ValInt(FetchToken(time, ':'));
  const int minute = ValInt(FetchToken(time, ':'));
  const int second = ValInt(FetchToken(time, '.'));
  const TDateTime utc = EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
  return UTCToLocalTime(utc);
}

// ---------------------------------------------------------------------------
// Small text scanning

std::string FetchToken(std::string& text, char delimiter) {
  const size_t p = text.find(delimiter);
  if (p == std::string::npos) {
    std::string token = std::move(text);
    text.clear();
    return token;
  }
  std::string token = text.substr(0, p);
  size_t after = p;
  while (after < text.size() && text[after] == delimiter) ++after;
  text.erase(0, after);
  return token;
}

std::string FetchTokenOutsideQuotes(std::string& text, std::string_view delimiters) {
  bool quoted = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && datetimeutils_detail::IsDelimiterOf(c, delimiters))
      break;
  }
  std::string token = text.substr(0, i);
  while (i < text.size() && datetimeutils_detail::IsDelimiterOf(text[i], delimiters)) ++i;
  text.erase(0, i);
  return token;
}

int32_t FetchInt(std::string& text) {
  return ValInt(FetchToken(text, ' '));
}

int32_t ValInt(std::string_view text) {
  bool negative = false;
  bool hex = false;
  uint32_t value = 0;
  for (size_t i = ScanIntegerPrefix(text, negative, hex); i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : DecimalDigitValue(text[i]);
    if (digit < 0) break;
    value =
        value * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);  // wraps like the 32-bit original
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int WordIndex(std::string_view word, std::string_view words) {
  if (word.empty()) return 0;
  int index = 0;
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && words[i] == ' ') ++i;
    if (i >= words.size()) break;
    const size_t start = i;
    while (i < words.size() && words[i] != ' ') ++i;
    ++index;
    if (words.substr(start, i - start) == word) return index;
  }
  return 0;
}

std::string LowerCaseASCII(std::string_view text) {
  return LowerCase(text);
}

std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string TrimControl(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

// ---------------------------------------------------------------------------
// Ticks

uint32_t TickDeadline(uint32_t milliseconds) {
  return GetTickCount() + milliseconds;
}

bool TickDeadlinePassed(uint32_t deadline) {
  return TickDeadlinePassed(deadline, GetTickCount());
}

// ---------------------------------------------------------------------------
// Comparisons

bool IsAfter(TDateTime a, TDateTime b) {
  return CompareDateTime(a, b) > 0;
}
bool IsAfterOrEqual(TDateTime a, TDateTime b) {
  return CompareDateTime(a, b) >= 0;
}
bool IsBefore(TDateTime a, TDateTime b) {
  return CompareDateTime(a, b) < 0;
}
bool IsBeforeOrEqual(TDateTime a, TDateTime b) {
  return CompareDateTime(a, b) <= 0;
}

bool DateTimeInRange(bool inclusive, TDateTime value, TDateTime low, TDateTime high) {
  if (inclusive) return IsAfterOrEqual(value, low) && IsBeforeOrEqual(value, high);
  return IsAfter(value, low) && IsBefore(value, high);
}

bool IsPast(TDateTime a) {
  return IsAfter(Now(), a);
}
bool IsFuture(TDateTime a) {
  return IsBefore(Now(), a);
}
bool DateTimesDiffer(TDateTime a, TDateTime b) {
  return CompareDateTime(a, b) != 0;
}

// ---------------------------------------------------------------------------
// Ages

bool TryYearsBetween(int& years, TDateTime later, TDateTime earlier) {
  years = YearOf(later) - YearOf(earlier);
  if (IsAfter(earlier, IncMonth(later, -years * 12))) --years;
  return !IsBefore(later, earlier);
}

int YearsBetween(TDateTime later, TDateTime earlier) {
  int years = 0;
  if (!TryYearsBetween(years, later, earlier))
    RaiseAssertion("Later date is before the earlier date", datetimeutils_detail::UnitName,
                   __LINE__);
  return years;
}

std::string AgeText(TDateTime reference, TDateTime birth) {
  try {
    if (!IsBefore(birth, reference) || YearOf(reference) - YearOf(birth) >= 120) return "N/A";
    int years = 0;
    (void)TryYearsBetween(years, reference, birth);
    return Format("%d years", {years});
  } catch (const std::exception&) {
    return "Error in calculation";
  }
}

// ---------------------------------------------------------------------------
// Configured formats

void SetConfiguredDateFormatProvider(TConfiguredFormatProvider provider) {
  auto& providers = datetimeutils_detail::Providers();
  std::lock_guard guard(providers.Lock);
  providers.DateFormat = std::move(provider);
}

void SetConfiguredTimeFormatProvider(TConfiguredFormatProvider provider) {
  auto& providers = datetimeutils_detail::Providers();
  std::lock_guard guard(providers.Lock);
  providers.TimeFormat = std::move(provider);
}

std::string FormatConfiguredDate(TDateTime value) {
  TConfiguredFormatProvider provider;
  {
    auto& providers = datetimeutils_detail::Providers();
    std::lock_guard guard(providers.Lock);
    provider = providers.DateFormat;
  }
  // The provider runs outside the lock: it may read the configuration store.
  return FormatDateTime(provider ? provider() : DefaultFormatSettings().ShortDateFormat, value);
}

std::string FormatConfiguredTime(TDateTime value) {
  TConfiguredFormatProvider provider;
  {
    auto& providers = datetimeutils_detail::Providers();
    std::lock_guard guard(providers.Lock);
    provider = providers.TimeFormat;
  }
  return FormatDateTime(provider ? provider() : DefaultFormatSettings().ShortTimeFormat, value);
}

// ---------------------------------------------------------------------------
// Time zone and month names

TDateTime LocalTimeToUTC(TDateTime localValue) {
  return LocalToUniversalTime(localValue);
}
TDateTime UTCToLocalTime(TDateTime utcValue) {
  return UniversalToLocalTime(utcValue);
}

void FillMonthNames(TStrings* list) {
  Assert(list != nullptr, "FillMonthNames needs a list", datetimeutils_detail::UnitName, __LINE__);
  const auto& names = DefaultFormatSettings().LongMonthNames;
  list->BeginUpdate();
  try {
    list->Clear();
    for (int month = 1; month <= 12; ++month)
      list->AddObject(names[static_cast<size_t>(month - 1)], month);
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

}  // namespace kx
