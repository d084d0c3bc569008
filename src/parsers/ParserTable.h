// The parser table ("CYSS" layout) as the LALR driver reads it. Tables are
// read-only after loading and may be shared by parsers on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/LexerEngine.h"

namespace kx {

// Action words of a parser table.
enum SSYaccAction : uint32_t {
  ssYaccSyncMark = 0x80000000,
  ssYaccShift = 0x40000000,
  ssYaccReduce = 0x20000000,
  ssYaccAccept = 0x10000000,
  ssYaccLookahead = 0x08000000,
  ssYaccValueMask = 0x07FFFFFF,
};

// Row flags of a parser table.
enum SSYaccRowFlag : uint32_t {
  ssYaccRowSyncSome = 0x01,
  ssYaccRowHasError = 0x02,
  ssYaccRowSyncAll = 0x04,
};

class SSYaccTable {
 public:
  struct TEntry {
    uint32_t Word;
    int32_t Symbol;
  };
  struct TRow {
    uint32_t Flags = 0;
    std::vector<TEntry> Actions;
    std::vector<TEntry> Gotos;
    int32_t ErrorState = -1;  // with ssYaccRowHasError
  };
  struct TProduction {
    int32_t Length;
    int32_t LeftSide;
  };

  // Raises code 12 when the file cannot be opened, 13 for a wrong magic or
  // layout, 14 when the table is too big.
  static std::unique_ptr<SSYaccTable> CreateFromFile(const std::string& fileName);
  // Raises code 21 when the resource is missing, 23 for a wrong magic or layout, 14.
  static std::unique_ptr<SSYaccTable> CreateFromResource(const std::string& resourceName,
                                                         const std::string& resourceType);

  int StateCount() const { return static_cast<int>(FRows.size()); }
  int ProductionCount() const { return static_cast<int>(FProductions.size()); }
  const TRow& Row(int state) const { return FRows[static_cast<size_t>(state)]; }
  // The action word of the state for the token (its first entry, as a linear
  // scan of the row finds it); 0, no action bit, when there is none.
  uint32_t ActionWord(int state, int32_t token) const {
    if (!FActionWords.empty()) {
      const int64_t column = static_cast<int64_t>(token) - FFirstToken;
      if (column < 0 || column >= FTokenSpan) return 0;
      return FActionWords[static_cast<size_t>(state) * static_cast<size_t>(FTokenSpan) +
                          static_cast<size_t>(column)];
    }
    for (const auto& entry : Row(state).Actions)
      if (entry.Symbol == token) return entry.Word;
    return 0;
  }
  // The goto target of the state for the nonterminal; -1 when there is none.
  int Goto(int state, int32_t symbol) const {
    if (!FGotoTargets.empty()) {
      const int64_t column = static_cast<int64_t>(symbol) - FFirstNonterminal;
      if (column < 0 || column >= FNonterminalSpan) return -1;
      return FGotoTargets[static_cast<size_t>(state) * static_cast<size_t>(FNonterminalSpan) +
                          static_cast<size_t>(column)];
    }
    for (const auto& entry : Row(state).Gotos)
      if (entry.Symbol == symbol) return static_cast<int>(entry.Word);
    return -1;
  }
  const TProduction& Production(int index) const {
    return FProductions[static_cast<size_t>(index)];
  }
  int LookaheadListCount() const { return static_cast<int>(FLookaheadLists.size()); }
  const SSLexExpressionList& LookaheadList(int index) const {
    return *FLookaheadLists[static_cast<size_t>(index)];
  }

  // Construction goes through the Create functions.
  class TKey {
    friend class SSYaccTable;
    TKey() = default;
  };
  SSYaccTable(TKey, std::string_view bytes, uint8_t errorCode, const std::string& source);

 private:
  void BuildLookupTables();

  std::vector<TRow> FRows;
  // Where the symbol ranges are narrow, the rows as dense tables, so that a
  // look-up is one load: per state, the action word of each token and the
  // goto target of each nonterminal.
  int32_t FFirstToken = 0;
  int64_t FTokenSpan = 0;
  std::vector<uint32_t> FActionWords;
  int32_t FFirstNonterminal = 0;
  int64_t FNonterminalSpan = 0;
  std::vector<int32_t> FGotoTargets;
  std::vector<TProduction> FProductions;
  std::vector<std::unique_ptr<SSLexExpressionList>> FLookaheadLists;
};

}  // namespace kx
