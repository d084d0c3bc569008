// The XHTML rule filter and the HTML to XHTML conversion (xmllint as the
// oracle for well-formedness).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "fuzz/HTMLToXHTMLFuzz.h"
#include "support/Corpus.h"
#include "support/Exceptions.h"
#include "support/Files.h"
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

// --- limits on outside HTML ---------------------------------------------------

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The element nesting of well-formed XML text (Tidy's output).
int XmlNestingDepth(const std::string& xml) {
  int depth = 0, deepest = 0;
  for (size_t pos = xml.find('<'); pos != std::string::npos; pos = xml.find('<', pos + 1)) {
    if (xml.compare(pos, 9, "<![CDATA[") == 0) {
      pos = xml.find("]]>", pos);
      continue;
    }
    const char next = pos + 1 < xml.size() ? xml[pos + 1] : '\0';
    const size_t end = xml.find('>', pos);
    if (next == '/') {
      --depth;
    } else if (next != '!' && next != '?' && end != std::string::npos && xml[end - 1] != '/') {
      deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

struct TNestingCase {
  const char* Name;
  std::string HTML;
  int Depth;
};

// The scan's reading, and Tidy's tree never deeper than it but for the
// containers Tidy adds.
TEST(HTMLNestingDepth, CountsTheDeepestReadingAndTidyNeverBuildsDeeper) {
  const std::vector<TNestingCase> cases = {
      {"unclosed paragraphs are siblings", "<p>a<p>b<p>c", 1},
      {"list items close each other", "<ul><li>a<li>b<li><ul><li>c</ul></ul>", 4},
      {"cells and rows close each other", "<table><tr><td>1<td>2<tr><th>3<td>4</table>", 3},
      {"void elements hold nothing", "<br><img src=x><hr><input><meta>", 0},
      {"an end tag closes the elements it may", "<div><p>x</div><div><p>y<li>z</div>", 3},
      {"a stray end tag closes nothing", Repeat("<b><div></b>", 20), 40},
      {"an end tag for nothing open", Repeat("<div></span>", 10), 10},
      {"case does not matter", "<DIV><div>x</Div></DIV><div>y</div>", 2},
      {"a < ends a tag", "<div <div <div>x", 3},
      {"quotes hide nothing", "<div title=\"<div><div>\">x", 3},
      {"comments hide nothing", "x<!-- <div><div> -->y", 2},
      {"script text is skipped", "<script>if (a<b && c<d) f();</script><div>x</div>", 1},
      {"script text ends at the first end tag", "<script></x><div><div>x</script>", 3},
      {"inline elements reopened in blocks", Repeat("<b>", 30) + Repeat("<div>x", 30), 60},
      {"mixed inline and block", Repeat("<i><b><div>x</i>", 15), 45},
      {"unterminated tag", "<div><span title='x", 2},
      {"inline elements outlive their block", Repeat("<p><font>x</p>", 50), 51},
  };
  for (const TNestingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(HTMLNestingDepth(c.HTML), c.Depth);
    // Tidy adds html and body, and may infer one container (form, tbody).
    const std::string xhtml = HTMLToXHTML(c.HTML);
    EXPECT_LE(XmlNestingDepth(xhtml), c.Depth + 3) << xhtml;
  }
  EXPECT_EQ(HTMLNestingDepth(Repeat("<div>", 100), 10), 11) << "the scan stops past the limit";
}

TEST(HTMLToXHTML, RefusesHTMLTooDeepOrTooLargeBeforeTidyReadsIt) {
  const auto started = std::chrono::steady_clock::now();
  const std::string deep = Repeat("<div>", 100000) + "x" + Repeat("</div>", 100000);
  const std::string message = test::MessageOf<EHTMLToXHTMLException>([&] { HTMLToXHTML(deep); });
  EXPECT_EQ(message, "HTML with elements nested deeper than 512 is not converted to XHTML");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

  const std::string atLimit =
      Repeat("<div>", HTMLToXHTMLMaxDepth) + "deepest" + Repeat("</div>", HTMLToXHTMLMaxDepth);
  const std::string xhtml = HTMLToXHTML(atLimit);
  EXPECT_NE(xhtml.find("deepest"), std::string::npos);
  TXMLDoc doc;
  EXPECT_NO_THROW(doc.LoadFromString(xhtml));
  EXPECT_THROW(HTMLToXHTML("<div>" + atLimit + "</div>"), EHTMLToXHTMLException);

  // Tidy reopens open inline elements in every later block: 40 KB would make
  // it build two and a half million elements.
  const std::string reopening = Repeat("<font>", 500) + Repeat("<p>x</p>", 5000);
  EXPECT_EQ(ScanHTMLNesting(reopening).Reopened, 500 * 5000);
  EXPECT_EQ(test::MessageOf<EHTMLToXHTMLException>([&] { HTMLToXHTML(reopening); }),
            "HTML that leaves inline elements open across too many blocks is not converted to "
            "XHTML");
  const std::string ordinary = "<font face=x>" + Repeat("<p>a <b>b</b> <i>c</i><p>d", 500);
  EXPECT_EQ(ScanHTMLNesting(ordinary).Reopened, 1000);
  EXPECT_NE(HTMLToXHTML(ordinary).find("<i>c</i>"), std::string::npos);

  const std::string large(HTMLToXHTMLMaxBytes + 1, 'x');
  EXPECT_EQ(test::MessageOf<EHTMLToXHTMLException>([&] { HTMLToXHTML(large); }),
            "HTML of more than 16777216 bytes is not converted to XHTML");
}

TEST(HTMLToXHTMLFuzzCorpus, EveryInputRunsCleanly) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/html"), test::FuzzHTMLToXHTML);
}

}  // namespace
}  // namespace kx
