// Shared pieces of the parser engine tests: the calculator grammar's lexer and
// parser classes, and hand-built tables for the engine paths no generated
// grammar reaches.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parsers/LexerEngine.h"
#include "parsers/ParserEngine.h"

namespace kx::test {

// Registers the calculator tables ("BIN" CALCLEX and CALCYACC, built from
// grammars/Calc.grammar) and the classes "CalcLexClass" and "CalcYaccClass".
void RegisterCalc();
const SSLexTable& CalcLexTable();
const SSYaccTable& CalcYaccTable();

enum TCalcToken : int32_t {
  ctNum = 2,
  ctId = 3,
  ctPlus = 4,
  ctMinus = 5,
  ctTimes = 6,
  ctDivide = 7,
  ctLParen = 8,
  ctRParen = 9,
  ctSemi = 10,
  ctAssign = 11,
  ctString = 12,
  ctTag = 15,
};

class CalcLex : public SSLex {
 public:
  using SSLex::SSLex;
  std::string TokenName(int32_t token) override;
};

class CalcElement : public SSYaccStackElement {
 public:
  double Value = 0;
};

// Evaluates statements; each statement's value (or "error") goes to Results.
class CalcYacc : public SSYacc {
 public:
  using SSYacc::SSYacc;
  SSYaccStackElementPtr StackElement() override { return std::make_shared<CalcElement>(); }
  SSYaccStackElementPtr Reduce(int production, int length) override;
  std::vector<std::string> Results;
  std::map<std::string, double> Variables;
  // When set, this production's reduce action answers nullptr.
  int StopAtProduction = -1;

 private:
  double Operand(int index) const;
};

// Every lexeme of the text under the calculator table (token:text pairs).
std::vector<std::string> CalcLexemes(SSLexConsumer& consumer);

// --- hand-built tables
struct TLexStateSpec {
  int32_t Token = 0;
  int32_t ListIndex = 0;
  uint32_t Flags = 0;
  std::vector<std::array<int32_t, 3>> Triples;  // low, high, next
};
std::string BuildExpressionList(const std::vector<TLexStateSpec>& states);
std::string BuildLexTable(const std::vector<std::string>& lists);

struct TYaccRowSpec {
  uint32_t Flags = 0;
  std::vector<std::pair<uint32_t, int32_t>> Actions;  // word, token
  std::vector<std::pair<uint32_t, int32_t>> Gotos;    // target, nonterminal
  int32_t ErrorState = -1;
};
std::string BuildYaccTable(const std::vector<std::pair<int32_t, int32_t>>& productions,
                           const std::vector<TYaccRowSpec>& rows,
                           const std::vector<std::string>& lookaheadLists = {});

// Registers bytes as a resource (kept alive for the whole test run).
void RegisterTestResource(const std::string& type, const std::string& name, std::string bytes);

}  // namespace kx::test
