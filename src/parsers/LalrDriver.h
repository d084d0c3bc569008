// The LALR(1) driver of the parser engine: shift, reduce, goto, accept, error
// recovery and lookahead lists over an SSYaccTable, with the parse stack as a
// vector of small entries. It is written once for every kind of parser: the
// grammar's class (TDerived) chooses what a token and a stack value are and
// supplies the hooks below. SSYacc is this driver over lexeme and element
// objects; the JSON and XMLLite readers run it over token views and their own
// values, so that a token costs no allocation.
//
// Hooks of TDerived (called through CRTP):
//   bool ReadToken(TToken& token)       the next token; false at the end of input
//   TToken EndToken()                   the end-of-input token (token -1)
//   static int32_t TokenOf(const TToken&)
//   TToken KeepToken(const TToken&)     a token that may wait in the lookahead cache
//   int ReplayToken(TToken& token)      a token taken back from the cache; nonzero stops
//   bool ShiftValue(TEntry& entry)      fills entry.Value for the lookahead; false stops
//   bool ReduceValue(TValue& value)     the reduction in progress (RightSide() holds its
//                                       operands); false stops
//   int SyntaxError(int state)          a syntax error at the lookahead; nonzero stops
//   int LookaheadSyntaxError(int state) the same found while resolving a lookahead list
//   TValue ErrorValue(int state)        the value of the error token recovery pushes in state
//   void Accepted()                     the parse reached accept
//   void StackReset(TEntry& bottom)     fills the bottom entry of a fresh stack
//   void Reduced(TEntry& entry)         the left side's entry, pushed in its goto state
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "parsers/ParserTable.h"

namespace kx {

template <class TDerived, class TToken, class TValue>
class TLalrDriver {
 public:
  struct TEntry {
    int32_t State = 0;
    int32_t Symbol = 0;
    TValue Value{};
  };

  const SSYaccTable& Table() const { return *FTable; }
  bool ErrorOccurred() const { return FErrorOccurred; }
  bool Abort() const { return FAbort; }
  void SetAbort(bool value) { FAbort = value; }
  int State() const { return FState; }
  int ShiftCount() const { return FShiftCount; }
  const TToken& LookaheadToken() const { return FLookahead; }

 protected:
  explicit TLalrDriver(const SSYaccTable* table) : FTable(table) {
    if (!table) RaiseSSException(ssErrYaccTableMissing);
  }

  // 1 when stopped; otherwise, at accept, 1 when a syntax error occurred.
  int RunParse() {
    if (FStack.empty()) ResetStack();
    if (ReadLookahead(true) != 0) return 1;
    while (!FAbort) {
      switch (FAction) {
        case TActionKind::Shift: {
          TEntry& entry = FStack.emplace_back();
          entry.State = FState;
          entry.Symbol = TDerived::TokenOf(FLookahead);
          if (!Derived().ShiftValue(entry)) {
            FStack.pop_back();
            return 1;
          }
          if (ReadLookahead(true) != 0) return 1;
          ++FShiftCount;
          break;
        }
        case TActionKind::Reduce: {
          TValue value{};
          if (!Derived().ReduceValue(value)) return 1;
          PopEntries(FProductionSize);
          FState = FStack.back().State;
          const int target = FTable->Goto(FState, FLeftSide);
          if (target < 0) RaiseSSException(ssErrParseFailed);
          FState = target;
          FStack.push_back({FState, FLeftSide, std::move(value)});
          Derived().Reduced(FStack.back());
          LookupAction(FState, TDerived::TokenOf(FLookahead));
          break;
        }
        case TActionKind::Error:
          FErrorOccurred = true;
          if (Derived().SyntaxError(FState) != 0) return 1;
          FShiftCount = 0;
          break;
        case TActionKind::Accept:
          Derived().Accepted();
          return FErrorOccurred ? 1 : 0;
        case TActionKind::Lookahead:
          if (ResolveLookahead() != 0) return 1;
          break;
        default:
          RaiseSSException(ssErrParseFailed);
      }
    }
    return 0;
  }

  void ResetDriver() {
    FState = 0;
    FShiftCount = 0;
    FErrorOccurred = false;
    FAbort = false;
    FEndDelivered = false;
    FLookahead = TToken{};
    FSecond = TToken{};
    FCache.clear();
    FCacheIndex = 0;
    ResetStack();
  }

  void ResetStack() {
    FStack.clear();
    FStack.reserve(kInitialStackCapacity);
    TEntry& bottom = FStack.emplace_back();
    Derived().StackReset(bottom);
    bottom.State = 0;
  }

  // Inside a reduction: its operands, left to right.
  std::span<TEntry> RightSide() {
    const size_t count = std::min(FStack.size(), static_cast<size_t>(std::max(0, FProductionSize)));
    return {FStack.data() + FStack.size() - count, count};
  }

  // Error recovery: discards input up to a sync token and unwinds the stack to
  // a state that can go on with it.
  void SyncErr() {
    // 1. The tokens every state on the stack can resynchronise on.
    std::vector<int32_t> sync;
    auto add = [&sync](int32_t token) {
      if (std::find(sync.begin(), sync.end(), token) == sync.end()) sync.push_back(token);
    };
    for (const auto& entry : FStack) {
      const auto& row = FTable->Row(entry.State);
      if (row.Flags & (ssYaccRowSyncSome | ssYaccRowSyncAll)) {
        for (const auto& action : row.Actions)
          if ((row.Flags & ssYaccRowSyncAll) || (action.Word & ssYaccSyncMark)) add(action.Symbol);
      }
      if (row.Flags & ssYaccRowHasError)
        for (const auto& action : FTable->Row(row.ErrorState).Actions) add(action.Symbol);
    }
    if (sync.empty()) RaiseSSException(ssErrSyncNoToken);

    // 2. Discard input up to a sync token.
    while (std::find(sync.begin(), sync.end(), TDerived::TokenOf(FLookahead)) == sync.end())
      if (ReadLookahead(false) != 0) RaiseSSException(ssErrSyncEof);

    // 3. Unwind to a state that can go on with it.
    for (;;) {
      const auto& row = FTable->Row(FState);
      if (row.Flags & ssYaccRowHasError) {
        LookupAction(row.ErrorState, TDerived::TokenOf(FLookahead));
        if (FAction != TActionKind::Error) {
          FStack.push_back({row.ErrorState, -2, Derived().ErrorValue(row.ErrorState)});
          return;
        }
      }
      if (row.Flags & (ssYaccRowSyncSome | ssYaccRowSyncAll)) {
        LookupAction(FState, TDerived::TokenOf(FLookahead));
        if (FAction != TActionKind::Error) return;
      }
      if (FStack.size() <= 1) RaiseSSException(ssErrSyncNoToken);
      FStack.pop_back();
      FState = FStack.back().State;
    }
  }

  // The production, left side and length of the reduction in progress.
  int FProduction = 0;
  int32_t FLeftSide = 0;
  int FProductionSize = 0;
  TToken FLookahead{};
  TToken FSecond{};  // the lexeme read further by a lookahead list; empty when none
  bool FHasSecond = false;
  std::vector<TEntry> FStack;

 private:
  enum class TActionKind { Error, Shift, Reduce, Accept, Lookahead };
  static constexpr size_t kInitialStackCapacity = 64;

  TDerived& Derived() { return static_cast<TDerived&>(*this); }

  void SetReduce(int production) {
    FAction = TActionKind::Reduce;
    FProduction = production;
    FProductionSize = FTable->Production(production).Length;
    FLeftSide = FTable->Production(production).LeftSide;
  }

  void LookupAction(int state, int32_t token) {
    FAction = TActionKind::Error;
    const uint32_t word = FTable->ActionWord(state, token);
    const int value = static_cast<int>(word & ssYaccValueMask);
    if (word & ssYaccShift) {
      FAction = TActionKind::Shift;
      FState = value;
    } else if (word & ssYaccReduce) {
      SetReduce(value);
    } else if (word & ssYaccAccept) {
      FAction = TActionKind::Accept;
    } else if (word & ssYaccLookahead) {
      FAction = TActionKind::Lookahead;
      FActionValue = value;
    }
  }

  int ReadLookahead(bool lookup) {
    if (!FCache.empty()) {
      FLookahead = std::move(FCache.front());
      FCache.pop_front();
      if (FCacheIndex > 0) --FCacheIndex;
      if (const int answer = Derived().ReplayToken(FLookahead)) return answer;
    } else {
      if (FEndDelivered) RaiseSSException(ssErrReadPastEof);
      if (!Derived().ReadToken(FLookahead)) {
        FLookahead = Derived().EndToken();
        FEndDelivered = true;
      }
    }
    if (lookup) LookupAction(FState, TDerived::TokenOf(FLookahead));
    return 0;
  }

  void PopEntries(int count) {
    if (count < 0 || static_cast<size_t>(count) >= FStack.size())
      RaiseSSException(ssErrParseFailed);
    FStack.resize(FStack.size() - static_cast<size_t>(count));
  }

  int ResolveLookahead() {
    FCacheIndex = 0;
    const SSLexExpressionList& list = FTable->LookaheadList(FActionValue);
    int state = list.Next(0, TDerived::TokenOf(FLookahead));
    for (;;) {
      if (state >= 0) {
        const SSLexStateRecord& record = list.Record(state);
        if (record.Flags & ssLexFinal) {
          if (record.Flags & ssLexReduceRecord) {
            if (record.Token < 0 || record.Token >= FTable->ProductionCount())
              RaiseSSException(ssErrParseFailed);
            SetReduce(record.Token);
          } else {
            if (record.Token < 0 || record.Token >= FTable->StateCount())
              RaiseSSException(ssErrParseFailed);
            FAction = TActionKind::Shift;
            FState = record.Token;
          }
          return 0;
        }
        // Read one lexeme further: from the cache while it has one, else from the lexer.
        FHasSecond = false;
        FSecond = TToken{};
        if (FCacheIndex < FCache.size()) {
          FSecond = FCache[FCacheIndex++];
          FHasSecond = true;
        } else if (!FEndDelivered) {
          TToken next{};
          if (!Derived().ReadToken(next)) {
            next = Derived().EndToken();
            FEndDelivered = true;
          }
          FSecond = Derived().KeepToken(next);
          FHasSecond = true;
          FCache.push_back(FSecond);
          FCacheIndex = FCache.size();
        }
        if (FHasSecond) {
          state = list.Next(state, TDerived::TokenOf(FSecond));
          if (state >= 0) continue;
        }
      }
      FErrorOccurred = true;
      const int answer = Derived().LookaheadSyntaxError(FState);
      if (answer == 0) FShiftCount = 0;
      return answer;
    }
  }

  const SSYaccTable* FTable;
  int FState = 0;
  TActionKind FAction = TActionKind::Error;
  int FActionValue = 0;
  bool FErrorOccurred = false;
  bool FAbort = false;
  bool FEndDelivered = false;
  int FShiftCount = 0;
  std::deque<TToken> FCache;
  size_t FCacheIndex = 0;
};

// The driver over the lexer's token views, with the hooks every such parser
// shares: tokens from SSLex::NextToken, texts kept only while a lookahead list
// holds them, no replay hook, recovery's error token and the bottom entry
// empty. TDerived supplies ShiftValue, SyntaxError and a ReduceValue that
// usually goes through ReduceThrough.
template <class TDerived, class TValue>
class TLalrViewParser : public TLalrDriver<TDerived, SSLexToken, TValue> {
  using TDriver = TLalrDriver<TDerived, SSLexToken, TValue>;
  friend TDriver;

 public:
  using TEntry = typename TDriver::TEntry;

  int Parse() {
    this->ResetStack();
    return this->RunParse();
  }

 protected:
  TLalrViewParser(SSLex& lexer, const SSYaccTable* table) : TDriver(table), FLexer(lexer) {}

  // The reduction in progress through a grammar's action, which gets the
  // operand slots (operand(i), left to right) and answers the index of the one
  // that becomes the left side, or -1 when it built the left side in `value`.
  template <class TAction>
  void ReduceThrough(TValue& value, TAction&& action) {
    const auto operands = this->RightSide();
    const int passed = action(
        [&operands](int index) -> TValue& { return operands[static_cast<size_t>(index)].Value; });
    if (passed >= 0) value = std::move(operands[static_cast<size_t>(passed)].Value);
  }

  bool ReadToken(SSLexToken& token) { return FLexer.NextToken(token); }
  static SSLexToken EndToken() { return {"eof", 0, 0, -1}; }
  static int32_t TokenOf(const SSLexToken& token) { return token.Token; }
  SSLexToken KeepToken(const SSLexToken& token) {
    SSLexToken kept = token;
    kept.Text = FKept.emplace_back(token.Text);
    return kept;
  }
  static int ReplayToken(SSLexToken&) { return 0; }
  static void Reduced(TEntry&) {}
  int LookaheadSyntaxError(int state) { return static_cast<TDerived&>(*this).SyntaxError(state); }
  static TValue ErrorValue(int) { return {}; }
  static void Accepted() {}
  static void StackReset(TEntry&) {}

  SSLex& FLexer;

 private:
  std::deque<std::string> FKept;  // texts of tokens read ahead by lookahead lists
};

}  // namespace kx
