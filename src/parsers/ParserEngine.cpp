#include "parsers/ParserEngine.h"

#include <algorithm>
#include <climits>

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
  BuildLookupTables();
}

namespace {

// A dense table over the symbols of one kind of entry: per row, the value of
// each symbol's first entry, `none` where it has none; empty when the symbol
// range is too wide to be worth it.
template <class TValue, class TEntries, class TMake>
std::vector<TValue> DenseTable(const std::vector<SSYaccTable::TRow>& rows, TEntries entries,
                               TValue none, TMake make, int32_t& first, int64_t& span) {
  constexpr int64_t kMaxCells = 1 << 20;
  int32_t low = INT32_MAX;
  int32_t high = INT32_MIN;
  for (const auto& row : rows)
    for (const auto& entry : entries(row)) {
      low = std::min(low, entry.Symbol);
      high = std::max(high, entry.Symbol);
    }
  if (low > high || (int64_t{high} - low + 1) * static_cast<int64_t>(rows.size()) > kMaxCells)
    return {};
  first = low;
  span = int64_t{high} - low + 1;
  std::vector<TValue> table(static_cast<size_t>(span) * rows.size(), none);
  for (size_t s = 0; s < rows.size(); ++s) {
    const auto& list = entries(rows[s]);
    // Backwards, so that the first of two entries for one symbol wins.
    for (size_t i = list.size(); i-- > 0;)
      table[s * static_cast<size_t>(span) + static_cast<size_t>(list[i].Symbol - low)] =
          make(list[i]);
  }
  return table;
}

}  // namespace

void SSYaccTable::BuildLookupTables() {
  FActionWords = DenseTable<uint32_t>(
      FRows, [](const TRow& row) -> const std::vector<TEntry>& { return row.Actions; }, 0u,
      [](const TEntry& e) { return e.Word; }, FFirstToken, FTokenSpan);
  FGotoTargets = DenseTable<int32_t>(
      FRows, [](const TRow& row) -> const std::vector<TEntry>& { return row.Gotos; }, -1,
      [](const TEntry& e) { return static_cast<int32_t>(e.Word); }, FFirstNonterminal,
      FNonterminalSpan);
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

SSYacc::SSYacc(SSLex* lexer, const SSYaccTable* table) : TDriver(table), FLexer(lexer) {}

void SSYacc::AfterConstruction() {
  ResetStack();
  Initialise();
}

void SSYacc::StackReset(TEntry& bottom) {
  bottom.Value = StackElement();
  bottom.Value->SetState(0);
}

void SSYacc::Reset() {
  FEndLexeme.reset();
  FElement.reset();
  FResult.reset();
  ResetDriver();
}

SSLexLexemePtr SSYacc::NextLexeme() {
  if (!FLexer) RaiseSSException(ssErrLexerMissing);
  return FLexer->NextLexeme();
}

bool SSYacc::ReadToken(SSLexLexemePtr& token) {
  token = NextLexeme();
  return token != nullptr;
}

SSLexLexemePtr SSYacc::EndToken() {
  if (!FEndLexeme) FEndLexeme = std::make_shared<SSLexLexeme>("eof", 0, 0, -1);
  return FEndLexeme;
}

bool SSYacc::ShiftValue(TEntry& entry) {
  auto element = ShiftElement();
  if (!element) return false;
  element->SetLexeme(FLookahead);
  element->SetSymbol(entry.Symbol);
  element->SetState(entry.State);
  FElement = element;
  entry.Value = std::move(element);
  return true;
}

bool SSYacc::ReduceValue(SSYaccStackElementPtr& value) {
  value = Reduce(FProduction, FProductionSize);
  if (!value) return false;
  FElement = value;
  return true;
}

SSYaccStackElementPtr SSYacc::ErrorValue(int state) {
  auto element = StackElement();
  element->SetLexeme(std::make_shared<SSLexLexeme>("error", 0, 0, -2));
  element->SetSymbol(-2);
  element->SetState(state);
  FElement = element;
  return element;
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
  for (const auto& entry : Table().Row(state).Actions) names.Add(TokenNameOf(entry.Symbol));
  FOnExpected(names);
}

const SSYaccStackElementPtr& SSYacc::ElementFromProduction(int index) const {
  const auto position = static_cast<int64_t>(FStack.size()) - FProductionSize + index;
  if (position < 0 || position >= static_cast<int64_t>(FStack.size()))
    RaiseSSException(ssErrInvalidElementIndex);
  return FStack[static_cast<size_t>(position)].Value;
}

SSYaccStackElementPtr SSYacc::ElementWithChildren() {
  auto element = StackElement();
  element->SetSymbol(FLeftSide);
  std::vector<SSYaccStackElementPtr> children;
  for (const TEntry& entry : RightSide()) children.push_back(entry.Value);
  element->SetChildren(std::move(children));
  return element;
}

std::vector<int32_t> SSYacc::ExpectedTokens(int state) const {
  std::vector<int32_t> tokens;
  for (const auto& entry : Table().Row(state).Actions) tokens.push_back(entry.Symbol);
  return tokens;
}

}  // namespace kx
