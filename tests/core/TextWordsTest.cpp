#include "core/text/TextWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "core/text/NamePrefix.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

using texttest::AssertionMessageOf;
using texttest::CheckTextCases;
using texttest::IsAssertion;

using namespace std::string_literals;

TEST(TextWordsTest, NormalisesNamePrefixes) {
  CheckTextCases({
      {"Dr.", [] { return FixPrefix("Dr."); }, "Dr"},
      {"doctor", [] { return FixPrefix("doctor"); }, "Dr"},
      {"Assoc. Prof", [] { return FixPrefix("Assoc. Prof"); }, "Assoc Prof"},
      {"Captain", [] { return FixPrefix("Captain"); }, ""},
      {"empty", [] { return FixPrefix(""); }, ""},
      {"punctuation only", [] { return FixPrefix(".."); }, ""},
      {"MRS", [] { return FixPrefix("MRS"); }, "Mrs"},
      {"rev.", [] { return FixPrefix("rev."); }, "Rev"},
      {"mister", [] { return FixPrefix("mister"); }, "Mr"},
      {"M.S.", [] { return FixPrefix("M.S."); }, "Ms"},
      {"mstr", [] { return FixPrefix("mstr"); }, "Master"},
      {"NormaliseNamePrefix", [] { return NormaliseNamePrefix("PROFESSOR"); }, "Prof"},
      {"NormaliseNamePrefix other", [] { return NormaliseNamePrefix("Captain"); }, "Captain"},
      {"NormaliseNamePrefix empty", [] { return NormaliseNamePrefix(""); }, ""},
  });
  TNamePrefixKind kind = npMr;
  EXPECT_TRUE(FindNamePrefix("", kind));
  EXPECT_EQ(kind, npNone);
  EXPECT_TRUE(FindNamePrefix("Reverend", kind));
  EXPECT_EQ(kind, npRev);
  EXPECT_FALSE(FindNamePrefix("Dr.", kind));
}

TEST(TextWordsTest, FormatsAddresses) {
  CheckTextCases({
      {"avenue", [] { return FormatAddress("12 SMITH AVE, CARLTON"); }, "12 Smith Avenue Carlton"},
      {"apostrophe and dot", [] { return FormatAddress("3 o'brien cres."); }, "3 O'brien Crescent"},
      {"st first is Saint", [] { return FormatAddress("st kilda rd"); }, "St Kilda Road"},
      {"st last is Street", [] { return FormatAddress("high st"); }, "High Street"},
      {"alley and road", [] { return FormatAddress("1 ally, north rd"); }, "1 Alley North Road"},
      {"numbers keep dots", [] { return FormatAddress("unit 4.5 main st."); },
       "Unit 4.5 Main Street"},
      {"leading blanks", [] { return FormatAddress("  po box 12"); }, "P O Box 12"},
      {"quoted name", [] { return FormatAddress("'the grange' cl"); }, "'The Grange' Close"},
      {"empty", [] { return FormatAddress(""); }, ""},
      {"ReplaceAddressAbrev", [] { return ReplaceAddressAbrev(" rd "); }, "Road "},
      {"ReplaceAddressAbrev cul-de-sac", [] { return ReplaceAddressAbrev("cds"); }, "Cul-de-sac "},
      {"ReplaceAddressAbrev unknown", [] { return ReplaceAddressAbrev("xyz "); }, "xyz "},
  });
}

TEST(TextWordsTest, WritesNumbersInWords) {
  const struct {
    int Number;
    const char* Words;
  } cases[] = {
      {0, "Zero"},
      {7, "Seven"},
      {13, "Thirteen"},
      {21, "Twenty One"},
      {40, "Forty"},
      {100, "One Hundred"},
      {110, "One Hundred Ten"},
      {1000, "One Thousand"},
      {1015, "One Thousand Fifteen"},
      {12345, "Twelve Thousand Three Hundred Forty Five"},
      {20019, "Twenty Thousand Nineteen"},
      {100000, "One Hundred Thousand"},
      {999999, "Nine Hundred Ninety Nine Thousand Nine Hundred Ninety Nine"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertIntegerToWords(c.Number), c.Words) << c.Number;

  for (int outside : {-1, 1000000}) {
    try {
      ConvertIntegerToWords(outside);
      ADD_FAILURE() << outside << " did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message(), "ConvertIntegerToWords: Integer \"" + std::to_string(outside) +
                                 "\" not within range \"0 - 999999\".");
    }
  }
}

TEST(TextWordsTest, ListsMonthsAndStates) {
  TStringList list;
  list.Add("stale");
  GetMonthNames(&list);
  ASSERT_EQ(list.Count(), 12);
  EXPECT_EQ(list[0], "January");
  EXPECT_EQ(list.Objects(0).As<int>(), 1);
  EXPECT_EQ(list[8], "September");
  EXPECT_EQ(list.Objects(11).As<int>(), 12);

  GetStateAbbreviations(&list);
  EXPECT_EQ(list.CommaText(), "QLD,NSW,VIC,TAS,SA,WA,NT,ACT");

  const std::string unit = "lib\\util\\kxString";
  EXPECT_TRUE(
      IsAssertion(AssertionMessageOf([] { GetMonthNames(nullptr); }), "Assertion failure", unit));
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { GetStateAbbreviations(nullptr); }),
                          "Assertion failure", unit));

  const struct {
    const char* Text;
    int Month;
  } months[] = {{"", 0},     {"m", 3}, {"ju", 6},       {"jul", 7},
                {"DEC", 12}, {"x", 0}, {"Januaryx", 0}, {"a", 4}};
  for (const auto& m : months) EXPECT_EQ(StrToMonth(m.Text), m.Month) << m.Text;
}

TEST(TextWordsTest, ReadsXMLDateTimesAsUTC) {
  const struct {
    const char* Text;
    TDateTime Expected;
  } valid[] = {
      {"2021", EncodeDateTime(2021, 1, 1, 0, 0, 0, 0)},
      {"2021-03", EncodeDateTime(2021, 3, 1, 0, 0, 0, 0)},
      {"2021-03-04", EncodeDateTime(2021, 3, 4, 0, 0, 0, 0)},
      {"2020-01-01T10:00:00-05:00", EncodeDateTime(2020, 1, 1, 15, 0, 0, 0)},
      {"2020-01-01T10:00:00+10:30", EncodeDateTime(2019, 12, 31, 23, 30, 0, 0)},
      {"2020-01-01T00:30:00+01", EncodeDateTime(2019, 12, 31, 23, 30, 0, 0)},
      {"2020-01-01T10:05Z", EncodeDateTime(2020, 1, 1, 10, 5, 0, 0)},
      {"2020-01-01T10Z", EncodeDateTime(2020, 1, 1, 10, 0, 0, 0)},
      {"2020-02-29T23:59:59.123Z", EncodeDateTime(2020, 2, 29, 23, 59, 59, 123)},
      {"1899-12-29T18:00:00-06:00", EncodeDateTime(1899, 12, 30, 0, 0, 0, 0)},
  };
  for (const auto& v : valid) {
    SCOPED_TRACE(v.Text);
    EXPECT_EQ(DateTimeToMilliseconds(XMLDateTimeToDateTime(v.Text)),
              DateTimeToMilliseconds(v.Expected));
  }

  for (const char* text :
       {"2021-03-04T10:00", "2021-03-04T10:00:00.5Z", "2021-03-04T10:00:00.1234Z", "21-03-04",
        "2021-3-04", "2021-03-04X", "2021-03-04T10:00:00Zjunk", "", "2021-03-04Z",
        "2021-03-04T10:00:00+5", "2021-03-04 10:00:00Z"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(test::MessageOf<EConvertError>([&] { XMLDateTimeToDateTime(text); }),
              "XML DateTime conversion error ("s + text + ")");
  }
  // Values outside the calendar raise the platform's encoding errors.
  EXPECT_THROW(XMLDateTimeToDateTime("2021-13-01"), EConvertError);
  EXPECT_THROW(XMLDateTimeToDateTime("2021-02-29T00:00Z"), EConvertError);
  EXPECT_THROW(XMLDateTimeToDateTime("2021-01-01T24:00Z"), EConvertError);

  EXPECT_EQ(XMLDateTimeToDateTimeDef("bad", 42.5), 42.5);
  EXPECT_EQ(XMLDateTimeToDateTimeDef("2021-13-01", 1.0), 1.0);
  EXPECT_EQ(XMLDateTimeToDateTimeDef("2021-03-01", 1.0), EncodeDate(2021, 3, 1));
}

TEST(TextWordsTest, WritesTheLinkDocument) {
  EXPECT_EQ(
      LinkToFileRTF("/data/x.pdf"),
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
      "{\\colortbl ;\\red0\\green0\\blue255;}{\\*\\generator Msftedit "
      "5.41.15.1515;}\\viewkind4\\uc1"
      "\\pard\\lang1033\\f0\\fs20 Link to "
      "File:\\par\\par/data/x.pdf\\ulnone\\f0\\fs20\\par\\par\\par}");
}

class ParamStringValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* const argv[] = {"kestrintray",  "-x",  "Target=/Data/Main Folder ",
                                "target=other", "LOG", "level=a=b"};
    SetCommandLine(6, argv);
  }
  void TearDown() override {
    const char* const argv[] = {"kestrintray"};
    SetCommandLine(1, argv);
  }
};

TEST_F(ParamStringValueTest, KeepsTheCaseOfTheValue) {
  EXPECT_EQ(ParamStringValue("target"), "/Data/Main Folder");
  EXPECT_EQ(ParamStringValue("TARGET="), "/Data/Main Folder");
  EXPECT_EQ(ParamStringValue("log"), "");
  EXPECT_EQ(ParamStringValue("level"), "a=b");
  EXPECT_EQ(ParamStringValue("missing"), "");
}

TEST(TextWordsTest, RealizeStringCutsAtNul) {
  std::string s = "ab\0cd"s;
  RealizeString(s);
  EXPECT_EQ(s, "ab");
  std::string plain = "abc";
  RealizeString(plain);
  EXPECT_EQ(plain, "abc");
}

}  // namespace
}  // namespace kx
