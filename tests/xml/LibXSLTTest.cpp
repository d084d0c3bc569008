// XPath with namespaces, XSLT style sheets and parameters, the transform
// functions (xsltproc as the oracle) and the limits put on style sheets and
// outside documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "XmlTestSupport.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "xml/LibXML.h"

namespace kx {
namespace {

ILibxmlDocumentPtr XsltSource(const std::string& text) {
  auto doc = CreateLibXMLDoc();
  doc->LoadFromString(text);
  return doc;
}

const char* const kParamStyleSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"xml\" indent=\"no\"/>"
    "<xsl:param name=\"title\" select=\"'none'\"/>"
    "<xsl:param name=\"limit\" select=\"0\"/>"
    "<xsl:template match=\"/\"><out title=\"{$title}\"><xsl:value-of select=\"$title\"/>|"
    "<xsl:for-each select=\"//item[position() &lt;= $limit]\"><xsl:value-of "
    "select=\"@n\"/>,</xsl:for-each>"
    "</out></xsl:template></xsl:stylesheet>";

const char* const kParamSource =
    "<items><item n=\"a\"/><item n=\"b\"/><item n=\"c\"/><title>from doc</title></items>";

// --- XPath ---------------------------------------------------------------------

TEST(LibXPath, QueriesWithRegisteredPrefixes) {
  auto doc =
      XsltSource("<r xmlns='urn:d' xmlns:p='urn:p'><a b='1'>x</a><p:a b='2'>y</p:a><a b='3'/></r>");
  ILibxmlXPathPtr xpath = CreateLibxmlXPath(doc);
  xpath->RegisterNamespace("d", "urn:d");
  xpath->RegisterNamespace("q", "urn:p");
  EXPECT_EQ(xpath->SelectNode("/d:r/q:a")->GetText(), "y");
  EXPECT_EQ(xpath->SelectNode("/d:r/d:missing"), nullptr);
  ILibxmlNodeListPtr list = xpath->SelectNodes("//d:a/@b");
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetNode(1)->GetText(), "3");  // attribute nodes are wrapped too
  EXPECT_EQ(xpath->EvaluateString("//d:a/@b"), "1");
  EXPECT_EQ(xpath->EvaluateString("count(//d:a)"), "");  // not a node set
  EXPECT_EQ(xpath->SelectNodes("count(//d:a)")->GetCount(), 0);
  EXPECT_EQ(xpath->SelectNodes("namespace::*")->GetCount(), 0);
  // This thread has loaded a document: the unknown prefix raises.
  EXPECT_THROW(xpath->SelectNode("//unknown:a"), ElibxmlError);
}

// --- parameters ----------------------------------------------------------------

std::string Transformed(const ILibxmlXsltParamsPtr& params) {
  std::string output;
  EXPECT_TRUE(ApplyStyleSheetWithParams(XsltSource(kParamSource), kParamStyleSheet,
                                        static_cast<int64_t>(std::string(kParamStyleSheet).size()),
                                        params, output));
  return output;
}

TEST(LibXSLTParams, LiteralStringsAndXPathExpressions) {
  auto strings = CreateLibxmlXsltParams();
  strings->AddString("title", "title");  // a literal, not the node test "title"
  strings->AddInteger("limit", 2);
  EXPECT_NE(Transformed(strings).find("<out title=\"title\">title|a,b,</out>"), std::string::npos);

  TStringList lines;
  lines.Add("title=title");  // an XPath expression: a node test that finds no element at the root
  lines.Add("limit=1+1");
  auto expressions = CreateLibxmlXsltParams(&lines);
  ASSERT_NE(expressions->GetParams(), nullptr);
  EXPECT_STREQ(expressions->GetParams()[1], "title");
  EXPECT_EQ(expressions->GetParams()[4], nullptr);
  EXPECT_NE(Transformed(expressions).find("<out title=\"\">|a,b,</out>"), std::string::npos);
  TStringList path;
  path.Add("title=//title");
  EXPECT_NE(
      Transformed(CreateLibxmlXsltParams(&path)).find("<out title=\"from doc\">from doc|</out>"),
      std::string::npos);

  EXPECT_EQ(CreateLibxmlXsltParams()->GetParams(), nullptr);
}

TEST(LibXSLTParams, StringParameterCannotInjectAnExpression) {
  auto params = CreateLibxmlXsltParams();
  params->AddString("title", "x') or ('1");
  EXPECT_NE(Transformed(params).find("<out title=\"x') or ('1\">x') or ('1|</out>"),
            std::string::npos);
}

// The same inputs through xsltproc: --stringparam, or (for a value holding both
// quote characters, which xsltproc refuses as a string parameter) the same
// string written as an XPath concat() through --param.
TEST(LibXSLTParams, ResultsEqualXsltproc) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("style.xsl"), kParamStyleSheet);
  test::WriteFileBytes(temp.File("source.xml"), kParamSource);
  const std::string values[] = {
      "plain", "it's", "say \"hi\"", "both ' and \" quotes", "caf\xC3\xA9 & <x>", ""};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    auto params = CreateLibxmlXsltParams();
    params->AddString("title", value);
    params->AddInteger("limit", 3);
    std::vector<std::string> command = {"xsltproc", "--nonet", "--param", "limit", "3"};
    if (value.find('"') != std::string::npos && value.find('\'') != std::string::npos) {
      std::string expression = "concat(''";
      for (const char c : value) expression += c == '\'' ? ",\"'\"" : std::string(",'") + c + "'";
      command.insert(command.end(), {"--param", "title", expression + ")"});
    } else {
      command.insert(command.end(), {"--stringparam", "title", value});
    }
    command.insert(command.end(), {temp.File("style.xsl"), temp.File("source.xml")});
    const test::TProcessResult oracle = test::RunProcess(command);
    ASSERT_EQ(oracle.ExitCode, 0) << oracle.Errors;
    EXPECT_EQ(Transformed(params), oracle.Output);
  }
}

// --- transform functions ---------------------------------------------------------

TEST(LibXSLTTransform, TextBytesAndBufferFormsAgree) {
  TStringList lines;
  lines.Add("title='t'");
  const std::string styleSheet = kParamStyleSheet;
  std::string fromText, fromBytes, fromBuffer, fromXml;
  auto doc = XsltSource(kParamSource);
  EXPECT_TRUE(ApplyStyleSheetText(doc, styleSheet, fromText, &lines));
  EXPECT_TRUE(
      ApplyStyleSheetBytes(doc, TBytes(styleSheet.begin(), styleSheet.end()), fromBytes, &lines));
  EXPECT_TRUE(ApplyStyleSheetBuffer(doc, styleSheet.c_str(),
                                    static_cast<int64_t>(styleSheet.size()), &lines, fromBuffer));
  const std::string source = kParamSource;
  EXPECT_TRUE(TransformTextWithStyleSheet(TBytes(source.begin(), source.end()), styleSheet.data(),
                                          static_cast<int64_t>(styleSheet.size()), &lines,
                                          fromXml));
  EXPECT_EQ(fromText, "<?xml version=\"1.0\"?>\n<out title=\"t\">t|</out>");
  EXPECT_EQ(fromBytes, fromText);
  EXPECT_EQ(fromBuffer, fromText);
  EXPECT_EQ(fromXml, fromText);
}

TEST(LibXSLTTransform, BrokenStyleSheetAnswersFalseOrRaisesAfterALoad) {
  const std::string broken =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>";
  const std::string invalid =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:bogus/>"
      "</xsl:stylesheet>";
  auto doc = XsltSource("<r/>");
  bool answered = true;
  bool invalidAnswered = true;
  std::string output = "stale";
  std::thread fresh([&] {  // no document has loaded on this thread
    answered = ApplyStyleSheetText(doc, broken, output);
    std::string ignored;
    invalidAnswered = ApplyStyleSheetText(doc, invalid, ignored);
  });
  fresh.join();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(invalidAnswered);
  EXPECT_EQ(output, "");
  EXPECT_THROW(ApplyStyleSheetText(doc, broken, output), ElibxmlError);
  EXPECT_THROW(ApplyStyleSheetText(doc, invalid, output), ElibxmlError);
}

TEST(LibXSLTStyle, LoadersAndTransformResultsSaveWithTheOutputMethod) {
  test::TTempFolder temp;
  const std::string html =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:output method='html'/>"
      "<xsl:template match='/'><html><body><br/><p><xsl:value-of select='/r/@t'/></p></body></html>"
      "</xsl:template></xsl:stylesheet>";
  test::WriteFileBytes(temp.File("html.xsl"), html);
  ILibxmlStylePtr style = CreateLibXMLStyleFromFile(temp.File("html.xsl"));
  ASSERT_NE(style->GetStylesheet(), nullptr);
  ILibxmlDocumentPtr result = XsltSource("<r t='x &amp; y'/>")->Transform(style);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->SaveToString(), "<html><body>\n<br><p>x &amp; y</p>\n</body></html>\n");
  result->SaveToFile(temp.File("out.html"));
  EXPECT_EQ(test::ReadFileBytes(temp.File("out.html")), result->SaveToString());

  ILibxmlStylePtr fromString = CreateLibXMLStyle();
  fromString->LoadFromString(html);
  EXPECT_NE(fromString->GetStylesheet(), nullptr);
  try {
    fromString->LoadFromString("<not-a-stylesheet/>");
    ADD_FAILURE() << "no exception";
  } catch (const ElibxmlError& e) {
    EXPECT_EQ(e.Message(), "Failed to create style sheet object");
    EXPECT_STREQ(e.ClassName().c_str(), "ELibxlstError");
  }
  EXPECT_THROW(fromString->LoadFromString("<broken"), ElibxmlError);
}

// --- safety ----------------------------------------------------------------------

TEST(LibXSLTSafety, StyleSheetsCannotWriteFiles) {
  test::TTempFolder temp;
  const std::string target = temp.File("written.txt");
  const std::string writer =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
      "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
      "<xsl:template match='/'><exsl:document href='" +
      target +
      "'><x/></exsl:document><done/>"
      "</xsl:template></xsl:stylesheet>";
  std::string output;
  auto doc = XsltSource("<r/>");
  try {
    EXPECT_FALSE(ApplyStyleSheetText(doc, writer, output));
  } catch (const ElibxmlError&) {
    // reported on this thread
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  ILibxmlStylePtr style = CreateLibXMLStyle();
  style->LoadFromString(writer);
  try {
    doc->Transform(style);
  } catch (const ElibxmlError&) {
  }
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(LibXSLTSafety, SourcesAndStyleSheetsDoNotReadLocalFilesThroughEntitiesOrXInclude) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("secret.txt"), "TOPSECRET");
  const std::string secret = "file://" + temp.File("secret.txt");
  const std::string identity =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates "
      "select='@*|node()'/></xsl:copy>"
      "</xsl:template></xsl:stylesheet>";
  const std::string sources[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM '" + secret + "'>]><r>&x;</r>",
      "<r xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='" + secret +
          "' parse='text'/></r>",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    std::string output;
    try {
      TransformTextWithStyleSheet(TBytes(source.begin(), source.end()), identity.data(),
                                  static_cast<int64_t>(identity.size()), nullptr, output);
    } catch (const ElibxmlError&) {
    }
    EXPECT_EQ(output.find("TOPSECRET"), std::string::npos) << output;
  }
  const std::string entityStyle =
      "<!DOCTYPE xsl:stylesheet [<!ENTITY x SYSTEM '" + secret +
      "'>]>"
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:template match='/'><out>&x;</out></xsl:template></xsl:stylesheet>";
  std::string output;
  try {
    ApplyStyleSheetText(XsltSource("<r/>"), entityStyle, output);
  } catch (const ElibxmlError&) {
  }
  EXPECT_EQ(output.find("TOPSECRET"), std::string::npos) << output;
}

const char* const kStyleHead =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='xml' omit-xml-declaration='yes' encoding='UTF-8'/>";

// A style sheet whose template writes what it reads with document(href).
std::string DocumentReader(const std::string& href) {
  return std::string(kStyleHead) + "<xsl:template match='/'><out><xsl:copy-of select=\"document('" +
         href + "')\"/></out></xsl:template></xsl:stylesheet>";
}

std::string Including(const std::string& instruction, const std::string& href) {
  return std::string(kStyleHead) + "<xsl:" + instruction + " href='" + href +
         "'/><xsl:template match='/'><out/></xsl:template></xsl:stylesheet>";
}

// The text of the ElibxmlError a transformation raises; its output must stay empty.
std::string RefusalOf(const std::string& styleSheet) {
  std::string output = "stale";
  std::string message = "<no exception>";
  try {
    ApplyStyleSheetText(XsltSource("<r/>"), styleSheet, output);
  } catch (const ElibxmlError& e) {
    message = e.Message();
  }
  EXPECT_EQ(output, "") << styleSheet;
  return message;
}

// Reading a file that exists and one that does not must fail alike.
TEST(LibXSLTSafety, OutsideStyleSheetsReadNoFileAndDoNotTellWhetherOneExists) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("data.xml"), "<secret>TOPSECRET</secret>");
  test::WriteFileBytes(temp.File("part.xsl"), Including("variable", "x"));
  const std::string folder = ExcludeTrailingPathDelimiter(temp.File(""));
  struct TCase {
    const char* Name;
    std::function<std::string(const std::string&)> StyleSheet;
    std::string Present, Missing;
  };
  const std::vector<TCase> cases = {
      {"document() of a path", DocumentReader, temp.File("data.xml"), temp.File("none.xml")},
      {"document() of a file URL", DocumentReader, "file://" + temp.File("data.xml"),
       "file://" + temp.File("none.xml")},
      {"document() through ..", DocumentReader,
       folder + "/../" + ExtractFileName(folder) + "/data.xml",
       folder + "/../" + ExtractFileName(folder) + "/none.xml"},
      {"xsl:include", [](const std::string& href) { return Including("include", href); },
       temp.File("part.xsl"), temp.File("none.xsl")},
      {"xsl:import", [](const std::string& href) { return Including("import", href); },
       temp.File("part.xsl"), temp.File("none.xsl")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string present = RefusalOf(c.StyleSheet(c.Present));
    const std::string missing = RefusalOf(c.StyleSheet(c.Missing));
    EXPECT_NE(present, "<no exception>");
    EXPECT_EQ(present.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(StringReplace(present, c.Present, "<file>", rfReplaceAll),
              StringReplace(missing, c.Missing, "<file>", rfReplaceAll));
  }

  // A compiled style sheet refuses document() when it is applied, and a thread
  // without the error handler gets no result either.
  ILibxmlStylePtr style = CreateLibXMLStyle();
  style->LoadFromString(DocumentReader(temp.File("data.xml")));
  EXPECT_THROW(XsltSource("<r/>")->Transform(style), ElibxmlError);
  bool answered = true;
  std::string output;
  auto doc = XsltSource("<r/>");
  std::thread fresh(
      [&] { answered = ApplyStyleSheetText(doc, DocumentReader(temp.File("data.xml")), output); });
  fresh.join();
  EXPECT_FALSE(answered);
  EXPECT_EQ(output.find("TOPSECRET"), std::string::npos);
}

TEST(LibXSLTSafety, TrustedStyleSheetsReadInsideTheirFolderOnly) {
  test::TTempFolder temp;
  const std::string sheets = temp.File("sheets");
  ForceDirectories(sheets);
  test::WriteFileBytes(temp.File("outside.xml"), "<secret>TOPSECRET</secret>");
  test::WriteFileBytes(sheets + "/lookup.xml", "<codes><code>N</code></codes>");
  test::WriteFileBytes(sheets + "/part.xsl",
                       std::string(kStyleHead) +
                           "<xsl:template name='part'><part/></xsl:template></xsl:stylesheet>");
  std::filesystem::create_symlink(temp.File("outside.xml"), sheets + "/link.xml");
  const std::string main =
      std::string(kStyleHead) +
      "<xsl:include href='part.xsl'/><xsl:template match='/'><out><xsl:call-template "
      "name='part'/><xsl:value-of select=\"document('lookup.xml')//code\"/></out>"
      "</xsl:template></xsl:stylesheet>";
  test::WriteFileBytes(sheets + "/main.xsl", main);

  ILibxmlStylePtr style = CreateLibXMLStyle();
  style->SetTrustedFolder(sheets);
  style->LoadFromFile(sheets + "/main.xsl");
  ILibxmlDocumentPtr result = XsltSource("<r/>")->Transform(style);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->SaveToString(), "<out><part/>N</out>\n");
  std::string output;
  EXPECT_TRUE(ApplyTrustedStyleSheet(XsltSource("<r/>"), main, sheets, nullptr, output));
  EXPECT_EQ(output, "<out><part/>N</out>\n");

  // Without the trust the same style sheet includes nothing.
  EXPECT_THROW(CreateLibXMLStyleFromFile(sheets + "/main.xsl"), ElibxmlError);
  // Beside the folder, through a link out of it, or as an external entity: refused.
  const std::string outside[] = {
      DocumentReader("../outside.xml"),
      DocumentReader("link.xml"),
      "<!DOCTYPE xsl:stylesheet [<!ENTITY x SYSTEM 'lookup.xml'>]>" + std::string(kStyleHead) +
          "<xsl:template match='/'><out>&x;</out></xsl:template></xsl:stylesheet>",
  };
  for (const std::string& styleSheet : outside) {
    SCOPED_TRACE(styleSheet);
    output = "stale";
    EXPECT_THROW(ApplyTrustedStyleSheet(XsltSource("<r/>"), styleSheet, sheets, nullptr, output),
                 ElibxmlError);
    EXPECT_EQ(output, "");
  }
}

TEST(LibXSLTStyle, EntitiesOfTheInternalSubsetAreSubstituted) {
  const std::string styleSheet =
      "<!DOCTYPE xsl:stylesheet [<!ENTITY nbsp '&#160;'><!ENTITY firm 'Smith &amp; Co'>]>" +
      std::string(kStyleHead) +
      "<xsl:template match='/'><out title='&firm;'>a&nbsp;b &firm;</out></xsl:template>"
      "</xsl:stylesheet>";
  const std::string expected =
      "<out title=\"Smith &amp; Co\">a\xC2\xA0"
      "b Smith &amp; Co</out>\n";
  std::string output;
  EXPECT_TRUE(ApplyStyleSheetText(XsltSource("<r/>"), styleSheet, output));
  EXPECT_EQ(output, expected);
  ILibxmlStylePtr style = CreateLibXMLStyle();
  style->LoadFromString(styleSheet);
  EXPECT_EQ(XsltSource("<r/>")->Transform(style)->SaveToString(), expected);
}

}  // namespace
}  // namespace kx
