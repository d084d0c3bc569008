#include "xml/XMLLiteReader.h"

#include <vector>

#include "platform/SysUtils.h"
#include "xml/XMLTextCodecs.h"

namespace kx {

namespace xmllite_reader_detail {

struct TXMLLiteTables {
  std::unique_ptr<SSLexTable> Lex;
  std::unique_ptr<SSYaccTable> Yacc;
};

// Loaded once, thread safe, on first use; read-only afterwards. A missing
// resource raises here (and is tried again on the next read).
const TXMLLiteTables& XMLLiteTables() {
  static const TXMLLiteTables tables = [] {
    TXMLLiteTables loaded;
    loaded.Lex = SSLexTable::CreateFromResource("XMLLITELEX", "BIN");
    loaded.Yacc = SSYaccTable::CreateFromResource("XMLLITEYACC", "BIN");
    return loaded;
  }();
  return tables;
}

// Empty once the characters up to and including space are removed at both ends.
bool IsBlank(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 0x20) return false;
  return true;
}

}  // namespace xmllite_reader_detail

using namespace xmllite_reader_detail;

std::string xmlliteLexClass::TokenName(int32_t token) {
  static const std::vector<std::string_view> names = {"",
                                                      "ID",
                                                      "STR",
                                                      "<!--",
                                                      "<",
                                                      ">",
                                                      "</",
                                                      "/>",
                                                      "<?",
                                                      "?>",
                                                      "=",
                                                      ":",
                                                      "UTFENC",
                                                      "<!DOCTYPE",
                                                      "<![CDATA[",
                                                      "MARKUP",
                                                      "",
                                                      "",
                                                      "MARKUP1",
                                                      "-->",
                                                      "COMMENT",
                                                      "]]>",
                                                      "CDATA_CONTENT",
                                                      "DOCTYPE_CONTENT"};
  return TokenNameFrom(token, xtokWhiteSpace, names);
}

xmlliteYaccClass::xmlliteYaccClass(SSLex* lexer, const SSYaccTable* table) : SSYacc(lexer, table) {
  SetOnError([this](const SSLexLexemePtr& lexeme) { EventError(lexeme); });
}

void xmlliteYaccClass::EventError(const SSLexLexemePtr& lexeme) {
  LastLine = lexeme->Line();
  LastOffset = lexeme->Offset();
  LastToken = lexeme->Text();
}

int xmlliteYaccClass::Error(int state, const SSLexLexemePtr& lexeme) {
  DoExpected(state, lexeme);
  if (OnError()) OnError()(lexeme);
  return 1;
}

SSYaccStackElementPtr xmlliteYaccClass::StackElement() {
  auto element = std::make_shared<TMyStackElement>();
  element->Parser = this;
  return element;
}

std::shared_ptr<TMyStackElement> xmlliteYaccClass::NewElement() {
  return std::static_pointer_cast<TMyStackElement>(StackElement());
}

SSYaccStackElementPtr xmlliteYaccClass::ShiftElement() {
  const int32_t token = Lookahead() ? Lookahead()->Token() : 0;
  if (token == xtokLT) {
    if (++FDepth > XMLLiteMaxDepth)
      throw EXMLParseError("XMLLite: elements nested deeper than " + IntToStr(XMLLiteMaxDepth) +
                           " levels");
  } else if (token == xtokSlashGT || token == xtokLTSlash) {
    --FDepth;
  }
  return StackElement();
}

TMyStackElement& xmlliteYaccClass::Operand(int index) const {
  return static_cast<TMyStackElement&>(*ElementFromProduction(index));
}

std::unique_ptr<TXMLNode> xmlliteYaccClass::MakeTextNode(const std::string& text) const {
  if (PreserveWhitespace) return std::make_unique<TXMLTextNode>(text);
  if (IsBlank(text)) return nullptr;
  return std::make_unique<TXMLTextNode>(TrimLeadingWhitespace(text));
}

std::unique_ptr<TXMLNode> xmlliteYaccClass::MakeCommentNode(const std::string& text) const {
  if (!PreserveWhitespace && IsBlank(text)) return nullptr;
  return std::make_unique<TXMLCommentNode>(text);
}

std::unique_ptr<TXMLNode> xmlliteYaccClass::MakeElement(TMyStackElement& tag,
                                                        bool forceCloseTag) const {
  auto node = std::make_unique<TXMLNode>(tag.Text, forceCloseTag);
  node->SetDocument(Document);
  node->SetAttributes(std::move(tag.Attributes));
  return node;
}

SSYaccStackElementPtr xmlliteYaccClass::Reduce(int production, int length) {
  switch (production) {
    case 1: {  // document -> prolog misc element misc
      Document->SetDeclarationAttributes(std::move(Operand(0).Attributes));
      Document->SetRoot(std::move(Operand(2).Node));
      Document->SetPrologNodes(std::move(Operand(1).NodeList));
      Document->SetEpilogNodes(std::move(Operand(3).NodeList));
      return NewElement();
    }
    case 2:    // element -> start-tag content end-tag
    case 4: {  // element -> start-tag end-tag
      TMyStackElement& start = Operand(0);
      const std::string& endName = Operand(production == 2 ? 2 : 1).Text;
      if (start.Text != endName)
        throw EXMLException("XMLLite: open/close element name mismatch (" + start.Text + ", " +
                            endName + ")");
      start.Node = MakeElement(start, true);
      if (production == 2) start.Node->SetChildren(std::move(Operand(1).NodeList));
      return ElementFromProduction(0);
    }
    case 3: {  // element -> empty-tag
      TMyStackElement& tag = Operand(0);
      tag.Node = MakeElement(tag, false);
      return ElementFromProduction(0);
    }
    case 5:    // start-tag -> "<" name attributes ">"
    case 6: {  // empty-tag -> "<" name attributes "/>"
      Operand(1).Attributes = std::move(Operand(2).Attributes);
      return ElementFromProduction(1);  // the name's element holds the name already
    }
    case 7:  // end-tag -> "</" name ">"
      return ElementFromProduction(1);
    case 8: {  // content -> content item
      TMyStackElement& item = Operand(1);
      if (item.Node) Operand(0).NodeList->Add(std::move(item.Node));
      return ElementFromProduction(0);
    }
    case 9: {  // content -> item
      auto result = NewElement();
      result->NodeList = std::make_unique<TXMLNodeList>();
      if (Operand(0).Node) result->NodeList->Add(std::move(Operand(0).Node));
      return result;
    }
    case 10:    // item -> MARKUP
    case 42: {  // misc-item -> MARKUP
      TMyStackElement& markup = Operand(0);
      markup.Node = MakeTextNode(markup.Lexeme()->Text());
      return ElementFromProduction(0);
    }
    case 11:  // item -> element
    case 12:  // item -> comment
    case 14:  // item -> cdata
    case 15:  // name -> qname
    case 17:  // qname -> local
    case 20:  // attributes -> attribute-list
    case 25:  // attribute-name -> qname
    case 31:  // pi-list -> pi-list pi (the later instruction's attributes go with its element)
    case 32:  // pi-list -> pi
    case 37:  // misc -> misc-list
    case 41:  // misc-item -> comment
      return ElementFromProduction(0);
    case 13:  // item -> pi: an instruction inside an element is dropped
    case 21:  // attributes -> (empty)
    case 29:  // prolog -> bom
    case 30:  // prolog -> doctype
    case 38:  // misc -> (empty)
      return NewElement();
    case 16: {  // qname -> prefix ":" local
      auto result = NewElement();
      result->Text = Operand(0).Text + ":" + Operand(2).Text;
      return result;
    }
    case 18:    // local -> ID
    case 19: {  // prefix -> ID
      TMyStackElement& id = Operand(0);
      id.Text = id.Lexeme()->Text();
      return ElementFromProduction(0);
    }
    case 22: {  // attribute-list -> attribute-list attribute
      Operand(0).Attributes->Add(std::move(Operand(1).Attribute));
      return ElementFromProduction(0);
    }
    case 23: {  // attribute-list -> attribute
      auto result = NewElement();
      result->Attributes = std::make_unique<TXMLAttributeList>();
      result->Attributes->Add(std::move(Operand(0).Attribute));
      return result;
    }
    case 24: {  // attribute -> attribute-name "=" attribute-value
      auto result = NewElement();
      result->Attribute = std::make_unique<TXMLAttribute>(Operand(0).Text, Operand(2).Text);
      result->Attribute->SetDocument(Document);
      return result;
    }
    case 26: {  // attribute-value -> STR: the text between the quotes, unchanged
      TMyStackElement& value = Operand(0);
      const std::string& text = value.Lexeme()->Text();
      value.Text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
      return ElementFromProduction(0);
    }
    case 27:    // prolog -> bom pi-list doctype
    case 28: {  // prolog -> bom pi-list
      auto result = NewElement();
      result->Attributes = std::move(Operand(1).Attributes);
      return result;
    }
    case 33: {  // doctype -> "<!DOCTYPE" DOCTYPE_CONTENT ">"
      Document->DocType = Operand(1).Lexeme()->Text();
      return NewElement();
    }
    case 34:  // bom -> UTFENC
      Document->UTF8 = true;
      return NewElement();
    case 35:  // bom -> (empty)
      Document->UTF8 = false;
      return NewElement();
    case 36: {  // pi -> "<?" ID attributes "?>"
      auto result = NewElement();
      result->Attributes = std::move(Operand(2).Attributes);
      return result;
    }
    case 39: {  // misc-list -> misc-list misc-item
      TMyStackElement& list = Operand(0);
      TMyStackElement& item = Operand(1);
      if (item.Node) {
        if (!list.NodeList) list.NodeList = std::make_unique<TXMLNodeList>();
        list.NodeList->Add(std::move(item.Node));
      }
      return ElementFromProduction(0);
    }
    case 40: {  // misc-list -> misc-item
      auto result = NewElement();
      if (Operand(0).Node) {
        result->NodeList = std::make_unique<TXMLNodeList>();
        result->NodeList->Add(std::move(Operand(0).Node));
      }
      return result;
    }
    case 43: {  // comment -> "<!--" COMMENT "-->"
      auto result = NewElement();
      result->Node = MakeCommentNode(Operand(1).Lexeme()->Text());
      return result;
    }
    case 44: {  // comment -> "<!--" "-->"
      auto result = NewElement();
      if (PreserveWhitespace) result->Node = std::make_unique<TXMLCommentNode>();
      return result;
    }
    case 45: {  // cdata -> "<![CDATA[" CDATA_CONTENT "]]>"
      auto result = NewElement();
      result->Node = std::make_unique<TXMLCDATANode>(Operand(1).Lexeme()->Text());
      return result;
    }
    case 46: {  // cdata -> "<![CDATA[" "]]>"
      auto result = NewElement();
      result->Node = std::make_unique<TXMLCDATANode>();
      return result;
    }
    default:
      return NewElement();
  }
}

// ---------------------------------------------------------------------------
// TXMLDoc::Parse

void TXMLDoc::Parse(SSLexConsumer& Consumer) {
  const TXMLLiteTables& tables = XMLLiteTables();
  xmlliteLexClass lexer(&Consumer, tables.Lex.get());
  auto parser = SSYacc::Create<xmlliteYaccClass>(&lexer, tables.Yacc.get());
  parser->Document = this;
  parser->PreserveWhitespace = PreserveWhitespace;
  try {
    parser->Parse();
    if (parser->ErrorOccurred()) throw EXMLParseError("Parse error in expression");
  } catch (const Exception& e) {
    parser->Failed = true;
    // The engine does not expose its automaton state; 0 stands for it.
    throw EXMLParseError("XML error at line: " + IntToStr(parser->LastLine) +
                         " offset: " + IntToStr(parser->LastOffset) +
                         " token: " + parser->LastToken + " state: 0 msg: " + e.Message());
  }
}

}  // namespace kx
