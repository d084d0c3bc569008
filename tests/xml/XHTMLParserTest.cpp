// The XHTML rule filter and the HTML to XHTML conversion (xmllint as the
// oracle for well-formedness).
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "xml/XHTMLParser.h"
#include "xml/XMLLite.h"

namespace kx {
namespace {

constexpr const char* kPage =
    "<?xml version=\"1.0\"?>\n"
    "<script><body style=\"a\"><script>x</script><div><script src=\"y\"/>"
    "<a href=\"h\" target=\"_BLANK\" style=\"b\">l</a><img src=\"i\" "
    "class=\"ad\"/></div></body></script>";

TEST(XHTMLParser, ElementRuleRemovesAtAnyDepthButNeverTheRoot) {
  auto parser = CreateXHTMLParser();
  parser->AddElementFlag("SCRIPT")->SetRemoveElement(true);
  EXPECT_EQ(parser->ProcessText(kPage),
            "<?xml version=\"1.0\"?>\n<script><body style=\"a\"><div>"
            "<a href=\"h\" target=\"_BLANK\" style=\"b\">l</a><img src=\"i\" class=\"ad\" "
            "/></div></body></script>");
}

TEST(XHTMLParser, ValueRulesFollowCaseSensitivity) {
  auto parser = CreateXHTMLParser();
  parser->AddAttributeValueFlag("a", "target", "_blank")->SetRemoveAttribute(true);
  const std::string kept = parser->ProcessText(kPage);
  EXPECT_NE(kept.find("target=\"_BLANK\""), std::string::npos);
  parser->SetCaseSensitive(false);
  const std::string removed = parser->ProcessText(kPage);
  EXPECT_EQ(removed.find("target="), std::string::npos);
  EXPECT_NE(removed.find("<a href=\"h\" style=\"b\">"), std::string::npos);
}

TEST(XHTMLParser, AttributeRulesForEveryElementAndElementRemovalByValue) {
  auto parser = CreateXHTMLParser();
  auto style = TkxInterfacedObject::Create<TXHTMLFlag>();
  style->SetAttributeName("style");
  style->SetRemoveAttribute(true);
  parser->AddFlag(style);
  parser->AddAttributeValueFlag("img", "class", "ad")->SetRemoveElement(true);
  EXPECT_EQ(parser->ProcessText(kPage),
            "<?xml version=\"1.0\"?>\n<script><body><script>x</script><div><script src=\"y\" />"
            "<a href=\"h\" target=\"_BLANK\">l</a></div></body></script>");
}

TEST(XHTMLParser, CallbackDecidesWhatRulesLeaveOpen) {
  std::vector<std::string> seen;
  auto parser = CreateXHTMLParser([&seen](TXMLNode* element, TXMLAttribute* attribute,
                                          bool& removeElement, bool& removeAttribute) {
    seen.push_back(element->Name() + (attribute ? "@" + attribute->Name() : std::string()));
    if (element->Name() == "div") removeElement = true;
    if (attribute && attribute->Name() == "style") removeAttribute = true;
  });
  parser->AddElementFlag("div");
  parser->AddElementFlag("script");  // matched, but left to the callback
  parser->AddAttributeFlag("body", "style");
  EXPECT_EQ(parser->ProcessText(kPage),
            "<?xml version=\"1.0\"?>\n<script><body><script>x</script></body></script>");
  EXPECT_EQ(seen, (std::vector<std::string>{"body@style", "div", "script"}));
}

TEST(XHTMLParser, ProcessNodeAndDocument) {
  TXMLDoc doc;
  doc.LoadFromString(kPage);
  auto parser = CreateXHTMLParser();
  parser->AddElementFlag("img")->SetRemoveElement(true);
  TXMLNode* div = doc.GetRoot()->FindNode("div");
  EXPECT_EQ(parser->ProcessNode(div),
            "<div><script src=\"y\" /><a href=\"h\" target=\"_BLANK\" style=\"b\">l</a></div>");
  parser->AddElementFlag("div")->SetRemoveElement(true);
  EXPECT_EQ(
      parser->ProcessDocument(&doc),
      "<?xml version=\"1.0\"?>\n<script><body style=\"a\"><script>x</script></body></script>");
}

TEST(HTMLToXHTML, GivesWellFormedXhtmlWithFilledTitleAndNumericSpaces) {
  test::TTempFolder temp;
  const std::string html =
      "<html><head><title></title></head><body><p>a&nbsp;b<br>c &copy; <b>bold<i>both</b> <img "
      "src=x>"
      "<table><tr><td>1<td>2</table><!-- note -->after the note<script>if (a < b) "
      "x();</script></body></html>";
  const std::string xhtml = HTMLToXHTML(html);
  EXPECT_EQ(xhtml.rfind("<?xml version=\"1.0\"", 0), 0u) << xhtml;
  EXPECT_EQ(xhtml.find("&nbsp;"), std::string::npos);
  EXPECT_NE(xhtml.find("a&#160;b"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("<title>title</title>"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("<!DOCTYPE"), std::string::npos);
  EXPECT_NE(xhtml.find("after the note"), std::string::npos);
  test::WriteFileBytes(temp.File("out.xhtml"), xhtml);
  const test::TProcessResult lint =
      test::RunProcess({"xmllint", "--nonet", "--noout", temp.File("out.xhtml")});
  EXPECT_EQ(lint.ExitCode, 0) << lint.Errors << xhtml;
  TXMLDoc doc;
  EXPECT_NO_THROW(doc.LoadFromString(xhtml));
}

TEST(HTMLToXHTML, FixEmptyTitleLeavesOtherTitlesAlone) {
  EXPECT_EQ(
      FixEmptyTitle(
          "<?xml "
          "version=\"1.0\"?>\n<html><head><title/></head><body><title>kept</title></body></html>"),
      "<?xml "
      "version=\"1.0\"?>\n<html><head><title>title</title></head><body><title>kept</title></body></"
      "html>");
}

}  // namespace
}  // namespace kx
