#include "core/text/LevenshteinDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/SysUtils.h"

namespace kx {

namespace levenshtein_detail {

// Word separators: blank, underscore, hyphen, comma, slash.
constexpr const char* kWordSeparators = " _-,/";

// The abbreviation rows, in the order they are applied.
constexpr const char* kAbbreviations[][2] = {
    {"Q", "QUEENSLAND"},
    {"QLD", "QUEENSLAND"},
    {"NSW", "NEW SOUTH WALES"},
    {"SA", "SOUTH AUSTRALIA"},
    {"VIC", "VICTORIA"},
    {"NT", "NORTHERN TERRITORY"},
    {"TAS", "TASMANIA"},
    {"WA", "WESTERN AUSTRALIA"},
    {"AU", "AUSTRALIA"},
    {"AUS", "AUSTRALIA"},
    {"NZ", "NEW ZEALAND"},
    {"P.O.", "PO"},
    {"ST", "STREET"},
    {"ST.", "STREET"},
    {"AVE", "AVENUE"},
    {"PRD", "PARADE"},
    {"PDE", "PARADE"},
    {"ESP", "ESPLANADE"},
    {"RD.", "ROAD"},
    {"RD", "ROAD"},
};

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Deletes, from the last word of `first` to its first, every word that also
// occurs in `second`, together with the first equal word of `second`.
void RemoveCommonWords(TStringList& first, TStringList& second) {
  for (int i = first.Count() - 1; i >= 0; --i) {
    const int match = second.IndexOf(first[i]);
    if (match < 0) continue;
    first.Delete(i);
    second.Delete(match);
  }
}

void ExpandAbbreviations(TFuzzyWordMatch& matcher, TStringList& words) {
  TStringList& table = matcher.Abbreviations();
  for (int row = 0; row < table.Count(); ++row) {
    const int at = words.IndexOf(table.Names(row));
    if (at < 0) continue;
    words.Delete(at);
    words.AddStrings(*matcher.Tokenize(table.ValueFromIndex(row), kWordSeparators, -1, true));
  }
}

}  // namespace levenshtein_detail

// ---- scoring -----------------------------------------------------------------------

int TLevenshteinDistance::Distance(const std::string& A, const std::string& B) {
  if (A.empty()) return static_cast<int>(B.size());
  if (B.empty()) return static_cast<int>(A.size());
  // Two rows of the (|A|+1) x (|B|+1) matrix are enough.
  std::vector<int> previous(B.size() + 1), current(B.size() + 1);
  for (size_t j = 0; j <= B.size(); ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= A.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j <= B.size(); ++j) {
      const int substitution =
          levenshtein_detail::UpperAscii(A[i - 1]) == levenshtein_detail::UpperAscii(B[j - 1]) ? 0
                                                                                               : 2;
      current[j] = std::min({current[j - 1] + 1, previous[j] + 1, previous[j - 1] + substitution});
    }
    std::swap(previous, current);
  }
  return previous[B.size()];
}

std::unique_ptr<TStringList> TFuzzyWordMatch::Tokenize(const std::string& Text,
                                                       const std::string& Delimiters, int MaxCount,
                                                       bool SkipEmpty) {
  auto list = std::make_unique<TStringList>();
  if (Text.empty() || Delimiters.empty() || MaxCount == 1) {
    list->Add(Text);
    return list;
  }
  size_t start = 0;
  while (true) {
    // With a limit, the last allowed piece takes the rest of the text.
    if (MaxCount > 1 && list->Count() == MaxCount - 1) {
      const std::string rest = Text.substr(start);
      if (!(SkipEmpty && rest.empty())) list->Add(rest);
      break;
    }
    const size_t end = Text.find_first_of(Delimiters, start);
    const std::string piece =
        Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!(SkipEmpty && piece.empty())) list->Add(piece);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return list;
}

TStringList& TFuzzyWordMatch::Abbreviations() {
  if (!FAbbreviations) {
    FAbbreviations = std::make_unique<TStringList>();
    for (const auto& row : levenshtein_detail::kAbbreviations)
      FAbbreviations->Add(std::string(row[0]) + "=" + row[1]);
  }
  return *FAbbreviations;
}

int TFuzzyWordMatch::WordDistance(const std::string& A, const std::string& B) {
  auto first = Tokenize(A, levenshtein_detail::kWordSeparators, -1, true);
  auto second = Tokenize(B, levenshtein_detail::kWordSeparators, -1, true);
  levenshtein_detail::RemoveCommonWords(*first, *second);
  levenshtein_detail::ExpandAbbreviations(*this, *first);
  levenshtein_detail::ExpandAbbreviations(*this, *second);
  levenshtein_detail::RemoveCommonWords(*first, *second);

  int total = 0;
  for (int i = 0; i < first->Count(); ++i) {
    const std::string word = (*first)[i];
    int best = static_cast<int>(word.size());
    int partner = -1;
    for (int j = 0; j < second->Count(); ++j) {
      const int distance = Distance(word, (*second)[j]);
      if (distance < best) {
        best = distance;
        partner = j;
      }
      if (distance == 0) break;
    }
    total += best;
    if (partner >= 0) second->Delete(partner);
  }
  return total;
}

int TFuzzyWordMatch::Score(const std::string& A, const std::string& B) {
  const long double halfL = static_cast<long double>(Distance(A, B)) / 2;
  const long double w = WordDistance(A, B);
  const long double lengthGap =
      std::fabs(static_cast<long double>(A.size()) - static_cast<long double>(B.size()));
  const long double score = 5 * std::min(halfL, w) + std::max(halfL, w) - 0.3L * lengthGap;
  // Nearest integer, halves to the even neighbour (the default rounding mode).
  return static_cast<int>(std::nearbyint(score));
}

uint8_t TFuzzyWordMatch::MatchLevel(const std::string& A, const std::string& B) {
  const int score = Score(A, B);
  if (score == 0) return 0;
  return score <= 50 ? 1 : 2;
}

int TFuzzyWordMatch::ScoreOf(const std::string& A, const std::string& B) {
  TFuzzyWordMatch matcher;
  return matcher.Score(A, B);
}

// ---- pairs and groups ------------------------------------------------------------------

int TMatchList::IndexOfPair(int A, int B) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    const auto& pair = FItems[i];
    if ((pair->GetIndex1() == A && pair->GetIndex2() == B) ||
        (pair->GetIndex1() == B && pair->GetIndex2() == A))
      return static_cast<int>(i);
  }
  return -1;
}

int TMatchList::AddPair(int A, int B, int Score) {
  const int existing = IndexOfPair(A, B);
  if (existing >= 0) {
    const auto& pair = FItems[static_cast<size_t>(existing)];
    pair->SetScore(std::min(pair->GetScore(), Score));
    return existing;
  }
  return Add(TkxInterfacedObject::Create<TMatchedPair>(A, B, Score));
}

namespace levenshtein_detail {
void CollectPairsWith(const std::vector<IMatchedPairPtr>& items, int index, IMatchListPtr& list) {
  list = TkxInterfacedObject::Create<TMatchList>();
  for (const auto& pair : items)
    if (pair->GetIndex1() == index || pair->GetIndex2() == index) list->Add(pair);
}
}  // namespace levenshtein_detail

void TMatchList::PairsWith(int Index, IMatchListPtr& List) const {
  levenshtein_detail::CollectPairsWith(FItems, Index, List);
}

void TMatchList::FirstUngrouped(IMatchedPairPtr& Pair) const {
  Pair = nullptr;
  for (const auto& pair : FItems) {
    if (!pair->GetGroup()) {
      Pair = pair;
      return;
    }
  }
}

void TSimilarGroup::AddPair(const IMatchedPairPtr& Pair, const IMatchList& MatchList) {
  // The recursive walk (a pair, then every ungrouped pair of its first index,
  // then of its second) with an explicit stack, so that a long chain of
  // similar strings cannot exhaust the call stack.
  struct TFrame {
    IMatchedPairPtr Pair;
    int Side = 0;  // 0: first index, 1: second index, 2: done
    IMatchListPtr Candidates;
    int Next = 0;
  };
  const ISimilarGroupPtr self = SharedThis<ISimilarGroup>();
  auto enter = [&](const IMatchedPairPtr& pair, std::vector<TFrame>& stack) {
    if (pair->GetGroup()) return;
    pair->SetGroup(self);
    Add(pair);
    stack.push_back(TFrame{pair, 0, nullptr, 0});
  };
  std::vector<TFrame> stack;
  enter(Pair, stack);
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Side == 2) {
      stack.pop_back();
      continue;
    }
    if (!frame.Candidates) {
      const int index = frame.Side == 0 ? frame.Pair->GetIndex1() : frame.Pair->GetIndex2();
      MatchList.PairsWith(index, frame.Candidates);
      frame.Next = 0;
    }
    if (frame.Next >= frame.Candidates->Count()) {
      ++frame.Side;
      frame.Candidates = nullptr;
      continue;
    }
    const IMatchedPairPtr candidate = frame.Candidates->Items(frame.Next++);
    enter(candidate, stack);  // may reallocate: frame is not used afterwards
  }
}

void TSimilarGroup::PairsWith(int Index, IMatchListPtr& List) const {
  levenshtein_detail::CollectPairsWith(FItems, Index, List);
}

void TSimilarGroupList::Build(const IMatchList& MatchList) {
  while (true) {
    IMatchedPairPtr pair;
    MatchList.FirstUngrouped(pair);
    if (!pair) break;
    auto group = TkxInterfacedObject::Create<TSimilarGroup>();
    Add(group);
    group->AddPair(pair, MatchList);
  }
}

TListMatcher::TListMatcher(const TStrings& Strings)
    : FMatches(TkxInterfacedObject::Create<TMatchList>()),
      FGroups(TkxInterfacedObject::Create<TSimilarGroupList>()) {
  FStrings.Assign(Strings);
}

std::shared_ptr<TListMatcher> TListMatcher::Create(const TStrings& Strings) {
  return TkxInterfacedObject::Create<TListMatcher>(Strings);
}

void TListMatcher::Match() {
  if (!FMatches) FMatches = TkxInterfacedObject::Create<TMatchList>();
  FMatches->Clear();
  // A repeated match starts its groups afresh as well.
  FGroups->Clear();
  const int n = FStrings.Count();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      const int score = TFuzzyWordMatch::ScoreOf(FStrings[i], FStrings[j]);
      if (score <= 50) FMatches->AddPair(i, j, score);
    }
  }
  FGroups->Build(*FMatches);
}

std::unique_ptr<TStringList> TListMatcher::GroupStrings(int GroupIndex) const {
  auto list = std::make_unique<TStringList>();
  if (!FGroups || GroupIndex < 0 || GroupIndex >= FGroups->Count()) return list;
  const ISimilarGroupPtr group = FGroups->Items(GroupIndex);
  for (int i = 0; i < FStrings.Count(); ++i) {
    IMatchListPtr pairs;
    group->PairsWith(i, pairs);
    if (pairs->Count() > 0) list->Add(FStrings[i]);
  }
  return list;
}

}  // namespace kx
