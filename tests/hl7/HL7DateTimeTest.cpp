#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7DateTime.h"
#include "support/TimeZone.h"

namespace kx {
namespace {

// Runs each test in a known time zone: ten hours ahead of UTC, no daylight
// saving, unless a test chooses another.
class HL7DateTime : public ::testing::Test {
 protected:
  void UseZone(const char* zone) { FZone.Use(zone); }
  static TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
  }

 private:
  test::TScopedTimeZone FZone{"AEST-10"};
};

template <class E, class F>
std::string DateErrorOf(F&& call) {
  try {
    call();
  } catch (const E& e) {
    return e.Message();
  }
  return "no error";
}

TEST_F(HL7DateTime, ParsesByPosition) {
  struct TCase {
    std::string TS;
    TDateTime Expected;
  };
  for (const TCase& c :
       std::vector<TCase>{{"", HL7NullDate},
                          {"202", HL7NullDate},
                          {"2024", At(2024, 1, 1)},
                          {"202403", At(2024, 3, 1)},
                          {" 2024 03 16 ", At(2024, 3, 16)},
                          {"2024031", At(2024, 3, 1)},
                          {"2024031612", At(2024, 3, 16, 12)},
                          {"20240316123045", At(2024, 3, 16, 12, 30, 45)},
                          {"20240316123045.1235", At(2024, 3, 16, 12, 30, 45, 124)},
                          {"20240316123045.5", At(2024, 3, 16, 12, 30, 45, 500)},
                          {"20240316123059.9999", At(2024, 3, 16, 12, 30, 59, 999)},
                          {"20240230", HL7NullDate},
                          {"00000101", HL7NullDate},
                          {"20241301", HL7NullDate}}) {
    EXPECT_DOUBLE_EQ(HL7TSToTDateTime(c.TS), c.Expected) << c.TS;
  }
}

TEST_F(HL7DateTime, MalformedTextsRaise) {
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TSToTDateTime("20240"); }),
            "Invalid Number of digits \"20240\"");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TSToTDateTime("2024A316"); }),
            "Invalid chars in TS \"2024A316\"");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TSToTDateTime("2024.316"); }),
            "Invalid decimal point in HL7TS");
  // The lenient forms do not raise.
  EXPECT_DOUBLE_EQ(HL7TSToTDateTimeDef("2024031A", 7.0), 7.0);
  EXPECT_DOUBLE_EQ(HL7TSToTDateTimeDef("", 7.0), 7.0);
  TDateTime value = 1.5;
  EXPECT_FALSE(ParseValidHL7TS("20240", value));
  EXPECT_FALSE(ParseValidHL7TS("  ", value));
  EXPECT_TRUE(ParseValidHL7TS("20240316", value));
  EXPECT_DOUBLE_EQ(value, At(2024, 3, 16));
  EXPECT_FALSE(IsHL7TSValid("2024031A25"));
  EXPECT_FALSE(TryHL7TSToDateTime("18991230", value));
  EXPECT_TRUE(TryHL7TSToDate("202403161230", value));
  EXPECT_DOUBLE_EQ(value, At(2024, 3, 16));
}

// A message with a time a sender got wrong still reads: 24:00 ends the day,
// any other time out of range leaves the date alone, whatever zone follows.
TEST_F(HL7DateTime, TwentyFourHundredEndsTheDayAndOtherTimesOutOfRangeKeepTheDate) {
  struct TCase {
    std::string TS;
    TDateTime Expected;
  };
  for (const TCase& c : std::vector<TCase>{
           {"2024031624", At(2024, 3, 17)},
           {"202403162400", At(2024, 3, 17)},
           {"20240316240000", At(2024, 3, 17)},
           {"20240316240000.0000", At(2024, 3, 17)},
           {"20241231240000", At(2025, 1, 1)},
           {"20240228240000", At(2024, 2, 29)},
           {"202403162400+0000", At(2024, 3, 17, 10)},  // an instant: 10:00 in UTC+10
           {"20240316240001", At(2024, 3, 16)},
           {"202403162401", At(2024, 3, 16)},
           {"2024031625", At(2024, 3, 16)},
           {"202403161260", At(2024, 3, 16)},
           {"20240316235960", At(2024, 3, 16)},
           {"20240316239999+0000", At(2024, 3, 16)},  // no time, so no zone either
           {"99991231240000", At(9999, 12, 31)},
       }) {
    SCOPED_TRACE(c.TS);
    TDateTime value = 0;
    EXPECT_TRUE(ParseValidHL7TS(c.TS, value));
    EXPECT_DOUBLE_EQ(value, c.Expected);
  }
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("24"), 1.0);
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("2400"), 1.0);
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("240000"), 1.0);
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("240001"), 0.0);
  EXPECT_DOUBLE_EQ(HL7TMToSeconds("2400"), 86400.0);
}

TEST_F(HL7DateTime, ZonesAreAppliedSoThatComparisonsAcrossZonesHold) {
  // 12:00 in UTC+10 and 21:00 the day before in UTC-5 are the same instant.
  const std::string sydney = "202403161200+1000";
  const std::string newYork = "202403152100-0500";
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime(sydney), At(2024, 3, 16, 12));
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime(newYork), At(2024, 3, 16, 12));
  EXPECT_TRUE(HL7TSSameOrAfter(sydney, newYork));
  EXPECT_TRUE(HL7TSSameOrBefore(sydney, newYork));
  EXPECT_FALSE(HL7TSBefore(newYork, sydney));
  // The same clock time in two zones is two instants.
  EXPECT_TRUE(HL7TSBefore("202403161200+1000", "202403161200-0500"));
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime("202403160200+0000"), At(2024, 3, 16, 12));
  // A text without a zone is local time; a date keeps its day whatever zone it names.
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime("202403161200"), At(2024, 3, 16, 12));
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime("20240316-0500"), At(2024, 3, 16));
  // A malformed zone after a time is an error, not a silent guess.
  EXPECT_THROW(HL7TSToTDateTime("202403161200+10"), EHL7DateTimeTimeZoneInvalid);
  EXPECT_FALSE(IsHL7TSValid("202403161200+10"));
}

TEST_F(HL7DateTime, FormatsAtEachPrecision) {
  const TDateTime value = EncodeDateTime(2024, 3, 16, 12, 30, 45, 123) + 4.0 / 864000000.0;
  const std::vector<std::string> expected = {
      "2024",         "202403",         "20240316",           "2024031612",
      "202403161230", "20240316123045", "20240316123045.123", "20240316123045.1234"};
  for (uint8_t p = 0; p < 8; ++p)
    EXPECT_EQ(DateTimeToHL7TS(p, false, value), expected[p]) << int(p);
  EXPECT_EQ(DateTimeToHL7TS(5, true, value), "20240316123045+1000");
  EXPECT_EQ(DateTimeToHL7TS(2, true, value), "20240316+1000");
  EXPECT_EQ(DateTimeToHL7TS(0, true, value), "2024");
  EXPECT_EQ(DateTimeToHL7TS(5, true, HL7NullDate), "");
  EXPECT_EQ(TDateTimeToHL7DT(value), "20240316");
  EXPECT_EQ(TDateTimeToHL7DT(HL7NullDate), "");
  EXPECT_EQ(TDateTimeToHL7DateTimeAutoPrecision(value, false), "202403161230");
  EXPECT_EQ(TDateTimeToHL7DateTimeAutoPrecision(At(2024, 3, 16), true), "20240316+1000");
  EXPECT_EQ(DateTimeToHL7TM(5, false, value), "123045");
  EXPECT_EQ(DateTimeToHL7TM(7, true, value), "123045.1234+1000");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([&] { DateTimeToHL7TM(2, false, value); }),
            "Invalid precision");
  // What is written reads back as the same value.
  EXPECT_NEAR(HL7TSToTDateTime(DateTimeToHL7TS(6, true, value)), value, OneMillisecond);
}

TEST_F(HL7DateTime, DaylightSavingUsesTheZoneOfTheValue) {
  UseZone("AEST-10AEDT,M10.1.0,M4.1.0/3");
  const TDateTime summer = At(2024, 1, 15, 9, 0);
  const TDateTime winter = At(2024, 7, 15, 9, 0);
  EXPECT_EQ(DateTimeToHL7TS(4, true, summer), "202401150900+1100");
  EXPECT_EQ(DateTimeToHL7TS(4, true, winter), "202407150900+1000");
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime(DateTimeToHL7TS(4, true, summer)), summer);
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime(DateTimeToHL7TS(4, true, winter)), winter);
  // A winter time stamp from a zone that is on UTC+10 read in summer.
  EXPECT_DOUBLE_EQ(HL7TSToTDateTime("202401150800+1000"), summer);
}

TEST_F(HL7DateTime, UTCIsWrittenWithAPlus) {
  UseZone("UTC0");
  EXPECT_EQ(HL7LocalTimeZone(), "+0000");
  EXPECT_EQ(HL7LocalTimeZoneXML(), "+00:00");
  EXPECT_EQ(HL7TSToXMLDateTime("202403161230"), "2024-03-16T12:30Z");
  UseZone("EST5");
  EXPECT_EQ(HL7LocalTimeZone(), "-0500");
  UseZone("ACST-9:30");
  EXPECT_EQ(HL7LocalTimeZone(), "+0930");
  EXPECT_EQ(HL7LocalTimeZoneXML(), "+09:30");
}

TEST_F(HL7DateTime, ZoneBias) {
  EXPECT_EQ(HL7TimeZoneToBiasMinutes("+0930"), -570);
  EXPECT_EQ(HL7TimeZoneToBiasMinutes("-0500"), 300);
  EXPECT_EQ(HL7TimeZoneToBiasMinutes("+0000"), 0);
  EXPECT_EQ(DateErrorOf<EHL7DateTimeTimeZoneMissing>([] { HL7TimeZoneToBiasMinutes(""); }),
            "TimeZone is missing");
  for (const char* bad : {"+093", "+09300", "x0930", "+09a0"})
    EXPECT_EQ(DateErrorOf<EHL7DateTimeTimeZoneInvalid>([&] { HL7TimeZoneToBiasMinutes(bad); }),
              std::string("TimeZone \"") + bad + "\" is invalid");
  EXPECT_EQ(HL7TSChangeTimeZone("202403161200+1000", "+0800"), "202403161000+0800");
  // Reading keeps milliseconds: the fourth fraction digit is rounded away.
  EXPECT_EQ(HL7TSChangeTimeZone("20240316120000.1234+1000", "-0100"), "20240316010000.1230-0100");
  EXPECT_EQ(HL7TSChangeTimeZone("202403161200", "+0800"), "202403161200");
  EXPECT_EQ(HL7TSToLocalTS("202403160200+0000", false), "202403161200");
  EXPECT_EQ(HL7TSToLocalTS("202403160200+0000", true), "202403161200+1000");
  EXPECT_EQ(AddSpecificTimezone(" 202403161200 ", "+0800"), "202403161200+0800");
  EXPECT_EQ(AddSpecificTimezone("202403161200-0500", "+0800"), "202403161200-0500");
  EXPECT_EQ(AddSpecificTimezone("  ", "+0800"), "");
  EXPECT_EQ(AddLocalTimezone("2024031612"), "2024031612+1000");
  EXPECT_EQ(AddConfigTimeZone("2024031612"), "2024031612+1000");
}

TEST_F(HL7DateTime, DateAndTimeParts) {
  std::string text = "x";
  EXPECT_FALSE(TryHL7DTEncode(2024, -1, 5, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(TryHL7DTEncode(-1, 3, -1, text));
  EXPECT_FALSE(TryHL7DTEncode(2024, 0, -1, text));
  EXPECT_FALSE(TryHL7DTEncode(2024, 2, 30, text));
  EXPECT_TRUE(TryHL7DTEncode(-1, -1, -1, text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(TryHL7DTEncode(0, -1, -1, text));
  EXPECT_EQ(text, "0000");
  EXPECT_TRUE(TryHL7DTEncode(2024, 2, -1, text));
  EXPECT_EQ(text, "202402");
  EXPECT_EQ(HL7DTEncode(2024, 2, 29), "20240229");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7DTEncode(2023, 2, 29); }), "Invalid date");

  EXPECT_TRUE(TryHL7TMEncode(23, 59, -1, -1, text));
  EXPECT_EQ(text, "2359");
  EXPECT_FALSE(TryHL7TMEncode(24, 0, -1, -1, text));
  EXPECT_TRUE(TryHL7TMEncode(-1, 5, 5, 0.5, text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(HL7TMEncode(10, 5, 3, 0.5), "100503.5000");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TMEncode(10, 60, 0, -1); }), "Invalid TM");

  int32_t y, m, d, h, mi, s;
  double f;
  EXPECT_TRUE(HL7DTDecode("202403", y, m, d));
  EXPECT_EQ(y * 10000 + m * 100, 20240300);
  EXPECT_EQ(d, -1);
  EXPECT_FALSE(HL7DTDecode("ab", y, m, d));
  EXPECT_TRUE(HL7TMDecode("1230+1000", h, mi, s, f));
  EXPECT_EQ(h, 12);
  EXPECT_EQ(mi, 30);
  EXPECT_EQ(s, -1);
  EXPECT_DOUBLE_EQ(f, -1.0);
  int64_t numerator, denominator;
  EXPECT_TRUE(
      HL7TMGetFractionalSecond_withNumeratorDenominator("123045.25", numerator, denominator));
  EXPECT_EQ(numerator, 25);
  EXPECT_EQ(denominator, 100);
  EXPECT_FALSE(HL7TMGetFractionalSecond_withNumeratorDenominator("123045", numerator, denominator));
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([&] { HL7TMGetFractionalSecond("123045X5", f); }),
            "Invalid TM - 123045X5");
}

TEST_F(HL7DateTime, Records) {
  TTSRec rec;
  ASSERT_TRUE(HL7TSDecode("20240316123045.25+1000", rec));
  EXPECT_EQ(rec.Year, 2024);
  EXPECT_EQ(rec.Second, 45);
  EXPECT_DOUBLE_EQ(rec.FractionalSecond, 0.25);
  EXPECT_EQ(rec.TimeZone, "+1000");
  EXPECT_EQ(HL7TSRecEncode(rec), "20240316123045.2500");
  ASSERT_TRUE(HL7TSDecode("202403", rec));
  EXPECT_EQ(rec.Day, -1);
  EXPECT_EQ(rec.Hour, -1);
  EXPECT_DOUBLE_EQ(rec.FractionalSecond, -1.0);
  EXPECT_EQ(HL7TSRecEncode(rec), "202403");
  EXPECT_FALSE(HL7TSDecode("0000", rec));
  EXPECT_EQ(HL7TSEncode(2024, 3, 16, 8, 0, -1, -1), "202403160800");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TSEncode(2024, 3, 16, 24, 0, 0, -1); }),
            "Invalid HL7TS");

  EXPECT_EQ(HL7TSSetHour("20240316123000", "08"), "20240316083000");
  EXPECT_EQ(HL7TSSetHour("20240316", "08"), "");
  EXPECT_EQ(DateErrorOf<EAssertionFailed>([] {
              HL7TSSetHour("2024031612", "8");
            }).rfind("Invalid hour length (lib\\hl7\\HL7DateTime, line ", 0),
            0u);
  EXPECT_EQ(DateErrorOf<EAssertionFailed>([] {
              HL7TSSetHour("2024031612", "x8");
            }).rfind("Invalid hour format", 0),
            0u);
}

TEST_F(HL7DateTime, TextSlices) {
  EXPECT_EQ(HL7TSPrecisionOf("20240316123045+1000"), 5);
  EXPECT_EQ(HL7TSPrecisionOf("2024031612304512"), 6);
  EXPECT_EQ(HL7TSPrecisionOf("20240316123045.25"), 7);
  EXPECT_EQ(HL7TSToHL7DT("20240316123045"), "20240316");
  EXPECT_EQ(HL7TSToHL7TM("20240316123045+1000"), "123045");
  EXPECT_EQ(StripTimezone("202403161230-0500"), "202403161230");
  EXPECT_EQ(HL7TSStripTimezone("202403161230+1000"), "202403161230");
  EXPECT_EQ(HL7TSStripTimezone(""), "");
  EXPECT_EQ(HL7TimeZoneFromTS("202403161230+1000"), "+1000");
  EXPECT_EQ(HL7TimeZoneFromTS("+1000"), "");
  EXPECT_EQ(HL7TimeZoneFromTM("1230-0500"), "-0500");
  EXPECT_EQ(HL7TSTruncateToPrecision("20240316123045+1000", 4), "202403161230+1000");
  EXPECT_EQ(HL7TSTruncateToPrecision("20240316123045+1000", 2), "20240316");
  EXPECT_EQ(HL7TSTruncateToPrecision("20240316123045.1234+1000", 7), "20240316123045.1234+1000");
  EXPECT_EQ(StripCrazyTimeValuesFromDOB("198001010000+1000"), "19800101");
  EXPECT_EQ(StripCrazyTimeValuesFromDOB("19800101123000"), "198001011230");
  EXPECT_EQ(StripCrazyTimeValuesFromDOB("19800101123015"), "19800101123015");
  EXPECT_EQ(StripCrazyTimeValuesFromDOB("198000"), "1980");
  EXPECT_EQ(StripCrazyTimeValuesFromDOB("1980"), "1980");
  EXPECT_EQ(HL7TSToSortableTimeStamp("2024031612"), "20240316120000.0000");
  EXPECT_EQ(HL7TSToSortableTimeStamp("20240316123045.25+1000"), "20240316123045.2500+1000");
  EXPECT_EQ(HL7TSToSortableTimeStamp("junk"), "00000000000000.0000");
  std::string high = "2024", low = "2024";
  HL7TSRangeHigh(high);
  HL7TSRangeLow(low);
  EXPECT_EQ(high, "2024" + std::string(21, '9'));
  EXPECT_EQ(low, "2024" + std::string(21, '0'));
}

TEST_F(HL7DateTime, Arithmetic) {
  EXPECT_EQ(HL7TSAddDay("2024", 10), "20240110");
  EXPECT_EQ(HL7TSAddDay("202403", 1), "20240301");
  EXPECT_EQ(HL7TSAddDay("20240228", 1), "20240229");
  EXPECT_EQ(HL7TSAddDay("20240316123000", -16), "20240229123000");
  EXPECT_EQ(HL7TSAddDay("", 1), "");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TSAddDay("20240230", 1); }),
            "The date is invalid");
  // Any other failure passes through the exception factory's re-raise.
  try {
    HL7TSAddDay("99991231", 1);
    FAIL();
  } catch (const EHL7Exception& e) {
    EXPECT_EQ(e.ClassName(), "EHL7Exception");
    EXPECT_EQ(e.Message(), "Invalid date");
  }
  EXPECT_EQ(HL7TSAddMonth("20240131", 1), "20240229");
  EXPECT_EQ(HL7TSAddMonth("20240131", -2), "20231130");
  EXPECT_EQ(HL7TSAddMonth("2024", 12), "202412");
  EXPECT_EQ(HL7TSAddMonth("20240316123000", 1), "20240416123000");
  EXPECT_EQ(HL7TSAddYear("2024", 1), "202412");
  EXPECT_EQ(HL7TSAddYear("20240229", 1), "20250228");
  EXPECT_EQ(DateErrorOf<EHL7DateTimeConversion>([] { HL7TSAddMonth("000003", 1); }),
            "Invalid date");
  EXPECT_EQ(HL7DTAddDays("20241231", 1), "20250101");
  EXPECT_EQ(HL7DTAddDays("", 1), "");
  std::string start, end;
  LastFullMonth(start, end);
  EXPECT_EQ(end.substr(6), "01");
  EXPECT_EQ(HL7TSAddMonth(start, 1), end);
  EXPECT_TRUE(HL7TSInFuture(DateTimeToHL7TS(5, true, Now() + 1)));
  EXPECT_FALSE(HL7TSInFuture("20000101"));
}

TEST_F(HL7DateTime, DatabaseAndXMLTexts) {
  EXPECT_EQ(HL7TSToDatabaseText("20240316123045"), "'2024-03-16 12:30:45'");
  // An empty time stamp is no date at all.
  EXPECT_EQ(HL7TSToDatabaseText(""), "NULL");
  EXPECT_EQ(HL7TSToSQLText("20240316123045"), "16/03/2024");
  EXPECT_EQ(HL7TSToSQLText(""), "");
  EXPECT_EQ(HL7TSToReverseGregorian("20240316123045.5"), "20240316123045500");
  EXPECT_EQ(HL7TSToReverseGregorian(""), "");
  // Local clock time ten hours ahead of UTC is written as the UTC instant.
  EXPECT_EQ(DateTimeXMLToString(At(2024, 3, 16, 12, 30, 45, 7)), "2024-03-16T02:30:45.007Z");
  EXPECT_EQ(DateTimeXMLToString(At(2024, 3, 16, 8, 0)), "2024-03-15T22:00:00.000Z");
  EXPECT_EQ(DateTimeXMLToString(At(2024, 3, 16)), "2024-03-16");
  EXPECT_EQ(DateTimeXMLToString(HL7NullDate), "");
  EXPECT_EQ(HL7DateToXMLFormat(""), "");
  EXPECT_EQ(HL7DateToXMLFormat("12"), "");
  EXPECT_EQ(HL7DateToXMLFormat("20240316"), "2024-03-16");
  EXPECT_EQ(HL7TSToXMLDateTime("202403161230+1000"), "2024-03-16T12:30+10:00");
  EXPECT_EQ(HL7TSToXMLDateTime("202403161230-0000"), "2024-03-16T12:30Z");
  EXPECT_EQ(HL7TSToXMLDateTime("202403161230"), "2024-03-16T12:30+10:00");
  EXPECT_EQ(HL7TSToXMLDateTime("20240316"), "2024-03-16");
  EXPECT_EQ(HL7TSToXMLDateTime("2024031612"), "2024-03-16T12");
  EXPECT_EQ(HL7TSToXMLDateTime(""), "");
  EXPECT_EQ(XMLDateTimeToHL7TS("0.-0"), "");
  EXPECT_EQ(XMLDateTimeToHL7TS("2024-03-10"), "2024-03-1");
}

TEST_F(HL7DateTime, OtherParsers) {
  EXPECT_TRUE(IsHL7DateStringNullorValid(""));
  EXPECT_FALSE(IsHL7DateStringNullorValid("123"));
  EXPECT_FALSE(IsHL7DateStringNullorValid("20240316.5"));
  EXPECT_TRUE(IsHL7DateStringNullorValid("20240316+1000"));
  EXPECT_FALSE(IsHL7DateStringNullorValid("20240230"));
  EXPECT_TRUE(IsHL7DateStringNullorValid("2024031625"));  // the date stands, without the time
  EXPECT_FALSE(IsHL7DateStringNullorValid("2024023125"));
  EXPECT_DOUBLE_EQ(HL7DTToTDateTime("202403"), At(2024, 3, 1));
  EXPECT_DOUBLE_EQ(HL7DTToTDateTime("2024xx16"), At(2024, 1, 16));
  EXPECT_DOUBLE_EQ(HL7DTToTDateTime("ab24"), HL7NullDate);
  EXPECT_DOUBLE_EQ(HL7DTToTDateTime(""), HL7NullDate);
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("1230"), At(1899, 12, 30, 12, 30));
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("25"), 0.0);
  EXPECT_DOUBLE_EQ(HL7TMToTDateTime("xx"), 0.0);
  EXPECT_DOUBLE_EQ(HL7TMToSeconds("123045"), 45045.0);
  EXPECT_DOUBLE_EQ(HL7TMToSeconds("ab"), 0.0);
}

}  // namespace
}  // namespace kx
