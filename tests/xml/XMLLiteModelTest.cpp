// The XMLLite tree: value nodes, typed access per node kind, attributes and
// their escaping, lists, searches, cloning, inner XML and namespaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "support/Exceptions.h"
#include "xml/XMLLite.h"

namespace kx {
namespace {

TEST(XMLLiteModel, ValueNodeIsTheLastTextOrCDataChild) {
  TXMLNode element("e");
  element.AddText("a");
  element.AddComment("c");
  auto* cdata = element.AppendChild(std::make_unique<TXMLCDATANode>("b&amp;"));
  EXPECT_EQ(element.ReadString(), "b&amp;");  // CDATA text is not unescaped
  element.RemoveChild(cdata);
  EXPECT_EQ(element.ChildCount(), 2);
  EXPECT_EQ(element.ReadString(), "a");
}

TEST(XMLLiteModel, TypedReadsWithoutValueNode) {
  TXMLNode element("e");
  EXPECT_THROW(element.ReadInteger(), EXMLNodeValue);
  EXPECT_THROW(element.ReadBoolean(), EXMLNodeValue);
  EXPECT_THROW(element.ReadDateTime(), EXMLNodeValue);
  EXPECT_EQ(element.ReadString(), "");
  EXPECT_TRUE(element.ReadBytes().empty());
  EXPECT_EQ(element.ReadIntegerDef(7), 7);
  EXPECT_EQ(element.ReadDateTimeDef(3.5), 3.5);
  element.WriteInteger(5);
  ASSERT_EQ(element.ChildCount(), 1);
  EXPECT_EQ(element.Children()->GetItem(0)->ReadRaw(), "5");
  EXPECT_EQ(element.Children()->GetItem(0)->Parent(), nullptr);
  EXPECT_EQ(element.ReadInteger(), 5);
}

TEST(XMLLiteModel, TypedValuesRoundTrip) {
  TXMLNode element("e");
  element.WriteBoolean(true);
  EXPECT_EQ(element.ReadRaw(), "true");
  EXPECT_TRUE(element.ReadBoolean());
  element.WriteRaw("Yes");
  EXPECT_TRUE(element.ReadBoolean());
  element.WriteRaw("0");
  EXPECT_FALSE(element.ReadBoolean());
  element.WriteInt64(-9000000000LL);
  EXPECT_EQ(element.ReadInt64(), -9000000000LL);
  element.WriteFloat(1.5);
  EXPECT_EQ(element.ReadRaw(), "1.5");
  EXPECT_DOUBLE_EQ(element.ReadFloat(), 1.5);
  element.WriteDateTime(EncodeDate(2024, 1, 31));
  EXPECT_EQ(element.ReadRaw(), "2024-01-31");
  EXPECT_DOUBLE_EQ(element.ReadDateTime(), EncodeDate(2024, 1, 31));
  element.WriteBytes(TBytes{0, 1, 2, 255});
  EXPECT_EQ(element.ReadRaw(), "AAEC/w==");
  element.WriteRaw("AAEC\r\n/w==");
  EXPECT_EQ(element.ReadBytes(), (TBytes{0, 1, 2, 255}));
  element.WriteRaw("AAE");
  EXPECT_THROW(element.ReadBytes(), Exception);
  element.WriteRaw("1z");
  EXPECT_THROW(element.ReadInteger(), EConvertError);
  EXPECT_EQ(element.ReadIntegerDef(-1), -1);
  EXPECT_DOUBLE_EQ(element.ReadFloatDef(2.5), 2.5);
  // Only one value node is ever used.
  EXPECT_EQ(element.ChildCount(), 1);
}

TEST(XMLLiteModel, StringsAreEscapedWhenWrittenAndUnescapedWhenRead) {
  TXMLNode element("e");
  element.WriteString("x<y & \"z\"");
  EXPECT_EQ(element.ReadRaw(), "x&lt;y &amp; &quot;z&quot;");
  EXPECT_EQ(element.ReadString(), "x<y & \"z\"");
  element.WriteWideString(u"\u20ac<");
  EXPECT_EQ(element.ReadRaw(), "\xE2\x82\xAC&lt;");
  EXPECT_EQ(element.ReadWideString(), u"\u20ac<");
}

TEST(XMLLiteModel, CommentAndCDataNodesLimitTypedAccess) {
  TXMLCommentNode comment("12");
  EXPECT_THROW(comment.ReadInteger(), EXMLNotSupported);
  comment.WriteInteger(3);
  EXPECT_EQ(comment.Text(), "3");
  comment.WriteString("a<b");
  EXPECT_EQ(comment.Text(), "a&lt;b");
  EXPECT_EQ(comment.Name(), "#comment");
  comment.SetName("other");
  EXPECT_EQ(comment.Name(), "#comment");

  TXMLCDATANode cdata("12");
  EXPECT_THROW(cdata.ReadBoolean(), EXMLNotSupported);
  EXPECT_THROW(cdata.WriteInteger(1), EXMLNotSupported);
  cdata.WriteString("a<b");
  EXPECT_EQ(cdata.Text(), "a<b");
  EXPECT_EQ(cdata.ReadString(), "a<b");
  cdata.WriteWideString(u"\u00e9");
  EXPECT_EQ(cdata.Text(), "\xC3\xA9");
  EXPECT_EQ(cdata.GetElementCount(), 0);

  TXMLTextNode text("t");
  EXPECT_THROW(text.SetAttribute("a", "b"), EXMLAttributeNotSupported);
  EXPECT_EQ(text.GetAttribute("a"), "");
  EXPECT_FALSE(text.HasAttribute("a"));
  EXPECT_EQ(text.IndexOfChild("x"), -1);
  EXPECT_EQ(text.FindNode("x"), nullptr);
  EXPECT_THROW(text.AddChild("x"), EXMLNotSupported);
}

TEST(XMLLiteModel, AttributesEscapeAndDecode) {
  TXMLNode element("e");
  TXMLAttribute* attribute = element.AddAttribute("a", "x<y");
  EXPECT_EQ(attribute->StoredValue(), "x&lt;y");
  EXPECT_EQ(attribute->Parent(), &element);
  EXPECT_EQ(element.GetAttribute("a"), "x<y");
  element.AddAttributeRaw("r", "&amp;");
  EXPECT_EQ(element.GetAttribute("r"), "&");
  element.AddAttributeInt("i", -3);
  element.AddAttributeInt64("j", 1LL << 40);
  element.AddAttributeFloat("f", 0.25);
  EXPECT_EQ(element.GetAttribute("j"), "1099511627776");
  EXPECT_EQ(element.GetAttribute("f"), "0.25");
  EXPECT_EQ(element.AttributeCount(), 5);

  EXPECT_EQ(test::MessageOf<EXMLDuplicateAttribute>([&] { element.AddAttribute("a", "other"); }),
            "Invalid XML. Duplicate attribute \"a\" found.");
  EXPECT_EQ(element.GetAttribute("a"), "x<y");
  EXPECT_EQ(element.AttributeCount(), 5);

  element.SetAttribute("a", "\"q\"");
  EXPECT_EQ(element.Attributes()->Find("a")->StoredValue(), "&quot;q&quot;");
  element.SetAttribute("new", "<");
  EXPECT_EQ(element.Attributes()->Find("new")->StoredValue(), "&lt;");
  EXPECT_EQ(element.Attributes()->Find("new")->Parent(), nullptr);
  element.Attributes()->Remove("i");
  element.Attributes()->Remove("absent");
  EXPECT_FALSE(element.HasAttribute("i"));
  EXPECT_EQ(element.AttributeCount(), 5);
  EXPECT_EQ(element.Attributes()->Name(), "#attributes");
}

TEST(XMLLiteModel, Utf8ModeAppliesOnlyToNodesThatReferToTheDocument) {
  TXMLDoc doc;
  doc.UTF8 = true;
  TXMLNode* root = doc.GetRoot();
  root->SetDocument(&doc);
  TXMLAttribute* attribute = root->AddAttribute("a", "");
  attribute->SetDocument(&doc);
  attribute->SetValue("caf\xE9<");
  EXPECT_EQ(attribute->StoredValue(), "caf\xC3\xA9&lt;");
  EXPECT_EQ(attribute->GetValue(), "caf\xE9<");

  // A text node appended through AppendChild takes the parent's document.
  TXMLNode* text = root->AppendChild(std::make_unique<TXMLTextNode>());
  text->WriteString("\xE9");
  EXPECT_EQ(text->ReadRaw(), "\xC3\xA9");
  EXPECT_EQ(text->ReadString(), "\xE9");
  text->WriteWideString(u"\u20ac");
  EXPECT_EQ(text->ReadWideString(), u"\u20ac");

  // The value node made by a typed setter refers to no document.
  TXMLNode* child = root->AddChild("c");
  child->WriteString("\xC3\xA9");
  EXPECT_EQ(child->ReadRaw(), "\xC3\xA9");
}

TEST(XMLLiteModel, NodeListsKeepElementsInStep) {
  TXMLNode element("e");
  element.AddText("t");
  TXMLNode* a = element.AddChild("a");
  element.AddComment("c");
  TXMLNode* b = element.AddChild("b");
  EXPECT_EQ(element.ChildCount(), 4);
  EXPECT_EQ(element.GetElementCount(), 2);
  EXPECT_EQ(element.IndexOfChild("b"), 1);
  EXPECT_EQ(element.IndexOf(b), 3);
  EXPECT_EQ(element.IndexOfChildFrom("a", 1), -1);

  TXMLNodeList* children = element.Children();
  children->Insert(0, TXMLNode::Create("z"));
  EXPECT_EQ(children->GetElement(0)->Name(), "z");
  EXPECT_EQ(element.IndexOfChild("b"), 2);
  std::unique_ptr<TXMLNode> extracted = children->Extract(children->IndexOf(a));
  EXPECT_EQ(extracted.get(), a);
  EXPECT_EQ(extracted->Parent(), nullptr);
  EXPECT_EQ(element.GetElementCount(), 2);
  EXPECT_EQ(children->Remove(a), -1);
  EXPECT_EQ(children->Remove(b), 3);
  EXPECT_EQ(element.GetElementCount(), 1);
  EXPECT_THROW(children->Add(nullptr), EAssertionFailed);
  EXPECT_THROW(children->GetItem(99), EListError);
  children->Clear();
  EXPECT_EQ(element.ChildCount(), 0);
  EXPECT_EQ(element.GetElementCount(), 0);
}

TEST(XMLLiteModel, HasContentDecidesBetweenShortAndLongForm) {
  TXMLNode element("e");
  EXPECT_EQ(element.GetXML(), "<e />");
  element.WriteString("");
  EXPECT_EQ(element.GetXML(), "<e />");  // an empty text node is no content
  element.Children()->Clear();
  element.AddComment("c");
  EXPECT_EQ(element.GetXML(), "<e><!--c--></e>");
  TXMLNode forced("f", true);
  EXPECT_EQ(forced.GetXML(), "<f></f>");
}

// A tree for the searches:
// <r id="root"><a id="1" k="v"><b id="2" k="w"/></a><b id="3" k="v"/>text</r>
std::unique_ptr<TXMLNode> SearchTree() {
  auto root = TXMLNode::Create("r");
  root->AddAttribute("id", "root");
  TXMLNode* a = root->AddChild("a");
  a->AddAttribute("id", "1");
  a->AddAttribute("k", "v");
  TXMLNode* inner = a->AddChild("b");
  inner->AddAttribute("id", "2");
  inner->AddAttribute("k", "w");
  TXMLNode* b = root->AddChild("b");
  b->AddAttribute("id", "3");
  b->AddAttribute("k", "v");
  root->AddText("text");
  return root;
}

TEST(XMLLiteModel, Searches) {
  auto root = SearchTree();
  TXMLNode* a = root->FindChild("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(root->FindChild("b")->GetAttribute("id"), "3");
  EXPECT_EQ(root->FindNode("b")->GetAttribute("id"), "2");  // pre-order: inside a first
  EXPECT_EQ(root->FindNode("r"), nullptr);                  // never the node itself
  EXPECT_EQ(root->FindById("root"), root.get());
  EXPECT_EQ(root->FindById("2")->Name(), "b");
  EXPECT_EQ(root->FindById("none"), nullptr);
  EXPECT_EQ(root->FindChildWithAttribute("b", "k", "v")->GetAttribute("id"), "3");
  EXPECT_EQ(root->FindChildWithAttribute("b", "k", "w"), nullptr);
  EXPECT_EQ(root->FindElementByAttribute("k", "w", false), nullptr);
  EXPECT_EQ(root->FindElementByAttribute("k", "w", true)->GetAttribute("id"), "2");
  EXPECT_EQ(root->FindElementByAttribute("missing", "", false), a);  // absent counts as empty
  EXPECT_EQ(root->FindNodeWithAttribute("r", "id", "root"), root.get());
  EXPECT_EQ(root->FindNodeWithAttribute("b", "k", "v")->GetAttribute("id"), "3");
  std::vector<TXMLNode*> found;
  root->CollectElementsByName("b", found, false);
  EXPECT_EQ(found.size(), 1u);
  found.clear();
  root->CollectElementsByName("b", found, true);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->GetAttribute("id"), "2");
  EXPECT_EQ(found[1]->GetAttribute("id"), "3");
  EXPECT_EQ(root->GetOrAddChild("a"), a);
  EXPECT_EQ(root->GetOrAddChild("n")->Parent(), root.get());
}

TEST(XMLLiteModel, CloneKeepsValueTextAndElementsOnly) {
  auto root = TXMLNode::Create("r", true);
  root->AddAttribute("x", "1");
  root->AddText("v");
  root->AddComment("c");
  root->AddChild("a")->AddAttribute("y", "2");
  root->AddChild("b")->WriteString("t");

  auto shallow = root->Clone(false, true);
  EXPECT_EQ(shallow->GetXML(), "<r x=\"1\">v</r>");
  auto deep = root->Clone(true, false);
  EXPECT_EQ(deep->GetXML(), "<r>v<a /><b>t</b></r>");
  EXPECT_FALSE(deep->ForceCloseTag());
  EXPECT_EQ(deep->FindChild("a")->Parent(), deep.get());
}

TEST(XMLLiteModel, InnerXml) {
  auto root = TXMLNode::Create("r");
  root->AddChild("old");
  root->SetInnerXML("<a x='1'>t</a><!--c--><b/>");
  EXPECT_EQ(root->GetInnerXML(), "<a x=\"1\">t</a><!--c--><b />");
  EXPECT_EQ(root->FindChild("a")->Parent(), root.get());
  // Text that does not read leaves the children as they were.
  EXPECT_THROW(root->SetInnerXML("<a>"), EXMLParseError);
  EXPECT_EQ(root->GetInnerXML(), "<a x=\"1\">t</a><!--c--><b />");

  TXMLTextNode text("t");
  try {
    text.SetInnerXML("<a/>");
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Only available on Non DOM Nodes (lib\\XML\\XMLLite, line ", 0), 0u)
        << e.Message();
  }
}

TEST(XMLLiteModel, NamespacesAreLookedUpThroughTheParents) {
  TXMLDoc doc;
  doc.LoadFromString(
      "<r xmlns='urn:d' xmlns:p='urn:p'><p:a q:x='1' y='2' xmlns:q='urn:q'><b "
      "xmlns=''/></p:a></r>");
  TXMLNode* a = doc.GetRoot()->FindChild("p:a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetPrefix(), "p");
  EXPECT_EQ(a->GetNamespaceURI(), "urn:p");
  EXPECT_EQ(doc.GetRoot()->GetNamespaceURI(), "urn:d");
  EXPECT_EQ(a->Attributes()->Find("q:x")->GetNamespaceURI(), "urn:q");
  EXPECT_EQ(a->Attributes()->Find("y")->GetNamespaceURI(), "urn:p");  // the element's
  // An explicitly empty declaration does not stop the walk.
  EXPECT_EQ(a->FindChild("b")->GetNamespaceURI(), "urn:d");
  EXPECT_EQ(a->LookupNamespace("none"), "");
}

}  // namespace
}  // namespace kx
