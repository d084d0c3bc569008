#include "core/text/TextCutting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "platform/StringList.h"

namespace kx {
namespace {

using texttest::AssertionMessageOf;
using texttest::CheckBoolCases;
using texttest::CheckTextCases;
using texttest::IsAssertion;
using texttest::Lines;
using texttest::LinesOf;

TEST(TextCuttingTest, CutsAtCharactersAndSubstrings) {
  CheckTextCases({
      {"LeftOf first", [] { return LeftOf('=', "a=b=c"); }, "a"},
      {"LeftOf absent", [] { return LeftOf('=', "abc"); }, "abc"},
      {"CopyBeforeLastChar", [] { return CopyBeforeLastChar('=', "a=b=c"); }, "a=b"},
      {"CopyBeforeLastChar absent", [] { return CopyBeforeLastChar('=', "abc"); }, "abc"},
      {"LeftOfs", [] { return LeftOfs("::", "a::b::c"); }, "a"},
      {"LeftOfs empty separator", [] { return LeftOfs("", "abc"); }, "abc"},
      {"LeftOfs absent", [] { return LeftOfs("::", "abc"); }, "abc"},
      {"LeftOfEqual", [] { return LeftOfEqual("key=v=w"); }, "key"},
      {"RightOf absent is empty", [] { return RightOf('=', "abc"); }, ""},
      {"RightOf first", [] { return RightOf('=', "a=b=c"); }, "b=c"},
      {"RightOfR absent is whole", [] { return RightOfR('=', "abc"); }, "abc"},
      {"RightOfR last", [] { return RightOfR('=', "a=b=c"); }, "c"},
      {"CopyAfterLastChar", [] { return CopyAfterLastChar('/', "a/b/c.txt"); }, "c.txt"},
      {"RightOfs absent is whole", [] { return RightOfs("=", "abc"); }, "abc"},
      {"RightOfs first", [] { return RightOfs("::", "a::b::c"); }, "b::c"},
      {"RightOfs empty separator", [] { return RightOfs("", "abc"); }, "abc"},
      {"RightOfDot none", [] { return RightOfDot("file"); }, ""},
      {"RightOfDot", [] { return RightOfDot("a.b.c"); }, "b.c"},
      {"RightOfEqual none", [] { return RightOfEqual("name"); }, ""},
      {"QorExtractAlltoColon trims", [] { return QorExtractAlltoColon("Name:  John \t"); }, "John"},
      {"QorExtractAlltoColon without colon", [] { return QorExtractAlltoColon(" x "); }, " x "},
      {"TextInBrackets", [] { return TextInBrackets("ab (cd) ef"); }, "cd"},
      {"TextInBrackets without brackets", [] { return TextInBrackets("abc"); }, "abc"},
      {"TextInBrackets only opening", [] { return TextInBrackets("a(b"); }, "a(b"},
      {"TextInBrackets empty", [] { return TextInBrackets(""); }, ""},
      {"RemoveTextInBrackets keeps blanks", [] { return RemoveTextInBrackets("ab (cd) ef"); },
       "ab  ef"},
      {"RemoveTextInBrackets without brackets", [] { return RemoveTextInBrackets("abc"); }, "abc"},
      {"NoQuotes both", [] { return NoQuotes("\"abc\""); }, "abc"},
      {"NoQuotes leading only", [] { return NoQuotes("\"abc"); }, "abc"},
      {"NoQuotes trailing only", [] { return NoQuotes("abc\""); }, "abc"},
      {"NoQuotes single quote char", [] { return NoQuotes("\""); }, ""},
      {"NoQuotes inner quote stays", [] { return NoQuotes("a\"b"); }, "a\"b"},
      {"UnQuoteStr trims then unquotes", [] { return UnQuoteStr("  \"abc\" "); }, "abc"},
      {"UnQuoteStr one quote", [] { return UnQuoteStr(" \" "); }, "\""},
      {"UnQuoteStr unbalanced", [] { return UnQuoteStr("\"a"); }, "\"a"},
      {"StripSquareBraces", [] { return StripSquareBraces(" [abc] "); }, "abc"},
      {"StripSquareBraces leading only", [] { return StripSquareBraces("[abc"); }, "abc"},
      {"StripSquareBraces trailing only", [] { return StripSquareBraces("abc]"); }, "abc"},
  });
}

struct SplitCase {
  const char* Name;
  std::function<bool(std::vector<std::string>&)> Call;
  Lines ExpectedParts;
  bool ExpectedResult;
};

TEST(TextCuttingTest, SplitsIntoFixedParts) {
  const std::vector<SplitCase> cases = {
      {"SplitString first",
       [](Lines& p) { return SplitString("a=b=c", "=", p[0], p[1]); },
       {"a", "b=c"},
       true},
      {"SplitRight last",
       [](Lines& p) { return SplitRight("a=b=c", "=", p[0], p[1]); },
       {"a=b", "c"},
       true},
      {"SplitString absent",
       [](Lines& p) { return SplitString("abc", "=", p[0], p[1]); },
       {"abc", ""},
       false},
      {"SplitString empty separator",
       [](Lines& p) { return SplitString("abc", "", p[0], p[1]); },
       {"abc", ""},
       false},
      {"SplitRight overlapping",
       [](Lines& p) { return SplitRight("aaa", "aa", p[0], p[1]); },
       {"a", ""},
       true},
      {"SplitString long separator",
       [](Lines& p) { return SplitString("k := v", " := ", p[0], p[1]); },
       {"k", "v"},
       true},
      {"BreakString",
       [](Lines& p) { return BreakString("abcdef", 3, 2, p[0], p[1]); },
       {"ab", "ef"},
       true},
      {"BreakString below 1",
       [](Lines& p) { return BreakString("abc", 0, 1, p[0], p[1]); },
       {"abc", ""},
       false},
      {"BreakString past the end",
       [](Lines& p) { return BreakString("abc", 10, 1, p[0], p[1]); },
       {"abc", ""},
       true},
      {"SplitThree short",
       [](Lines& p) { return SplitThree("a|b", "|", p[0], p[1], p[2]); },
       {"a", "b", ""},
       false},
      {"SplitThree none",
       [](Lines& p) { return SplitThree("abc", "|", p[0], p[1], p[2]); },
       {"abc", "", ""},
       false},
      {"SplitThree rest",
       [](Lines& p) { return SplitThree("a|b|c|d", "|", p[0], p[1], p[2]); },
       {"a", "b", "c|d"},
       true},
      {"SplitFour",
       [](Lines& p) { return SplitFour("1,2,3,4,5", ",", p[0], p[1], p[2], p[3]); },
       {"1", "2", "3", "4,5"},
       true},
      {"SplitFive",
       [](Lines& p) { return SplitFive("1,2,3,4,5", ",", p[0], p[1], p[2], p[3], p[4]); },
       {"1", "2", "3", "4", "5"},
       true},
      {"SplitFive short",
       [](Lines& p) { return SplitFive("1,2", ",", p[0], p[1], p[2], p[3], p[4]); },
       {"1", "2", "", "", ""},
       false},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines parts(c.ExpectedParts.size(), "stale");
    EXPECT_EQ(c.Call(parts), c.ExpectedResult);
    EXPECT_EQ(parts, c.ExpectedParts);
  }
}

TEST(TextCuttingTest, SplitMayWriteBackIntoItsInput) {
  // The usual idiom: peel off the name and keep the rest in the same variable.
  std::string line = "a=b=c";
  std::string name;
  EXPECT_TRUE(SplitString(line, "=", name, line));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(line, "b=c");
  std::string rest = "x|y";
  std::string first;
  EXPECT_FALSE(SplitThree(rest, ";", rest, first, first));
  EXPECT_EQ(rest, "x|y");
}

TEST(TextCuttingTest, TokensConsumeTheirText) {
  std::string s = "a,,b";
  EXPECT_EQ(StrToken(s, ','), "a");
  EXPECT_EQ(s, ",b");
  EXPECT_EQ(StrToken(s, ','), "");
  EXPECT_EQ(StrToken(s, ','), "b");
  EXPECT_EQ(s, "");

  std::string t = "one::two";
  EXPECT_EQ(StrTokenText(t, "::"), "one");
  EXPECT_EQ(StrTokenText(t, "::"), "two");
  EXPECT_EQ(t, "");
}

TEST(TextCuttingTest, SplitsIntoLists) {
  TStringList list;
  list.Add("stale");
  SplitToStrings("a,,b", ',', &list);
  EXPECT_EQ(LinesOf(list), (Lines{"a", "", "b"}));
  SplitToStrings("a,b,", ',', &list);
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
  SplitToStrings("", ',', &list);
  EXPECT_EQ(list.Count(), 0);
  SplitStringToList('|', "x|y", &list);
  EXPECT_EQ(LinesOf(list), (Lines{"x", "y"}));
  SplitAtText("a<>b<>", "<>", &list);
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));

  // SplitByDelimiters appends, keeps every empty piece and uses a set.
  TStringList added;
  added.Add("x");
  SplitByDelimiters("a,b,", ",", added);
  EXPECT_EQ(LinesOf(added), (Lines{"x", "a", "b", ""}));
  added.Clear();
  SplitByDelimiters("a;b,,c", ",;", added);
  EXPECT_EQ(LinesOf(added), (Lines{"a", "b", "", "c"}));
  added.Clear();
  SplitByDelimiters("", ",", added);
  EXPECT_EQ(added.Count(), 0);

  EXPECT_EQ(NextDelimiterPos(",;", "ab;c,d", 1), 3);
  EXPECT_EQ(NextDelimiterPos(",;", "ab;c,d", 4), 5);
  EXPECT_EQ(NextDelimiterPos(",;", "ab;c,d", 6), 0);
}

TEST(TextCuttingTest, ListFunctionsAssertTheirList) {
  const std::string unit = "lib\\util\\kxString";
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { SplitToStrings("a", ',', nullptr); }),
                          "Assertion failure", unit));
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { SplitStringToList(',', "a", nullptr); }),
                          "Assertion failure", unit));
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { SplitAtText("a", ",", nullptr); }),
                          "Assertion failure", unit));
  EXPECT_TRUE(
      IsAssertion(AssertionMessageOf([] { CountChars("abc", "ab"); }), "Assertion failure", unit));
  EXPECT_TRUE(
      IsAssertion(AssertionMessageOf([] { CountChars("abc", ""); }), "Assertion failure", unit));
  EXPECT_EQ(CountChars("a,b,,c", ","), 3);
}

TEST(TextCuttingTest, BuildsAndQueriesLists) {
  CheckTextCases({
      {"StringAtIndex past the end", [] { return StringAtIndex(2, "a,b"); }, ""},
      {"StringAtIndex negative", [] { return StringAtIndex(-1, "a,b"); }, ""},
      {"StringAtIndex empty item", [] { return StringAtIndex(1, "a,,b"); }, ""},
      {"StringAtIndex", [] { return StringAtIndex(2, "a,,b"); }, "b"},
      {"AddToString to empty", [] { return AddToString("", "x", ','); }, "x"},
      {"AddToString empty value", [] { return AddToString("a", "", ','); }, "a,"},
      {"EqualsIf empty", [] { return EqualsIf("k", ""); }, ""},
      {"EqualsIf", [] { return EqualsIf("k", "v"); }, "k=v"},
      {"DefaultsTo empty", [] { return DefaultsTo("", "d"); }, "d"},
      {"DefaultsTo", [] { return DefaultsTo("k", "d"); }, "k"},
      {"CommaTerminatedList none", [] { return CommaTerminatedList({}); }, ""},
      {"CommaTerminatedList",
       [] {
         return CommaTerminatedList({"a", "b"});
       },
       "a,b,"},
      {"LeadingSpace empty", [] { return LeadingSpace(""); }, ""},
      {"LeadingSpace", [] { return LeadingSpace("x"); }, " x"},
  });
  CheckBoolCases({
      {"IsIn item", [] { return IsIn("b", "a,b,c", ','); }, true},
      {"IsIn run of items", [] { return IsIn("a,b", "a,b,c", ','); }, true},
      {"IsIn empty value", [] { return IsIn("", "a,,b", ','); }, false},
      {"IsIn exact case", [] { return IsIn("B", "a,b,c", ','); }, false},
      {"IsIn part of an item", [] { return IsIn("a", "ab,c", ','); }, false},
  });

  EXPECT_EQ(JoinStrings(nullptr, ","), "");
  EXPECT_EQ(ListToEnglish(nullptr), "");
  TStringList list;
  EXPECT_EQ(ListToEnglish(&list), "");
  const std::vector<std::pair<Lines, std::string>> english = {
      {{"x"}, "x"},
      {{"x", "y"}, "x and y"},
      {{"a", "b", "c"}, "a, b and c"},
      {{"a", "b", "c", "d"}, "a, b, c and d"}};
  for (const auto& [lines, expected] : english) {
    list.Clear();
    for (const std::string& line : lines) list.Add(line);
    EXPECT_EQ(ListToEnglish(&list), expected);
  }
  EXPECT_EQ(JoinStrings(&list, "; "), "a; b; c; d");
}

TEST(TextCuttingTest, SearchesAndCompares) {
  EXPECT_EQ(LastPos("aa", "aaa"), 2);
  EXPECT_EQ(LastPos("b", "abcb"), 4);
  EXPECT_EQ(LastPos("x", "abc"), 0);
  EXPECT_EQ(LastPos("", "abc"), 0);
  CheckBoolCases({
      {"TextAtPos ignores case", [] { return TextAtPos("BC", "abcd", 2); }, true},
      {"TextAtPos at the end", [] { return TextAtPos("d", "abcd", 4); }, true},
      {"TextAtPos position 0", [] { return TextAtPos("ab", "abcd", 0); }, false},
      {"TextAtPos empty", [] { return TextAtPos("", "abcd", 1); }, false},
      {"TextAtPos past the end", [] { return TextAtPos("cde", "abcd", 3); }, false},
      {"MatchString pattern", [] { return MatchString("abcdef", "ab?d*xyz"); }, true},
      {"MatchString longer pattern", [] { return MatchString("abc", "abcd"); }, false},
      {"MatchString star empty source", [] { return MatchString("", "*"); }, false},
      {"MatchString star", [] { return MatchString("x", "*"); }, true},
      {"MatchString empty pattern", [] { return MatchString("abc", ""); }, false},
      {"MatchString leading star is literal", [] { return MatchString("*bc", "*bc"); }, true},
      {"MatchString leading star not a wildcard", [] { return MatchString("xbc", "*bc"); }, false},
      {"MatchString exact case", [] { return MatchString("ABC", "abc"); }, false},
      {"MatchString prefix before star", [] { return MatchString("a", "ab*"); }, false},
      {"IsEqual folds ASCII", [] { return IsEqual("Hello", "hELLO"); }, true},
      {"IsEqual leaves other bytes", [] { return IsEqual("\xC4", "\xE4"); }, false},
      {"IsEqual lengths", [] { return IsEqual("ab", "abc"); }, false},
      {"StartsWith insensitive", [] { return StartsWith("Hello", "he", false); }, true},
      {"StartsWith sensitive", [] { return StartsWith("Hello", "he", true); }, false},
      {"StartsWith empty prefix", [] { return StartsWith("x", "", true); }, true},
      {"StartsWith longer prefix", [] { return StartsWith("ab", "abc", false); }, false},
      {"EndsWith", [] { return EndsWith("abc", "bc"); }, true},
      {"EndsWith empty", [] { return EndsWith("abc", ""); }, true},
      {"EndsWith longer suffix", [] { return EndsWith("bc", "abc"); }, false},
      {"EndsWith exact case", [] { return EndsWith("abc", "BC"); }, false},
  });
}

TEST(TextCuttingTest, ReplacesAndRemoves) {
  CheckTextCases({
      {"StringReplace never rescans", [] { return StringReplace("a.b.c", ".", ".."); }, "a..b..c"},
      {"StringReplace left to right", [] { return StringReplace("aaa", "aa", "b"); }, "ba"},
      {"StringReplace empty pattern", [] { return StringReplace("abc", "", "x"); }, "abc"},
      {"StringReplace exact case", [] { return StringReplace("aAa", "A", "x"); }, "axa"},
      {"QorReplaceSubstring", [] { return QorReplaceSubstring("x-y-z", "-", "+"); }, "x+y+z"},
      {"ReplaceChar", [] { return ReplaceChar("a-b-c", '-', '_'); }, "a_b_c"},
      {"SwapChar", [] { return SwapChar("a/b", '/', '\\'); }, "a\\b"},
      {"ReplaceChars", [] { return ReplaceChars("a-b_c", "-_", ' '); }, "a b c"},
      {"RemovePrefix", [] { return RemovePrefix("abc", "ab"); }, "c"},
      {"RemovePrefix exact case", [] { return RemovePrefix("abc", "AB"); }, "abc"},
      {"RemoveSuffix", [] { return RemoveSuffix("abcbc", "bc"); }, "abc"},
      {"RemoveTrailingText insensitive",
       [] { return RemoveTrailingText("file.TXT", ".txt", false); }, "file"},
      {"RemoveTrailingText sensitive", [] { return RemoveTrailingText("file.TXT", ".txt", true); },
       "file.TXT"},
      {"RemoveTrailingText empty", [] { return RemoveTrailingText("", "x", false); }, ""},
      {"EnsurePrefix present", [] { return EnsurePrefix("abc", "ab"); }, "abc"},
      {"EnsurePrefix", [] { return EnsurePrefix("c", "ab"); }, "abc"},
      {"EnsureSuffix present", [] { return EnsureSuffix("a/", "/"); }, "a/"},
      {"EnsureSuffix", [] { return EnsureSuffix("a", "/"); }, "a/"},
      {"ReplaceTail", [] { return ReplaceTail("abcdef", "XY"); }, "abcdXY"},
      {"ReplaceTail shorter text", [] { return ReplaceTail("a", "XY"); }, "a"},
      {"RemoveSpaces", [] { return RemoveSpaces("a b  c\t"); }, "abc\t"},
      {"RemoveLineBreaks", [] { return RemoveLineBreaks("a\r\nb\nc\r"); }, "abc"},
  });

  std::string value = "x.y";
  StringRepl(value, ".", "::");
  EXPECT_EQ(value, "x::y");

  bool removed = false;
  EXPECT_EQ(RemoveText("abcABC", "B", removed), "acABC");
  EXPECT_TRUE(removed);
  EXPECT_EQ(RemoveText("Hello World", "WORLD", removed), "Hello ");
  EXPECT_TRUE(removed);
  EXPECT_EQ(RemoveText("abc", "", removed), "abc");
  EXPECT_FALSE(removed);
  EXPECT_EQ(RemoveText("abc", "x", removed), "abc");
  EXPECT_FALSE(removed);
}

TEST(TextCuttingTest, QorStringReplaceGoesThroughTheMarker) {
  std::string source = "hello world";
  EXPECT_FALSE(QorStringReplace(source, "o", "o"));
  EXPECT_EQ(source, "hello world");
  EXPECT_FALSE(QorStringReplace(source, "x", "y"));
  EXPECT_FALSE(QorStringReplace(source, "", "y"));
  EXPECT_EQ(source, "hello world");

  EXPECT_TRUE(QorStringReplace(source, "o", "oo"));
  EXPECT_EQ(source, "helloo woorld");  // inserted text is not searched again

  // A marker already in the text is replaced as well.
  source = "x$$##@@y o";
  EXPECT_TRUE(QorStringReplace(source, "o", "0"));
  EXPECT_EQ(source, "x0y 0");

  // Searches that share characters with the marker still finish.
  source = "@$@$";
  EXPECT_TRUE(QorStringReplace(source, "@$", "x"));
  EXPECT_EQ(source, "xx");
  source = "a@@b";
  EXPECT_TRUE(QorStringReplace(source, "@", "-"));
  EXPECT_EQ(source, "a--b");
}

}  // namespace
}  // namespace kx
