// The own DOM over XMLLite: the DOM object and its namespaces, the document
// node, and the node, element, attribute and character-data wrappers with
// their ownership rules.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "xml/DOMLite.h"
#include "xml/XMLLite.h"

namespace kx {
namespace {

IkxDOMPtr LoadedDOM(const std::string& text) {
  IkxDOMPtr dom = CreateDOM();
  dom->LoadFromString(text);
  return dom;
}

void ExpectDOMError(const std::function<void()>& action, uint8_t code, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no exception";
  } catch (const EDOMException& e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Message(), message);
  }
}

// --- the DOM object ------------------------------------------------------------

TEST(DOMObject, NamespacesLiveOnTheRoot) {
  IkxDOMPtr dom = CreateDOM();
  IkxDocumentPtr doc = dom->GetDocument();
  EXPECT_EQ(dom->GetDocument(), doc);
  doc->createElementNS("urn:u", "p:a");
  doc->createElementNS("urn:other", "p:b");
  EXPECT_EQ(dom->GetNamespaceURI("p"), "urn:u");
  EXPECT_EQ(dom->GetXMLDoc()->GetRoot()->AttributeCount(), 1);
  EXPECT_EQ(dom->GetPrefixForNamespace("urn:u"), "p");
  EXPECT_EQ(dom->GetPrefixForNamespace("urn:none"), "");
  EXPECT_EQ(dom->GetNamespaceURI(""), "");

  IkxDOMPtr withDefault = LoadedDOM("<r xmlns='urn:d' xmlns:q='urn:q'/>");
  EXPECT_EQ(withDefault->GetPrefixForNamespace("urn:d"), "");
  EXPECT_EQ(withDefault->GetPrefixForNamespace("urn:q"), "q");
}

TEST(DOMObject, FindParentOnlyFindsElements) {
  IkxDOMPtr dom = LoadedDOM("<r><a><b/>text</a></r>");
  TXMLNode* root = dom->GetXMLDoc()->GetRoot();
  TXMLNode* a = root->FindChild("a");
  EXPECT_EQ(dom->FindParent(root), nullptr);
  EXPECT_EQ(dom->FindParent(a), root);
  EXPECT_EQ(dom->FindParent(a->FindChild("b")), a);
  EXPECT_EQ(dom->FindParent(a->Children()->GetItem(1)), nullptr);  // a text node
}

TEST(DOMObject, LoadSaveAndText) {
  test::TTempFolder temp;
  IkxDOMPtr dom = LoadedDOM("<?xml version='1.0' encoding='utf-8'?><r a='1'>t</r>");
  const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r a=\"1\">t</r>";
  EXPECT_EQ(dom->GetXML(), expected);
  dom->SaveToFile(temp.File("dom.xml"));
  IkxDOMPtr again = CreateDOM();
  again->LoadFromFile(temp.File("dom.xml"));
  EXPECT_EQ(again->GetXML(), expected);
}

// --- the document node -------------------------------------------------------------

TEST(DOMDocument, ActsOnTheRootElement) {
  IkxDOMPtr dom = LoadedDOM("<r id='top'><a id='x'><b id='y'/></a><b/></r>");
  IkxDocumentPtr doc = dom->GetDocument();
  EXPECT_EQ(doc->nodeName(), "r");
  EXPECT_EQ(doc->nodeType(), 1);
  EXPECT_EQ(doc->childNodes()->length(), 2);
  EXPECT_EQ(doc->documentElement()->GettagName(), "r");
  EXPECT_EQ(doc->getElementById("y")->GettagName(), "b");
  EXPECT_EQ(doc->getElementById("top")->GettagName(), "r");
  EXPECT_EQ(doc->getElementById("none"), nullptr);
  EXPECT_EQ(doc->getElementsByTagName("b")->length(), 2);
  EXPECT_EQ(doc->parentNode(), nullptr);
  EXPECT_EQ(doc->doctype(), nullptr);
  EXPECT_EQ(doc->createDocumentFragment(), nullptr);
  EXPECT_FALSE(doc->implementation()->hasFeature("Core", "2.0"));

  ExpectDOMError([&] { doc->createCDATASection("x"); }, 9, "CData not currently supported");
  ExpectDOMError([&] { doc->createEntityReference("x"); }, 9,
                 "Entity Reference not currently supported");
  ExpectDOMError([&] { doc->createProcessingInstruction("x", "y"); }, 9,
                 "Processing Instruction not currently supported");
  ExpectDOMError([&] { doc->implementation()->createDocumentType("x", "", ""); }, 9,
                 "Not Implemented");
}

TEST(DOMDocument, CreateDocumentResetsTheSingleDocument) {
  IkxDOMPtr dom = LoadedDOM("<?xml version='1.0'?><old a='1'><x/></old>");
  IkxDocumentPtr doc = dom->GetDocument();
  EXPECT_EQ(doc->implementation()->createDocument("", "fresh", nullptr), nullptr);
  EXPECT_EQ(doc->nodeName(), "fresh");
  EXPECT_EQ(dom->GetXML(), "<?xml version=\"1.0\"?>\n<fresh />");
  doc->implementation()->createDocument("urn:x", "html", nullptr);
  EXPECT_EQ(dom->GetXML(), "<?xml version=\"1.0\"?>\n<html xmlns=\"urn:x\" />");
}

TEST(DOMDocument, BuildingXhtml) {
  IkxDOMPtr dom = CreateDOM();
  IkxDocumentPtr doc = dom->GetDocument();
  doc->implementation()->createDocument("http://www.w3.org/1999/xhtml", "html", nullptr);
  IkxElementPtr body = doc->createElement("body");
  EXPECT_TRUE(body->GetOwnsNode());
  IkxElementPtr p = doc->createElement("p");
  p->setAttribute("class", "a&b");
  p->appendChild(doc->createTextNode("x &lt; y"));
  body->appendChild(p);
  body->appendChild(doc->createComment("note"));
  doc->appendChild(body);
  EXPECT_FALSE(body->GetOwnsNode());
  EXPECT_EQ(dom->GetXML(),
            "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p "
            "class=\"a&amp;b\">"
            "x &lt; y</p><!--note--></body></html>");
}

// --- nodes ---------------------------------------------------------------------

TEST(DOMNode, ChildrenOfEveryKind) {
  IkxDOMPtr dom = LoadedDOM("<r><a>x<!--c--><b/></a></r>");
  IkxElementPtr a =
      std::dynamic_pointer_cast<IkxElement>(dom->GetDocument()->getElementsByTagName("a")->item(0));
  ASSERT_NE(a, nullptr);
  IkxNodeListPtr children = a->childNodes();
  ASSERT_EQ(children->length(), 3);
  EXPECT_EQ(children->item(0)->nodeName(), "#text");
  EXPECT_EQ(children->item(0)->nodeType(), 1);
  EXPECT_EQ(children->item(0)->nodeValue(), "x");
  EXPECT_EQ(children->item(1)->nodeName(), "#comment");
  EXPECT_EQ(children->item(3), nullptr);
  IkxNodePtr b = a->lastChild();
  EXPECT_EQ(b->nodeName(), "b");
  EXPECT_EQ(b->firstChild(), nullptr);
  EXPECT_FALSE(b->hasChildNodes());
  EXPECT_EQ(b->previousSibling()->nodeName(), "#comment");
  EXPECT_EQ(b->nextSibling(), nullptr);
  EXPECT_EQ(a->firstChild()->previousSibling(), nullptr);
  EXPECT_EQ(b->parentNode()->nodeName(), "a");
  EXPECT_EQ(b->parentNode()->parentNode()->nodeName(), "r");
  EXPECT_EQ(b->ownerDocument(), dom->GetDocument());
  EXPECT_FALSE(b->isSupported("Core", "2.0"));
}

TEST(DOMNode, InsertRemoveAndReplaceMoveOwnership) {
  IkxDOMPtr dom = LoadedDOM("<r><a/><b/><c/></r>");
  IkxDocumentPtr doc = dom->GetDocument();
  IkxNodePtr c = doc->childNodes()->item(2);
  IkxElementPtr fresh = doc->createElement("n");
  doc->insertBefore(fresh, c);
  EXPECT_EQ(doc->childNodes()->item(2)->nodeName(), "n");
  EXPECT_EQ(doc->childNodes()->item(3)->nodeName(), "c");
  ExpectDOMError([&] { doc->insertBefore(doc->createElement("x"), doc->createElement("y")); }, 8,
                 "refChild not found");

  IkxNodePtr a = doc->childNodes()->item(0);
  a->appendChild(doc->createElement("deep"));
  EXPECT_EQ(doc->removeChild(a), a);
  EXPECT_TRUE(a->GetOwnsNode());
  EXPECT_EQ(dom->GetXMLDoc()->GetRoot()->GetXML(), "<r><b /><n /><c /></r>");
  // The removed subtree lives on in its wrapper and can be appended elsewhere.
  IkxNodePtr b = doc->childNodes()->item(0);
  b->appendChild(a);
  EXPECT_FALSE(a->GetOwnsNode());
  EXPECT_EQ(dom->GetXMLDoc()->GetRoot()->GetXML(), "<r><b><a><deep /></a></b><n /><c /></r>");

  IkxElementPtr replacement = doc->createElement("z");
  EXPECT_EQ(doc->replaceChild(replacement, c), c);
  EXPECT_TRUE(c->GetOwnsNode());
  EXPECT_FALSE(replacement->GetOwnsNode());
  EXPECT_EQ(dom->GetXMLDoc()->GetRoot()->GetXML(), "<r><b><a><deep /></a></b><n /><z /></r>");
  // Moving a node that is already in the tree moves it.
  doc->appendChild(a);
  EXPECT_EQ(dom->GetXMLDoc()->GetRoot()->GetXML(), "<r><b /><n /><z /><a><deep /></a></r>");
  // A node cannot go inside itself.
  ExpectDOMError([&] { a->firstChild()->appendChild(a); }, 3,
                 "A node cannot be appended inside itself");
  ExpectDOMError([&] { a->SetOwnsNode(true); }, 15,
                 "Node ownership changes only with the tree operations");
  EXPECT_NO_THROW(a->SetOwnsNode(false));
}

TEST(DOMNode, CloneAndPrefix) {
  IkxDOMPtr dom = LoadedDOM("<r><p:a x='1'>v<b/></p:a></r>");
  IkxNodePtr a = dom->GetDocument()->firstChild();
  EXPECT_EQ(a->prefix(), "p");
  EXPECT_EQ(a->localName(), "a");
  IkxNodePtr clone = a->cloneNode(true);
  EXPECT_TRUE(clone->GetOwnsNode());
  EXPECT_EQ(clone->GetXMLNode()->GetXML(), "<p:a>v<b /></p:a>");
  EXPECT_EQ(clone->parentNode(), nullptr);
  a->Setprefix("q");
  EXPECT_EQ(a->nodeName(), "q:a");
  IkxNodePtr b = a->lastChild();
  EXPECT_EQ(b->prefix(), "b");  // a name without colon is its own prefix
  EXPECT_EQ(b->localName(), "b");
}

// --- elements and attributes -------------------------------------------------------

TEST(DOMElement, Attributes) {
  IkxDOMPtr dom = LoadedDOM("<r xmlns:p='urn:p'><e a='1' p:b='&lt;2'/></r>");
  auto e =
      std::dynamic_pointer_cast<IkxElement>(dom->GetDocument()->getElementsByTagName("e")->item(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getAttribute("p:b"), "<2");
  EXPECT_EQ(e->getAttributeNS("urn:p", "b"), "<2");
  EXPECT_TRUE(e->hasAttributeNS("urn:p", "b"));
  EXPECT_FALSE(e->hasAttribute("zz"));

  IkxAttrPtr absent = e->getAttributeNode("zz");
  EXPECT_EQ(absent->GetValue(), "");
  EXPECT_EQ(absent->nodeType(), 2);
  IkxAttrPtr attr = e->getAttributeNode("a");
  attr->SetValue("changed");
  EXPECT_EQ(e->getAttribute("a"), "1");  // detached until set back
  EXPECT_EQ(e->setAttributeNode(attr)->GetValue(), "changed");
  EXPECT_EQ(e->getAttribute("a"), "changed");
  EXPECT_EQ(attr->GetownerElement()->GettagName(), "e");

  IkxAttrPtr removed = e->removeAttributeNode(attr);
  EXPECT_EQ(removed->GetownerElement(), nullptr);
  EXPECT_FALSE(e->hasAttribute("a"));
  e->setAttributeNS("urn:p", "c", "3");
  EXPECT_EQ(e->getAttribute("p:c"), "3");
  e->removeAttributeNS("urn:p", "c");
  EXPECT_FALSE(e->hasAttribute("p:c"));

  IkxNamedNodeMapPtr map = e->attributes();
  EXPECT_EQ(map->length(), 1);
  EXPECT_EQ(map->item(0)->nodeName(), "p:b");
  EXPECT_EQ(map->getNamedItem("nothing")->nodeValue(), "");
  IkxAttrPtr added = dom->GetDocument()->createAttribute("d");
  added->SetValue("4");
  map->setNamedItem(added);
  EXPECT_THROW(map->setNamedItem(added), EXMLDuplicateAttribute);
  added->SetValue("5");
  map->setNamedItemNS(added);
  EXPECT_EQ(e->getAttribute("d"), "5");
  EXPECT_EQ(map->removeNamedItem(added)->nodeValue(), "5");
  EXPECT_EQ(map->removeNamedItem(added), nullptr);
  EXPECT_EQ(map->removeNamedItemNS("urn:p", "b")->nodeValue(), "<2");
  EXPECT_FALSE(e->hasAttributes());
}

TEST(DOMElement, DetachedAttributeNodesRefuseTreeOperations) {
  IkxDOMPtr dom = CreateDOM();
  IkxAttrPtr attr = dom->GetDocument()->createAttributeNS("urn:n", "n:Name");
  EXPECT_EQ(dom->GetNamespaceURI("n"), "urn:n");
  EXPECT_EQ(attr->namespaceURI(), "");
  EXPECT_EQ(attr->prefix(), "n");
  attr->normalize();
  EXPECT_EQ(attr->Getname(), "n:name");
  EXPECT_TRUE(attr->Getspecified());
  ExpectDOMError([&] { attr->attributes(); }, 15, "attributes cannot have attributes");
  ExpectDOMError([&] { attr->appendChild(attr); }, 13, "Cannot append child to Attribute");
  ExpectDOMError([&] { attr->removeChild(attr); }, 13, "Not possible on attribute Node");
  ExpectDOMError([&] { attr->replaceChild(attr, attr); }, 13, "Not possible on attribute Node");
  IkxElementPtr e = dom->GetDocument()->createElement("e");
  EXPECT_THROW(e->appendChild(attr), EInvalidCast);
  EXPECT_EQ(attr->cloneNode(false)->nodeName(), "n:name");
}

TEST(DOMElement, ElementListsAreTakenAtTheTimeOfTheCall) {
  IkxDOMPtr dom = LoadedDOM("<r><i/><s><i/></s></r>");
  IkxElementPtr root = dom->GetDocument()->documentElement();
  IkxNodeListPtr before = root->getElementsByTagName("i");
  root->appendChild(dom->GetDocument()->createElement("i"));
  EXPECT_EQ(before->length(), 2);
  EXPECT_EQ(root->getElementsByTagName("i")->length(), 3);
}

TEST(DOMElement, InnerXml) {
  IkxDOMPtr dom = LoadedDOM("<r><e>old</e></r>");
  IkxElementPtr real =
      std::dynamic_pointer_cast<IkxElement>(dom->GetDocument()->getElementsByTagName("e")->item(0));
  real->SetinnerXML("<b>1</b>text");
  // The text is read inside a wrapper element on lines of its own, so trailing
  // text keeps the line feed that follows it.
  EXPECT_EQ(real->GetinnerXML(), "<b>1</b>text\n");
  EXPECT_EQ(dom->GetXMLDoc()->GetRoot()->GetXML(), "<r><e><b>1</b>text\n</e></r>");
}

// --- character data --------------------------------------------------------------

TEST(DOMCharacterData, EditsKeepTheStoredTextEscaped) {
  IkxDOMPtr dom = CreateDOM();
  auto text =
      std::dynamic_pointer_cast<IkxCharacterData>(dom->GetDocument()->createTextNode("abcdef"));
  ASSERT_NE(text, nullptr);
  text->deleteData(2, 3);
  EXPECT_EQ(text->Getdata(), "aef");
  text->insertData(2, "<");
  EXPECT_EQ(text->Getdata(), "a<ef");
  EXPECT_EQ(text->GetXMLNode()->ReadRaw(), "a&lt;ef");
  text->replaceData(1, 2, "XY");
  EXPECT_EQ(text->Getdata(), "XYef");
  text->appendData("&");
  EXPECT_EQ(text->substringData(3, 2), "ef");
  EXPECT_EQ(text->Getlength(), 5);
  text->Setdata("z");
  EXPECT_EQ(text->GetXMLNode()->ReadRaw(), "z");
  EXPECT_EQ(std::dynamic_pointer_cast<IkxText>(text)->splitText(1), nullptr);
  auto comment = std::dynamic_pointer_cast<IkxComment>(dom->GetDocument()->createComment("c"));
  EXPECT_NE(comment, nullptr);
}

}  // namespace
}  // namespace kx
