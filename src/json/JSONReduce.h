// The JSON grammar over the lexer and parser engines: its lexer class (token
// names), its parser class (reduce actions building the value) and the shared
// JSONLEX and JSONYACC tables.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "json/JSONIntf.h"
#include "parsers/LexerEngine.h"
#include "parsers/ParserEngine.h"

namespace kx {

// Token numbers of the JSON lexer table.
enum TJSONToken : int32_t {
  jtokWhiteSpace = 51,
  jtokString = 52,
  jtokNumber = 53,
  jtokBeginObject = 54,
  jtokComma = 55,
  jtokEndObject = 56,
  jtokColon = 57,
  jtokBeginArray = 58,
  jtokEndArray = 59,
  jtokTrue = 60,
  jtokFalse = 61,
  jtokNull = 62,
};

// The productions of the JSON grammar by name (resources/parsers/Json.grammar).
enum class TJSONProduction : int {
#define KX_PRODUCTION(number, name, leftSide, rightSide) name = number,
#include "grammar/JSONProductions.def"
#undef KX_PRODUCTION
};
// The numbers are part of the reader's contract: the last one pins them.
static_assert(static_cast<int>(TJSONProduction::ValueNull) == 20);

class jsonLexClass : public SSLex {
 public:
  using SSLex::SSLex;
  std::string TokenName(int32_t token) override;
};

class TJSONObject;
class TJSONArray;

// What a JSON token or reduction leaves on the parse stack.
struct TJSONSlot {
  IJSONValuePtr Value;
  // A string token's decoded text (a member name or a string value), or a
  // number token's text, until its reduction takes it.
  std::string Name;
  // The object or array under construction (Value owns it).
  TJSONObject* Object = nullptr;
  TJSONArray* Array = nullptr;
};

class TjsonStackElement : public SSYaccStackElement, public TJSONSlot {};

class jsonYaccClass : public SSYacc {
 public:
  // Binds OnError to EventError.
  jsonYaccClass(SSLex* lexer, const SSYaccTable* table);

  SSYaccStackElementPtr StackElement() override { return std::make_shared<TjsonStackElement>(); }
  // Counts the nesting; deeper than JSONMaxDepth raises EJSONError.
  SSYaccStackElementPtr ShiftElement() override;
  SSYaccStackElementPtr Reduce(int production, int length) override;
  // Records the offending lexeme's position and text (the last error wins).
  void EventError(const SSLexLexemePtr& lexeme);

  int ErrorLine() const { return FErrorLine; }
  int ErrorOffset() const { return FErrorOffset; }
  const std::string& ErrorText() const { return FErrorText; }
  const IJSONValuePtr& ResultValue() const { return FResultValue; }

 private:
  TjsonStackElement& Operand(int index) const;
  int FErrorLine = 0;
  int FErrorOffset = 0;
  std::string FErrorText;
  IJSONValuePtr FResultValue;
  int FDepth = 0;
};

// The JSON tables, loaded from the registered resources on first use and shared
// by every reader of the process (read-only after loading).
struct TJSONParserTables {
  std::unique_ptr<SSLexTable> LexTable;
  std::unique_ptr<SSYaccTable> YaccTable;
};
const TJSONParserTables& JSONParserTables();

}  // namespace kx
