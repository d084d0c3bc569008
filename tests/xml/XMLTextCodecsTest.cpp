// The XML text codecs: escaping, unescaping (decimal and hexadecimal
// character references into UTF-8), the two UTF-8 decoders, the encoders and
// the XML date-time text.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/text/DateTimeUtils.h"
#include "platform/DateTime.h"
#include "support/Exceptions.h"
#include "support/TimeZone.h"
#include "xml/XMLTextCodecs.h"

namespace kx {
namespace {

struct TTextCase {
  const char* Name;
  std::string Input;
  std::string Expected;
};

std::string CaseName(const testing::TestParamInfo<TTextCase>& info) {
  return info.param.Name;
}

// --- escaping ------------------------------------------------------------------

class XMLEscapeCases : public testing::TestWithParam<TTextCase> {};
TEST_P(XMLEscapeCases, Escapes) {
  EXPECT_EQ(XMLEscape(GetParam().Input), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(
    Codec, XMLEscapeCases,
    testing::Values(TTextCase{"Markup", "a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
                    TTextCase{"QuoteAndGreaterThan", "\"x\">", "&quot;x&quot;&gt;"},
                    TTextCase{"Bell", "\x07", "&#7;"}, TTextCase{"VerticalTab", "\x0B", "&#11;"},
                    TTextCase{"UnitSeparator", "\x1F", "&#31;"},
                    TTextCase{"TabLineFeedFormFeedReturnKept", "\t\n\x0C\r", "\t\n\x0C\r"},
                    TTextCase{"HighBytesKept", "caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
                    TTextCase{"Empty", "", ""}),
    CaseName);

class XMLUnescapeCases : public testing::TestWithParam<TTextCase> {};
TEST_P(XMLUnescapeCases, Unescapes) {
  EXPECT_EQ(XMLUnescape(GetParam().Input), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(
    Codec, XMLUnescapeCases,
    testing::Values(TTextCase{"DecimalAndEntityAndUnknown", "&#65;&lt;&foo;", "A<&foo;"},
                    TTextCase{"FiveEntities", "&amp;&apos;&gt;&lt;&quot;", "&'><\""},
                    TTextCase{"OnlyOneLevel", "&amp;lt;", "&lt;"},
                    TTextCase{"BrokenNameDropsAmpersand", "&g", "g"},
                    TTextCase{"BrokenQuotDropsAmpersand", "&qu;", "qu;"},
                    TTextCase{"OtherLetterKeepsAmpersand", "&x;", "&x;"},
                    TTextCase{"TrailingAmpersandKept", "a&", "a&"},
                    TTextCase{"HexadecimalReference", "&#x41;&#x4a;", "AJ"},
                    TTextCase{"LatinOneAsUtf8", "&#233;&#xE9;", "\xC3\xA9\xC3\xA9"},
                    TTextCase{"AboveLatinOneAsUtf8", "&#300;&#x20AC;", "\xC4\xAC\xE2\x82\xAC"},
                    TTextCase{"OutsideBasicPlane", "&#x1F600;", "\xF0\x9F\x98\x80"},
                    TTextCase{"SurrogateIsQuestionMark", "&#xD800;", "?"},
                    TTextCase{"TooLargeIsQuestionMark", "&#99999999999999999999;&#x110000;", "??"},
                    TTextCase{"ReferenceWithoutSemicolonRunsToTheEnd", "x&#65", "xA"},
                    TTextCase{"OtherCharactersIgnored", "&#6a5;", "A"}),
    CaseName);

TEST(XMLCodec, EscapeThenUnescapeGivesEveryByteBack) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(XMLUnescape(XMLEscape(all)), all);
}

TEST(XMLCodec, TrimmingAndStripping) {
  EXPECT_EQ(StripControlChars("QUJD\r\nREVG\t"), "QUJDREVG");
  EXPECT_EQ(StripControlChars(" a\x7F"), " a\x7F");
  EXPECT_EQ(TrimLeadingWhitespace("\t\r\n  x  \n"), "x  \n");
  EXPECT_EQ(TrimLeadingWhitespace("\x0Cx"), "\x0Cx");
}

// --- UTF-8 ---------------------------------------------------------------------

class UTF8ToAnsiCases : public testing::TestWithParam<TTextCase> {};
TEST_P(UTF8ToAnsiCases, DecodesLeniently) {
  EXPECT_EQ(UTF8BytesToAnsi(GetParam().Input), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(Codec, UTF8ToAnsiCases,
                         testing::Values(TTextCase{"TwoByteLatin", "caf\xC3\xA9", "caf\xE9"},
                                         TTextCase{"ThreeByte", "\xE2\x82\xAC!", "?!"},
                                         TTextCase{"StrayContinuation", "\xA9", "?"},
                                         TTextCase{"TwoByteAboveLatinOne", "\xC4\xAC", "?"},
                                         TTextCase{"OverlongLeadDropped", "\xC0\x80", "?"},
                                         TTextCase{"FourByteLeadDropped", "\xF0\x9F\x98\x80",
                                                   "???"},
                                         TTextCase{"NulEndsInput", std::string("a\0b", 3), "a"},
                                         TTextCase{"CutShortThreeByte", "x\xE2\x82", "x?"},
                                         TTextCase{"NoSequenceLeadDropped", "a\xF8\xFF", "a"},
                                         TTextCase{"TwoByteLeadTakesAnyNextByte",
                                                   "\xC3"
                                                   "A",
                                                   "\xC1"}),
                         CaseName);

TEST(XMLCodec, AnsiToUtf8AndBackKeepsEveryByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string utf8 = AnsiToUTF8Bytes(all);
  EXPECT_EQ(utf8.size(), 127u + 2u * 128u);
  EXPECT_EQ(AnsiToUTF8Bytes("\xE9"), "\xC3\xA9");
  EXPECT_EQ(UTF8BytesToAnsi(utf8), all);
}

TEST(XMLCodec, StrictDecoder) {
  EXPECT_EQ(UTF8BytesToWide("caf\xC3\xA9"), u"caf\u00e9");
  EXPECT_EQ(UTF8BytesToWide("\xE2\x82\xAC"), u"\u20ac");
  EXPECT_EQ(UTF8BytesToWide(""), u"");
  EXPECT_EQ(UTF8BytesToWide("\xED\xA0\x80"), std::u16string(1, char16_t{0xD800}))
      << "a lone surrogate passes into the UTF-16 text";
  EXPECT_EQ(UTF8BytesToWide("\xC0"
                            "A"),
            u"A")
      << "an overlong lead alone is skipped";
  const struct {
    std::string Input;
    const char* Message;
  } failures[] = {
      {"\xC0\x80", "UTF decode failed : bad encoding"},
      {"\xA9", "UTF decode failed : bad encoding"},
      {"\xC3", "UTF decode failed : bad encoding"},
      {"\xC3\x41", "UTF decode failed : bad encoding"},
      {"\xE2\x82", "UTF decode failed : bad encoding"},
      {"\xE0\x80\x80", "UTF decode failed : overlong sequence"},
      {"\xF0\x9F\x98\x80", "UTF decode failed : unicode char too large for WIDE"},
      {"\xFE", "UTF decode failed : bad encoding"},
      {"\xF8\x88\x80\x80\x80", "UTF decode failed : unicode char too large for WIDE"},
      {"\xF4\x90\x80\x80", "UTF decode failed : unicode char too large for WIDE"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.Message);
    EXPECT_EQ(test::MessageOf<Exception>([&] { UTF8BytesToWide(failure.Input); }), failure.Message);
  }
}

TEST(XMLCodec, WideEncoder) {
  EXPECT_EQ(WideToUTF8Bytes(u"a\u00e9\u20ac"), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(WideToUTF8Bytes(std::u16string(u"ab\0cd", 5)), "ab");
  // Surrogates are encoded one by one.
  EXPECT_EQ(WideToUTF8Bytes(u"\U0001F600"), "\xED\xA0\xBD\xED\xB8\x80");
  const char16_t units[] = u"xyz";
  EXPECT_EQ(WideToUTF8Bytes(units, 2), "xy");
  EXPECT_EQ(WideToUTF8Bytes(nullptr, 3), "");
  EXPECT_EQ(WideToUTF8Bytes(units, 0), "");
}

// --- date-time text --------------------------------------------------------------

// Runs the test body in a named time zone and restores the previous one.
class XMLDateTimeText : public testing::Test {
 protected:
  void UseZone(const char* zone) { FZone.Use(zone); }

 private:
  test::TScopedTimeZone FZone{"UTC0"};
};

TEST_F(XMLDateTimeText, WritesDateOnlyOrUtcInstant) {
  const TDateTime midnight = EncodeDate(2024, 1, 31);
  EXPECT_EQ(XMLDateTimeToText(midnight), "2024-01-31");
  EXPECT_EQ(XMLDateTimeToText(midnight + OneMillisecond), "2024-01-31T00:00:00.001Z");
  EXPECT_EQ(XMLDateTimeToText(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)),
            "1899-12-29T06:00:00.000Z");
}

TEST_F(XMLDateTimeText, LocalTimeIsConvertedBeforeTheZoneLetter) {
  UseZone("AEST-10");  // UTC+10 all year, as in Brisbane
  EXPECT_EQ(XMLDateTimeToText(EncodeDateTime(2024, 1, 31, 10, 30, 0, 250)),
            "2024-01-31T00:30:00.250Z");
  EXPECT_EQ(XMLDateTimeToText(EncodeDateTime(2024, 1, 31, 5, 0, 0, 0)), "2024-01-30T19:00:00.000Z");
  // A date without time of day stays a date.
  EXPECT_EQ(XMLDateTimeToText(EncodeDate(2024, 1, 31)), "2024-01-31");
  // Reading the text gives the local value back, not its UTC instant.
  const TDateTime local = EncodeDateTime(2023, 7, 4, 23, 59, 58, 999);
  EXPECT_NEAR(XMLTextToDateTime(XMLDateTimeToText(local)), local, OneMillisecond / 2);
}

TEST_F(XMLDateTimeText, WrittenTextReadsBackAsTheValueInEveryZone) {
  for (const char* zone :
       {"UTC0", test::kDaylightSavingZone, "EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45"}) {
    UseZone(zone);
    for (const TDateTime value : test::TimesAroundClockChanges()) {
      const std::string text = XMLDateTimeToText(value);
      SCOPED_TRACE(std::string(zone) + " " + text);
      EXPECT_EQ(DateTimeToMilliseconds(XMLTextToDateTime(text)), DateTimeToMilliseconds(value));
    }
  }
  // Texts that name one instant read as the same local time, in summer and winter.
  UseZone(test::kDaylightSavingZone);
  const TDateTime summer = EncodeDateTime(2024, 1, 15, 12, 34, 56, 789);
  for (const char* text : {"2024-01-15T01:34:56.789Z", "2024-01-15T12:34:56.789+11:00",
                           "2024-01-14T20:34:56.789-05:00"})
    EXPECT_EQ(DateTimeToMilliseconds(XMLTextToDateTime(text)), DateTimeToMilliseconds(summer))
        << text;
  EXPECT_EQ(DateTimeToMilliseconds(XMLTextToDateTime("2024-07-15T00:00Z")),
            DateTimeToMilliseconds(EncodeDateTime(2024, 7, 15, 10, 0, 0, 0)));
  // A text without a zone is local time as it stands.
  EXPECT_EQ(DateTimeToMilliseconds(XMLTextToDateTime("2024-07-15T00:00")),
            DateTimeToMilliseconds(EncodeDateTime(2024, 7, 15, 0, 0, 0, 0)));
}

struct TReadDateCase {
  const char* Name;
  std::string Text;
  TDateTime Expected;
};

// Read in UTC, where an instant and its local time are the same.
class XMLDateTimeReadCases : public testing::TestWithParam<TReadDateCase> {
  test::TScopedTimeZone FZone{"UTC"};
};
TEST_P(XMLDateTimeReadCases, Reads) {
  EXPECT_NEAR(XMLTextToDateTime(GetParam().Text), GetParam().Expected, OneMillisecond / 2);
}
INSTANTIATE_TEST_SUITE_P(
    Codec, XMLDateTimeReadCases,
    testing::Values(
        TReadDateCase{"YearAlone", "2024", EncodeDate(2024, 1, 1)},
        TReadDateCase{"YearMonth", "2024-02", EncodeDate(2024, 2, 1)},
        TReadDateCase{"HourOnly", "2024-02-03T04", EncodeDateTime(2024, 2, 3, 4, 0, 0, 0)},
        TReadDateCase{"FourFractionDigitsKeepThree", "2024-01-31T10:20:30.1239Z",
                      EncodeDateTime(2024, 1, 31, 10, 20, 30, 123)},
        TReadDateCase{"OneFractionDigitScaled", "2024-01-31T10:20:30.5",
                      EncodeDateTime(2024, 1, 31, 10, 20, 30, 500)},
        TReadDateCase{"TwoFractionDigitsScaled", "2024-01-31T10:20:30.25",
                      EncodeDateTime(2024, 1, 31, 10, 20, 30, 250)},
        TReadDateCase{"PlusTenHoursGivesUtc", "2024-01-31T10:00:00+10", EncodeDate(2024, 1, 31)},
        TReadDateCase{"MinusOffsetWithMinutes", "2024-01-31T10:00:00-05:30",
                      EncodeDateTime(2024, 1, 31, 15, 30, 0, 0)},
        TReadDateCase{"OffsetCrossesMidnight", "2024-03-01T01:00+02:00",
                      EncodeDateTime(2024, 2, 29, 23, 0, 0, 0)},
        TReadDateCase{"ZoneLetterUnchanged", "2024-01-31T10:00Z",
                      EncodeDateTime(2024, 1, 31, 10, 0, 0, 0)}),
    [](const testing::TestParamInfo<TReadDateCase>& info) { return std::string(info.param.Name); });

TEST(XMLDateTimeRead, MalformedTextRaisesConversionError) {
  for (const char* text :
       {"2024-01-31Z", "2024-1-31", "24-01-01", "2024-01-31T1", "2024-01-31T10:00:00.",
        "2024-01-31T10:00:00+1", "2024-01-31T10:00:00 ", "", "2024-01-31T10:00:00+10:"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(test::MessageOf<EConvertError>([&] { XMLTextToDateTime(text); }),
              std::string("XML DateTime conversion error (") + text + ")");
  }
}

TEST(XMLDateTimeRead, OutOfRangeValuesRaiseEncodingErrors) {
  for (const char* text : {"2024-13-01", "2024-02-30", "2024-01-01T24:00", "2024-01-01T10:60",
                           "2024-01-01T10:00+24:00", "2024-01-01T10:00+01:60"}) {
    SCOPED_TRACE(text);
    try {
      XMLTextToDateTime(text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message().rfind("Invalid argument to", 0), 0u) << e.Message();
    }
  }
}

}  // namespace
}  // namespace kx
