// The libxml2 document and node wrappers: loading and its errors, navigation,
// building, paths, canonical XML (xmllint as the oracle), saving, and the
// refusal to read outside files through entities or the DTD.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <regex>
#include <string>
#include <thread>

#include "XmlTestSupport.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "xml/LibXML.h"
#include "xml/LibXMLSupport.h"

namespace kx {
namespace {

ILibxmlDocumentPtr LoadedDocument(const std::string& text) {
  auto doc = CreateLibXMLDoc();
  doc->LoadFromString(text);
  return doc;
}

// --- loading -------------------------------------------------------------------

TEST(LibXMLDocument, ReloadingAnswersTheNewRoot) {
  auto doc = LoadedDocument("<first/>");
  EXPECT_EQ(doc->GetRoot()->GetName(), "first");
  doc->LoadFromString("<second><x/></second>");
  EXPECT_EQ(doc->GetRoot()->GetName(), "second");
  EXPECT_EQ(doc->GetRoot()->GetChildElementCount(), 1);
  EXPECT_TRUE(doc->GetOwnsDocument());
}

TEST(LibXMLDocument, LoadErrors) {
  auto doc = CreateLibXMLDoc();
  EXPECT_EQ(test::MessageOf<ElibxmlError>(
                [&] { doc->LoadFromFile("/nonexistent-kx/../nonexistent-kx/a.xml"); }),
            "File \"/nonexistent-kx/a.xml\" does not exist");
  try {
    doc->LoadFromString("");
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Blank xmlDoc String (lib\\XML\\kxLibXML, line ", 0), 0u)
        << e.Message();
  }
  try {
    doc->LoadFromString("<a>\n<b></a>");
    ADD_FAILURE() << "no exception";
  } catch (const ElibxmlError& e) {
    // libxml2's message, its line feeds as CR LF, then file, line and column,
    // then the extra strings of the record.
    EXPECT_TRUE(std::regex_search(e.Message(),
                                  std::regex("^Opening and ending tag mismatch: b line 2 and a\r\n"
                                             " in file  line 2 column \\d+\r\nb\r\na$")))
        << e.Message();
  }
  EXPECT_EQ(doc->GetXmlDoc(), nullptr);
  EXPECT_THROW(doc->GetRoot(), EAssertionFailed);
}

TEST(LibXMLDocument, FileAndStreamLoads) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("in.xml"), "<?xml version=\"1.0\"?><r a=\"1\">t\xC3\xA9</r>");
  auto doc = CreateLibXMLDoc();
  doc->LoadFromFile(temp.File("in.xml"));
  EXPECT_EQ(doc->GetRoot()->GetText(), "t\xC3\xA9");
  TStringStream stream("<s><t/></s>");
  doc->LoadFromStream(stream);
  EXPECT_EQ(doc->GetRoot()->GetName(), "s");
}

// --- navigation and building ---------------------------------------------------

TEST(LibXMLNode, NamesAttributesAndText) {
  auto doc = LoadedDocument(
      "<r xmlns:p='urn:p'><p:e p:a='1' a='2' b='3'>first<c/>second</p:e><c/><p:c/><c id='x'/></r>");
  ILibxmlNodePtr e = doc->GetRoot()->FindChildByName("p:e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetLocalName(), "e");
  EXPECT_EQ(e->GetNamespaceURI(), "urn:p");
  EXPECT_EQ(e->GetAttribute("p:a"), "1");
  EXPECT_EQ(e->GetAttribute("a"), "2");  // only by the qualified name
  EXPECT_EQ(e->GetAttribute("q"), "");
  EXPECT_EQ(e->GetAttributeCount(), 3);
  EXPECT_EQ(e->GetAttributeItem(0)->GetName(), "p:a");
  EXPECT_EQ(e->GetAttributeItem(0)->GetLocalName(), "a");
  EXPECT_EQ(e->GetText(), "first");
  EXPECT_EQ(doc->GetRoot()->FindChild("e", 0)->GetName(), "p:e");
  EXPECT_EQ(doc->GetRoot()->FindChild("c", 1)->GetName(), "p:c");
  EXPECT_EQ(doc->GetRoot()->FindChild("c", 2)->GetAttribute("id"), "x");
  EXPECT_EQ(doc->GetRoot()->FindChild("c", 3), nullptr);

  ILibxmlIteratorPtr iterator = doc->GetRoot()->GetIterator();
  std::string names;
  ILibxmlNodePtr node;
  for (int guard = 0; guard < 10 && iterator->Next(node); ++guard) names += node->GetName() + ",";
  EXPECT_EQ(names, "p:e,c,p:c,c,");
  EXPECT_FALSE(iterator->Next(node));
  EXPECT_EQ(node, nullptr);
}

TEST(LibXMLNode, BuildingAndPaths) {
  auto doc = CreateLibXMLDocWithRoot("root", "urn:d");
  ILibxmlNodePtr root = doc->GetRoot();
  EXPECT_EQ(root->GetNamespaceURI(), "");
  root->SetValue("a/b@c", "v");
  EXPECT_EQ(root->GetValue("a/b@c"), "v");
  EXPECT_EQ(root->GetValue("a/x"), "");
  root->SetValue("/a//d", "t");
  root->SetValue("a/d", "u");
  EXPECT_EQ(root->GetValue("a/d"), "tu");
  EXPECT_EQ(root->GetNode(""), root);
  EXPECT_EQ(root->GetNode("a/b")->GetName(), "b");
  EXPECT_EQ(root->GetNode("a/q"), nullptr);

  ILibxmlNodePtr child = root->AddChild("p:item", "urn:p", "p");
  EXPECT_EQ(child->GetNamespaceURI(), "");
  EXPECT_EQ(child->GetXML(), "<p:item xmlns:p=\"urn:p\"/>");
  child->AddAttribute("x", "1");
  child->AddAttribute("x", "2");
  EXPECT_EQ(child->GetAttributeCount(), 2);
  child->SetAttribute("x", "3");
  EXPECT_EQ(child->GetAttribute("x"), "3");
  child->AddText("a&b");
  child->AddText("<c>");
  EXPECT_EQ(child->GetText(), "a&b<c>");
  EXPECT_EQ(root->GetChildElementCount(), 2);

  auto other = LoadedDocument("<imported k='v'><deep/></imported>");
  ILibxmlNodePtr imported = root->ImportNode(other->GetRoot());
  other.reset();  // the copy belongs to this document
  EXPECT_EQ(imported->GetXML(), "<imported k=\"v\"><deep/></imported>");
  EXPECT_EQ(root->GetChildElementCount(), 3);
  root->ClearContent();
  EXPECT_EQ(root->GetChildElementCount(), 0);
  EXPECT_EQ(doc->SaveToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root xmlns=\"urn:d\"/>\n");
}

TEST(LibXMLNode, IndentedRendering) {
  auto doc = LoadedDocument("<a x='1' y='&lt;'>t<b><c/></b><d>v</d></a>");
  EXPECT_EQ(doc->GetRoot()->GetIndentedXML(0),
            "<a x=\"1\" y=\"<\">t\r\n  <b>\r\n    <c />\r\n  </b>\r\n  <d>v</d>\r\n</a>");
}

// --- canonical XML ---------------------------------------------------------------

TEST(LibXMLNode, CanonicalXmlEqualsXmllintExclusiveCanonicalisation) {
  test::TTempFolder temp;
  const std::string source =
      "<?xml version=\"1.0\"?>\n"
      "<r:root xmlns:r=\"urn:r\" xmlns:unused=\"urn:u\" xmlns=\"urn:d\" b=\"2\" a=\"1\">\n"
      "  <item  k='&apos;v&apos;' r:z=\"3\">text &amp; more<![CDATA[<cdata>]]></item>\n"
      "  <empty/>\n"
      "</r:root>";
  test::WriteFileBytes(temp.File("c14n.xml"), source);
  const test::TProcessResult oracle =
      test::RunProcess({"xmllint", "--nonet", "--exc-c14n", temp.File("c14n.xml")});
  ASSERT_EQ(oracle.ExitCode, 0) << oracle.Errors;
  EXPECT_EQ(LoadedDocument(source)->GetRoot()->GetCanonicalXML(), oracle.Output);
}

TEST(LibXMLNode, CanonicalXmlDropsCommentsAndUnusedNamespaces) {
  auto doc = LoadedDocument("<r xmlns:a='urn:a' xmlns:b='urn:b'><a:x><!-- c --><y/></a:x></r>");
  EXPECT_EQ(doc->GetRoot()->FindChild("x")->GetCanonicalXML(),
            "<a:x xmlns:a=\"urn:a\"><y></y></a:x>");
}

// --- saving --------------------------------------------------------------------

TEST(LibXMLDocument, SavingToStringStreamAndFile) {
  test::TTempFolder temp;
  auto doc = LoadedDocument("<r>caf\xC3\xA9</r>");
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xC3\xA9</r>\n";
  EXPECT_EQ(doc->SaveToString(), text);
  TStringStream stream;
  EXPECT_EQ(doc->SaveToStream(stream), 0);
  EXPECT_EQ(stream.DataString(), text);
  doc->SaveToFile(temp.File("out.xml"));
  EXPECT_EQ(test::ReadFileBytes(temp.File("out.xml")), text);
  // This thread has loaded, so libxml2's report of the failed open raises.
  EXPECT_THROW(doc->SaveToFile(temp.File("missing/out.xml")), ElibxmlError);
}

// --- what outside documents cannot do ------------------------------------------------

TEST(LibXMLDocument, ExternalEntitiesAndDtdsDoNotReadLocalFiles) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("secret.txt"), "TOPSECRET");
  test::WriteFileBytes(temp.File("evil.dtd"),
                       "<!ENTITY leak SYSTEM \"file://" + temp.File("secret.txt") + "\">");
  const std::string entity =
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + temp.File("secret.txt") + "\">]><r>&x;</r>";
  const std::string dtd =
      "<!DOCTYPE r SYSTEM \"file://" + temp.File("evil.dtd") + "\"><r>&leak;</r>";
  for (const std::string& text : {entity, dtd}) {
    auto doc = CreateLibXMLDoc();
    try {
      doc->LoadFromString(text);
    } catch (const ElibxmlError&) {
      continue;  // refusing the reference outright is fine too
    }
    EXPECT_EQ(doc->SaveToString().find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(CreateLibxmlXPath(doc)->EvaluateString("/r").find("TOPSECRET"), std::string::npos);
  }
}

TEST(LibXMLDocument, XHTMLWithNamedEntitiesButNoOtherDtd) {
  auto doc = CreateLibXMLDoc();
  doc->LoadXHTML(
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>a&nbsp;b&euro;&lt;</body></html>");
  EXPECT_EQ(CreateLibxmlXPath(doc)->EvaluateString("/*"),
            "a\xC2\xA0"
            "b\xE2\x82\xAC<");

  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("secret.dtd"), "<!ENTITY leak \"TOPSECRET\">");
  auto other = CreateLibXMLDoc();
  try {
    other->LoadXHTML("<!DOCTYPE html SYSTEM \"" + temp.File("secret.dtd") +
                     "\"><html>&leak;</html>");
    EXPECT_EQ(other->SaveToString().find("TOPSECRET"), std::string::npos);
  } catch (const ElibxmlError&) {
    // the undefined entity is reported: the DTD was not read
  }
  // Ordinary file loads still work once the XHTML loader is installed.
  test::WriteFileBytes(temp.File("plain.xml"), "<plain/>");
  other->LoadFromFile(temp.File("plain.xml"));
  EXPECT_EQ(other->GetRoot()->GetName(), "plain");
}

TEST(LibXMLDocument, BuiltInXhtmlEntitiesMatchTheHtmlEntitySets) {
  const std::string& dtd = libxml_detail::XHTMLStrictDTD();
  const std::regex declaration("<!ENTITY (\\w+) \"&#(?:38;#)?(\\d+);\">");
  int count = 0;
  for (std::sregex_iterator it(dtd.begin(), dtd.end(), declaration), end; it != end;
       ++it, ++count) {
    const std::string name = (*it)[1];
    const unsigned code = static_cast<unsigned>(std::stoul((*it)[2]));
    const htmlEntityDesc* known = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
    if (name == "apos") {
      EXPECT_EQ(code, 39u);
      continue;
    }
    ASSERT_NE(known, nullptr) << name;
    EXPECT_EQ(code, known->value) << name;
  }
  EXPECT_EQ(count, 253);
  EXPECT_NE(dtd.find("xhtml-lat1.ent"), std::string::npos);
}

// --- diagnostics per thread ------------------------------------------------------

TEST(LibXMLDiagnostics, RaiseOnlyOnThreadsThatHaveLoaded) {
  auto doc = LoadedDocument("<r><a/></r>");
  bool raisedBefore = false, raisedAfter = false;
  ILibxmlNodePtr before;
  std::thread worker([&] {
    auto xpath = CreateLibxmlXPath(doc);
    try {
      before = xpath->SelectNode("//undeclared:a");
    } catch (const ElibxmlError&) {
      raisedBefore = true;
    }
    auto loaded = CreateLibXMLDoc();
    loaded->LoadFromString("<x/>");
    try {
      xpath->SelectNode("//undeclared:a");
    } catch (const ElibxmlError& e) {
      raisedAfter = e.Message().find("Undefined namespace prefix") != std::string::npos;
    }
  });
  worker.join();
  EXPECT_FALSE(raisedBefore);
  EXPECT_EQ(before, nullptr);
  EXPECT_TRUE(raisedAfter);
}

TEST(LibXMLDiagnostics, UTF8PCharToWide) {
  EXPECT_EQ(UTF8PCharToWide(nullptr), u"");
  EXPECT_EQ(UTF8PCharToWide(""), u"");
  EXPECT_EQ(UTF8PCharToWide("a\xC3\xA9\xE2\x82\xAC"), u"a\u00e9\u20ac");
  EXPECT_EQ(UTF8PCharToWide("bad \xC3"), u"");
  EXPECT_EQ(UTF8PCharToWide("\xF0\x9F\x98\x80"), u"");  // four-byte sequences are refused
}

// --- lists ---------------------------------------------------------------------

TEST(LibXMLLists, NamedEntriesFollowTheirMembers) {
  auto doc = LoadedDocument("<r><a/><b/><c/></r>");
  ILibxmlNodeListPtr list = CreateLibxmlNodeList();
  ILibxmlNodeListPtr children = doc->GetRoot()->GetChildElements();
  list->AddNamed("First", children->Get(0));
  list->Add(children->Get(1));
  list->AddNamed("third", children->Get(2));
  list->AddNamed("FIRST", children->Get(1));
  EXPECT_EQ(list->IndexOfName("first"), 0);
  EXPECT_EQ(list->IndexOfName("Third"), 2);
  EXPECT_EQ(list->IndexOfName("none"), -1);
  EXPECT_EQ(list->GetNode(2)->GetName(), "c");
  list->Delete(0);
  EXPECT_EQ(list->IndexOfName("third"), 1);
  EXPECT_EQ(list->IndexOfName("first"), 2);
  EXPECT_THROW(list->Get(9), EListError);

  ILibxmlDocumentListPtr documents = CreateLibxmlDocumentList();
  documents->AddNamed("Main", doc);
  EXPECT_EQ(documents->GetDocument(documents->IndexOfName("main")), doc);
}

}  // namespace
}  // namespace kx
