#include "core/text/TextFilters.h"

#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"

namespace kx {
namespace {

using texttest::AssertionMessageOf;
using texttest::CheckTextCases;
using texttest::IsAssertion;

using namespace std::string_literals;

TEST(TextFiltersTest, KeepsAndDropsCharacterClasses) {
  CheckTextCases({
      {"StripChars", [] { return StripChars("a,b;c", ",;"); }, "abc"},
      {"Filterl", [] { return Filterl("a-b", "-"); }, "ab"},
      {"StripString", [] { return StripString("a-b-c", '-'); }, "abc"},
      {"KeepCharsInSet", [] { return KeepCharsInSet("a1b2", CharRangeSet('0', '9')); }, "12"},
      {"JustLetters", [] { return JustLetters("a1B-c\xE9"); }, "aBc"},
      {"JustPlainText", [] { return JustPlainText("a1 B-c\t"); }, "a Bc"},
      {"KeepAlphaNumeric blanks kept", [] { return KeepAlphaNumeric("a b-1", true, '_'); }, "a_b1"},
      {"KeepAlphaNumeric blanks dropped", [] { return KeepAlphaNumeric("a b-1", false, '_'); },
       "ab1"},
      {"JustDigits", [] { return JustDigits("+61 (3) 9"); }, "6139"},
      {"tpJustDigits", [] { return tpJustDigits("a1b2"); }, "12"},
      {"JustDialChars", [] { return JustDialChars("*61#9-x"); }, "*61#9"},
      {"JustInteger leading minus only", [] { return JustInteger("-12-3a"); }, "-123"},
      {"JustInteger inner minus", [] { return JustInteger("1-2"); }, "12"},
      {"JustInteger minus after blank", [] { return JustInteger(" -5"); }, "5"},
      {"JustFloat drops thousands", [] { return JustFloat("-1,234.5"); }, "-1234.5"},
      {"JustHexChars", [] { return JustHexChars("0x1Fg"); }, "01F"},
      {"StripBadEmailChars", [] { return StripBadEmailChars("A b<c>;d"); }, "Abcd"},
      {"StripBadEmailChars address", [] { return StripBadEmailChars("o'neil+x@ex-ample.com"); },
       "oneilx@ex-ample.com"},
      {"StripCharsGT127AndLT8", [] { return StripCharsGT127AndLT8("a\tb\bc\x80\x7F"); },
       "a\tbc\x7F"},
      {"RemoveNonHL7Characters", [] { return RemoveNonHL7Characters("a\r\r\nb\tc"); }, "a\rbc"},
      {"RemoveNonHL7Characters CR after dropped byte",
       [] { return RemoveNonHL7Characters("\r\x01\r~\x7F"); }, "\r~"},
      {"AS2IdentifierText", [] { return AS2IdentifierText("My AS2 \"id\"!\\x[]"); }, "MyAS2idx[]"},
      {"RemoveInvalidFileNameChars",
       [] { return RemoveInvalidFileNameChars("a<b>:c/d\\e|f?g*h\"i\x01j k"); }, "abcdefghij k"},
      {"RemoveInvalidFileNameCharsAndBlanks",
       [] { return RemoveInvalidFileNameCharsAndBlanks("a<b> c\x1F.txt"); }, "abc.txt"},
      {"QorFilterName", [] { return QorFilterName("O'Brien-Smith 3rd"); }, "OBrienSmithrd"},
      {"QorFilterName keeps tab, high bytes and bar", [] { return QorFilterName("a\tb\xE9|{}"); },
       "a\tb\xE9|"},
      {"QorFixSurname", [] { return QorFixSurname("o'brien-smith"); }, "OBRIENSMITH"},
      {"UpperLettersOnly", [] { return UpperLettersOnly("van der Berg 2"); }, "VANDERBERG"},
      {"LowerCaseIdentifier", [] { return LowerCaseIdentifier("My-Host_1.X"); }, "my-host1x"},
      {"RemoveUndefinedChars",
       [] {
         return RemoveUndefinedChars(
             "a\x81"
             "b\0c\x8D\x8F\x90\x9D\x80"s);
       },
       "abc\x80"},
  });
  EXPECT_TRUE(HasUndefinedChars("ok\x9D"));
  EXPECT_TRUE(HasUndefinedChars("a\0"s));
  EXPECT_FALSE(HasUndefinedChars("caf\xE9\x80"));
  EXPECT_TRUE(IsCharInSet('\xFF', CharSetOf("\xFF")));
  EXPECT_FALSE(IsCharInSet('a', CharSetOf("b")));
}

TEST(TextFiltersTest, MakeSafeFileNameGivesABaseNameOnly) {
  CheckTextCases({
      {"angle brackets", [] { return MakeSafeFileName("<ORU>R01.hl7"); }, "[ORU]R01.hl7"},
      {"parent folders", [] { return MakeSafeFileName("../../etc/passwd"); }, "etcpasswd"},
      {"dot dot", [] { return MakeSafeFileName(".."); }, ""},
      {"dot", [] { return MakeSafeFileName("."); }, ""},
      {"absolute path", [] { return MakeSafeFileName("/etc/passwd"); }, "etcpasswd"},
      {"Windows path", [] { return MakeSafeFileName("C:\\temp\\x.txt"); }, "Ctempx.txt"},
      {"backslash parent", [] { return MakeSafeFileName("..\\..\\boot.ini"); }, "boot.ini"},
      {"hidden name", [] { return MakeSafeFileName(".profile"); }, "profile"},
      {"inner dots stay", [] { return MakeSafeFileName("a..b"); }, "a..b"},
      {"dots after removal", [] { return MakeSafeFileName("/../x"); }, "x"},
      {"control characters", [] { return MakeSafeFileName("\x01name\x1F\n"); }, "name"},
      {"wildcards", [] { return MakeSafeFileName("report: 1?*.txt"); }, "report 1.txt"},
  });
}

TEST(TextFiltersTest, QorFixFirstNameSplitsOtherNames) {
  std::string others = "stale";
  EXPECT_EQ(QorFixFirstName(" john paul ", others), "JOHN");
  EXPECT_EQ(others, "paul");
  EXPECT_EQ(QorFixFirstName("anne marie  lee", others), "ANNE");
  EXPECT_EQ(others, "marie  lee");
  EXPECT_EQ(QorFixFirstName("mary-jo", others), "MARYJO");
  EXPECT_EQ(others, "");
}

TEST(TextFiltersTest, TrimsAndEnsuresTrailingCharacters) {
  CheckTextCases({
      {"TrimLeft blanks only", [] { return TrimLeft("  \tab "); }, "\tab "},
      {"TrimRight blanks only", [] { return TrimRight(" ab\t  "); }, " ab\t"},
      {"TrimRight all blanks", [] { return TrimRight("   "); }, ""},
      {"TrimLeftChar", [] { return TrimLeftChar("000120", '0'); }, "120"},
      {"StripLeadingChars all", [] { return StripLeadingChars("000", '0'); }, ""},
      {"QorStripLeftChar", [] { return QorStripLeftChar("xxa", 'x'); }, "a"},
      {"ZapTrailing", [] { return ZapTrailing("a//", '/'); }, "a"},
      {"StripTrailingChars", [] { return StripTrailingChars("abc,;,", ",;"); }, "abc"},
      {"StripTrailingChars all", [] { return StripTrailingChars(",;", ",;"); }, ""},
      {"TrimRightChars", [] { return TrimRightChars("a \t", " \t"); }, "a"},
      {"StripLeadingAndTrailingChars", [] { return StripLeadingAndTrailingChars("**a*b**", '*'); },
       "a*b"},
      {"ZapTrailCrLf", [] { return ZapTrailCrLf("a\rb\r\n\n\r"); }, "a\rb"},
      {"QorRemoveBackSlash", [] { return QorRemoveBackSlash("/data//"); }, "/data"},
      {"QorRemoveBackSlash Windows form", [] { return QorRemoveBackSlash("C:\\data\\\\"); },
       "C:\\data"},
      {"StripTrailingText", [] { return StripTrailingText("a&nbsp;&nbsp;", "&nbsp;"); }, "a"},
      {"StripTrailingText all", [] { return StripTrailingText("abab", "ab"); }, ""},
      {"StripTrailingText one char", [] { return StripTrailingText("a...", "."); }, "a"},
      {"StripTrailingText empty suffix", [] { return StripTrailingText("abc", ""); }, "abc"},
      {"StripExtraWhiteSpace", [] { return StripExtraWhiteSpace("  a  \t b\n\nc  "); }, "a b\n\nc"},
      {"StripExtraWhiteSpace tab run", [] { return StripExtraWhiteSpace("a\t\tb"); }, "a\tb"},
      {"TrailingChar empty", [] { return TrailingChar("", '/'); }, ""},
      {"TrailingChar", [] { return TrailingChar("a", ';'); }, "a;"},
      {"TrailingChar present", [] { return TrailingChar("a;", ';'); }, "a;"},
      {"TrailingSlash", [] { return TrailingSlash("http://x"); }, "http://x/"},
  });
}

TEST(TextFiltersTest, KeepsAtMostTwoBlankLines) {
  CheckTextCases({
      {"run of three", [] { return StripRedundantVerticalWhiteSpace("a\r\n\r\n\r\n\r\nb"); },
       "a\r\n\r\n\r\nb\r\n"},
      {"lowest two of the run stay",
       [] { return StripRedundantVerticalWhiteSpace("a\n \n\t\n\nb"); }, "a\r\n\t\r\n\r\nb\r\n"},
      {"two stay", [] { return StripRedundantVerticalWhiteSpace("a\r\r\rb"); },
       "a\r\n\r\n\r\nb\r\n"},
      {"trailing run", [] { return StripRedundantVerticalWhiteSpace("a\n\n\n\n\n"); },
       "a\r\n\r\n\r\n"},
      {"empty", [] { return StripRedundantVerticalWhiteSpace(""); }, ""},
  });
}

TEST(TextFiltersTest, FolderPathsUseThePlatformDelimiter) {
  CheckTextCases({
      {"TrailingBackSlash", [] { return TrailingBackSlash("/data"); }, "/data/"},
      {"TrailingBackSlash present", [] { return TrailingBackSlash("/data/"); }, "/data/"},
      {"TrailingBackSlash Windows form", [] { return TrailingBackSlash("C:\\data\\"); },
       "C:\\data\\"},
      {"TrailingBackSlash empty", [] { return TrailingBackSlash(""); }, ""},
      {"AddTrailingBackslash", [] { return AddTrailingBackslash("/var/lib"); }, "/var/lib/"},
      {"RemoveBackslashUnlessRoot", [] { return RemoveBackslashUnlessRoot("/data/"); }, "/data"},
      {"RemoveBackslashUnlessRoot without", [] { return RemoveBackslashUnlessRoot("/data"); },
       "/data"},
      {"RemoveBackslashUnlessRoot root", [] { return RemoveBackslashUnlessRoot("/"); }, "/"},
      {"RemoveBackslashUnlessRoot drive", [] { return RemoveBackslashUnlessRoot("C:"); }, "C:/"},
      {"RemoveBackslashUnlessRoot drive root", [] { return RemoveBackslashUnlessRoot("C:\\"); },
       "C:\\"},
      {"RemoveBackslashUnlessRoot Windows folder",
       [] { return RemoveBackslashUnlessRoot("C:\\data\\"); }, "C:\\data"},
      {"FixPath empty", [] { return FixPath(""); }, ""},
      {"FixPath backslash", [] { return FixPath("docs\\"); }, "/docs"},
      {"FixPath root", [] { return FixPath("/"); }, ""},
      {"FixPath relative", [] { return FixPath("a/b"); }, "/a/b"},
      {"JoinPath empty folder", [] { return JoinPath("", "x"); }, "/x"},
      {"JoinPath", [] { return JoinPath("/data", "x.txt"); }, "/data/x.txt"},
      {"JoinPath with delimiter", [] { return JoinPath("/data/", "x.txt"); }, "/data/x.txt"},
  });
}

TEST(TextFiltersTest, FillsToAWidth) {
  CheckTextCases({
      {"Chars", [] { return Chars(3, 'x'); }, "xxx"},
      {"Chars zero", [] { return Chars(0, 'x'); }, ""},
      {"Chars negative", [] { return Chars(-2, 'x'); }, ""},
      {"Spaces", [] { return Spaces(2); }, "  "},
      {"PadLeft", [] { return PadLeft("7", 3); }, "  7"},
      {"PadLeft fill", [] { return PadLeft("7", 3, '0'); }, "007"},
      {"PadLeft longer", [] { return PadLeft("1234", 3); }, "1234"},
      {"PadLeftChar", [] { return PadLeftChar("ab", 4, '*'); }, "**ab"},
      {"LeftPadZero", [] { return LeftPadZero("42", 5); }, "00042"},
      {"PadRight", [] { return PadRight("ab", 4); }, "ab  "},
      {"PadRight fill", [] { return PadRight("ab", 4, '.'); }, "ab.."},
      {"PadRightChar longer", [] { return PadRightChar("abcde", 4, '.'); }, "abcde"},
      {"PadRightSpaces", [] { return PadRightSpaces("a", 3); }, "a  "},
      {"QorPad cuts", [] { return QorPad("abcdef", 3); }, "abc"},
      {"QorPad pads", [] { return QorPad("ab", 4); }, "ab  "},
      {"QorPad zero", [] { return QorPad("ab", 0); }, ""},
  });
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { QorPad("ab", -1); }), "Failure in MadPad",
                          "lib\\util\\kxString"));
}

}  // namespace
}  // namespace kx
