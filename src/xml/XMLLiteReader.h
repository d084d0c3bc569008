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

class xmlliteLexClass : public SSLex {
 public:
  using SSLex::SSLex;
  std::string TokenName(int32_t token) override;
};

class xmlliteYaccClass;

// The items a reduction builds; each is handed on with a take, so each object
// has one owner. What an element still holds when it goes (after a failed
// read) goes with it.
class TMyStackElement : public SSYaccStackElement {
 public:
  std::string Text;
  std::unique_ptr<TXMLNode> Node;
  std::unique_ptr<TXMLNodeList> NodeList;
  std::unique_ptr<TXMLAttribute> Attribute;
  std::unique_ptr<TXMLAttributeList> Attributes;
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
  std::unique_ptr<TXMLNode> MakeTextNode(const std::string& text) const;
  std::unique_ptr<TXMLNode> MakeCommentNode(const std::string& text) const;
  std::unique_ptr<TXMLNode> MakeElement(TMyStackElement& tag, bool forceCloseTag) const;
  int FDepth = 0;
};

}  // namespace kx
