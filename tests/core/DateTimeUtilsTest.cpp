#include "core/text/DateTimeUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "support/Exceptions.h"
#include "support/TimeZone.h"

namespace kx {
namespace {

using test::TScopedTimeZone;

const TDateTime kRfcExample = EncodeDateTime(1994, 11, 6, 8, 49, 37, 0);

// ---------------------------------------------------------------------------
// RFC 1123 dates

TEST(RFC1123Date, ParsesTheHeaderForms) {
  TScopedTimeZone zone("UTC0");
  for (const char* text :
       {"Sun, 06 Nov 1994 08:49:37 GMT", "06 Nov 1994 08:49:37 GMT",
        "Sun,,  6 NOV 1994 8:49:37.123 GMT", "Xyz, 06   Nov   1994   08:49:37 GMT"})
    EXPECT_EQ(ParseRFC1123Date(text), kRfcExample) << text;
  EXPECT_EQ(ParseRFC1123Date("06 Nov 1994 08:49 GMT"), EncodeDateTime(1994, 11, 6, 8, 49, 0, 0));
}

TEST(RFC1123Date, RejectsOtherZonesMonthsAndDates) {
  TScopedTimeZone zone("UTC0");
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Nov 1994 08:49:37 GMT ",
                           "Sun, 06 Nov 1994 08:49:37 +0000", "Sun, 06 Nov 1994 08:49:37"}) {
    ASSERT_EQ(test::MessageOf<EConvertError>([&] { ParseRFC1123Date(text); }),
              "Expected GMT time zone.")
        << text;
  }
  EXPECT_THROW(ParseRFC1123Date("06 Noe 1994 08:49:37 GMT"), EConvertError);
  EXPECT_THROW(ParseRFC1123Date("31 Nov 1994 08:49:37 GMT"), EConvertError);
  EXPECT_THROW(ParseRFC1123Date("06 Nov 1994 25:49:37 GMT"), EConvertError);
  EXPECT_THROW(ParseRFC1123Date(""), EConvertError);
}

TEST(RFC1123Date, WritesUtcAndReadsBackLocalTime) {
  {
    TScopedTimeZone zone("UTC0");
    EXPECT_EQ(FormatRFC1123Date(kRfcExample), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(RFC1123DateText(EncodeDateTime(2024, 3, 5, 0, 0, 0, 0)),
              "Tue, 05 Mar 2024 00:00:00 GMT");
  }
  // Ten hours ahead (eleven in the southern summer): the local value is
  // converted before it is labelled GMT, and reading converts back.
  TScopedTimeZone zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
  const TDateTime local = EncodeDateTime(1994, 11, 6, 19, 49, 37, 0);  // daylight time, +11
  EXPECT_EQ(FormatRFC1123Date(local), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(ParseRFC1123Date("Sun, 06 Nov 1994 08:49:37 GMT"), local);
  const TDateTime winter = EncodeDateTime(2024, 7, 1, 9, 30, 0, 0);
  EXPECT_EQ(FormatRFC1123Date(winter), "Sun, 30 Jun 2024 23:30:00 GMT");
  EXPECT_EQ(ParseRFC1123Date(FormatRFC1123Date(winter)), winter);
  EXPECT_EQ(UTCToLocalTime(LocalTimeToUTC(winter)), winter);
  EXPECT_EQ(LocalTimeToUTC(EncodeDateTime(2024, 7, 1, 12, 0, 0, 0)),
            EncodeDateTime(2024, 7, 1, 2, 0, 0, 0));
}

// ---------------------------------------------------------------------------
// Scanning

TEST(TextScanning, FetchTokenRemovesTheTokenAndFollowingDelimiters) {
  struct {
    const char* text;
    char delimiter;
    const char* token;
    const char* rest;
  } cases[] = {{"a  b c", ' ', "a", "b c"}, {"abc", ',', "abc", ""}, {",,x", ',', "", "x"},
               {"k=v=w", '=', "k", "v=w"},  {"", ' ', "", ""},       {"x,", ',', "x", ""}};
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(FetchToken(text, c.delimiter), c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  std::string quoted = "a \"b,c\",,d";
  EXPECT_EQ(FetchTokenOutsideQuotes(quoted, ","), "a \"b,c\"");
  EXPECT_EQ(quoted, "d");
  std::string set = "x, ;y";
  EXPECT_EQ(FetchTokenOutsideQuotes(set, " ,;"), "x");
  EXPECT_EQ(set, "y");
  std::string open = "\"a b";
  EXPECT_EQ(FetchTokenOutsideQuotes(open, " "), "\"a b");
  EXPECT_EQ(open, "");

  std::string numbers = "12  34 x";
  EXPECT_EQ(FetchInt(numbers), 12);
  EXPECT_EQ(FetchInt(numbers), 34);
  EXPECT_EQ(FetchInt(numbers), 0);
  EXPECT_EQ(numbers, "");
}

TEST(TextScanning, ValIntAndSmallHelpers) {
  struct {
    const char* text;
    int32_t value;
  } cases[] = {{"12", 12},    {" -7", -7}, {"+3", 3},  {"$1F", 31}, {"0x10", 16},
               {"12abc", 12}, {"", 0},     {"abc", 0}, {"-", 0},    {"007", 7}};
  for (const auto& c : cases) EXPECT_EQ(ValInt(c.text), c.value) << c.text;

  const char* months = "jan feb mar apr may jun jul aug sep oct nov dec";
  EXPECT_EQ(WordIndex("jan", months), 1);
  EXPECT_EQ(WordIndex("dec", months), 12);
  EXPECT_EQ(WordIndex("Mar", months), 0) << "exact comparison";
  EXPECT_EQ(WordIndex("ja", months), 0);
  EXPECT_EQ(WordIndex("", months), 0);
  EXPECT_EQ(WordIndex("b", "a  b"), 2);

  EXPECT_EQ(LowerCaseASCII("AbC-\xC3\x89"), "abc-\xC3\x89");
  EXPECT_TRUE(IsBlank('\t'));
  EXPECT_FALSE(IsBlank('\r'));
  EXPECT_EQ(TrimBlanks("\t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks("\r a \n"), "\r a \n");
  EXPECT_EQ(TrimControl("\r\n\x01 a\tb \x1F"), "a\tb");
  EXPECT_EQ(TrimControl(std::string("\0x\0", 3)), "x");
  EXPECT_EQ(CompareInt(1, 2), -1);
  EXPECT_EQ(CompareInt(2, 2), 0);
  EXPECT_EQ(CompareInt(3, -2), 1);
}

// ---------------------------------------------------------------------------
// Ticks

TEST(TickDeadlines, SurviveTheCounterWrap) {
  const uint32_t start = 0xFFFFFFFFu - 999u;  // 1000 ms before the wrap
  const uint32_t deadline = start + 1000u;    // wraps to 0
  EXPECT_EQ(deadline, 0u);
  EXPECT_FALSE(TickDeadlinePassed(deadline, start + 500u));
  EXPECT_TRUE(TickDeadlinePassed(deadline, start + 1000u));
  EXPECT_TRUE(TickDeadlinePassed(deadline, start + 1500u));
  EXPECT_FALSE(TickDeadlinePassed(100u, 99u));
  EXPECT_TRUE(TickDeadlinePassed(100u, 100u));

  const uint32_t soon = TickDeadline(30);
  EXPECT_FALSE(TickDeadlinePassed(soon));
  const uint32_t began = TickCount();
  while (!TickDeadlinePassed(soon) && TickCount() - began < 5000) Sleep(5);
  EXPECT_TRUE(TickDeadlinePassed(soon));
  EXPECT_GE(TickCount() - began, 25u);
}

// ---------------------------------------------------------------------------
// Comparisons and ages

TEST(DateComparisons, ToleranceOfOneMillisecond) {
  const TDateTime t = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
  const TDateTime half = t + 0.5 * OneMillisecond;
  EXPECT_FALSE(IsAfter(half, t));
  EXPECT_FALSE(IsBefore(t, half));
  EXPECT_TRUE(IsAfterOrEqual(t, half));
  EXPECT_TRUE(IsBeforeOrEqual(half, t));
  EXPECT_FALSE(DateTimesDiffer(t, half));
  EXPECT_TRUE(IsAfter(t + 2 * OneMillisecond, t));
  EXPECT_TRUE(DateTimeAfter(t + OneSecond, t));
  EXPECT_TRUE(DateTimeSameOrBefore(t, t));
  EXPECT_TRUE(DateTimeBefore(t, t + OneSecond));
  EXPECT_TRUE(DateTimeSameOrAfter(t, t - OneSecond));

  const TDateTime low = t, high = t + 1;
  EXPECT_FALSE(DateTimeInRange(false, low, low, high));
  EXPECT_TRUE(DateTimeInRange(true, low, low, high));
  EXPECT_TRUE(DateTimeInRange(false, t + 0.5, low, high));
  EXPECT_FALSE(DateTimeInRange(true, high + OneSecond, low, high));

  EXPECT_TRUE(IsPast(Now() - OneMinute));
  EXPECT_TRUE(IsFuture(Now() + OneMinute));
  EXPECT_TRUE(DateTimeInFuture(Now() + OneMinute));
  EXPECT_FALSE(DateTimeInFuture(Now() - OneMinute));
}

TEST(Ages, WholeYearsAndAgeText) {
  const TDateTime ref = EncodeDate(2020, 3, 1);
  EXPECT_EQ(AgeText(ref, EncodeDate(2000, 3, 2)), "19 years");
  EXPECT_EQ(AgeText(ref, EncodeDate(2000, 3, 1)), "20 years");
  EXPECT_EQ(AgeText(ref, EncodeDate(2020, 3, 2)), "N/A");
  EXPECT_EQ(AgeText(ref, ref), "N/A");
  EXPECT_EQ(AgeText(ref, EncodeDate(1900, 3, 2)), "N/A") << "calendar years 120 apart";
  EXPECT_EQ(AgeText(ref, EncodeDate(1901, 12, 31)), "118 years");
  EXPECT_EQ(AgeText(ref, EncodeDateTime(2020, 2, 29, 23, 0, 0, 0)), "0 years");
  EXPECT_EQ(AgeText(3000000.0, EncodeDate(2000, 1, 1)), "Error in calculation");

  int years = -1;
  EXPECT_TRUE(TryYearsBetween(years, EncodeDate(2001, 2, 28), EncodeDate(2000, 2, 29)));
  EXPECT_EQ(years, 0) << "a 29 February birthday completes on 1 March";
  EXPECT_TRUE(TryYearsBetween(years, EncodeDate(2001, 3, 1), EncodeDate(2000, 2, 29)));
  EXPECT_EQ(years, 1);
  EXPECT_TRUE(TryYearsBetween(years, EncodeDate(2004, 2, 29), EncodeDate(2001, 2, 28)));
  EXPECT_EQ(years, 3);
  EXPECT_FALSE(TryYearsBetween(years, EncodeDate(2000, 1, 1), EncodeDate(2001, 1, 1)));
  EXPECT_EQ(YearsBetween(EncodeDate(2024, 6, 1), EncodeDate(1980, 6, 1)), 44);
  try {
    (void)YearsBetween(EncodeDate(2000, 1, 1), EncodeDate(2001, 1, 1));
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("(lib\\util\\UDateTimeUtils, line "), std::string::npos)
        << e.Message();
  }
}

// ---------------------------------------------------------------------------
// Configured formats and month names

TEST(ConfiguredFormats, DefaultsUntilAProviderIsInstalled) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(FormatConfiguredDate(v), "05/03/2024");
  EXPECT_EQ(FormatConfiguredTime(v), "14:07");
  SetConfiguredDateFormatProvider([] { return std::string("yyyy-mm-dd"); });
  SetConfiguredTimeFormatProvider([] { return std::string("h:nn am/pm"); });
  EXPECT_EQ(FormatConfiguredDate(v), "2024-03-05");
  EXPECT_EQ(DateToConfiguredText(v), "2024-03-05");
  EXPECT_EQ(FormatConfiguredTime(v), "2:07 pm");
  SetConfiguredDateFormatProvider(nullptr);
  SetConfiguredTimeFormatProvider(nullptr);
  EXPECT_EQ(FormatConfiguredDate(v), "05/03/2024");
}

TEST(MonthNames, FillReplacesTheListWithNumberedNames) {
  TStringList list;
  list.Add("old");
  FillMonthNames(&list);
  ASSERT_EQ(list.Count(), 12);
  EXPECT_EQ(list.Get(0), "January");
  EXPECT_EQ(list.Objects(0).As<int>(), 1);
  EXPECT_EQ(list.Get(11), "December");
  EXPECT_EQ(list.Objects(11).As<int>(), 12);
  EXPECT_EQ(list.IndexOfObject(9), 8);
  EXPECT_THROW(FillMonthNames(nullptr), EAssertionFailed);
}

}  // namespace
}  // namespace kx
