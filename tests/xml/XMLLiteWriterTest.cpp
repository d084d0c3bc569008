// The exact XML text the XMLLite document writes, its file and stream forms,
// and, with xmllint as the oracle, that documents read and written again are
// well formed and canonically equal to their sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "XmlTestSupport.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "xml/XMLLite.h"

namespace kx {
namespace {

constexpr const char* kWriterDecl = "<?xml version=\"1.0\"?>\n";

TEST(XMLLiteWriter, NewDocuments) {
  TXMLDoc doc;
  EXPECT_EQ(doc.Name(), "#doc");
  EXPECT_EQ(doc.GetXML(), std::string(kWriterDecl) + "< />");  // a root never named
  auto named = TXMLDoc::CreateWithRoot("r");
  EXPECT_EQ(named->GetXML(), std::string(kWriterDecl) + "<r />");
  EXPECT_EQ(std::string(kWriterDecl).size(), 22u);
}

TEST(XMLLiteWriter, NoLineBreaksInsideTheTreeWhateverTheFormatFlag) {
  auto doc = TXMLDoc::CreateWithRoot("a");
  doc->GetRoot()->AddChild("b")->WriteInteger(1);
  doc->GetRoot()->AddChild("c");
  const std::string expected = std::string(kWriterDecl) + "<a><b>1</b><c /></a>";
  EXPECT_EQ(doc->GetXML(), expected);
  EXPECT_EQ(doc->SetFormatOutput(false)->GetXML(), expected);
  EXPECT_EQ(doc->GetXMLFormatted(true), expected);
}

TEST(XMLLiteWriter, DeclarationInstructionDoctypeAndNodeLists) {
  auto doc = TXMLDoc::CreateWithRoot("Workbook");
  doc->SetEncoding("UTF-8");
  doc->ProcessingInstruction = "mso-application progid=\"Excel.Sheet\"";
  doc->DocType = "Workbook";
  auto prolog = std::make_unique<TXMLNodeList>();
  prolog->Add(std::make_unique<TXMLCommentNode>("p"));
  doc->SetPrologNodes(std::move(prolog));
  auto epilog = std::make_unique<TXMLNodeList>();
  epilog->Add(std::make_unique<TXMLTextNode>("\n"));
  doc->SetEpilogNodes(std::move(epilog));
  EXPECT_EQ(
      doc->GetXML(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<!DOCTYPE Workbook>\n<!--p--><Workbook />\n");
  EXPECT_EQ(doc->GetEncoding(), "UTF-8");
  doc->SetEncoding("");
  EXPECT_EQ(doc->GetEncoding(), "");
  EXPECT_EQ(doc->GetXML().substr(0, 22), kWriterDecl);
}

TEST(XMLLiteWriter, DocumentWithoutDeclarationCannotBeWritten) {
  TXMLDoc doc;
  doc.LoadFromString("<a/>");
  try {
    doc.GetXML();
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Parser error , no attributes (lib\\XML\\XMLLite, line ", 0), 0u)
        << e.Message();
  }
  EXPECT_THROW(doc.SetEncoding("UTF-8"), EXMLException);
  auto declaration = std::make_unique<TXMLAttributeList>();
  declaration->SetValue("version", "1.1");
  doc.SetDeclarationAttributes(std::move(declaration));
  EXPECT_EQ(doc.GetXML(), "<?xml version=\"1.1\"?>\n<a />");
}

TEST(XMLLiteWriter, DoubleQuoteInsideAnAttributeValueIsEscaped) {
  TXMLDoc doc;
  doc.LoadFromString("<?xml version='1.0'?><a t='say \"hi\"' u=\"it's\"/>");
  const std::string written = doc.GetXML();
  EXPECT_EQ(written, std::string(kWriterDecl) + "<a t=\"say &quot;hi&quot;\" u=\"it's\" />");
  EXPECT_EQ(doc.GetRoot()->GetAttribute("t"), "say \"hi\"");
  // A raw value holding a double quote is written safely too.
  doc.GetRoot()->AddAttributeRaw("r", "1\"2");
  EXPECT_EQ(doc.GetRoot()->GetXML(), "<a t=\"say &quot;hi&quot;\" u=\"it's\" r=\"1&quot;2\" />");
  TXMLDoc again;
  again.LoadFromString(doc.GetXML());
  EXPECT_EQ(again.GetRoot()->GetAttribute("r"), "1\"2");
}

TEST(XMLLiteWriter, FileAndStreamForms) {
  test::TTempFolder temp;
  auto doc = TXMLDoc::CreateWithRoot("r");
  // More text than the buffered stream holds at once.
  doc->GetRoot()->WriteString(std::string(20000, 'x') + "<&>");
  const std::string text = doc->GetXML();
  doc->SaveToFile(temp.File("out.xml"));
  EXPECT_EQ(test::ReadFileBytes(temp.File("out.xml")), text);

  TStringStream stream("head:");
  stream.Seek(0, soEnd);
  doc->SaveToStream(stream);
  EXPECT_EQ(stream.DataString(), "head:" + text);

  EXPECT_THROW(doc->SaveToFile(temp.File("missing/out.xml")), EFCreateError);
}

TEST(XMLLiteWriter, StreamWriterLineBreakIsCarriageReturnLineFeed) {
  TStringStream stream;
  TXMLStreamWriter writer(stream);
  writer.WriteString("a");
  writer.WriteLineBreak();
  writer.WriteChar('b');
  writer.WriteString("");
  EXPECT_EQ(stream.DataString(), "a\r\nb");
}

// --- oracle: xmllint -----------------------------------------------------------

struct TRoundTripCase {
  const char* File;
  // Reading without PreserveWhitespace trims the leading blanks of text runs,
  // so documents whose text starts with blanks next to markup only compare
  // when white space is preserved.
  bool DefaultModeToo;
};

class XMLLiteCanonicalRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(XMLLiteCanonicalRoundTrip, WrittenDocumentIsWellFormedAndCanonicallyEqual) {
  test::TTempFolder temp;
  const std::string source = test::TestDataPath("xml/" + std::string(GetParam().File));
  for (const bool preserve : {false, true}) {
    if (!preserve && !GetParam().DefaultModeToo) continue;
    SCOPED_TRACE(preserve ? "preserving white space" : "default white space");
    TXMLDoc doc;
    doc.PreserveWhitespace = preserve;
    doc.LoadFromFile(source);
    const std::string written = temp.File(preserve ? "preserved.xml" : "default.xml");
    doc.SaveToFile(written);
    const test::TProcessResult lint = test::RunProcess({"xmllint", "--nonet", "--noout", written});
    EXPECT_EQ(lint.ExitCode, 0) << lint.Errors;
    EXPECT_EQ(test::CanonicalWithoutBlankText(written, temp),
              test::CanonicalWithoutBlankText(source, temp));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XMLLiteCanonicalRoundTrip,
                         testing::Values(TRoundTripCase{"config-export.xml", true},
                                         TRoundTripCase{"namespaces.xml", true},
                                         TRoundTripCase{"mixed-content.xml", false},
                                         TRoundTripCase{"quotes-and-entities.xml", true},
                                         TRoundTripCase{"utf8-bom.xml", true}),
                         [](const testing::TestParamInfo<TRoundTripCase>& info) {
                           std::string name =
                               std::filesystem::path(info.param.File).stem().string();
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(XMLLiteWriter, DocumentBuiltThroughTheModelIsWellFormed) {
  test::TTempFolder temp;
  auto doc = TXMLDoc::CreateWithRoot("report");
  doc->SetEncoding("UTF-8");
  TXMLNode* root = doc->GetRoot();
  root->AddAttribute("title", "A \"quoted\" & <tagged> 'title'");
  TXMLNode* row = root->AddChild("row");
  row->WriteString("less < greater > amp & \"quotes\" 'apostrophes'");
  row->AddAttributeInt("n", 1);
  root->AddComment(" note ");
  root->AppendChild(std::make_unique<TXMLCDATANode>("<raw & data>"));
  doc->SaveToFile(temp.File("built.xml"));
  const test::TProcessResult lint =
      test::RunProcess({"xmllint", "--nonet", "--noout", temp.File("built.xml")});
  EXPECT_EQ(lint.ExitCode, 0) << lint.Errors;
  const test::TProcessResult value = test::RunProcess(
      {"xmllint", "--nonet", "--xpath", "string(/report/@title)", temp.File("built.xml")});
  EXPECT_EQ(rtl::TrimRight(value.Output), "A \"quoted\" & <tagged> 'title'");
}

}  // namespace
}  // namespace kx
