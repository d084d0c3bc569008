#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const TStrings& list) {
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

void Fill(TStrings& list, const Lines& lines) {
  list.Clear();
  for (const auto& line : lines) list.Add(line);
}

// ---------------------------------------------------------------------------
// CommaText / DelimitedText writing and reading back

struct TCommaCase {
  Lines Items;
  std::string Comma;  // the expected CommaText (StrictDelimiter off)
};

class CommaTextRoundTrip : public ::testing::TestWithParam<TCommaCase> {};

TEST_P(CommaTextRoundTrip, WritesTheQuotedFormAndReadsTheSameItemsBack) {
  const auto& c = GetParam();
  TStringList list;
  Fill(list, c.Items);
  EXPECT_EQ(list.CommaText(), c.Comma);

  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_EQ(LinesOf(back), c.Items);
}

TEST_P(CommaTextRoundTrip, StrictDelimiterAlsoReadsBackTheSameItems) {
  const auto& c = GetParam();
  TStringList list;
  list.SetStrictDelimiter(true);
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  Fill(list, c.Items);
  TStringList back;
  back.SetStrictDelimiter(true);
  back.SetDelimiter(';');
  back.SetQuoteChar('\'');
  back.SetDelimitedText(list.DelimitedText());
  EXPECT_EQ(LinesOf(back), c.Items) << list.DelimitedText();
}

INSTANTIATE_TEST_SUITE_P(
    Values, CommaTextRoundTrip,
    ::testing::Values(TCommaCase{{}, ""}, TCommaCase{{""}, "\"\""}, TCommaCase{{"", ""}, ","},
                      TCommaCase{{"a"}, "a"}, TCommaCase{{"a", "b", "c"}, "a,b,c"},
                      TCommaCase{{"a b"}, "\"a b\""}, TCommaCase{{"a,b"}, "\"a,b\""},
                      TCommaCase{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                      TCommaCase{{"\"q"}, "\"\"\"q\""},
                      TCommaCase{{" lead", "trail "}, "\" lead\",\"trail \""},
                      TCommaCase{{"tab\there"}, "\"tab\there\""},
                      TCommaCase{{"x", "", "y", ""}, "x,,y,"}, TCommaCase{{"", "x"}, ",x"},
                      TCommaCase{{"line\r\nbreak"}, "\"line\r\nbreak\""},
                      TCommaCase{{"a=b", "=", "c=d e"}, "a=b,=,\"c=d e\""},
                      TCommaCase{{"it's", "semi;colon"}, "it's,semi;colon"},
                      TCommaCase{{"\xC3\xA9t\xC3\xA9"}, "\xC3\xA9t\xC3\xA9"}));

struct TReadCase {
  std::string Text;
  bool Strict;
  Lines Items;
};

class DelimitedTextReading : public ::testing::TestWithParam<TReadCase> {};

TEST_P(DelimitedTextReading, SplitsAsTheRunTimeDoes) {
  const auto& c = GetParam();
  TStringList list;
  list.Add("previous content");
  list.SetStrictDelimiter(c.Strict);
  list.SetCommaText(c.Text);
  EXPECT_EQ(LinesOf(list), c.Items) << "[" << c.Text << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DelimitedTextReading,
    ::testing::Values(
        // Unless strict, blanks separate items too and are skipped around delimiters.
        TReadCase{"a b,c", false, {"a", "b", "c"}}, TReadCase{"a b,c", true, {"a b", "c"}},
        TReadCase{"  a , b  ", false, {"a", "b"}}, TReadCase{" a , b ", true, {" a ", " b "}},
        TReadCase{"a, ,b", false, {"a", "", "b"}}, TReadCase{"a, ,b", true, {"a", " ", "b"}},
        // A delimiter at the very end adds an empty item.
        TReadCase{"a,", false, {"a", ""}}, TReadCase{",", false, {"", ""}},
        TReadCase{"", false, {}}, TReadCase{"   ", false, {}}, TReadCase{"\"\"", false, {""}},
        // Quotes: doubled quotes, text right after a closing quote, no closing quote.
        TReadCase{"\"a\"\"b\",c", false, {"a\"b", "c"}}, TReadCase{"\"a\"b", false, {"a", "b"}},
        TReadCase{"\"unterminated", false, {"unterminated"}},
        TReadCase{"\"a, b\" , c", false, {"a, b", "c"}}, TReadCase{"x\"y", false, {"x\"y"}},
        // A NUL ends the text (it once made the reader loop forever).
        TReadCase{std::string("a,b c\0d,e", 9), false, {"a", "b", "c"}},
        TReadCase{std::string("a \0\0,b", 6), false, {"a"}},
        TReadCase{std::string("a,\0b", 4), true, {"a", ""}}));

TEST(StringListText, CommaTextLeavesTheListsOwnDelimiterAndQuote) {
  TStringList list;
  list.SetDelimiter('|');
  list.SetQuoteChar('\'');
  Fill(list, {"a b", "c"});
  EXPECT_EQ(list.CommaText(), "\"a b\",c");
  EXPECT_EQ(list.DelimitedText(), "'a b'|c");
  list.SetCommaText("x,y");
  EXPECT_EQ(list.Delimiter(), '|');
  EXPECT_EQ(list.QuoteChar(), '\'');
}

TEST(StringListText, TextReadsCrLfCrAndLfAndWritesTheLineBreak) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c", "d"}));
  list.SetText("a\n\nb");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "", "b"}));
  list.SetText("a\r\r\nb");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "", "b"}));
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringListText, AnotherLineBreakSplitsOnlyAtThatText) {
  TStringList list;
  list.SetLineBreak("|");
  list.SetText("a\nb|c|");
  EXPECT_EQ(LinesOf(list), (Lines{"a\nb", "c"}));
  EXPECT_EQ(list.Text(), "a\nb|c|");
}

// ---------------------------------------------------------------------------
// Sorting and duplicates

TEST(StringListSorted, KeepsOrderIgnoringCaseAndFollowsDuplicates) {
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("A"), 0);
  EXPECT_EQ(list.Add("c"), 2);
  // dupIgnore: "a" equals "A" without regard to case; the existing index comes back.
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(LinesOf(list), (Lines{"A", "b", "c"}));
  EXPECT_EQ(list.IndexOf("B"), 1);
  EXPECT_EQ(list.IndexOf("d"), -1);

  list.SetDuplicates(dupError);
  ASSERT_EQ(test::MessageOf<EStringListError>([&] { list.Add("C"); }),
            "String list does not allow duplicates")
      << "duplicate accepted";

  list.SetDuplicates(dupAccept);
  list.Add("b");
  list.Add("B");
  int index = -1;
  ASSERT_TRUE(list.Find("b", index));
  EXPECT_EQ(index, 1) << "Find answers the first of equal lines";
  EXPECT_EQ(list.Count(), 5);
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, 4) << "insertion point";
}

TEST(StringListSorted, RefusesPositionalChanges) {
  TStringList list;
  list.SetSorted(true);
  list.Add("x");
  EXPECT_THROW(list.Insert(0, "a"), EStringListError);
  ASSERT_EQ(test::MessageOf<EStringListError>([&] { list.Put(0, "y"); }),
            "Operation not allowed on sorted list");
}

TEST(StringListSorted, CaseSensitiveSortUsesByteOrderAndResorts) {
  TStringList list;
  Fill(list, {"b", "a", "B", "_x", "A"});
  list.SetSorted(true);
  // Case-insensitive: letters fold to lower case, so "_" sorts before them.
  EXPECT_EQ(LinesOf(list)[0], "_x");
  list.SetCaseSensitive(true);
  EXPECT_EQ(LinesOf(list), (Lines{"A", "B", "_x", "a", "b"}));
  int index;
  EXPECT_TRUE(list.Find("a", index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf("b"), 4);
}

TEST(StringListSorted, CustomSortOrdersByTheGivenComparisonAndKeepsObjects) {
  TStringList list;
  list.AddObject("ccc", 3);
  list.AddObject("a", 1);
  list.AddObject("bb", 2);
  list.CustomSort([](TStringList& l, int i, int j) {
    return static_cast<int>(l.At(i).size()) - static_cast<int>(l.At(j).size());
  });
  EXPECT_EQ(LinesOf(list), (Lines{"a", "bb", "ccc"}));
  EXPECT_EQ(list.Objects(0).As<int>(), 1);
  EXPECT_EQ(list.Objects(2).As<int>(), 3);
}

TEST(StringListSorted, SortsLargeListsConsistentlyWithFind) {
  TStringList list;
  for (int i = 0; i < 500; ++i) list.Add(std::to_string((i * 7919) % 1000));
  list.SetDuplicates(dupAccept);
  list.SetSorted(true);
  for (int i = 1; i < list.Count(); ++i) ASSERT_LE(AnsiCompareText(list.At(i - 1), list.At(i)), 0);
  for (int i = 0; i < 500; i += 37) {
    int index;
    EXPECT_TRUE(list.Find(std::to_string((i * 7919) % 1000), index));
  }
}

// ---------------------------------------------------------------------------
// Lines, names and values, objects, errors

TEST(StringListAccess, IndexErrorsNameTheIndex) {
  TStringList list;
  list.Add("only");
  for (int bad : {1, -1, 7}) {
    ASSERT_EQ(test::MessageOf<EStringListError>([&] { list.Get(bad); }),
              "List index out of bounds (" + std::to_string(bad) + ")")
        << bad;
  }
  EXPECT_THROW(list.Delete(1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  list.Insert(1, "end");  // inserting at Count appends
  EXPECT_EQ(list.Get(1), "end");
}

TEST(StringListAccess, NamesValuesAndValueFromIndex) {
  TStringList list;
  Fill(list, {"Key=one", "plain", "multi=a=b", "empty="});
  EXPECT_EQ(list.Names(0), "Key");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.ValueFromIndex(1), "");
  EXPECT_EQ(list.ValueFromIndex(2), "a=b");
  EXPECT_EQ(list.Values("KEY"), "one");
  EXPECT_EQ(list.Values("empty"), "");
  EXPECT_EQ(list.IndexOfName("empty"), 3);
  EXPECT_EQ(list.IndexOfName("plain"), -1);

  list.SetValues("key", "two");
  EXPECT_EQ(list.Get(0), "key=two");
  list.SetValues("new", "3");
  EXPECT_EQ(list.Get(4), "new=3");
  list.SetValues("KEY", "");
  EXPECT_EQ(list.IndexOfName("key"), -1);
  EXPECT_EQ(list.Count(), 4);
  list.SetValues("absent", "");
  EXPECT_EQ(list.Count(), 4);

  list.SetNameValueSeparator(':');
  list.Add("Host: example");
  EXPECT_EQ(list.Values("host"), " example");
}

TEST(StringListAccess, ObjectsTravelWithTheirLines) {
  TStringList list;
  auto shared = std::make_shared<std::string>("payload");
  list.AddObject("b", shared);
  list.AddObject("a", 42);
  list.Add("none");
  EXPECT_EQ(list.Objects(0).As<std::shared_ptr<std::string>>(), shared);
  EXPECT_EQ(list.IndexOfObject(42), 1);
  EXPECT_EQ(list.IndexOfObject(shared), 0);
  EXPECT_EQ(list.IndexOfObject(43), -1);
  EXPECT_FALSE(list.Objects(2).Assigned());
  EXPECT_EQ(list.Objects(2).As<int>(), 0);
  EXPECT_THROW(list.Objects(1).As<std::string>(), EInvalidCast);

  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(0).As<int>(), 42);
  list.Move(0, 2);
  EXPECT_EQ(LinesOf(list), (Lines{"b", "none", "a"}));
  EXPECT_EQ(list.Objects(2).As<int>(), 42);

  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Objects(0).As<std::shared_ptr<std::string>>().get(), shared.get());
  list.Clear();
  EXPECT_EQ(*copy.Objects(0).As<std::shared_ptr<std::string>>(), "payload");
}

TEST(StringListAccess, AssignCopiesSortingAndTextSettings) {
  TStringList source;
  source.SetSorted(true);
  source.SetCaseSensitive(true);
  source.SetDuplicates(dupAccept);
  source.SetNameValueSeparator(':');
  Fill(source, {"b", "a", "a"});
  TStringList copy;
  copy.Add("old");
  copy.Assign(source);
  EXPECT_EQ(LinesOf(copy), (Lines{"a", "a", "b"}));
  EXPECT_TRUE(copy.Sorted());
  EXPECT_TRUE(copy.CaseSensitive());
  EXPECT_EQ(copy.NameValueSeparator(), ':');
}

TEST(StringListEvents, ChangeEventsFireOncePerUpdateBracket) {
  TStringList list;
  int changing = 0, changed = 0;
  list.SetOnChanging([&](TObject*) { ++changing; });
  list.SetOnChange([&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changed;
  });
  list.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  list.Delete(0);
  EXPECT_EQ(changed, 1);
  list.EndUpdate();
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  list.SetCommaText("x,y,z");
  EXPECT_EQ(changed, 3);
}

TEST(StringListFiles, SaveAndLoadKeepBytesAndSplitLines) {
  test::TTempFolder folder;
  const std::string name = folder.File("list.txt");
  TStringList list;
  Fill(list, {"first", "", "\xC3\xA9l\xC3\xA8ve", "last"});
  list.SaveToFile(name);
  EXPECT_EQ(ReadFileToString(name), "first\r\n\r\n\xC3\xA9l\xC3\xA8ve\r\nlast\r\n");

  TStringList back;
  back.LoadFromFile(name);
  EXPECT_EQ(LinesOf(back), LinesOf(list));

  WriteStringToFileAtomic(name, "unix\nlines\n");
  back.LoadFromFile(name);
  EXPECT_EQ(LinesOf(back), (Lines{"unix", "lines"}));
  EXPECT_THROW(back.LoadFromFile(folder.File("missing.txt")), EFOpenError);
}

}  // namespace
}  // namespace kx
