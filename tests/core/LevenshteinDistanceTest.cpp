// Edit distance, word distance, scores and the grouping of alike lines.
#include "core/text/LevenshteinDistance.h"
#include "support/StringLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kx {
namespace {

std::unique_ptr<TStringList> ListOf(std::initializer_list<const char*> lines) {
  auto list = std::make_unique<TStringList>();
  for (const char* line : lines) list->Add(line);
  return list;
}

struct TDistanceCase {
  const char* A;
  const char* B;
  int Distance;
};

TEST(FuzzyMatch, EditDistance) {
  const TDistanceCase cases[] = {
      {"cat", "cut", 2},    // one substitution costs two
      {"flaw", "lawn", 2},  // one deletion and one insertion
      {"ABC", "abc", 0},    // ASCII case ignored
      {"", "abc", 3},
      {"abcd", "", 4},
      {"", "", 0},
      {"kitten", "sitting", 5},     // k->s (2), e->i (2), +g (1)
      {"\xC3\xBC", "\xC3\x9C", 2},  // bytes outside ASCII compare exactly
  };
  TLevenshteinDistance distance;
  for (const auto& c : cases) {
    EXPECT_EQ(distance.Distance(c.A, c.B), c.Distance) << c.A << " / " << c.B;
    EXPECT_EQ(distance.Distance(c.B, c.A), c.Distance) << "symmetric";
  }
}

TEST(FuzzyMatch, WordDistance) {
  const TDistanceCase cases[] = {
      {"SMITH", "SMITH JONES", 0},  // extra words of B are free
      {"SMITH JONES", "SMITH", 5},  // every word of A counts
      {"1 SMITH ST QLD", "1 SMITH STREET QUEENSLAND", 0},
      {"2/14 king st, nsw", "14 KING STREET NEW SOUTH WALES 2", 0},
      {"Unit 4 Esp", "unit 4 esplanade", 0},
      {"12 SMYTH RD", "12 SMITH ROAD", 2},  // SMYTH against SMITH
      {"ABC", "XYZ", 3},                    // no partner closer than the word itself
  };
  TFuzzyWordMatch matcher;
  for (const auto& c : cases)
    EXPECT_EQ(matcher.WordDistance(c.A, c.B), c.Distance) << c.A << " / " << c.B;
}

TEST(FuzzyMatch, ScoresAndLevels) {
  struct TCase {
    const char* A;
    const char* B;
    int Score;
    uint8_t Level;
  };
  // Score = 5 * min(L/2, W) + max(L/2, W) - 0.3 * |length difference|, rounded.
  const TCase cases[] = {
      {"12 Smith Street", "12 Smith Street", 0, 0},
      {"SMITH ST", "SMITH ST.", 0, 0},          // L/2 = 0.5, W = 0: 0.5 - 0.3 rounds to 0
      {"1 SMITH ST", "1 SMITH STREET", 1, 1},   // L/2 = 2, W = 0: 2 - 1.2 = 0.8
      {"SMITH", "SMITH JONES", 1, 1},           // L/2 = 3, W = 0: 3 - 1.8 = 1.2
      {"SMITH JONES", "SMITH", 18, 1},          // L/2 = 3, W = 5: 15 + 5 - 1.8 = 18.2
      {"12 SMYTH RD", "12 SMITH ROAD", 11, 1},  // L/2 = 2, W = 2: 10 + 2 - 0.6 = 11.4
      {"ab", "xy", 12, 1},                      // L/2 = 2, W = 2: 10 + 2
      {"ABCDEFGHIJ", "KLMNOPQRST", 60, 2},      // L/2 = 10, W = 10: 50 + 10
  };
  TFuzzyWordMatch matcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " / " + c.B);
    EXPECT_EQ(matcher.Score(c.A, c.B), c.Score);
    EXPECT_EQ(matcher.MatchLevel(c.A, c.B), c.Level);
    EXPECT_EQ(TFuzzyWordMatch::ScoreOf(c.A, c.B), c.Score);
  }
}

TEST(FuzzyMatch, Tokenize) {
  TFuzzyWordMatch matcher;
  struct TCase {
    const char* Text;
    const char* Delimiters;
    int MaxCount;
    bool SkipEmpty;
    std::vector<std::string> Items;
  };
  const TCase cases[] = {
      {"", " ", -1, true, {""}},
      {"a b", "", -1, true, {"a b"}},
      {"a b c", " ", 1, true, {"a b c"}},
      {"a,,b-c", " _-,/", -1, false, {"a", "", "b", "c"}},
      {"a,,b-c", " _-,/", -1, true, {"a", "b", "c"}},
      {",a,", ",", -1, false, {"", "a", ""}},
      {"a b c d", " ", 2, true, {"a", "b c d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(test::LinesOf(*matcher.Tokenize(c.Text, c.Delimiters, c.MaxCount, c.SkipEmpty)),
              c.Items);
  }
  TStringList& table = matcher.Abbreviations();
  EXPECT_EQ(&table, &matcher.Abbreviations());
  EXPECT_EQ(table.Values("qld"), "QUEENSLAND");
  EXPECT_EQ(table.Names(0), "Q");
  EXPECT_EQ(table.Values("RD."), "ROAD");
}

TEST(FuzzyMatch, MatchListPairs) {
  auto list = TkxInterfacedObject::Create<TMatchList>();
  EXPECT_EQ(list->AddPair(0, 2, 30), 0);
  EXPECT_EQ(list->AddPair(1, 2, 40), 1);
  EXPECT_EQ(list->AddPair(2, 0, 10), 0);  // the same pair: the lower score stays
  EXPECT_EQ(list->Items(0)->GetScore(), 10);
  EXPECT_EQ(list->AddPair(0, 2, 20), 0);
  EXPECT_EQ(list->Items(0)->GetScore(), 10);
  EXPECT_EQ(list->IndexOfPair(2, 1), 1);
  EXPECT_EQ(list->IndexOfPair(0, 1), -1);
  IMatchListPtr withTwo;
  list->PairsWith(2, withTwo);
  EXPECT_EQ(withTwo->Count(), 2);
  list->PairsWith(7, withTwo);
  EXPECT_EQ(withTwo->Count(), 0);
  IMatchedPairPtr first;
  list->FirstUngrouped(first);
  EXPECT_EQ(first, list->Items(0));
}

TEST(FuzzyMatch, GroupsAreConnectedSetsOfSimilarLines) {
  const auto lines =
      ListOf({"12 Smith Street Brisbane QLD", "PO Box 99 Darwin", "12 Smith St Brisbane Qld",
              "7 Long Road Hobart", "12 Smith Street Brisbane Queensland", "7 Long Rd Hobart TAS"});
  auto matcher = TListMatcher::Create(*lines);
  ASSERT_TRUE(matcher->HasGroups());
  ASSERT_EQ(matcher->GetGroups()->Count(), 2);
  EXPECT_EQ(test::LinesOf(*matcher->GroupStrings(0)),
            (std::vector<std::string>{"12 Smith Street Brisbane QLD", "12 Smith St Brisbane Qld",
                                      "12 Smith Street Brisbane Queensland"}));
  EXPECT_EQ(test::LinesOf(*matcher->GroupStrings(1)),
            (std::vector<std::string>{"7 Long Road Hobart", "7 Long Rd Hobart TAS"}));
  EXPECT_EQ(matcher->GroupStrings(2)->Count(), 0);
  EXPECT_EQ(matcher->GroupStrings(-1)->Count(), 0);
  // Every pair belongs to exactly the group that holds it.
  for (int g = 0; g < matcher->GetGroups()->Count(); ++g) {
    const auto group = matcher->GetGroups()->Items(g);
    for (int p = 0; p < group->Count(); ++p) EXPECT_EQ(group->Items(p)->GetGroup(), group);
  }
  EXPECT_EQ(test::LinesOf(matcher->GetStrings()), test::LinesOf(*lines));
}

TEST(FuzzyMatch, ThreeLinesFirstAndThirdAlike) {
  auto matcher = TListMatcher::Create(*ListOf(
      {"1 SMITH ST QLD", "99 Completely Different Avenue Perth WA", "1 SMITH STREET QUEENSLAND"}));
  ASSERT_EQ(matcher->GetGroups()->Count(), 1);
  EXPECT_EQ(test::LinesOf(*matcher->GroupStrings(0)),
            (std::vector<std::string>{"1 SMITH ST QLD", "1 SMITH STREET QUEENSLAND"}));
  EXPECT_EQ(matcher->GetMatches()->Count(), 1);  // both directions scored, one pair kept
}

TEST(FuzzyMatch, NoAlikeLinesNoGroups) {
  auto matcher = TListMatcher::Create(*ListOf(
      {"1 Alpha Street Sydney", "200 Omega Boulevard Melbourne VIC", "PO Box 7 Darwin NT 0800"}));
  EXPECT_FALSE(matcher->HasGroups());
  EXPECT_EQ(matcher->GetMatches()->Count(), 0);
  EXPECT_EQ(matcher->GroupStrings(0)->Count(), 0);
  auto empty = TListMatcher::Create(TStringList());
  EXPECT_FALSE(empty->HasGroups());
}

TEST(FuzzyMatch, ChainOfSimilarLinesFormsOneGroup) {
  // Each line differs from the next by one character, the two ends by thirty:
  // they are grouped through the lines between them, not as a pair.
  TStringList lines;
  std::string text(30, 'a');
  for (int i = 0; i < 30; ++i) {
    text[static_cast<size_t>(i)] = 'b';
    lines.Add(text);
  }
  auto matcher = TListMatcher::Create(lines);
  EXPECT_EQ(matcher->GetMatches()->IndexOfPair(0, 29), -1);
  ASSERT_EQ(matcher->GetGroups()->Count(), 1);
  EXPECT_EQ(matcher->GroupStrings(0)->Count(), 30);
  EXPECT_EQ(matcher->GetGroups()->Items(0)->Count(), matcher->GetMatches()->Count());
}

}  // namespace
}  // namespace kx
