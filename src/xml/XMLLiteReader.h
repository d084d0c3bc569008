// Reading XML text into an XMLLite document: the lexer class (token names),
// the parser class whose reduce actions build the tree, and the shared
// XMLLITELEX / XMLLITEYACC tables (built at build time from
// resources/parsers/XmlLite.grammar).
//
// The tables are loaded once per process and are read-only afterwards; a lexer
// and a parser belong to one read on one thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "parsers/LexerEngine.h"
#include "parsers/ParserEngine.h"
#include "xml/XMLLite.h"

namespace kx {

// Token numbers of the XMLLite lexer table.
enum TXMLLiteToken : int32_t {
  xtokWhiteSpace = 51,
  xtokID = 52,
  xtokSTR = 53,
  xtokCommentOpen = 54,
  xtokLT = 55,
  xtokGT = 56,
  xtokLTSlash = 57,
  xtokSlashGT = 58,
  xtokPIOpen = 59,
  xtokPIClose = 60,
  xtokEquals = 61,
  xtokColon = 62,
  xtokUTFENC = 63,
  xtokDocTypeOpen = 64,
  xtokCDataOpen = 65,
  xtokMarkup = 66,
  xtokLoneLF = 67,
  xtokLoneCR = 68,
  xtokMarkup1 = 69,
  xtokCommentClose = 70,
  xtokComment = 71,
  xtokCDataClose = 72,
  xtokCDataContent = 73,
  xtokDocTypeContent = 74,
};

// Elements nest at most this deep in text read by XMLLite.
inline constexpr int XMLLiteMaxDepth = 1000;

// The productions of the XMLLite grammar by name (resources/parsers/XmlLite.grammar).
enum class TXMLLiteProduction : int {
#define KX_PRODUCTION(number, name, leftSide, rightSide) name = number,
#include "grammar/XMLLiteProductions.def"
#undef KX_PRODUCTION
};
// The numbers are part of the reader's contract: the last one pins them.
static_assert(static_cast<int>(TXMLLiteProduction::CDataEmpty) == 46);

class xmlliteLexClass : public SSLex {
 public:
  using SSLex::SSLex;
  std::string TokenName(int32_t token) override;
};

class xmlliteYaccClass;

// The items a token or a reduction leaves on the parse stack; each is handed
// on with a move, so each object has one owner. What a slot still holds when
// it goes (after a failed read) goes with it.
struct TXMLLiteSlot {
  std::string Text;
  std::unique_ptr<TXMLNode> Node;
  std::unique_ptr<TXMLNodeList> NodeList;
  std::unique_ptr<TXMLAttribute> Attribute;
  std::unique_ptr<TXMLAttributeList> Attributes;
};

// The grammar's actions over stack slots, shared by the object parser
// (xmlliteYaccClass) and the document reader.
class TXMLLiteActions {
 public:
  TXMLDoc* Document = nullptr;
  bool PreserveWhitespace = false;

  // A shifted token: the texts the reductions keep (an attribute value without
  // its quotes), and the element nesting (deeper than XMLLiteMaxDepth raises
  // EXMLParseError).
  void Shift(int32_t token, std::string_view text, TXMLLiteSlot& slot);
  // The reduction; operand(i) is the i-th right-side slot. Answers the index
  // of the operand whose slot becomes the left side, or -1 when the left side
  // is built in `built`.
  template <class TOperandAt>
  int Reduce(TXMLLiteProduction production, TOperandAt&& operand, TXMLLiteSlot& built);

 private:
  std::unique_ptr<TXMLNode> MakeTextNode(std::string text) const;
  std::unique_ptr<TXMLNode> MakeCommentNode(std::string text) const;
  std::unique_ptr<TXMLNode> MakeElement(TXMLLiteSlot& tag, bool forceCloseTag) const;
  int FDepth = 0;
};

class TMyStackElement : public SSYaccStackElement, public TXMLLiteSlot {
 public:
  xmlliteYaccClass* Parser = nullptr;
};

class xmlliteYaccClass : public SSYacc {
 public:
  // Binds OnError to EventError.
  xmlliteYaccClass(SSLex* lexer, const SSYaccTable* table);

  SSYaccStackElementPtr StackElement() override;
  // Counts the element nesting; deeper than XMLLiteMaxDepth raises EXMLParseError.
  SSYaccStackElementPtr ShiftElement() override;
  SSYaccStackElementPtr Reduce(int production, int length) override;
  // Reports the syntax error and stops: the grammar has no recovery.
  int Error(int state, const SSLexLexemePtr& lexeme) override;
  // Records the offending lexeme's line, offset and text.
  void EventError(const SSLexLexemePtr& lexeme);

  TXMLDoc* Document = nullptr;
  int LastLine = 0;
  int LastOffset = 0;
  std::string LastToken;
  bool Failed = false;
  bool PreserveWhitespace = false;

 private:
  TMyStackElement& Operand(int index) const;
  std::shared_ptr<TMyStackElement> NewElement();
  TXMLLiteActions FActions;
};

}  // namespace kx
