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
  // The action entry of the state for the token; nullptr when there is none
  // (the first of the row's entries, as a linear scan would find it).
  const TEntry* Action(int state, int32_t token) const {
    const TRow& row = Row(state);
    if (!FActionIndex.empty()) {
      const int64_t column = static_cast<int64_t>(token) - FFirstToken;
      if (column < 0 || column >= FTokenSpan) return nullptr;
      const int16_t at = FActionIndex[static_cast<size_t>(state) * static_cast<size_t>(FTokenSpan) +
                                      static_cast<size_t>(column)];
      return at < 0 ? nullptr : &row.Actions[static_cast<size_t>(at)];
    }
    for (const auto& entry : row.Actions)
      if (entry.Symbol == token) return &entry;
    return nullptr;
  }
  // The goto target of the state for the nonterminal; -1 when there is none.
  int Goto(int state, int32_t symbol) const {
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
  void BuildActionIndex();

  std::vector<TRow> FRows;
  // Where the token range is narrow: per state, the index of each token's
  // action entry in the row (-1: none), so that a look-up is one load.
  int32_t FFirstToken = 0;
  int64_t FTokenSpan = 0;
  std::vector<int16_t> FActionIndex;
  std::vector<TProduction> FProductions;
  std::vector<std::unique_ptr<SSLexExpressionList>> FLookaheadLists;
};

}  // namespace kx
