// Reading XML text into XMLLite documents: the grammar's accepted forms, the
// white-space rules, the prolog rules, the error messages and the limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "parsers/LexerEngine.h"
#include "platform/Streams.h"
#include "xml/XMLLite.h"
#include "xml/XMLLiteReader.h"

namespace kx {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\"?>\n";

std::string ReadAndWrite(const std::string& text, bool preserve = false) {
  TXMLDoc doc;
  doc.PreserveWhitespace = preserve;
  doc.LoadFromString(text);
  return doc.GetXML();
}

std::string ParseErrorOf(const std::string& text) {
  TXMLDoc doc;
  try {
    doc.LoadFromString(text);
  } catch (const EXMLParseError& e) {
    return e.Message();
  }
  return "(read without error)";
}

// --- accepted text and the tree it gives, written back -----------------------

struct TReadCase {
  const char* Name;
  std::string Input;
  std::string Written;
};

class XMLLiteReadCases : public testing::TestWithParam<TReadCase> {};

TEST_P(XMLLiteReadCases, WritesBackAsExpected) {
  EXPECT_EQ(ReadAndWrite(GetParam().Input), GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, XMLLiteReadCases,
    testing::Values(
        TReadCase{"EmptyElementKeepsShortForm", std::string(kDecl) + "<a/>",
                  std::string(kDecl) + "<a />"},
        TReadCase{"StartEndWithoutContentKeepsBothTags", std::string(kDecl) + "<a></a>",
                  std::string(kDecl) + "<a></a>"},
        TReadCase{"BlanksAroundColonAndAfterLessThan", std::string(kDecl) + "< a : b >x</ a : b >",
                  std::string(kDecl) + "<a:b>x</a:b>"},
        TReadCase{"EntityReferencesStayAsWritten",
                  std::string(kDecl) + "<a t='&lt;&amp;'>x &gt; y</a>",
                  std::string(kDecl) + "<a t=\"&lt;&amp;\">x &gt; y</a>"},
        TReadCase{"AttributeLineBreaksKept", std::string(kDecl) + "<a t=\"1\n2\"/>",
                  std::string(kDecl) + "<a t=\"1\n2\" />"},
        TReadCase{"CarriageReturnsStripped",
                  std::string("<?xml version=\"1.0\"?>\r\n<a t=\"1\r\n2\">x\r\ny</a>"),
                  std::string(kDecl) + "<a t=\"1\n2\">x\ny</a>"},
        TReadCase{"WhitespaceOnlyTextDropped", std::string(kDecl) + "<a>\n  <b>1</b>\n  <c/>\n</a>",
                  std::string(kDecl) + "<a><b>1</b><c /></a>"},
        TReadCase{"LeadingBlanksTrimmedTrailingKept", std::string(kDecl) + "<a>  x  </a>",
                  std::string(kDecl) + "<a>x  </a>"},
        TReadCase{"CommentWithDoubleHyphenAndBlank", std::string(kDecl) + "<a><!-- x -- y --></a>",
                  std::string(kDecl) + "<a><!-- x -- y --></a>"},
        TReadCase{"EmptyCommentDropped", std::string(kDecl) + "<a><!----></a>",
                  std::string(kDecl) + "<a></a>"},
        TReadCase{"CDataKeptUnchanged", std::string(kDecl) + "<a><![CDATA[<x> & ]] ]]></a>",
                  std::string(kDecl) + "<a><![CDATA[<x> & ]] ]]></a>"},
        TReadCase{"EmptyCData", std::string(kDecl) + "<a><![CDATA[]]></a>",
                  std::string(kDecl) + "<a><![CDATA[]]></a>"},
        TReadCase{"InstructionInsideElementDropped", std::string(kDecl) + "<a>1<?p x='y'?>2</a>",
                  std::string(kDecl) + "<a>12</a>"},
        TReadCase{"PrologAndEpilogComments", std::string(kDecl) + "<!--p--><a/><!--e-->",
                  std::string(kDecl) + "<!--p--><a /><!--e-->"},
        TReadCase{"FirstInstructionGivesDeclaration",
                  "<?xml version='1.0' encoding='UTF-8'?>\n<?other a=\"b\"?>\n<r/>",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r />"},
        TReadCase{"DoctypeAfterDeclarationKeepsLeadingBlank",
                  std::string(kDecl) + "<!DOCTYPE html>\n<html/>",
                  std::string(kDecl) + "<!DOCTYPE  html>\n<html />"},
        TReadCase{"SingleQuotedValueWithDoubleQuote", std::string(kDecl) + "<a t='say \"hi\"'/>",
                  std::string(kDecl) + "<a t=\"say &quot;hi&quot;\" />"}),
    [](const testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

// --- text that does not read -------------------------------------------------

struct TErrorCase {
  const char* Name;
  std::string Input;
  std::string Expected;  // a part of the message
};

class XMLLiteErrorCases : public testing::TestWithParam<TErrorCase> {};

TEST_P(XMLLiteErrorCases, RaisesParseErrorWithReason) {
  const std::string message = ParseErrorOf(GetParam().Input);
  EXPECT_EQ(message.rfind("XML error at line: ", 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().Expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, XMLLiteErrorCases,
    testing::Values(TErrorCase{"NoRoot", std::string(kDecl), "msg: Parse error in expression"},
                    TErrorCase{"UnclosedElement", std::string(kDecl) + "<a><b></b>",
                               "msg: Parse error in expression"},
                    TErrorCase{"UnquotedAttribute", std::string(kDecl) + "<a t=1/>",
                               "msg: SSLex0105e: Invalid token"},
                    TErrorCase{"InstructionAfterRoot", std::string(kDecl) + "<a/><?p?>",
                               "msg: Parse error in expression"},
                    TErrorCase{"BlankLineBeforeDoctype",
                               std::string(kDecl) + "\n<!DOCTYPE x>\n<a/>",
                               "msg: Parse error in expression"},
                    TErrorCase{"CommentBetweenDeclarationAndDoctype",
                               std::string(kDecl) + "<!--c--><!DOCTYPE x><a/>",
                               "msg: Parse error in expression"},
                    TErrorCase{"BomThenDoctypeWithoutDeclaration", "\xEF\xBB\xBF<!DOCTYPE x><a/>",
                               "msg: Parse error in expression"},
                    TErrorCase{"BomInsideTag", std::string(kDecl) + "<a \xEF\xBB\xBF/>",
                               "msg: Parse error in expression"},
                    TErrorCase{"InternalSubsetWithGreaterThan",
                               "<!DOCTYPE x [<!ENTITY e 'v'>]><x/>",
                               "msg: SSLex0105e: Invalid token, Line 1, Offset 28, ]"},
                    TErrorCase{"NonAsciiName", std::string(kDecl) + "<\xC3\xA9/>",
                               "msg: SSLex0105e: Invalid token"},
                    TErrorCase{"NameMismatch", std::string(kDecl) + "<a><b></a>",
                               "msg: XMLLite: open/close element name mismatch (b, a)"},
                    TErrorCase{"EmptyContentNameMismatch", std::string(kDecl) + "<a></b>",
                               "msg: XMLLite: open/close element name mismatch (a, b)"},
                    TErrorCase{"DuplicateAttribute", std::string(kDecl) + "<a x='1' x='2'/>",
                               "msg: Invalid XML. Duplicate attribute \"x\" found."}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.Name); });

TEST(XMLLiteReader, SyntaxErrorNamesLineOffsetAndToken) {
  EXPECT_EQ(ParseErrorOf("<?xml version=\"1.0\"?>\n<a>\n<b x=></b></a>"),
            "XML error at line: 3 offset: 6 token: > state: 0 msg: Parse error in expression");
}

TEST(XMLLiteReader, ModelErrorsCarryNoPosition) {
  EXPECT_EQ(ParseErrorOf("<a x='1' x='2'/>"),
            "XML error at line: 0 offset: 0 token:  state: 0 msg: Invalid XML. Duplicate attribute "
            "\"x\" found.");
}

// --- prolog, byte-order mark and UTF-8 mode ----------------------------------

TEST(XMLLiteReader, TextWithoutDeclarationHasNoDeclarationAndCannotBeWritten) {
  TXMLDoc doc;
  doc.LoadFromString("<a>1</a>");
  EXPECT_EQ(doc.DeclarationAttributes(), nullptr);
  EXPECT_EQ(doc.GetRoot()->ReadInteger(), 1);
  EXPECT_THROW(doc.GetXML(), EAssertionFailed);
}

TEST(XMLLiteReader, ByteOrderMarkSelectsUtf8Mode) {
  TXMLDoc plain;
  plain.LoadFromString("<?xml version=\"1.0\"?><a/>");
  EXPECT_FALSE(plain.UTF8);

  TXMLDoc doc;
  doc.LoadFromString(
      "  \xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a "
      "t=\"caf\xC3\xA9\">caf\xC3\xA9</a>");
  EXPECT_TRUE(doc.UTF8);
  // Attributes built by the reader refer to the document and convert; text
  // nodes refer to none and keep the UTF-8 bytes.
  EXPECT_EQ(doc.GetRoot()->GetAttribute("t"), "caf\xE9");
  EXPECT_EQ(doc.GetRoot()->ReadString(), "caf\xC3\xA9");
}

TEST(XMLLiteReader, ByteOrderMarkInContentIsCharacterData) {
  TXMLDoc doc;
  doc.LoadFromString("<?xml version=\"1.0\"?><a>\xEF\xBB\xBFx</a>");
  EXPECT_EQ(doc.GetRoot()->ReadRaw(), "\xEF\xBB\xBFx");
  EXPECT_FALSE(doc.UTF8);
}

TEST(XMLLiteReader, DoctypeAsFirstMarkupWithoutDeclaration) {
  TXMLDoc doc;
  doc.LoadFromString("<!DOCTYPE html PUBLIC \"-//x\" \"y\">\n<html/>");
  EXPECT_EQ(doc.DocType, " html PUBLIC \"-//x\" \"y\"");
  EXPECT_EQ(doc.DeclarationAttributes(), nullptr);
  EXPECT_EQ(doc.GetRoot()->Name(), "html");
}

TEST(XMLLiteReader, SingleLineFeedMayPrecedeInstructionOrDoctype) {
  TXMLDoc doc;
  doc.LoadFromString(std::string(kDecl) + "<?other?>\n<!DOCTYPE r>\n<r/>");
  EXPECT_EQ(doc.DocType, " r");
  EXPECT_EQ(doc.GetRoot()->Name(), "r");
}

TEST(XMLLiteReader, FailedReadKeepsTreeButMayChangeDoctype) {
  TXMLDoc doc;
  doc.LoadFromString(std::string(kDecl) + "<old/>");
  EXPECT_THROW(doc.LoadFromString("<?xml version=\"1.0\"?>\n<!DOCTYPE changed>\n<a><b></a>"),
               EXMLParseError);
  EXPECT_EQ(doc.GetRoot()->Name(), "old");
  EXPECT_EQ(doc.DocType, " changed");
  EXPECT_EQ(doc.GetXML(), std::string(kDecl) + "<!DOCTYPE  changed>\n<old />");
}

TEST(XMLLiteReader, ReadingReplacesDeclarationRootAndNodeLists) {
  TXMLDoc doc;
  doc.LoadFromString(std::string(kDecl) + "<!--p--><first/><!--e-->");
  doc.LoadFromString("<second/>");
  EXPECT_EQ(doc.DeclarationAttributes(), nullptr);
  EXPECT_EQ(doc.PrologNodes(), nullptr);
  EXPECT_EQ(doc.EpilogNodes(), nullptr);
  EXPECT_EQ(doc.GetRoot()->Name(), "second");
}

// --- white space ---------------------------------------------------------------

TEST(XMLLiteReader, PreserveWhitespaceKeepsTextAndEmptyComments) {
  const std::string text = std::string(kDecl) + "<a>\n  <b>  x  </b><!----><!-- -->\n</a>";
  // The line feed alone after the last comment is skipped as markup spacing.
  EXPECT_EQ(ReadAndWrite(text, true),
            std::string(kDecl) + "<a>\n  <b>  x  </b><!----><!-- --></a>");
  EXPECT_EQ(ReadAndWrite(text, false), std::string(kDecl) + "<a><b>x  </b></a>");
}

TEST(XMLLiteReader, TextAfterACommentOrCDataOnALineOfItsOwn) {
  // A line feed alone before the comment must not leave the lexer in markup
  // mode, or the text after the comment would not read.
  const std::string text = std::string(kDecl) + "<a>\n<!-- c -->text\n<![CDATA[d]]>more</a>";
  EXPECT_EQ(ReadAndWrite(text), std::string(kDecl) + "<a><!-- c -->text\n<![CDATA[d]]>more</a>");
  EXPECT_EQ(ReadAndWrite(text, true),
            std::string(kDecl) + "<a><!-- c -->text\n<![CDATA[d]]>more</a>");
  // Between the prolog and the root, blank text after such a comment is
  // character data, kept only when white space is preserved.
  const std::string prolog = std::string(kDecl) + "<!-- c -->\n\n<r/>";
  EXPECT_EQ(ReadAndWrite(prolog), std::string(kDecl) + "<!-- c --><r />");
  EXPECT_EQ(ReadAndWrite(prolog, true), std::string(kDecl) + "<!-- c -->\n\n<r />");
}

TEST(XMLLiteReader, NodesOfTheTreeReferToDocumentAsSpecified) {
  TXMLDoc doc;
  doc.LoadFromString(std::string(kDecl) + "<a x='1'><b/>t<!--c--></a>");
  TXMLNode* root = doc.GetRoot();
  EXPECT_EQ(root->Document(), &doc);
  EXPECT_EQ(root->Attributes()->Items(0)->Document(), &doc);
  EXPECT_EQ(root->Attributes()->Items(0)->Parent(), root);
  TXMLNodeList* children = root->Children();
  ASSERT_EQ(children->GetCount(), 3);
  EXPECT_EQ(children->GetItem(0)->Document(), &doc);
  EXPECT_EQ(children->GetItem(1)->Document(), nullptr);  // text
  EXPECT_EQ(children->GetItem(2)->Document(), nullptr);  // comment
  for (int i = 0; i < 3; ++i) EXPECT_EQ(children->GetItem(i)->Parent(), root);
  EXPECT_FALSE(children->GetItem(0)->ForceCloseTag());
  EXPECT_TRUE(root->ForceCloseTag());
}

// --- sources -------------------------------------------------------------------

TEST(XMLLiteReader, FileStreamAndStringGiveTheSameTree) {
  test::TTempFolder temp;
  // A text run longer than the 32 KiB read buffer must arrive in one piece.
  const std::string longText(100000, 'x');
  const std::string text =
      std::string(kDecl) + "<a v=\"" + std::string(40000, 'v') + "\">" + longText + "</a>";
  test::WriteFileBytes(temp.File("in.xml"), text);

  TXMLDoc fromFile;
  fromFile.LoadFromFile(temp.File("in.xml"));
  TStringStream stream("ignored" + text);
  stream.Seek(7, soBeginning);
  TXMLDoc fromStream;
  fromStream.LoadFromStream(stream);
  TXMLDoc fromString;
  fromString.LoadFromString(text);

  EXPECT_EQ(fromFile.GetRoot()->ReadRaw(), longText);
  EXPECT_EQ(fromFile.GetXML(), text);
  EXPECT_EQ(fromStream.GetXML(), text);
  EXPECT_EQ(fromString.GetXML(), text);
}

TEST(XMLLiteReader, MissingFileRaisesTheConsumerError) {
  TXMLDoc doc;
  EXPECT_THROW(doc.LoadFromFile("/nonexistent/kx-none.xml"), SSException);
}

// --- limits --------------------------------------------------------------------

TEST(XMLLiteReader, NestingIsBounded) {
  std::string deep;
  for (int i = 0; i < XMLLiteMaxDepth; ++i) deep += "<a>";
  for (int i = 0; i < XMLLiteMaxDepth; ++i) deep += "</a>";
  TXMLDoc doc;
  EXPECT_NO_THROW(doc.LoadFromString(deep));

  const std::string tooDeep = "<b>" + deep + "</b>";
  EXPECT_NE(ParseErrorOf(tooDeep).find("nested deeper than"), std::string::npos);
  // Empty elements and end tags give the depth back.
  std::string wide = "<r>";
  for (int i = 0; i < 3 * XMLLiteMaxDepth; ++i) wide += "<e/><f></f>";
  EXPECT_NO_THROW(doc.LoadFromString(wide + "</r>"));
}

// --- the lexer table on its own ---------------------------------------------------

std::vector<int32_t> Tokens(const std::string& text) {
  static const auto table = SSLexTable::CreateFromResource("XMLLITELEX", "BIN");
  SSLexStringConsumer consumer(text, 1);
  xmlliteLexClass lexer(&consumer, table.get());
  std::vector<int32_t> tokens;
  for (int guard = 0; guard < 1000; ++guard) {
    SSLexLexemePtr lexeme = lexer.NextLexeme();
    if (!lexeme) break;
    tokens.push_back(lexeme->Token());
  }
  return tokens;
}

TEST(XMLLiteLexer, ExpressionListsSwitchAsTheMarkupRequires) {
  using V = std::vector<int32_t>;
  // A line feed alone after markup is skipped and returns to markup.
  EXPECT_EQ(Tokens("<?xml v='1'?>\n<a>\n</a>"),
            (V{xtokPIOpen, xtokID, xtokID, xtokEquals, xtokSTR, xtokPIClose, xtokLT, xtokID, xtokGT,
               xtokLTSlash, xtokID, xtokGT}));
  // Longer runs are character data.
  EXPECT_EQ(Tokens("<a>\n\n</a>"),
            (V{xtokLT, xtokID, xtokGT, xtokMarkup, xtokLTSlash, xtokID, xtokGT}));
  // Comment text may hold two hyphens; two or more hyphens and ">" close it.
  EXPECT_EQ(Tokens("<!-- a -- b --->"), (V{xtokCommentOpen, xtokComment, xtokCommentClose}));
  EXPECT_EQ(Tokens("<!---->"), (V{xtokCommentOpen, xtokCommentClose}));
  EXPECT_EQ(Tokens("<a><![CDATA[x]]y]]]>z"), (V{xtokLT, xtokID, xtokGT, xtokCDataOpen,
                                                xtokCDataContent, xtokCDataClose, xtokMarkup}));
  EXPECT_EQ(Tokens("<!DOCTYPE html PUBLIC 'x'>"), (V{xtokDocTypeOpen, xtokDocTypeContent, xtokGT}));
  EXPECT_EQ(Tokens("\xEF\xBB\xBF<a:b/>"),
            (V{xtokUTFENC, xtokLT, xtokID, xtokColon, xtokID, xtokSlashGT}));
}

TEST(XMLLiteLexer, TokenNames) {
  static const auto table = SSLexTable::CreateFromResource("XMLLITELEX", "BIN");
  SSLexStringConsumer consumer("", 0);
  xmlliteLexClass lexer(&consumer, table.get());
  EXPECT_EQ(lexer.TokenName(-1), "eof");
  EXPECT_EQ(lexer.TokenName(-2), "%error");
  EXPECT_EQ(lexer.TokenName(xtokMarkup), "MARKUP");
  EXPECT_EQ(lexer.TokenName(xtokCDataOpen), "<![CDATA[");
  EXPECT_EQ(lexer.TokenName(xtokDocTypeContent), "DOCTYPE_CONTENT");
  EXPECT_EQ(lexer.TokenName(xtokWhiteSpace), "Token Not Found");
  EXPECT_EQ(lexer.TokenName(75), "Token Not Found");
}

}  // namespace
}  // namespace kx
