// How alike two short texts are, and groups of alike items of a list. Used by
// the patient editor to find duplicate addresses: the scoring compares texts
// as a whole and word by word, knows the Australian state, country and common
// street-type abbreviations, and forgives a text for being longer.
//
// Matching scores n * (n - 1) ordered pairs, each with a full edit-distance
// matrix: it is meant for the handful of addresses of one patient.
//
// Objects are built once and then only read; one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/StringList.h"

namespace kx {

class ISimilarGroup;
class IMatchList;

// ---- the list operations every interface list offers ------------------------

template <class I>
class IInterfaceListOf : public virtual IInterface {
 public:
  virtual int Count() const = 0;
  virtual std::shared_ptr<I> Items(int index) const = 0;
  virtual int Add(const std::shared_ptr<I>& item) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // -1 when the item is not in the list.
  virtual int IndexOf(const std::shared_ptr<I>& item) const = 0;
};

// The list operations over a vector; Base is the list's interface.
template <class I, class Base>
class TInterfaceListOf : public TkxInterfacedObject, public Base {
 public:
  int Count() const override { return static_cast<int>(FItems.size()); }
  std::shared_ptr<I> Items(int index) const override {
    return FItems.at(static_cast<size_t>(index));
  }
  int Add(const std::shared_ptr<I>& item) override {
    FItems.push_back(item);
    return Count() - 1;
  }
  void Delete(int index) override { FItems.erase(FItems.begin() + CheckedIndex(index)); }
  void Clear() override { FItems.clear(); }
  int IndexOf(const std::shared_ptr<I>& item) const override {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i] == item) return static_cast<int>(i);
    return -1;
  }

 protected:
  std::ptrdiff_t CheckedIndex(int index) const {
    if (index < 0 || index >= Count())
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return index;
  }
  std::vector<std::shared_ptr<I>> FItems;
};

// ---- scoring -------------------------------------------------------------------

class ILevenshteinDistance : public virtual IInterface {
 public:
  // The edit distance: insertion and deletion cost 1, a substitution 2;
  // characters compare without regard to ASCII case.
  virtual int Distance(const std::string& A, const std::string& B) = 0;
};

class IFuzzyWordMatch : public virtual ILevenshteinDistance {
 public:
  // 0 for texts that are the same, larger for less alike texts.
  virtual int Score(const std::string& A, const std::string& B) = 0;
  // 0 for a score of 0, 1 for 1 to 50, 2 above 50.
  virtual uint8_t MatchLevel(const std::string& A, const std::string& B) = 0;
  // The pieces between delimiter characters (empty ones left out with
  // SkipEmpty). An empty text, no delimiters or MaxCount 1 give the whole text
  // as the only item; MaxCount -1 means no limit, and a larger MaxCount leaves
  // the rest of the text in the last item.
  virtual std::unique_ptr<TStringList> Tokenize(const std::string& Text,
                                                const std::string& Delimiters, int MaxCount,
                                                bool SkipEmpty) = 0;
  // Word-by-word distance: every word of A counts, extra words of B are free.
  virtual int WordDistance(const std::string& A, const std::string& B) = 0;
  // The abbreviation table (case-insensitive name=value), built on first use.
  virtual TStringList& Abbreviations() = 0;
};

class TLevenshteinDistance : public TkxInterfacedObject, public virtual ILevenshteinDistance {
 public:
  int Distance(const std::string& A, const std::string& B) override;
};

class TFuzzyWordMatch : public TLevenshteinDistance, public virtual IFuzzyWordMatch {
 public:
  int Score(const std::string& A, const std::string& B) override;
  uint8_t MatchLevel(const std::string& A, const std::string& B) override;
  std::unique_ptr<TStringList> Tokenize(const std::string& Text, const std::string& Delimiters,
                                        int MaxCount, bool SkipEmpty) override;
  int WordDistance(const std::string& A, const std::string& B) override;
  TStringList& Abbreviations() override;
  // Score of a temporary matcher.
  static int ScoreOf(const std::string& A, const std::string& B);

 private:
  std::unique_ptr<TStringList> FAbbreviations;
};

// ---- pairs and groups --------------------------------------------------------------

class IMatchedPair : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{AA621EA0-CF2F-43A9-9A0D-A75AC275869E}");
  virtual int GetIndex1() const = 0;
  virtual int GetIndex2() const = 0;
  virtual int GetScore() const = 0;
  // The group the pair belongs to; empty until grouped.
  virtual std::shared_ptr<ISimilarGroup> GetGroup() const = 0;
  virtual void SetGroup(const std::shared_ptr<ISimilarGroup>& group) = 0;
  virtual void SetIndex1(int value) = 0;
  virtual void SetIndex2(int value) = 0;
  virtual void SetScore(int value) = 0;
};
using IMatchedPairPtr = std::shared_ptr<IMatchedPair>;

class IMatchList : public virtual IInterfaceListOf<IMatchedPair> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E8FFBF28-4175-469C-AA2E-14EB80C6B62A}");
  // The position of the pair (A, B) or (B, A); -1 when there is none.
  virtual int IndexOfPair(int A, int B) const = 0;
  // Adds the pair and answers its position; an existing pair (either order)
  // keeps the lower score and answers its position.
  virtual int AddPair(int A, int B, int Score) = 0;
  // A new list of the pairs in which Index is one of the two indexes.
  virtual void PairsWith(int Index, std::shared_ptr<IMatchList>& List) const = 0;
  // The first pair without a group; empty when every pair has one.
  virtual void FirstUngrouped(IMatchedPairPtr& Pair) const = 0;
};
using IMatchListPtr = std::shared_ptr<IMatchList>;

class ISimilarGroup : public virtual IInterfaceListOf<IMatchedPair> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{88210BA8-C3F0-450B-95E9-D6A2F9653645}");
  // Adds an ungrouped pair and, through the indexes it involves, every
  // ungrouped pair of MatchList connected to it.
  virtual void AddPair(const IMatchedPairPtr& Pair, const IMatchList& MatchList) = 0;
  virtual void PairsWith(int Index, IMatchListPtr& List) const = 0;
};
using ISimilarGroupPtr = std::shared_ptr<ISimilarGroup>;

class ISimilarGroupList : public virtual IInterfaceListOf<ISimilarGroup> {
 public:
  static constexpr TGUID IID = TGUID::Parse("{FF63A5C1-3EE3-44A8-926D-4C647527D67D}");
  // One new group per connected set of the match list's ungrouped pairs.
  virtual void Build(const IMatchList& MatchList) = 0;
};
using ISimilarGroupListPtr = std::shared_ptr<ISimilarGroupList>;

class IListMatcher : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{97FA97DC-5E40-40FE-88BD-5EF37DE4CF96}");
  virtual ISimilarGroupListPtr GetGroups() const = 0;
  virtual bool HasGroups() const = 0;
  virtual IMatchListPtr GetMatches() const = 0;
  virtual const TStringList& GetStrings() const = 0;
  virtual void SetMatches(const IMatchListPtr& MatchList) = 0;
  // Scores every ordered pair of the strings, keeps those of 50 or less and
  // groups them.
  virtual void Match() = 0;
  // In input order, every string whose index occurs in a pair of the group;
  // empty beyond the last group.
  virtual std::unique_ptr<TStringList> GroupStrings(int GroupIndex) const = 0;
};
using IListMatcherPtr = std::shared_ptr<IListMatcher>;

class TMatchedPair : public TkxInterfacedObject, public virtual IMatchedPair {
 public:
  TMatchedPair(int index1, int index2, int score)
      : FIndex1(index1), FIndex2(index2), FScore(score) {}
  int GetIndex1() const override { return FIndex1; }
  int GetIndex2() const override { return FIndex2; }
  int GetScore() const override { return FScore; }
  std::shared_ptr<ISimilarGroup> GetGroup() const override { return FGroup.lock(); }
  void SetGroup(const std::shared_ptr<ISimilarGroup>& group) override { FGroup = group; }
  void SetIndex1(int value) override { FIndex1 = value; }
  void SetIndex2(int value) override { FIndex2 = value; }
  void SetScore(int value) override { FScore = value; }

 private:
  std::weak_ptr<ISimilarGroup> FGroup;
  int FIndex1, FIndex2, FScore;
};

class TMatchList : public TInterfaceListOf<IMatchedPair, IMatchList> {
 public:
  int IndexOfPair(int A, int B) const override;
  int AddPair(int A, int B, int Score) override;
  void PairsWith(int Index, IMatchListPtr& List) const override;
  void FirstUngrouped(IMatchedPairPtr& Pair) const override;
};

class TSimilarGroup : public TInterfaceListOf<IMatchedPair, ISimilarGroup> {
 public:
  void AddPair(const IMatchedPairPtr& Pair, const IMatchList& MatchList) override;
  void PairsWith(int Index, IMatchListPtr& List) const override;
};

class TSimilarGroupList : public TInterfaceListOf<ISimilarGroup, ISimilarGroupList> {
 public:
  void Build(const IMatchList& MatchList) override;
};

class TListMatcher : public TkxInterfacedObject, public virtual IListMatcher {
 public:
  // Copies the strings; Create runs Match.
  explicit TListMatcher(const TStrings& Strings);
  // A matcher of the strings, matched.
  static std::shared_ptr<TListMatcher> Create(const TStrings& Strings);
  void AfterConstruction() override { Match(); }

  ISimilarGroupListPtr GetGroups() const override { return FGroups; }
  bool HasGroups() const override { return FGroups && FGroups->Count() > 0; }
  IMatchListPtr GetMatches() const override { return FMatches; }
  const TStringList& GetStrings() const override { return FStrings; }
  void SetMatches(const IMatchListPtr& MatchList) override { FMatches = MatchList; }
  void Match() override;
  std::unique_ptr<TStringList> GroupStrings(int GroupIndex) const override;

 private:
  TStringList FStrings;
  IMatchListPtr FMatches;
  ISimilarGroupListPtr FGroups;
};

}  // namespace kx
