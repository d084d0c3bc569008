#include "parsers/ParserEngine.h"

#include <algorithm>

#include "parsers/TableBytes.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr size_t kYaccHeaderSize = 20;
constexpr uint64_t kYaccMaxHeaderBytes = 65528;

}  // namespace

// ---------------------------------------------------------------------------
// SSYaccTable

SSYaccTable::SSYaccTable(TKey, std::string_view bytes, uint8_t errorCode,
                         const std::string& source) {
  using parsers_detail::ReadInt32;
  using parsers_detail::ReadUInt16;
  using parsers_detail::ReadUInt32;
  auto fail = [&]() { RaiseSSException(errorCode, source); };
  if (bytes.size() < kYaccHeaderSize || bytes.substr(0, 4) != "CYSS") fail();
  const uint64_t productions = ReadUInt16(bytes, 4);
  const uint64_t lookaheadLists = ReadUInt16(bytes, 6);
  const uint64_t states = ReadUInt32(bytes, 8) & 0xFFFF;
  const uint64_t productionTable = ReadUInt32(bytes, 16);
  if (productions * 8 + states * 4 + kYaccHeaderSize > kYaccMaxHeaderBytes)
    RaiseSSException(ssErrYaccTableTooBig);
  if (states == 0 || productions == 0 || kYaccHeaderSize + 4 * states > bytes.size() ||
      productionTable + 8 * productions > bytes.size())
    fail();

  FProductions.resize(productions);
  for (uint64_t p = 0; p < productions; ++p) {
    FProductions[p] = {ReadInt32(bytes, productionTable + 8 * p),
                       ReadInt32(bytes, productionTable + 8 * p + 4)};
    if (FProductions[p].Length < 0) fail();
  }

  auto checkAction = [&](uint32_t word) {
    const uint64_t value = word & ssYaccValueMask;
    if ((word & ssYaccShift)       ? value >= states
        : (word & ssYaccReduce)    ? value >= productions
        : (word & ssYaccAccept)    ? false
        : (word & ssYaccLookahead) ? value >= lookaheadLists
                                   : false)
      fail();
  };
  FRows.resize(states);
  uint64_t rowsEnd = 0;
  for (uint64_t s = 0; s < states; ++s) {
    const uint64_t at = ReadUInt32(bytes, kYaccHeaderSize + 4 * s);
    if (at + 12 > bytes.size()) fail();
    TRow& row = FRows[s];
    row.Flags = ReadUInt32(bytes, at);
    const uint64_t gotos = ReadUInt32(bytes, at + 4);
    const uint64_t actions = ReadUInt32(bytes, at + 8);
    const uint64_t errorEntries = (row.Flags & ssYaccRowHasError) ? 1 : 0;
    const uint64_t end = at + 12 + 8 * (actions + gotos + errorEntries);
    if (gotos > bytes.size() || actions > bytes.size() || end > bytes.size()) fail();
    uint64_t entry = at + 12;
    row.Actions.reserve(actions);
    for (uint64_t i = 0; i < actions; ++i, entry += 8) {
      const TEntry e{ReadUInt32(bytes, entry), ReadInt32(bytes, entry + 4)};
      checkAction(e.Word);
      row.Actions.push_back(e);
    }
    row.Gotos.reserve(gotos);
    for (uint64_t i = 0; i < gotos; ++i, entry += 8) {
      const TEntry e{ReadUInt32(bytes, entry), ReadInt32(bytes, entry + 4)};
      if (e.Word >= states) fail();
      row.Gotos.push_back(e);
    }
    if (errorEntries) {
      row.ErrorState = static_cast<int32_t>(ReadUInt32(bytes, entry) & ssYaccValueMask);
      if (static_cast<uint64_t>(row.ErrorState) >= states) fail();
    }
    rowsEnd = std::max(rowsEnd, end);
  }
  for (uint64_t i = 0; i < lookaheadLists; ++i) {
    if (rowsEnd >= bytes.size()) fail();
    auto list = std::make_unique<SSLexExpressionList>(bytes.substr(rowsEnd), errorCode, source);
    rowsEnd += list->Size();
    FLookaheadLists.push_back(std::move(list));
  }
}

std::unique_ptr<SSYaccTable> SSYaccTable::CreateFromFile(const std::string& fileName) {
  std::string bytes;
  if (!TryReadFileToString(fileName, bytes)) RaiseSSException(ssErrYaccOpenFile, fileName);
  return std::make_unique<SSYaccTable>(TKey(), bytes, ssErrYaccReadTable, fileName);
}

std::unique_ptr<SSYaccTable> SSYaccTable::CreateFromResource(const std::string& resourceName,
                                                             const std::string& resourceType) {
  auto bytes = TryFindResource(resourceType, resourceName);
  if (!bytes) RaiseSSException(ssErrYaccResourceMissing, resourceType);
  return std::make_unique<SSYaccTable>(TKey(), *bytes, ssErrYaccBadResource, resourceType);
}

// ---------------------------------------------------------------------------
// SSYacc

SSYacc::SSYacc(SSLex* lexer, const SSYaccTable* table) : FLexer(lexer), FTable(table) {
  if (!table) RaiseSSException(ssErrYaccTableMissing);
}

void SSYacc::AfterConstruction() {
  ResetStack();
  Initialise();
}

void SSYacc::ResetStack() {
  FStack.clear();
  auto bottom = StackElement();
  bottom->SetState(0);
  FStack.push_back(std::move(bottom));
}

void SSYacc::Reset() {
  FState = 0;
  FShiftCount = 0;
  FEndLexeme.reset();
  FErrorOccurred = false;
  FAbort = false;
  FEndDelivered = false;
  FLookahead.reset();
  FSecondLexeme.reset();
  FElement.reset();
  FResult.reset();
  FCache.clear();
  FCacheIndex = 0;
  ResetStack();
}

SSLexLexemePtr SSYacc::NextLexeme() {
  if (!FLexer) RaiseSSException(ssErrLexerMissing);
  return FLexer->NextLexeme();
}

const SSLexLexemePtr& SSYacc::EndLexeme() {
  if (!FEndLexeme) FEndLexeme = std::make_shared<SSLexLexeme>("eof", 0, 0, -1);
  return FEndLexeme;
}

void SSYacc::LookupAction(int state, int32_t token) {
  FAction = TActionKind::Error;
  for (const auto& entry : FTable->Row(state).Actions) {
    if (entry.Symbol != token) continue;
    const uint32_t word = entry.Word;
    const int value = static_cast<int>(word & ssYaccValueMask);
    if (word & ssYaccShift) {
      FAction = TActionKind::Shift;
      FState = value;
    } else if (word & ssYaccReduce) {
      FAction = TActionKind::Reduce;
      FProduction = value;
      FProductionSize = FTable->Production(value).Length;
      FLeftSide = FTable->Production(value).LeftSide;
    } else if (word & ssYaccAccept) {
      FAction = TActionKind::Accept;
    } else if (word & ssYaccLookahead) {
      FAction = TActionKind::Lookahead;
      FActionValue = value;
    }
    return;
  }
}

int SSYacc::ReadLookahead(bool lookup) {
  if (!FCache.empty()) {
    FLookahead = FCache.front();
    FCache.pop_front();
    if (FCacheIndex > 0) --FCacheIndex;
    if (const int answer = ReplayLexeme(FLookahead)) return answer;
  } else {
    if (FEndDelivered) RaiseSSException(ssErrReadPastEof);
    FLookahead = NextLexeme();
    if (!FLookahead) {
      FLookahead = EndLexeme();
      FEndDelivered = true;
    }
  }
  if (lookup) LookupAction(FState, FLookahead->Token());
  return 0;
}

void SSYacc::PopElements(int count) {
  if (count < 0 || static_cast<size_t>(count) >= FStack.size()) RaiseSSException(ssErrParseFailed);
  FStack.resize(FStack.size() - static_cast<size_t>(count));
}

int SSYacc::Parse() {
  if (FStack.empty()) ResetStack();
  if (ReadLookahead(true) != 0) return 1;
  while (!FAbort) {
    switch (FAction) {
      case TActionKind::Shift: {
        auto element = ShiftElement();
        if (!element) return 1;
        element->SetLexeme(FLookahead);
        element->SetSymbol(FLookahead->Token());
        element->SetState(FState);
        FElement = element;
        FStack.push_back(std::move(element));
        if (ReadLookahead(true) != 0) return 1;
        ++FShiftCount;
        break;
      }
      case TActionKind::Reduce: {
        auto element = Reduce(FProduction, FProductionSize);
        if (!element) return 1;
        FElement = element;
        PopElements(FProductionSize);
        FState = FStack.back()->State();
        const auto& gotos = FTable->Row(FState).Gotos;
        auto target =
            std::find_if(gotos.begin(), gotos.end(),
                         [this](const SSYaccTable::TEntry& e) { return e.Symbol == FLeftSide; });
        if (target == gotos.end()) RaiseSSException(ssErrParseFailed);
        FState = static_cast<int>(target->Word);
        element->SetState(FState);
        FStack.push_back(std::move(element));
        LookupAction(FState, FLookahead->Token());
        break;
      }
      case TActionKind::Error:
        FErrorOccurred = true;
        if (Error(FState, FLookahead) != 0) return 1;
        FShiftCount = 0;
        break;
      case TActionKind::Accept:
        FResult = FElement;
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

int SSYacc::ResolveLookahead() {
  FCacheIndex = 0;
  const SSLexExpressionList& list = FTable->LookaheadList(FActionValue);
  int state = list.Next(0, FLookahead->Token());
  for (;;) {
    if (state >= 0) {
      const SSLexStateRecord& record = list.Record(state);
      if (record.Flags & ssLexFinal) {
        if (record.Flags & ssLexReduceRecord) {
          if (record.Token < 0 || record.Token >= FTable->ProductionCount())
            RaiseSSException(ssErrParseFailed);
          FAction = TActionKind::Reduce;
          FProduction = record.Token;
          FProductionSize = FTable->Production(record.Token).Length;
          FLeftSide = FTable->Production(record.Token).LeftSide;
        } else {
          if (record.Token < 0 || record.Token >= FTable->StateCount())
            RaiseSSException(ssErrParseFailed);
          FAction = TActionKind::Shift;
          FState = record.Token;
        }
        return 0;
      }
      // Read one lexeme further: from the cache while it has one, else from the lexer.
      FSecondLexeme.reset();
      if (FCacheIndex < FCache.size()) {
        FSecondLexeme = FCache[FCacheIndex++];
      } else if (!FEndDelivered) {
        FSecondLexeme = NextLexeme();
        if (!FSecondLexeme) {
          FSecondLexeme = EndLexeme();
          FEndDelivered = true;
        }
        FCache.push_back(FSecondLexeme);
        FCacheIndex = FCache.size();
      }
      if (FSecondLexeme) {
        state = list.Next(state, FSecondLexeme->Token());
        if (state >= 0) continue;
      }
    }
    FErrorOccurred = true;
    const int answer = LookaheadError(FState, FLookahead, FSecondLexeme);
    if (answer == 0) FShiftCount = 0;
    return answer;
  }
}

int SSYacc::Error(int state, const SSLexLexemePtr& lexeme) {
  DoExpected(state, lexeme);
  if (FOnError) FOnError(lexeme);
  SyncErr();
  return 0;
}

std::string SSYacc::TokenNameOf(int32_t token) {
  return FLexer ? FLexer->TokenName(token) : IntToStr(token);
}

void SSYacc::DoExpected(int state, const SSLexLexemePtr& lexeme) {
  if (!FOnExpected) return;
  TStringList names;
  for (const auto& entry : FTable->Row(state).Actions) names.Add(TokenNameOf(entry.Symbol));
  FOnExpected(names);
}

void SSYacc::SyncErr() {
  // 1. The tokens every state on the stack can resynchronise on.
  std::vector<int32_t> sync;
  auto add = [&sync](int32_t token) {
    if (std::find(sync.begin(), sync.end(), token) == sync.end()) sync.push_back(token);
  };
  for (const auto& element : FStack) {
    const auto& row = FTable->Row(element->State());
    if (row.Flags & (ssYaccRowSyncSome | ssYaccRowSyncAll)) {
      for (const auto& entry : row.Actions)
        if ((row.Flags & ssYaccRowSyncAll) || (entry.Word & ssYaccSyncMark)) add(entry.Symbol);
    }
    if (row.Flags & ssYaccRowHasError)
      for (const auto& entry : FTable->Row(row.ErrorState).Actions) add(entry.Symbol);
  }
  if (sync.empty()) RaiseSSException(ssErrSyncNoToken);

  // 2. Discard input up to a sync token.
  while (std::find(sync.begin(), sync.end(), FLookahead->Token()) == sync.end())
    if (ReadLookahead(false) != 0) RaiseSSException(ssErrSyncEof);

  // 3. Unwind to a state that can go on with it.
  for (;;) {
    const auto& row = FTable->Row(FState);
    if (row.Flags & ssYaccRowHasError) {
      LookupAction(row.ErrorState, FLookahead->Token());
      if (FAction != TActionKind::Error) {
        auto element = StackElement();
        element->SetLexeme(std::make_shared<SSLexLexeme>("error", 0, 0, -2));
        element->SetSymbol(-2);
        element->SetState(row.ErrorState);
        FElement = element;
        FStack.push_back(std::move(element));
        return;
      }
    }
    if (row.Flags & (ssYaccRowSyncSome | ssYaccRowSyncAll)) {
      LookupAction(FState, FLookahead->Token());
      if (FAction != TActionKind::Error) return;
    }
    if (FStack.size() <= 1) RaiseSSException(ssErrSyncNoToken);
    FStack.pop_back();
    FState = FStack.back()->State();
  }
}

const SSYaccStackElementPtr& SSYacc::ElementFromProduction(int index) const {
  const auto position = static_cast<int64_t>(FStack.size()) - FProductionSize + index;
  if (position < 0 || position >= static_cast<int64_t>(FStack.size()))
    RaiseSSException(ssErrInvalidElementIndex);
  return FStack[static_cast<size_t>(position)];
}

SSYaccStackElementPtr SSYacc::ElementWithChildren() {
  auto element = StackElement();
  element->SetSymbol(FLeftSide);
  const size_t count = std::min(FStack.size(), static_cast<size_t>(std::max(0, FProductionSize)));
  element->SetChildren({FStack.end() - static_cast<std::ptrdiff_t>(count), FStack.end()});
  return element;
}

std::vector<int32_t> SSYacc::ExpectedTokens(int state) const {
  std::vector<int32_t> tokens;
  for (const auto& entry : FTable->Row(state).Actions) tokens.push_back(entry.Symbol);
  return tokens;
}

}  // namespace kx
