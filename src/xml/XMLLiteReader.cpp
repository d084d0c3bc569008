#include "xml/XMLLiteReader.h"

#include <vector>

#include "parsers/LalrDriver.h"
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

// ---------------------------------------------------------------------------
// The actions

void TXMLLiteActions::Shift(int32_t token, std::string_view text, TXMLLiteSlot& slot) {
  switch (token) {
    case xtokLT:
      if (++FDepth > XMLLiteMaxDepth)
        throw EXMLParseError("XMLLite: elements nested deeper than " + IntToStr(XMLLiteMaxDepth) +
                             " levels");
      break;
    case xtokSlashGT:
    case xtokLTSlash:
      --FDepth;
      break;
    case xtokSTR:  // the text between the quotes, unchanged
      slot.Text.assign(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view());
      break;
    case xtokID:
    case xtokMarkup:
    case xtokMarkup1:
    case xtokComment:
    case xtokCDataContent:
    case xtokDocTypeContent:
      slot.Text.assign(text);
      break;
    default:
      break;
  }
}

std::unique_ptr<TXMLNode> TXMLLiteActions::MakeTextNode(std::string text) const {
  if (PreserveWhitespace) return std::make_unique<TXMLTextNode>(std::move(text));
  if (IsBlank(text)) return nullptr;
  return std::make_unique<TXMLTextNode>(TrimLeadingWhitespace(text));
}

std::unique_ptr<TXMLNode> TXMLLiteActions::MakeCommentNode(std::string text) const {
  if (!PreserveWhitespace && IsBlank(text)) return nullptr;
  return std::make_unique<TXMLCommentNode>(std::move(text));
}

std::unique_ptr<TXMLNode> TXMLLiteActions::MakeElement(TXMLLiteSlot& tag,
                                                       bool forceCloseTag) const {
  auto node = std::make_unique<TXMLNode>(tag.Text, forceCloseTag);
  node->SetDocument(Document);
  node->SetAttributes(std::move(tag.Attributes));
  return node;
}

template <class TOperandAt>
int TXMLLiteActions::Reduce(TXMLLiteProduction production, TOperandAt&& operand,
                            TXMLLiteSlot& built) {
  using P = TXMLLiteProduction;
  switch (production) {
    case P::Document:
      Document->SetDeclarationAttributes(std::move(operand(0).Attributes));
      Document->SetRoot(std::move(operand(2).Node));
      Document->SetPrologNodes(std::move(operand(1).NodeList));
      Document->SetEpilogNodes(std::move(operand(3).NodeList));
      return -1;
    case P::ElementWithContent:
    case P::ElementWithoutContent: {
      const bool withContent = production == P::ElementWithContent;
      TXMLLiteSlot& start = operand(0);
      const std::string& endName = operand(withContent ? 2 : 1).Text;
      if (start.Text != endName)
        throw EXMLException("XMLLite: open/close element name mismatch (" + start.Text + ", " +
                            endName + ")");
      start.Node = MakeElement(start, true);
      if (withContent) start.Node->SetChildren(std::move(operand(1).NodeList));
      return 0;
    }
    case P::ElementEmptyTag: {
      TXMLLiteSlot& tag = operand(0);
      tag.Node = MakeElement(tag, false);
      return 0;
    }
    case P::StartTag:
    case P::EmptyTag:
      operand(1).Attributes = std::move(operand(2).Attributes);
      return 1;  // the name's slot holds the name already
    case P::EndTag:
      return 1;
    case P::ContentAdd: {
      TXMLLiteSlot& item = operand(1);
      if (item.Node) operand(0).NodeList->Add(std::move(item.Node));
      return 0;
    }
    case P::ContentFirst:
      built.NodeList = std::make_unique<TXMLNodeList>();
      if (operand(0).Node) built.NodeList->Add(std::move(operand(0).Node));
      return -1;
    case P::ItemMarkup:
    case P::MiscItemMarkup: {
      TXMLLiteSlot& markup = operand(0);
      markup.Node = MakeTextNode(std::move(markup.Text));
      return 0;
    }
    case P::ItemElement:
    case P::ItemComment:
    case P::ItemCData:
    case P::NameQName:
    case P::QNameLocal:
    case P::AttributesList:
    case P::AttributeName:
    case P::AttributeValue:
    case P::LocalID:
    case P::PrefixID:
    case P::PIListAdd:  // the later instruction's attributes go with its element
    case P::PIListFirst:
    case P::MiscList:
    case P::MiscItemComment:
      return 0;
    case P::ItemPI:  // an instruction inside an element is dropped
    case P::AttributesEmpty:
    case P::PrologBom:
    case P::PrologDocType:
    case P::MiscEmpty:
      return -1;
    case P::QNamePrefixed:
      built.Text = operand(0).Text + ":" + operand(2).Text;
      return -1;
    case P::AttributeListAdd:
      operand(0).Attributes->Add(std::move(operand(1).Attribute));
      return 0;
    case P::AttributeListFirst:
      built.Attributes = std::make_unique<TXMLAttributeList>();
      built.Attributes->Add(std::move(operand(0).Attribute));
      return -1;
    case P::Attribute:
      built.Attribute =
          std::make_unique<TXMLAttribute>(std::move(operand(0).Text), std::move(operand(2).Text));
      built.Attribute->SetDocument(Document);
      return -1;
    case P::PrologWithDocType:
    case P::PrologInstructions:
      built.Attributes = std::move(operand(1).Attributes);
      return -1;
    case P::DocType:
      Document->DocType = std::move(operand(1).Text);
      return -1;
    case P::BomUtf8:
      Document->UTF8 = true;
      return -1;
    case P::BomNone:
      Document->UTF8 = false;
      return -1;
    case P::PI:
      built.Attributes = std::move(operand(2).Attributes);
      return -1;
    case P::MiscListAdd: {
      TXMLLiteSlot& list = operand(0);
      TXMLLiteSlot& item = operand(1);
      if (item.Node) {
        if (!list.NodeList) list.NodeList = std::make_unique<TXMLNodeList>();
        list.NodeList->Add(std::move(item.Node));
      }
      return 0;
    }
    case P::MiscListFirst:
      if (operand(0).Node) {
        built.NodeList = std::make_unique<TXMLNodeList>();
        built.NodeList->Add(std::move(operand(0).Node));
      }
      return -1;
    case P::Comment:
      built.Node = MakeCommentNode(std::move(operand(1).Text));
      return -1;
    case P::CommentEmpty:
      if (PreserveWhitespace) built.Node = std::make_unique<TXMLCommentNode>();
      return -1;
    case P::CData:
      built.Node = std::make_unique<TXMLCDATANode>(std::move(operand(1).Text));
      return -1;
    case P::CDataEmpty:
      built.Node = std::make_unique<TXMLCDATANode>();
      return -1;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// xmlliteYaccClass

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
  auto element = NewElement();
  if (const auto& lexeme = Lookahead()) FActions.Shift(lexeme->Token(), lexeme->Text(), *element);
  return element;
}

TMyStackElement& xmlliteYaccClass::Operand(int index) const {
  return static_cast<TMyStackElement&>(*ElementFromProduction(index));
}

SSYaccStackElementPtr xmlliteYaccClass::Reduce(int production, int) {
  FActions.Document = Document;
  FActions.PreserveWhitespace = PreserveWhitespace;
  TXMLLiteSlot built;
  const int passed = FActions.Reduce(
      static_cast<TXMLLiteProduction>(production),
      [this](int index) -> TXMLLiteSlot& { return Operand(index); }, built);
  if (passed >= 0) return ElementFromProduction(passed);
  auto element = NewElement();
  static_cast<TXMLLiteSlot&>(*element) = std::move(built);
  return element;
}

// ---------------------------------------------------------------------------
// The document reader: the grammar on the engine's LALR driver over token
// views and slots, so that nodes are built in place without an element object
// per token.

namespace xmllite_reader_detail {

class TXMLLiteDocumentReader : public TLalrViewParser<TXMLLiteDocumentReader, TXMLLiteSlot> {
  friend TLalrDriver<TXMLLiteDocumentReader, SSLexToken, TXMLLiteSlot>;
  friend TLalrViewParser;

 public:
  TXMLLiteDocumentReader(SSLex& lexer, const SSYaccTable* table, TXMLDoc& document)
      : TLalrViewParser(lexer, table) {
    FActions.Document = &document;
    FActions.PreserveWhitespace = document.PreserveWhitespace;
  }

  int LastLine = 0;
  int LastOffset = 0;
  std::string LastToken;

 private:
  bool ShiftValue(TEntry& entry) {
    FActions.Shift(FLookahead.Token, FLookahead.Text, entry.Value);
    return true;
  }
  bool ReduceValue(TXMLLiteSlot& value) {
    ReduceThrough(value, [&](auto&& operand) {
      return FActions.Reduce(static_cast<TXMLLiteProduction>(FProduction), operand, value);
    });
    return true;
  }
  // The grammar has no recovery: the first syntax error ends the read.
  int SyntaxError(int) {
    LastLine = FLookahead.Line;
    LastOffset = FLookahead.Offset;
    LastToken.assign(FLookahead.Text);
    return 1;
  }

  TXMLLiteActions FActions;
};

}  // namespace xmllite_reader_detail

// ---------------------------------------------------------------------------
// TXMLDoc::Parse

void TXMLDoc::Parse(SSLexConsumer& Consumer) {
  const TXMLLiteTables& tables = XMLLiteTables();
  xmlliteLexClass lexer(&Consumer, tables.Lex.get());
  TXMLLiteDocumentReader reader(lexer, tables.Yacc.get(), *this);
  try {
    reader.Parse();
    if (reader.ErrorOccurred()) throw EXMLParseError("Parse error in expression");
  } catch (const Exception& e) {
    // The engine does not expose its automaton state; 0 stands for it.
    throw EXMLParseError("XML error at line: " + IntToStr(reader.LastLine) +
                         " offset: " + IntToStr(reader.LastOffset) + " token: " + reader.LastToken +
                         " state: 0 msg: " + e.Message());
  }
}

}  // namespace kx
