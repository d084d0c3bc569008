#include "core/text/TextCase.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "TextTestSupport.h"

namespace kx {
namespace {

using texttest::CheckBoolCases;
using texttest::CheckTextCases;

using namespace std::string_literals;

TEST(TextCaseTest, ConvertsCaseForNamesAndIdentifiers) {
  CheckTextCases({
      {"CapitalizeString", [] { return CapitalizeString("mcDONALD-smith (jr)"); },
       "Mcdonald-Smith (Jr)"},
      {"CapitalizeString separators", [] { return CapitalizeString("x{y[z\\w/v.u"); },
       "X{Y[Z\\W/V.U"},
      {"CapitalizeString digit clears the flag", [] { return CapitalizeString("1ST STREET"); },
       "1st Street"},
      {"CapitalizeString apostrophe is no separator", [] { return CapitalizeString("O'NEIL"); },
       "O'neil"},
      {"CapitalizeString high byte",
       [] {
         return CapitalizeString(
             "\xC9"
             "COLE");
       },
       "\xC9"
       "cole"},
      {"CapitaliseWords", [] { return CapitaliseWords("st. kilda"); }, "St. Kilda"},
      {"InitialCapital trims", [] { return InitialCapital(" abc"); }, "Abc"},
      {"InitialCapital high byte", [] { return InitialCapital(" \xE9mile"); }, "\xE9mile"},
      {"InitialCapital untrimmed", [] { return InitialCapital(" abc", false); }, " abc"},
      {"InitialCapital bracket", [] { return InitialCapital("[x"); }, "[x"},
      {"ToCamelCase", [] { return ToCamelCase("Hello big World"); }, "helloBigWorld"},
      {"ToCamelCase blank runs", [] { return ToCamelCase("  A  b "); }, "aB"},
      {"ToIdentifierCase", [] { return ToIdentifierCase("my file-name.txt"); }, "MyFile_Name_Txt"},
      {"ToIdentifierCase separators", [] { return ToIdentifierCase("a\\b/c_d"); }, "A_B_C_D"},
      {"ToIdentifierCase keeps case", [] { return ToIdentifierCase("2nd tRY!x"); }, "2ndTRYX"},
      {"ExpandInitialisedCaseToWords",
       [] { return ExpandInitialisedCaseToWords("PatientFirstName"); }, "Patient First Name"},
      {"Expand digits", [] { return ExpandInitialisedCaseToWords("HL7Message"); }, "HL7Message"},
      {"Expand leading capitals", [] { return ExpandInitialisedCaseToWords("ABCdef"); }, "ABCdef"},
      {"Expand one lower after capitals", [] { return ExpandInitialisedCaseToWords("ABcD"); },
       "ABc D"},
      {"Expand one lower at the start", [] { return ExpandInitialisedCaseToWords("aB"); }, "aB"},
      {"Expand acronym inside", [] { return ExpandInitialisedCaseToWords("getHTTPResponse"); },
       "get HTTPResponse"},
      {"Expand empty", [] { return ExpandInitialisedCaseToWords(""); }, ""},
      {"NameSpaceIDtoName", [] { return NameSpaceIDtoName("LOCAL_LAB_ID"); }, "Local Lab ID"},
      {"NameSpaceIDtoName trailing underscore", [] { return NameSpaceIDtoName("  ABC_ "); }, "Abc"},
      {"NameSpaceIDtoName plain", [] { return NameSpaceIDtoName("  MY LAB  "); }, "MY LAB"},
      {"NameSpaceIDtoName blank pieces", [] { return NameSpaceIDtoName("LAB__X_ _NSW"); },
       "Lab X Nsw"},
      {"UnderscoresToWords", [] { return UnderscoresToWords("QLD_HEALTH_ID"); }, "Qld Health ID"},
  });
  EXPECT_EQ(UpChar('a'), 'A');
  EXPECT_EQ(UpChar('\xE9'), '\xE9');
  EXPECT_EQ(LowCase('Z'), 'z');
  EXPECT_EQ(LowCase('['), '[');
}

TEST(TextCaseTest, TestsCharacterClasses) {
  CheckBoolCases({
      {"ContainsChars", [] { return ContainsChars("abc", "xc"); }, true},
      {"ContainsChars no set", [] { return ContainsChars("abc", ""); }, false},
      {"ContainsAnyChar empty", [] { return ContainsAnyChar("", "a"); }, false},
      {"ContainsOnlyChar", [] { return ContainsOnlyChar("aaa", 'a'); }, true},
      {"ContainsOnlyChar empty", [] { return ContainsOnlyChar("", 'a'); }, false},
      {"ContainsOnlyChar other", [] { return ContainsOnlyChar("aab", 'a'); }, false},
      {"ContainsOnlyChars empty", [] { return ContainsOnlyChars("", "ab"); }, true},
      {"ContainsOnlyChars", [] { return ContainsOnlyChars("abba", "ab"); }, true},
      {"ContainsLetter", [] { return ContainsLetter("12a"); }, true},
      {"ContainsLetter high byte", [] { return ContainsLetter("12\xE9"); }, false},
      {"IsStringAlpha empty", [] { return IsStringAlpha(""); }, true},
      {"IsStringAlpha digit", [] { return IsStringAlpha("ab1"); }, false},
      {"IsStringText", [] { return IsStringText("a b"); }, true},
      {"IsStringText hyphen", [] { return IsStringText("a-b"); }, false},
      {"IsStringNumber empty", [] { return IsStringNumber(""); }, false},
      {"IsStringNumber", [] { return IsStringNumber("0123"); }, true},
      {"IsStringNumber sign", [] { return IsStringNumber("-1"); }, false},
      {"IsAllDigits blank", [] { return IsAllDigits("1 2"); }, false},
      {"IsStringNumeric empty default", [] { return IsStringNumeric(""); }, true},
      {"IsStringNumeric empty refused", [] { return IsStringNumeric("", false); }, false},
      {"IsStringNumeric signs and dots", [] { return IsStringNumeric("+-."); }, true},
      {"IsStringNumeric exponent", [] { return IsStringNumeric("1e5"); }, false},
      {"isStringHex empty", [] { return isStringHex(""); }, false},
      {"isStringHex", [] { return isStringHex("0aF9"); }, true},
      {"isStringHex prefix", [] { return isStringHex("0x1"); }, false},
      {"IsDigitsDotsBlanks empty", [] { return IsDigitsDotsBlanks(""); }, true},
      {"IsDigitsDotsBlanks", [] { return IsDigitsDotsBlanks("1. 2"); }, true},
      {"IsDigitsDotsBlanks comma", [] { return IsDigitsDotsBlanks("1,2"); }, false},
      {"IsValidComparator <>", [] { return IsValidComparator("<>"); }, true},
      {"IsValidComparator =<", [] { return IsValidComparator("=<"); }, true},
      {"IsValidComparator >", [] { return IsValidComparator(">"); }, true},
      {"IsValidComparator three", [] { return IsValidComparator("<<<"); }, false},
      {"IsValidComparator empty", [] { return IsValidComparator(""); }, false},
      {"IsValidComparator !=", [] { return IsValidComparator("!="); }, false},
      {"HasInvalidNameChars surname", [] { return HasInvalidNameChars("O'Brien-Smith Jr"); },
       false},
      {"HasInvalidNameChars digit", [] { return HasInvalidNameChars("Smith2"); }, true},
      {"HasInvalidNameChars empty", [] { return HasInvalidNameChars(""); }, false},
  });

  char bad = '?';
  EXPECT_FALSE(ContainsOnlyChars("abcd", "ab", bad));
  EXPECT_EQ(bad, 'c');
  bad = '?';
  EXPECT_TRUE(ContainsOnlyCharSet("123", CharRangeSet('0', '9'), bad));
  EXPECT_EQ(bad, '?');
  EXPECT_FALSE(ContainsOnlyCharSet("12\xFF", CharRangeSet('0', '9'), bad));
  EXPECT_EQ(bad, '\xFF');
}

TEST(TextCaseTest, ConvertsBooleans) {
  CheckBoolCases({
      {"StrToBool yes", [] { return StrToBool("yes"); }, true},
      {"StrToBool Ja", [] { return StrToBool("Ja"); }, true},
      {"StrToBool 1x", [] { return StrToBool("1x"); }, true},
      {"StrToBool t", [] { return StrToBool("t"); }, true},
      {"StrToBool false", [] { return StrToBool("false"); }, false},
      {"StrToBool empty", [] { return StrToBool(""); }, false},
      {"StrToBool no", [] { return StrToBool("no"); }, false},
      {"QorStrToBool t", [] { return QorStrToBool("t"); }, true},
      {"QorStrToBool True", [] { return QorStrToBool("True"); }, true},
      {"QorStrToBool yes", [] { return QorStrToBool("yes"); }, false},
      {"QorStrToBool 1", [] { return QorStrToBool("1"); }, false},
      {"QorSafeStrToBool other", [] { return QorSafeStrToBool("maybe", true); }, true},
      {"QorSafeStrToBool f", [] { return QorSafeStrToBool("f", true); }, false},
      {"QorSafeStrToBool FALSE", [] { return QorSafeStrToBool("FALSE", true); }, false},
      {"QorSafeStrToBool t", [] { return QorSafeStrToBool("t", false); }, true},
      {"QorSafeStrToBool empty", [] { return QorSafeStrToBool("", false); }, false},
  });
  EXPECT_EQ(BoolToString(true), "TRUE");
  EXPECT_EQ(QorBooltoStr(false), "FALSE");
}

TEST(TextCaseTest, ConvertsIntegers) {
  const struct {
    const char* Text;
    int32_t Expected;
  } conversions[] = {
      {"123", 123},
      {"-45", -45},
      {"+7", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"12a", 0},
      {"", 0},
      {"-", 0},
      {" 1", 0},
      {"2147483647", INT_MAX},
      {"2147483648", 0},
      {"-2147483648", INT_MIN},
      {"$", 0},
      {"$123456789", 0},
  };
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(QorStrtoInt(c.Text), c.Expected);
  }
  EXPECT_EQ(QorSafeStrtoInt("x", 7), 7);
  EXPECT_EQ(QorSafeStrtoInt("0", 7), 0);

  EXPECT_EQ(QorNumberBetween("a|12x3|45"), 123);
  EXPECT_EQ(QorNumberBetween("abc"), 0);
  EXPECT_EQ(QorNumberBetween("a|x|9"), 0);
  EXPECT_EQ(QorNumberBetween("a|7"), 7);
  EXPECT_EQ(QorNumberBetween("|99999999999|"), 0);

  EXPECT_EQ(IntToHex8(255), "000000FF");
  EXPECT_EQ(IntToHex8(-1), "FFFFFFFF");
  EXPECT_EQ(IntToHex8(0x7ABCDEF0), "7ABCDEF0");

  EXPECT_EQ(WriteInttoStr(0x04030201), "\x01\x02\x03\x04");
  EXPECT_EQ(GetIntfromString("\x01\x02\x03\x04"), 0x04030201);
  for (int32_t value : {0, -2, INT_MIN, INT_MAX, 0x00FF0000})
    EXPECT_EQ(GetIntfromString(WriteInttoStr(value)), value);
  EXPECT_EQ(WriteInttoStr(0), "\0\0\0\0"s);
  EXPECT_EQ(GetIntfromString("\x05"), 5);
  EXPECT_EQ(GetIntfromString(""), 0);
}

TEST(TextCaseTest, ConvertsSmallValues) {
  EXPECT_EQ(HotChar("E&xit"), 'X');
  EXPECT_EQ(HotChar("Exit&"), 'E');
  EXPECT_EQ(HotChar("exit"), 'E');
  EXPECT_EQ(HotChar(""), '\0');

  static constexpr std::array<std::string_view, 3> names{"etNone", "etWarning", "etError"};
  EXPECT_EQ(EnumToName(1, names), "etWarning");
  EXPECT_EQ(EnumToName(3, names), "etNone");
  EXPECT_EQ(EnumToName(-1, names), "etNone");

  const std::string alphabet = "0123456789ABCDEFGHJKLPQRSTUVWXYZ";
  for (int value = 0; value < 64; ++value)
    EXPECT_EQ(CheckDigitChar(value), alphabet[value % 32]) << value;
  EXPECT_EQ(CheckDigitChar(18), 'J');
  EXPECT_EQ(CheckDigitChar(31), 'Z');

  EXPECT_EQ(Pluralise("file", 1), "file");
  EXPECT_EQ(Pluralise("file", 0), "files");
  EXPECT_EQ(PluralSuffix(1), "");
  EXPECT_EQ(PluralSuffix(2), "s");
  EXPECT_EQ(tpDecimalSeparator(), '.');
}

}  // namespace
}  // namespace kx
