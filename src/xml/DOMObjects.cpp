#include "xml/DOMObjects.h"

#include "platform/SysUtils.h"
#include "xml/XMLLite.h"

namespace kx {

namespace dom_objects_detail {

constexpr const char* kDOMObjectsUnit = "lib\\XML\\kxDOMObjects";

// The text before the first colon; a name without colon is its own prefix.
std::string PrefixOf(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(0, colon);
}

// The text after the first colon, or the whole name.
std::string LocalOf(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The name a namespace-qualified lookup uses.
std::string QualifiedFor(const IkxDOMPtr& dom, const std::string& uri,
                         const std::string& localName) {
  return dom->GetPrefixForNamespace(uri) + ":" + localName;
}

TXMLNode* FindParentBelow(TXMLNode* parent, TXMLNode* node) {
  for (int i = 0; i < parent->GetElementCount(); ++i) {
    TXMLNode* child = parent->Children()->GetElement(i);
    if (child == node) return parent;
    if (TXMLNode* found = FindParentBelow(child, node)) return found;
  }
  return nullptr;
}

bool Contains(const TXMLNode* tree, const TXMLNode* node) {
  if (tree == node) return true;
  const TXMLNodeList* children = tree->Children();
  if (!children) return false;
  for (int i = 0; i < children->GetCount(); ++i)
    if (Contains(children->GetItem(i), node)) return true;
  return false;
}

std::shared_ptr<TkxNode> AsNode(const IkxNodePtr& node) {
  auto wrapper = std::dynamic_pointer_cast<TkxNode>(node);
  if (!wrapper) throw EInvalidCast("Invalid class typecast");
  return wrapper;
}

IkxElementPtr WrapElement(TXMLNode* node, TXMLNode* parent, const IkxDOMPtr& dom) {
  if (!node) return nullptr;
  return TkxInterfacedObject::Create<TkxElement>(node, parent, dom);
}

IkxAttrPtr NewAttr(std::string name, std::string value, TXMLNode* owner, const IkxDOMPtr& dom) {
  return TkxInterfacedObject::Create<TkxAttrNode>(std::move(name), std::move(value), owner, dom);
}

}  // namespace dom_objects_detail

using namespace dom_objects_detail;

IkxDOMPtr CreateDOM() {
  return TkxInterfacedObject::Create<TkxDOM>();
}

// ---------------------------------------------------------------------------
// TkxDOM

TkxDOM::TkxDOM() : FXMLDoc(std::make_unique<TXMLDoc>()) {}
TkxDOM::~TkxDOM() = default;

IkxDocumentPtr TkxDOM::GetDocument() {
  if (!FDocument) FDocument = CreateAggregated<TkxDocument>(SharedThis<IInterface>());
  return FDocument->SharedThis<IkxDocument>();
}

IInterfacePtr TkxDOM::QueryInterface(const TGUID& IID) {
  if (IID == IkxDocument::IID) return GetDocument();
  return nullptr;
}

void TkxDOM::DeclareNamespace(const std::string& Prefix, const std::string& URI) {
  if (GetNamespaceURI(Prefix).empty()) FXMLDoc->GetRoot()->AddAttribute("xmlns:" + Prefix, URI);
}

std::string TkxDOM::GetXML() {
  // The system code page is UTF-8, so a document declared as UTF-8 needs no conversion.
  return FXMLDoc->GetXML();
}

void TkxDOM::LoadFromFile(const std::string& Path) {
  FXMLDoc->LoadFromFile(Path);
}
void TkxDOM::LoadFromString(const std::string& Text) {
  FXMLDoc->LoadFromString(Text);
}
void TkxDOM::SaveToFile(const std::string& Path) {
  FXMLDoc->SaveToFile(Path);
}

std::string TkxDOM::GetNamespaceURI(const std::string& Prefix) {
  return FXMLDoc->GetRoot()->GetAttribute("xmlns:" + Prefix);
}

std::string TkxDOM::GetPrefixForNamespace(const std::string& URI) {
  TXMLAttributeList* attributes = FXMLDoc->GetRoot()->Attributes();
  for (int i = 0; i < attributes->Count(); ++i) {
    TXMLAttribute* attribute = attributes->Items(i);
    if (attribute->GetValue() != URI) continue;
    const size_t colon = attribute->Name().find(':');
    return colon == std::string::npos ? std::string() : attribute->Name().substr(colon + 1);
  }
  return {};
}

TXMLNode* TkxDOM::FindParent(TXMLNode* Node) {
  TXMLNode* root = FXMLDoc->GetRoot();
  if (Node == root) return nullptr;
  return FindParentBelow(root, Node);
}

// ---------------------------------------------------------------------------
// TkxNode

TkxNode::TkxNode(TXMLNode* Node, TXMLNode* Parent, IkxDOMPtr DOM, std::unique_ptr<TXMLNode> Owned)
    : FParentNode(Parent), FDOM(std::move(DOM)), FOwned(std::move(Owned)), FXMLNode(Node) {}

TkxNode::~TkxNode() = default;

IkxDOMPtr TkxNode::DOM() {
  return FDOM;
}
TXMLNode* TkxNode::XMLNode() {
  return FXMLNode;
}

TXMLNode* TkxNode::ParentElement() {
  if (!FParentNode) FParentNode = DOM()->FindParent(XMLNode());
  return FParentNode;
}

std::unique_ptr<TXMLNode> TkxNode::TakeNode() {
  if (FOwned) return std::move(FOwned);
  TXMLNode* node = XMLNode();
  TXMLNode* parent = ParentElement();
  const int index = parent ? parent->IndexOf(node) : -1;
  if (index < 0)
    throw EDOMException(3, "The node is neither detached nor the child of a known element");
  FParentNode = nullptr;
  return parent->ExtractChild(index);
}

void TkxNode::GiveNode(std::unique_ptr<TXMLNode> Node) {
  FOwned = std::move(Node);
  FParentNode = nullptr;
}

void TkxNode::SetOwnsNode(bool Value) {
  if (Value != GetOwnsNode())
    throw EDOMException(15, "Node ownership changes only with the tree operations");
}

IkxNodePtr TkxNode::WrapChild(TXMLNode* Child) {
  if (!Child) return nullptr;
  return TkxInterfacedObject::Create<TkxNode>(Child, XMLNode(), DOM());
}

std::string TkxNode::nodeName() {
  return XMLNode()->Name();
}
std::string TkxNode::localName() {
  return LocalOf(XMLNode()->Name());
}
std::string TkxNode::prefix() {
  return PrefixOf(XMLNode()->Name());
}

std::string TkxNode::namespaceURI() {
  const std::string p = prefix();
  return p.empty() ? std::string() : DOM()->GetNamespaceURI(p);
}

int TkxNode::nodeType() {
  return XMLNode() ? 1 : 3;
}
std::string TkxNode::nodeValue() {
  return XMLNode()->ReadString();
}
IkxDocumentPtr TkxNode::ownerDocument() {
  return DOM()->GetDocument();
}

IkxNamedNodeMapPtr TkxNode::attributes() {
  if (!FAttributes)
    FAttributes = CreateAggregated<TkxNamedNodeMap>(SharedThis<IInterface>(), *this);
  return FAttributes->SharedThis<IkxNamedNodeMap>();
}

IkxNodeListPtr TkxNode::childNodes() {
  if (!FChildNodes) FChildNodes = CreateAggregated<TkxNodeList>(SharedThis<IInterface>(), *this);
  return FChildNodes->SharedThis<IkxNodeList>();
}

IkxNodePtr TkxNode::firstChild() {
  TXMLNode* node = XMLNode();
  return node->ChildCount() > 0 ? WrapChild(node->Children()->GetItem(0)) : nullptr;
}

IkxNodePtr TkxNode::lastChild() {
  TXMLNode* node = XMLNode();
  return node->ChildCount() > 0 ? WrapChild(node->Children()->GetItem(node->ChildCount() - 1))
                                : nullptr;
}

namespace dom_objects_detail {

IkxNodePtr Sibling(TkxNode& self, int step) {
  TXMLNode* parent = self.ParentElement();
  if (!parent) return nullptr;
  const int index = parent->IndexOf(self.XMLNode());
  Assert(index >= 0, "Assertion failure", kDOMObjectsUnit, __LINE__);
  const int target = index + step;
  if (target < 0 || target >= parent->ChildCount()) return nullptr;
  return TkxInterfacedObject::Create<TkxNode>(parent->Children()->GetItem(target), parent,
                                              self.DOM());
}

}  // namespace dom_objects_detail

IkxNodePtr TkxNode::nextSibling() {
  return Sibling(*this, 1);
}
IkxNodePtr TkxNode::previousSibling() {
  return Sibling(*this, -1);
}

IkxNodePtr TkxNode::parentNode() {
  TXMLNode* parent = ParentElement();
  if (!parent) return nullptr;
  return TkxInterfacedObject::Create<TkxNode>(parent, nullptr, DOM());
}

bool TkxNode::hasAttributes() {
  return XMLNode()->AttributeCount() > 0;
}
bool TkxNode::hasChildNodes() {
  return XMLNode()->ChildCount() > 0;
}

void TkxNode::appendChild(const IkxNodePtr& newChild) {
  std::shared_ptr<TkxNode> child = AsNode(newChild);
  TXMLNode* self = XMLNode();
  if (!self->Children()) throw EDOMException(3, "Only elements take child nodes");
  if (Contains(child->XMLNode(), self))
    throw EDOMException(3, "A node cannot be appended inside itself");
  std::unique_ptr<TXMLNode> node = child->TakeNode();
  node->SetDocument(self->Document());
  self->Children()->Add(std::move(node));
  child->SetParentElement(self);
}

IkxNodePtr TkxNode::insertBefore(const IkxNodePtr& newChild, const IkxNodePtr& refChild) {
  std::shared_ptr<TkxNode> child = AsNode(newChild);
  TXMLNode* self = XMLNode();
  TXMLNode* reference = refChild ? refChild->GetXMLNode() : nullptr;
  if (!reference || self->IndexOf(reference) < 0) throw EDOMException(8, "refChild not found");
  if (Contains(child->XMLNode(), self) || child->XMLNode() == reference)
    throw EDOMException(3, "A node cannot be inserted inside itself");
  std::unique_ptr<TXMLNode> node = child->TakeNode();
  node->SetDocument(self->Document());
  self->Children()->Insert(self->IndexOf(reference), std::move(node));
  child->SetParentElement(self);
  return newChild;
}

IkxNodePtr TkxNode::removeChild(const IkxNodePtr& oldChild) {
  std::shared_ptr<TkxNode> child = AsNode(oldChild);
  TXMLNode* self = XMLNode();
  const int index = self->IndexOf(child->XMLNode());
  if (index >= 0) child->GiveNode(self->ExtractChild(index));
  return oldChild;
}

IkxNodePtr TkxNode::replaceChild(const IkxNodePtr& newChild, const IkxNodePtr& oldChild) {
  std::shared_ptr<TkxNode> replacement = AsNode(newChild);
  std::shared_ptr<TkxNode> replaced = AsNode(oldChild);
  TXMLNode* self = XMLNode();
  if (self->IndexOf(replaced->XMLNode()) < 0) return oldChild;
  if (replacement->XMLNode() == replaced->XMLNode()) return oldChild;
  if (Contains(replacement->XMLNode(), self))
    throw EDOMException(3, "A node cannot be inserted inside itself");
  std::unique_ptr<TXMLNode> node = replacement->TakeNode();
  const int index = self->IndexOf(replaced->XMLNode());
  replaced->GiveNode(self->ExtractChild(index));
  node->SetDocument(self->Document());
  self->Children()->Insert(index, std::move(node));
  replacement->SetParentElement(self);
  return oldChild;
}

IkxNodePtr TkxNode::cloneNode(bool deep) {
  std::unique_ptr<TXMLNode> clone = XMLNode()->Clone(deep, false);
  TXMLNode* node = clone.get();
  return TkxInterfacedObject::Create<TkxNode>(node, nullptr, DOM(), std::move(clone));
}

void TkxNode::Setprefix(const std::string& value) {
  if (value != prefix()) XMLNode()->SetName(value + ":" + localName());
}

// ---------------------------------------------------------------------------
// TkxElement

std::string TkxElement::GettagName() {
  return XMLNode()->Name();
}
std::string TkxElement::getAttribute(const std::string& name) {
  return XMLNode()->GetAttribute(name);
}
bool TkxElement::hasAttribute(const std::string& name) {
  return XMLNode()->HasAttribute(name);
}
void TkxElement::setAttribute(const std::string& name, const std::string& value) {
  XMLNode()->SetAttribute(name, value);
}
void TkxElement::removeAttribute(const std::string& name) {
  if (TXMLAttributeList* attributes = XMLNode()->Attributes()) attributes->Remove(name);
}

IkxAttrPtr TkxElement::getAttributeNode(const std::string& name) {
  return NewAttr(name, XMLNode()->GetAttribute(name), XMLNode(), DOM());
}

IkxAttrPtr TkxElement::setAttributeNode(const IkxAttrPtr& newAttr) {
  XMLNode()->SetAttribute(newAttr->Getname(), newAttr->GetValue());
  return NewAttr(newAttr->Getname(), newAttr->GetValue(), XMLNode(), DOM());
}

IkxAttrPtr TkxElement::setAttributeNodeNS(const IkxAttrPtr& newAttr) {
  return setAttributeNode(newAttr);
}

IkxAttrPtr TkxElement::removeAttributeNode(const IkxAttrPtr& oldAttr) {
  auto removed = NewAttr(oldAttr->Getname(), oldAttr->GetValue(), nullptr, DOM());
  removeAttribute(oldAttr->Getname());
  return removed;
}

std::string TkxElement::getAttributeNS(const std::string& namespaceURI,
                                       const std::string& localName) {
  return getAttribute(QualifiedFor(DOM(), namespaceURI, localName));
}
IkxAttrPtr TkxElement::getAttributeNodeNS(const std::string& namespaceURI,
                                          const std::string& localName) {
  return getAttributeNode(QualifiedFor(DOM(), namespaceURI, localName));
}
bool TkxElement::hasAttributeNS(const std::string& namespaceURI, const std::string& localName) {
  return hasAttribute(QualifiedFor(DOM(), namespaceURI, localName));
}
void TkxElement::removeAttributeNS(const std::string& namespaceURI, const std::string& localName) {
  removeAttribute(QualifiedFor(DOM(), namespaceURI, localName));
}
void TkxElement::setAttributeNS(const std::string& namespaceURI, const std::string& localName,
                                const std::string& value) {
  setAttribute(QualifiedFor(DOM(), namespaceURI, localName), value);
}

IkxNodeListPtr TkxElement::getElementsByTagName(const std::string& name) {
  std::vector<TXMLNode*> found;
  XMLNode()->CollectElementsByName(name, found, true);
  return TkxInterfacedObject::Create<TkxElementNodeList>(DOM(), std::move(found));
}

IkxNodeListPtr TkxElement::getElementsByTagNameNS(const std::string& namespaceURI,
                                                  const std::string& localName) {
  return getElementsByTagName(QualifiedFor(DOM(), namespaceURI, localName));
}

std::string TkxElement::GetinnerXML() {
  return XMLNode()->GetInnerXML();
}
void TkxElement::SetinnerXML(const std::string& value) {
  XMLNode()->SetInnerXML(value);
}

// ---------------------------------------------------------------------------
// TkxCharacterData

std::string TkxCharacterData::Getdata() {
  return XMLNode()->ReadString();
}
int TkxCharacterData::Getlength() {
  return static_cast<int>(Getdata().size());
}
void TkxCharacterData::Setdata(const std::string& value) {
  XMLNode()->WriteString(value);
}
void TkxCharacterData::appendData(const std::string& arg) {
  Setdata(Getdata() + arg);
}

void TkxCharacterData::insertData(int offset, const std::string& arg) {
  std::string data = Getdata();
  Insert(arg, data, offset);
  Setdata(data);
}

void TkxCharacterData::deleteData(int offset, int count) {
  std::string data = Getdata();
  Delete(data, offset, count);
  Setdata(data);
}

void TkxCharacterData::replaceData(int offset, int count, const std::string& arg) {
  std::string data = Getdata();
  Delete(data, offset, count);
  Insert(arg, data, offset);
  Setdata(data);
}

std::string TkxCharacterData::substringData(int offset, int count) {
  return Copy(Getdata(), offset, count);
}

// ---------------------------------------------------------------------------
// TkxAttrNode

void TkxAttrNode::appendChild(const IkxNodePtr&) {
  throw EDOMException(13, "Cannot append child to Attribute");
}
IkxNodePtr TkxAttrNode::insertBefore(const IkxNodePtr&, const IkxNodePtr&) {
  throw EDOMException(13, "Not possible on attribute Node");
}
IkxNodePtr TkxAttrNode::removeChild(const IkxNodePtr&) {
  throw EDOMException(13, "Not possible on attribute Node");
}
IkxNodePtr TkxAttrNode::replaceChild(const IkxNodePtr&, const IkxNodePtr&) {
  throw EDOMException(13, "Not possible on attribute Node");
}
IkxNamedNodeMapPtr TkxAttrNode::attributes() {
  throw EDOMException(15, "attributes cannot have attributes");
}

IkxNodePtr TkxAttrNode::cloneNode(bool) {
  return NewAttr(FName, FValue, nullptr, FDOM);
}
IkxDocumentPtr TkxAttrNode::ownerDocument() {
  return FDOM->GetDocument();
}
IkxNodePtr TkxAttrNode::parentNode() {
  return GetownerElement();
}
IkxElementPtr TkxAttrNode::GetownerElement() {
  return WrapElement(FOwnerElement, nullptr, FDOM);
}
std::string TkxAttrNode::prefix() {
  return PrefixOf(FName);
}
void TkxAttrNode::normalize() {
  FName = LowerCase(FName);
}

void TkxAttrNode::SetOwnsNode(bool Value) {
  if (Value) throw EDOMException(15, "Node ownership changes only with the tree operations");
}

void TkxAttrNode::Setprefix(const std::string& value) {
  if (value != prefix()) FName = value + ":" + LocalOf(FName);
}

// ---------------------------------------------------------------------------
// TkxDocument

IkxDOMPtr TkxDocument::DOM() {
  return std::dynamic_pointer_cast<IkxDOM>(GetController());
}
TXMLNode* TkxDocument::XMLNode() {
  return DOM()->GetXMLDoc()->GetRoot();
}

IkxAttrPtr TkxDocument::createAttribute(const std::string& name) {
  return NewAttr(name, {}, nullptr, DOM());
}

IkxAttrPtr TkxDocument::createAttributeNS(const std::string& namespaceURI,
                                          const std::string& qualifiedName) {
  if (!namespaceURI.empty()) DOM()->DeclareNamespace(PrefixOf(qualifiedName), namespaceURI);
  return createAttribute(qualifiedName);
}

IkxNodePtr TkxDocument::createCDATASection(const std::string&) {
  throw EDOMException(9, "CData not currently supported");
}
IkxNodePtr TkxDocument::createEntityReference(const std::string&) {
  throw EDOMException(9, "Entity Reference not currently supported");
}
IkxNodePtr TkxDocument::createProcessingInstruction(const std::string&, const std::string&) {
  throw EDOMException(9, "Processing Instruction not currently supported");
}

IkxElementPtr TkxDocument::createElement(const std::string& tagName) {
  auto node = TXMLNode::Create(tagName, false);
  node->SetDocument(DOM()->GetXMLDoc());
  TXMLNode* raw = node.get();
  return TkxInterfacedObject::Create<TkxElement>(raw, nullptr, DOM(), std::move(node));
}

IkxElementPtr TkxDocument::createElementNS(const std::string& namespaceURI,
                                           const std::string& qualifiedName) {
  DOM()->DeclareNamespace(PrefixOf(qualifiedName), namespaceURI);
  return createElement(qualifiedName);
}

IkxNodePtr TkxDocument::createTextNode(const std::string& data) {
  auto node = std::make_unique<TXMLTextNode>(data);
  TXMLNode* raw = node.get();
  return TkxInterfacedObject::Create<TkxText>(raw, nullptr, DOM(), std::move(node));
}

IkxNodePtr TkxDocument::createComment(const std::string& data) {
  auto node = std::make_unique<TXMLCommentNode>(data);
  TXMLNode* raw = node.get();
  return TkxInterfacedObject::Create<TkxComment>(raw, nullptr, DOM(), std::move(node));
}

IkxElementPtr TkxDocument::documentElement() {
  return WrapElement(XMLNode(), nullptr, DOM());
}

IkxDOMImplementationPtr TkxDocument::implementation() {
  return TkxInterfacedObject::Create<TkxDOMImplementation>(DOM());
}

IkxElementPtr TkxDocument::getElementById(const std::string& elementId) {
  return WrapElement(XMLNode()->FindById(elementId), nullptr, DOM());
}

IkxNodeListPtr TkxDocument::getElementsByTagName(const std::string& tagName) {
  std::vector<TXMLNode*> found;
  XMLNode()->CollectElementsByName(tagName, found, true);
  return TkxInterfacedObject::Create<TkxElementNodeList>(DOM(), std::move(found));
}

// ---------------------------------------------------------------------------
// TkxDOMImplementation

IkxDocumentPtr TkxDOMImplementation::createDocument(const std::string& namespaceURI,
                                                    const std::string& qualifiedName,
                                                    const IkxDocumentTypePtr& doctype) {
  TXMLDoc* doc = FDOM->GetXMLDoc();
  doc->ClearRoot();
  TXMLNode* root = doc->GetRoot();
  root->SetName(qualifiedName);
  if (!namespaceURI.empty()) root->AddAttribute("xmlns", namespaceURI);
  if (doctype) doc->DocType = doctype->name();
  return nullptr;
}

IkxDocumentTypePtr TkxDOMImplementation::createDocumentType(const std::string&, const std::string&,
                                                            const std::string&) {
  throw EDOMException(9, "Not Implemented");
}

// ---------------------------------------------------------------------------
// Lists and the attribute map

IkxNodePtr TkxNodeList::item(int index) {
  TXMLNode* node = FOwner.XMLNode();
  if (index < 0 || index >= node->ChildCount()) return nullptr;
  return TkxInterfacedObject::Create<TkxNode>(node->Children()->GetItem(index), node, FOwner.DOM());
}

int TkxNodeList::length() {
  return FOwner.XMLNode()->ChildCount();
}

IkxNodePtr TkxElementNodeList::item(int index) {
  if (index < 0 || index >= length()) return nullptr;
  return WrapElement(FElements[static_cast<size_t>(index)], nullptr, FDOM);
}

int TkxNamedNodeMap::length() {
  return FOwner.XMLNode()->AttributeCount();
}

IkxNodePtr TkxNamedNodeMap::item(int index) {
  TXMLNode* element = FOwner.XMLNode();
  if (index < 0 || index >= element->AttributeCount()) return nullptr;
  TXMLAttribute* attribute = element->Attributes()->Items(index);
  return NewAttr(attribute->Name(), attribute->GetValue(), element, FOwner.DOM());
}

IkxNodePtr TkxNamedNodeMap::getNamedItem(const std::string& name) {
  TXMLNode* element = FOwner.XMLNode();
  return NewAttr(name, element->GetAttribute(name), element, FOwner.DOM());
}

IkxNodePtr TkxNamedNodeMap::getNamedItemNS(const std::string& namespaceURI,
                                           const std::string& localName) {
  return getNamedItem(QualifiedFor(FOwner.DOM(), namespaceURI, localName));
}

IkxNodePtr TkxNamedNodeMap::RemoveNamed(const std::string& name) {
  TXMLNode* element = FOwner.XMLNode();
  TXMLAttributeList* attributes = element->Attributes();
  TXMLAttribute* attribute = attributes ? attributes->Find(name) : nullptr;
  if (!attribute) return nullptr;
  IkxNodePtr removed = NewAttr(attribute->Name(), attribute->GetValue(), element, FOwner.DOM());
  attributes->Remove(name);
  return removed;
}

IkxNodePtr TkxNamedNodeMap::removeNamedItem(const IkxNodePtr& arg) {
  return RemoveNamed(arg->nodeName());
}

IkxNodePtr TkxNamedNodeMap::removeNamedItemNS(const std::string& namespaceURI,
                                              const std::string& localName) {
  return RemoveNamed(QualifiedFor(FOwner.DOM(), namespaceURI, localName));
}

void TkxNamedNodeMap::setNamedItem(const IkxNodePtr& arg) {
  FOwner.XMLNode()->AddAttribute(arg->nodeName(), arg->nodeValue());
}

void TkxNamedNodeMap::setNamedItemNS(const IkxNodePtr& arg) {
  FOwner.XMLNode()->SetAttribute(arg->nodeName(), arg->nodeValue());
}

}  // namespace kx
