#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/Exception.h"
#include "support/Exceptions.h"
#include "support/TimeZone.h"

namespace kx {
namespace {

using test::TScopedTimeZone;

// ---------------------------------------------------------------------------
// Encoding and decoding

TEST(DateTimeEncode, KnownDayNumbers) {
  struct {
    int y, m, d;
    double value;
  } cases[] = {{1899, 12, 30, 0},   {1899, 12, 31, 1},      {1900, 1, 1, 2},
               {1900, 3, 1, 61},    {1899, 12, 29, -1},     {1800, 1, 1, -36522},
               {1970, 1, 1, 25569}, {2000, 2, 29, 36585},   {2000, 3, 1, 36586},
               {1, 1, 1, -693593},  {9999, 12, 31, 2958465}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTimeEncode, RejectsInvalidDatesAndTimes) {
  struct {
    int y, m, d;
  } badDates[] = {{1900, 2, 29}, {2100, 2, 29}, {2023, 2, 29}, {2023, 4, 31}, {2023, 13, 1},
                  {2023, 0, 1},  {2023, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& c : badDates) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
    ASSERT_EQ(test::MessageOf<EConvertError>([&] { EncodeDate(c.y, c.m, c.d); }),
              "Invalid argument to date encode");
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  ASSERT_EQ(test::MessageOf<EConvertError>([&] { EncodeTime(24, 0, 0, 0); }),
            "Invalid argument to time encode");
  TDateTime v;
  EXPECT_FALSE(TryEncodeTime(12, 60, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(12, 0, 0, 1000, v));
  EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, v));
}

TEST(DateTimeEncode, NegativeValuesCarryTheTimeAsTheAbsoluteFraction) {
  // 1899-12-29 06:00 is -1.25, not -0.75.
  const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  EXPECT_DOUBLE_EQ(v, -1.25);
  int y, m, d, h, n, s, z;
  DecodeDateTime(-1.25, y, m, d, h, n, s, z);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // -0.75 lies in the day of 0 (1899-12-30) at 18:00.
  DecodeDateTime(-0.75, y, m, d, h, n, s, z);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
  EXPECT_EQ(h, 18);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
  EXPECT_DOUBLE_EQ(DateOf(-1.25), -1);
}

TEST(DateTimeEncode, MillisecondsRoundAndNeverShowHour24) {
  int h, n, s, z;
  DecodeTime(EncodeTime(13, 45, 30, 999), h, n, s, z);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 134530999);
  // Just below midnight: rounds into the next day, not to 24:00:00.
  const TDateTime almost = 1.0 - 1e-12;
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", almost), "1899-12-31 00:00:00.000");
  EXPECT_EQ(DateTimeToMilliseconds(MillisecondsToDateTime(123456789012)), 123456789012);
}

TEST(DateTimeEncode, DamagedValuesDecodeAsNoDate) {
  for (double bad : {std::nan(""), 1e300, -1e300, 3652060.0, -693594.0}) {
    int y = -1, m = -1, d = -1;
    DecodeDate(bad, y, m, d);
    EXPECT_EQ(y + m + d, 0) << bad;
    EXPECT_NO_THROW(FormatDateTime("yyyy-mm-dd hh:nn ddd mmm", bad));
  }
}

// ---------------------------------------------------------------------------
// Calendar and arithmetic

TEST(DateTimeCalendar, WeekdaysAndDayBoundaries) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);     // Sunday
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 6, 2)), 7);  // Sunday, ISO
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);   // Saturday
  EXPECT_EQ(DayOfWeek(-1.5), 6);                       // Friday 1899-12-29
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 6, 3)), 1);
  const TDateTime v = EncodeDateTime(2024, 6, 3, 15, 30, 0, 0);
  EXPECT_EQ(StartOfTheDay(v), EncodeDate(2024, 6, 3));
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", EndOfTheDay(v)), "23:59:59.999");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", EndOfTheDay(-1.25)),
            "1899-12-29 23:59:59.999");
  EXPECT_EQ(DaysInMonth(EncodeDate(2024, 2, 10)), 29);
}

TEST(DateTimeCalendar, IncrementsAreExactAlsoAcross1899) {
  const TDateTime jan31 = EncodeDateTime(2023, 1, 31, 10, 0, 0, 0);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(jan31)), "2023-02-28 10:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(EncodeDate(2024, 1, 31))), "2024-02-29");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(EncodeDate(2024, 3, 15), -15)), "2022-12-15");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncYear(EncodeDate(2024, 2, 29))), "2025-02-28");

  // From 1899-12-30 06:00 (0.25) back one day is 1899-12-29 06:00 (-1.25).
  EXPECT_DOUBLE_EQ(IncDay(0.25, -1), -1.25);
  EXPECT_DOUBLE_EQ(IncHour(-1.25, 24), 0.25);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMinute(0.0, -1)), "1899-12-29 23:59");
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", IncMilliSecond(EncodeTime(23, 59, 59, 999))),
            "00:00:00.000");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(-1.25, 1)), "1900-01-29");

  EXPECT_EQ(DaysBetween(0.25, -1.25), 1);
  EXPECT_EQ(
      HoursBetween(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0), EncodeDateTime(2024, 1, 2, 5, 59, 0, 0)),
      29);
  EXPECT_EQ(MinutesBetween(0, OneHour), 60);
  EXPECT_EQ(SecondsBetween(0, 1.5 * OneSecond), 1);
  EXPECT_EQ(MilliSecondsBetween(-1.25, 0.25), MSecsPerDay);
}

TEST(DateTimeCalendar, ComparisonTreatsLessThanOneMillisecondAsEqual) {
  const TDateTime t = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
  EXPECT_EQ(CompareDateTime(t, t + 0.5 * OneMillisecond), 0);
  EXPECT_EQ(CompareDateTime(t, t + 2 * OneMillisecond), -1);
  EXPECT_EQ(CompareDateTime(t + OneSecond, t), 1);
  EXPECT_TRUE(SameDateTime(t, t + 0.9 * OneMillisecond));
  EXPECT_TRUE(SameDate(t, EncodeDateTime(2024, 5, 1, 23, 0, 0, 0)));
  // Before 1899-12-30 the raw doubles order wrongly within a day; the comparison does not.
  EXPECT_EQ(CompareDateTime(-1.25, -1.75), -1);  // 06:00 before 18:00 of the same day
  EXPECT_EQ(CompareDateTime(-0.75, 0.25), 1);    // 1899-12-30 18:00 after 06:00
}

// ---------------------------------------------------------------------------
// Formatting

TEST(DateTimeFormat, Specifiers) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
      {"yy/m/d", "24/3/5"},
      {"y", "24"},
      {"ddd dddd", "Tue Tuesday"},
      {"mmm mmmm", "Mar March"},
      {"h:n:s.z", "14:7:9.45"},
      {"hh:mm", "14:07"},  // m right after h is minutes
      {"hh:mm dd/mm", "14:07 05/03"},
      {"h:nn am/pm", "2:07 pm"},
      {"hh:nn AM/PM", "02:07 PM"},
      {"h a/p", "2 p"},
      {"h ampm", "2 PM"},
      {"dd/mm/yyyy", "05/03/2024"},
      {"ddddd", "05/03/2024"},
      {"dddddd", "05 March 2024"},
      {"c", "05/03/2024 14:07:09"},
      {"t|tt", "14:07|14:07:09"},
      {"yyyymmdd\"T\"hhnnss", "20240305T140709"},
      {"'day' d 'of' mmmm", "day 5 of March"},
      {"dd.mm.yyyy", "05.03.2024"},
      {"hh 'h' nn", "14 h 07"},
      {"YYYY-MM-DD", "2024-03-05"},
      {"gg e", "A.D. 2024"},
      {"g ee", "A 2024"},
      {"d mmmm yyyy gg", "5 March 2024 A.D."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), c.text) << c.format;

  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 0, 0, 0)), "12:00 pm");
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05/03/2024") << "no time at midnight";
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", 0), "30/12/1899");

  TFormatSettings german;
  german.DateSeparator = '.';
  german.TimeSeparator = '-';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v, german), "05.03.2024 14-07");
  german.EraName = "n. Chr.";
  EXPECT_EQ(FormatDateTime("yyyy gg|g", v, german), "2024 n. Chr.|n");
  EXPECT_EQ(FormatDateTime("ee", EncodeDate(5, 1, 1)), "05");
}

TEST(DateTimeFormat, TextConversions) {
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 3, 5, 1, 2, 3, 0)), "05/03/2024 01:02:03");
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(TimeToStr(EncodeTime(1, 2, 3, 0)), "01:02:03");
}

// ---------------------------------------------------------------------------
// Reading

TEST(DateTimeRead, DatesInDayMonthYearOrder) {
  struct {
    const char* text;
    int y, m, d;
  } cases[] = {{"05/03/2024", 2024, 3, 5},
               {"5/3/2024", 2024, 3, 5},
               {" 5 / 3 / 2024 ", 2024, 3, 5},
               {"29/02/2000", 2000, 2, 29},
               {"01/01/0001", 1, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(StrToDate(c.text), EncodeDate(c.y, c.m, c.d)) << c.text;

  // Two-digit years fall within 50 years of now; a missing year is this year.
  const int thisYear = YearOf(Now());
  const int y2 = YearOf(StrToDate("01/01/" + std::to_string((thisYear + 10) % 100)));
  EXPECT_EQ(y2, thisYear + 10);
  EXPECT_EQ(YearOf(StrToDate("01/06")), thisYear);

  for (const char* bad :
       {"", "2024-03-05", "31/02/2024", "05/03/2024x", "05/13/2024", "05/", "a/b/c"}) {
    TDateTime v;
    EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
    ASSERT_EQ(test::MessageOf<EConvertError>([&] { StrToDate(bad); }),
              std::string("'") + bad + "' is not a valid date")
        << bad;
  }
  TFormatSettings iso;
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  EXPECT_EQ(StrToDate("2024-03-05", iso), EncodeDate(2024, 3, 5));
}

TEST(DateTimeRead, TimesAndDateTimes) {
  EXPECT_EQ(StrToTime("14:07"), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToTime("14:07:09"), EncodeTime(14, 7, 9, 0));
  EXPECT_EQ(StrToTime("14:07:09.045"), EncodeTime(14, 7, 9, 45));
  EXPECT_EQ(StrToTime("2:07 PM"), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToTime("12:00 am"), EncodeTime(0, 0, 0, 0));
  EXPECT_EQ(StrToTime("7"), EncodeTime(7, 0, 0, 0));
  for (const char* bad : {"", "25:00", "13:00 PM", "12:60", "1:2:3:4", "noon"}) {
    TDateTime v;
    EXPECT_FALSE(TryStrToTime(bad, v)) << bad;
  }
  EXPECT_THROW(StrToTime("xx"), EConvertError);

  EXPECT_EQ(StrToDateTime("05/03/2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime("29/12/1899 06:00"), -1.25);
  ASSERT_EQ(test::MessageOf<EConvertError>([&] { StrToDateTime("05/03/2024 nonsense"); }),
            "'05/03/2024 nonsense' is not a valid date and time");
  // Formatting and reading back agree.
  const TDateTime v = EncodeDateTime(2031, 11, 30, 23, 59, 58, 0);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v);
}

// ---------------------------------------------------------------------------
// Unix time and time zones

TEST(DateTimeZone, UnixTimeIsTheSameClock) {
  EXPECT_EQ(DateTimeToUnix(UnixDateDelta), 0);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 1, 1, 0, 0, 1, 0)), 1704067201);
  EXPECT_EQ(UnixToDateTime(1704067201), EncodeDateTime(2024, 1, 1, 0, 0, 1, 0));
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1899, 12, 29)), -2209248000);
  EXPECT_EQ(UnixToDateTime(-2209248000 + 6 * 3600), -1.25);
}

TEST(DateTimeZone, ConversionsUseTheRulesInEffectAtTheDate) {
  // Ten hours ahead of UTC, eleven in the southern summer.
  TScopedTimeZone zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
  const TDateTime winter = EncodeDateTime(2024, 7, 1, 12, 0, 0, 0);
  const TDateTime summer = EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);
  EXPECT_EQ(LocalTimeZoneBiasAt(winter), -600);
  EXPECT_EQ(LocalTimeZoneBiasAt(summer), -660);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", LocalToUniversalTime(winter)), "2024-07-01 02:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", LocalToUniversalTime(summer)), "2024-01-15 01:00");
  EXPECT_EQ(UniversalToLocalTime(LocalToUniversalTime(winter)), winter);
  EXPECT_EQ(UniversalToLocalTime(LocalToUniversalTime(summer)), summer);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", UnixToLocalDateTime(0)),
            "1970-01-01 11:00");  // summer
  EXPECT_EQ(LocalDateTimeToUnix(EncodeDate(1970, 1, 1)), -39600);
  EXPECT_EQ(LocalDateTimeToUnix(EncodeDate(1970, 7, 1)), 181 * 86400 - 36000);
  const int bias = LocalTimeZoneBias();
  EXPECT_TRUE(bias == -600 || bias == -660) << bias;
}

TEST(DateTimeZone, ClockReadingsAgree) {
  TScopedTimeZone zone("UTC0");
  const TDateTime local = Now();
  const TDateTime utc = NowUTC();
  EXPECT_LT(MilliSecondsBetween(local, utc), 2000);
  EXPECT_EQ(Date(), std::trunc(Now())) << "fails only when run across midnight";
  const uint64_t a = GetTickCount64();
  const uint64_t b = GetTickCount64();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace kx
