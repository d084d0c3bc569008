#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/Exception.h"
#include "support/Exceptions.h"
#include "support/ScopedProcessState.h"

namespace kx {
namespace {

// ---------------------------------------------------------------------------
// Integers

TEST(SysUtilsIntegers, StrToIntAcceptsTheRunTimeForms) {
  struct {
    const char* text;
    int32_t value;
  } cases[] = {{"0", 0},
               {"42", 42},
               {"-17", -17},
               {"+5", 5},
               {"   12", 12},
               {"$FF", 255},
               {"0x1f", 31},
               {"-$10", -16},
               {"2147483647", 2147483647},
               {"-2147483648", std::numeric_limits<int32_t>::min()},
               {"$FFFFFFFF", -1},
               {"007", 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    int32_t v = 0;
    EXPECT_TRUE(TryStrToInt(c.text, v)) << c.text;
  }
}

TEST(SysUtilsIntegers, StrToIntRejectsWithTheRunTimeMessage) {
  for (const char* bad :
       {"", " ", "12 ", "1.5", "abc", "-", "$", "2147483648", "-2147483649", "1e3", "0x"}) {
    ASSERT_EQ(test::MessageOf<EConvertError>([&] { StrToInt(bad); }),
              std::string("'") + bad + "' is not a valid integer value")
        << bad;
    EXPECT_EQ(StrToIntDef(bad, -99), -99) << bad;
  }
}

TEST(SysUtilsIntegers, Int64FormsAndHex) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 7), 7);
  EXPECT_EQ(IntToStr(int64_t{-123456789012}), "-123456789012");
  EXPECT_EQ(IntToHex(int32_t{255}, 4), "00FF");
  EXPECT_EQ(IntToHex(int32_t{-1}, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(uint32_t{0xABCDEF}, 8), "00ABCDEF");
}

// ---------------------------------------------------------------------------
// Floating point

TEST(SysUtilsFloat, FloatToStrUsesTheGeneralFormWith15Digits) {
  struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0"},
               {1.0, "1"},
               {-2.5, "-2.5"},
               {0.1, "0.1"},
               {1.0 / 3, "0.333333333333333"},
               {100.0, "100"},
               {1e15, "1E15"},
               {123456789012345.0, "123456789012345"},
               {1e20, "1E20"},
               {0.0001, "0.0001"},
               {0.00001, "1E-5"},
               {1.5e-7, "1.5E-7"},
               {-0.0, "0"},
               {2.675, "2.675"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
}

TEST(SysUtilsFloat, StrToFloatReadsDotDecimalsOnly) {
  EXPECT_DOUBLE_EQ(StrToFloat("3.25"), 3.25);
  EXPECT_DOUBLE_EQ(StrToFloat(" -1.5e3 "), -1500);
  EXPECT_DOUBLE_EQ(StrToFloat("+.5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("7."), 7);
  for (const char* bad : {"", "1,5", "1.2.3", "e5", "1e", "abc", "1 2", "0x10"}) {
    double v = 0;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    ASSERT_EQ(test::MessageOf<EConvertError>([&] { StrToFloat(bad); }),
              std::string("'") + bad + "' is not a valid floating point value")
        << bad;
  }
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloat("1,5", comma), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef("nope", 2.5), 2.5);
}

TEST(SysUtilsFloat, FormatFloatPictures) {
  struct {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 3.14159, "3.14"},
      {"0.00", 2.5, "2.50"},
      {"#.##", 2.5, "2.5"},
      {"#.##", 2.0, "2"},
      {"#.##", 0.5, ".5"},
      {"0.##", 0.0, "0"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", -1234, "-1,234"},
      {"000", 7, "007"},
      {"0", 2.5, "3"},
      {"0", 1.45, "1"},
      {"000-000", 123456, "123-456"},
      {"0.000E+00", 12345, "1.235E+04"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"0;(0);zero", -5, "(5)"},
      {"0;(0);zero", 0, "zero"},
      {"\"$\"#,##0.00", 5, "$5.00"},
      {"0.0 'kg'", 72.25, "72.3 kg"},
      {"", 0.5, "0.5"},
      {"#", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
}

// ---------------------------------------------------------------------------
// Format

TEST(SysUtilsFormat, Specifiers) {
  const std::string name = "PID";
  struct {
    std::string actual;
    const char* expected;
  } cases[] = {
      {Format("%s=%d", {name, 42}), "PID=42"},
      {Format("%5d|%-5d|", {42, 42}), "   42|42   |"},
      {Format("%.4d", {-7}), "-0007"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%x %.4x", {255, 10}), "FF 000A"},
      {Format("%x", {-1}), "FFFFFFFF"},
      {Format("%x", {int64_t{-1}}), "FFFFFFFFFFFFFFFF"},
      {Format("%d", {int64_t{-9000000000}}), "-9000000000"},
      {Format("%u", {uint64_t{18446744073709551615ull}}), "18446744073709551615"},
      {Format("%f", {3.14159}), "3.14"},
      {Format("%.3f", {2.0}), "2.000"},
      {Format("%.0f", {2.5}), "3"},  // half away from zero
      {Format("%8.2f|", {-1.005}), "   -1.00|"},
      {Format("%e", {1.0}), "1.00000000000000E+000"},
      {Format("%.3e", {-12345.0}), "-1.23E+004"},
      {Format("%g", {0.5}), "0.5"},
      {Format("%g", {1e20}), "1E20"},
      {Format("%.3g", {1234.5}), "1.23E3"},
      {Format("%n", {1234567.5}), "1,234,567.50"},
      {Format("%.1n", {-999.95}), "-1,000.0"},
      {Format("%s", {"abc"}), "abc"},
      {Format("%.2s|%4s|%-4s|", {"abc", "x", "y"}), "ab|   x|y   |"},
      {Format("%s", {'c'}), "c"},
      {Format("%*d|%-*.*f", {4, 1, 6, 1, 2.25}), "   1|2.3   "},
      {Format("%1:s %0:s %s", {"a", "b"}), "b a b"},
      {Format("100%%", {}), "100%"},
      {Format("%S %D", {"up", 3}), "up 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(SysUtilsFormat, MoneyFollowsTheCurrencySettings) {
  struct TCase {
    int CurrencyFormat;
    int NegCurrFormat;
    double Value;
    const char* Format;
    const char* Text;
  };
  const TCase cases[] = {
      {0, 1, 1234.5, "%m", "$1,234.50"},     {1, 1, 1234.5, "%m", "1,234.50$"},
      {2, 1, 7.0, "%m", "$ 7.00"},           {3, 1, 7.0, "%.0m", "7 $"},
      {0, 0, -7.0, "%m", "($7.00)"},         {0, 1, -7.0, "%m", "-$7.00"},
      {0, 2, -7.0, "%m", "$-7.00"},          {0, 3, -7.0, "%m", "$7.00-"},
      {0, 4, -7.0, "%m", "(7.00$)"},         {0, 5, -7.0, "%m", "-7.00$"},
      {0, 6, -7.0, "%m", "7.00-$"},          {0, 7, -7.0, "%m", "7.00$-"},
      {0, 8, -7.0, "%m", "-7.00 $"},         {0, 9, -7.0, "%m", "-$ 7.00"},
      {0, 10, -7.0, "%m", "7.00 $-"},        {0, 11, -7.0, "%m", "$ 7.00-"},
      {0, 12, -7.0, "%m", "$ -7.00"},        {0, 13, -7.0, "%m", "7.00- $"},
      {0, 14, -7.0, "%m", "($ 7.00)"},       {0, 15, -7.0, "%m", "(7.00 $)"},
      {0, 1, -0.001, "%m", "$0.00"},  // rounds to zero: no sign
      {0, 1, 2.5, "%10.1m|", "      $2.5|"},
  };
  for (const TCase& c : cases) {
    TFormatSettings settings;
    settings.CurrencyFormat = c.CurrencyFormat;
    settings.NegCurrFormat = c.NegCurrFormat;
    EXPECT_EQ(Format(c.Format, {c.Value}, settings), c.Text)
        << c.CurrencyFormat << "/" << c.NegCurrFormat << " " << c.Value;
  }
  TFormatSettings euro;
  euro.CurrencyString = "EUR";
  euro.CurrencyFormat = 3;
  euro.ThousandSeparator = '.';
  euro.DecimalSeparator = ',';
  euro.CurrencyDecimals = 1;
  EXPECT_EQ(Format("%m", {1234567.25}, euro), "1.234.567,3 EUR");
  EXPECT_THROW(Format("%m", {5}), EConvertError) << "an integer is no amount";
}

TEST(SysUtilsFormat, MismatchesAndMissingArgumentsRaise) {
  ASSERT_EQ(test::MessageOf<EConvertError>([&] { Format("%d", {"text"}); }),
            "Format '%d' invalid or incompatible with argument");
  ASSERT_EQ(test::MessageOf<EConvertError>([&] { Format("%s and %s", {"one"}); }),
            "No argument for format '%s and %s'");
  EXPECT_THROW(Format("%f", {1}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("trailing %", {1}), EConvertError);
  EXPECT_THROW(Format("%5", {1}), EConvertError);
  EXPECT_THROW(Format("%*d", {100000000, 1}), EConvertError) << "no huge padding from an argument";
  EXPECT_THROW(Format("%999999999d", {1}), EConvertError);
}

// ---------------------------------------------------------------------------
// Text

TEST(SysUtilsText, PositionsAreOneBasedAndClamped) {
  EXPECT_EQ(Pos("lo", "hello"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(PosEx("l", "hello", 4), 4);
  EXPECT_EQ(PosEx("l", "hello", 5), 0);
  EXPECT_EQ(PosEx("l", "hello", 0), 0);
  EXPECT_EQ(PosEx("l", "hello", 9), 0);

  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 6, 1), "");
  EXPECT_EQ(Copy("hello", 2, -1), "");
  EXPECT_EQ(Copy("hello", 3), "llo");

  std::string s = "hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  Delete(s, 3, 10);
  EXPECT_EQ(s, "hl");
  Delete(s, 0, 1);
  Delete(s, 9, 1);
  EXPECT_EQ(s, "hl");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "hXYl");
  Insert("!", s, 99);
  EXPECT_EQ(s, "hXYl!");
  Insert("<", s, -3);
  EXPECT_EQ(s, "<hXYl!");

  EXPECT_EQ(LastDelimiter("/\\", "a/b\\c.txt"), 4);
  EXPECT_EQ(LastDelimiter(".", "abc"), 0);
  EXPECT_TRUE(IsDelimiter(",;", "a;b", 2));
  EXPECT_FALSE(IsDelimiter(",;", "a;b", 4));
}

TEST(SysUtilsText, CaseAndComparisonFoldAsciiOnly) {
  EXPECT_EQ(UpperCase("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
  EXPECT_EQ(LowerCase("ABC\xC3\x89Z"), "abc\xC3\x89z");
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hell"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_EQ(CompareText("b", "A"), 1);
  EXPECT_EQ(CompareText("ab", "AB"), 0);
  EXPECT_EQ(CompareText("ab", "abc"), -1);
  EXPECT_LT(CompareStr("B", "a"), 0);
  // CompareText folds to upper case ("_" after letters), AnsiCompareText to lower.
  EXPECT_GT(CompareText("_", "a"), 0);
  EXPECT_LT(AnsiCompareText("_", "A"), 0);
  EXPECT_TRUE(StartsText("MSH", "msh|^~"));
  EXPECT_FALSE(StartsStr("MSH", "msh|^~"));
  EXPECT_TRUE(EndsText(".HL7", "a.hl7"));
  EXPECT_TRUE(EndsStr("", "x"));
  EXPECT_TRUE(ContainsText("Hello World", "o w"));
}

TEST(SysUtilsText, TrimmingRemovesControlsAndBlanks) {
  EXPECT_EQ(Trim("\t \r\n a b \x01\x00"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(rtl::TrimLeft("\t x "), "x ");
  EXPECT_EQ(rtl::TrimRight("\t x \r\n"), "\t x");
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9") << "bytes above 127 are text";
}

TEST(SysUtilsText, ReplaceQuoteAndLineBreaks) {
  EXPECT_EQ(StringReplace("a.b.c", ".", "::", rfReplaceAll), "a::b::c");
  EXPECT_EQ(StringReplace("a.b.c", ".", "", 0), "ab.c");
  EXPECT_EQ(StringReplace("Ab ab AB", "ab", "x", rfReplaceAll | rfIgnoreCase), "x x x");
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa")
      << "replaced text is not rescanned";
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");

  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("say \"x\"", '"'), "\"say \"\"x\"\"\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(AnsiDequotedStr("'open", '\''), "'open");
  EXPECT_EQ(AnsiDequotedStr("'a'b", '\''), "a");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  size_t pos = 2;
  EXPECT_EQ(AnsiExtractQuotedStr("x=\"a\"\"b\",y", pos, '"'), "a\"b");
  EXPECT_EQ(pos, 8u);

  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(AdjustLineBreaks("a\r\n\n", "\n"), "a\n\n");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  EXPECT_EQ(DupeString("ab", 3), "ababab");
}

TEST(SysUtilsText, BooleansAndEnvironment) {
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_TRUE(rtl::StrToBool("TRUE"));
  EXPECT_FALSE(rtl::StrToBool("false"));
  EXPECT_TRUE(rtl::StrToBool("-1"));
  EXPECT_FALSE(rtl::StrToBool("0"));
  EXPECT_THROW(rtl::StrToBool("yes"), EConvertError);
  EXPECT_TRUE(rtl::StrToBoolDef("maybe", true));

  {
    test::TScopedEnvironmentVariable variable("KX_SYSUTILS_TEST_VAR", "value=1");
    EXPECT_EQ(GetEnvironmentVariable("KX_SYSUTILS_TEST_VAR"), "value=1");
  }
  EXPECT_EQ(GetEnvironmentVariable("KX_SYSUTILS_TEST_VAR"), "");
}

}  // namespace
}  // namespace kx
