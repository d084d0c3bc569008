// The classes of the own DOM (xml/DOMLite.h): the DOM object owning the XMLLite
// document, the document node, node, element, attribute and character-data
// wrappers, and the lists and attribute map.
//
// Ownership: a wrapper made by createElement, createComment, createTextNode,
// cloneNode, removeChild or as the replaced node of replaceChild owns its
// XMLLite node until a tree operation (appendChild, insertBefore, the new node
// of replaceChild) moves the node into the tree. A node already in the tree is
// moved, not copied. Wrappers hold the DOM, so the DOM lives while any wrapper
// does; a wrapper must not be used once its node has been freed through another
// wrapper of the same node.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "xml/DOMLite.h"

namespace kx {

class TkxNodeList;
class TkxNamedNodeMap;
class TkxDocument;

class TkxDOM : public TkxInterfacedObject, public virtual IkxDOM {
 public:
  TkxDOM();
  ~TkxDOM() override;

  IkxDocumentPtr GetDocument() override;
  void DeclareNamespace(const std::string& Prefix, const std::string& URI) override;
  std::string GetXML() override;
  TXMLDoc* GetXMLDoc() override { return FXMLDoc.get(); }
  void LoadFromFile(const std::string& Path) override;
  std::string GetPrefixForNamespace(const std::string& URI) override;
  TXMLNode* FindParent(TXMLNode* Node) override;
  std::string GetNamespaceURI(const std::string& Prefix) override;
  void SaveToFile(const std::string& Path) override;
  void LoadFromString(const std::string& Text) override;
  IInterfacePtr QueryInterface(const TGUID& IID) override;

 private:
  std::unique_ptr<TXMLDoc> FXMLDoc;
  std::unique_ptr<TkxDocument> FDocument;
};

class TkxNode : public TkxInterfacedObject, public virtual IkxNode {
 public:
  // Parent: the element holding the node when known. Owned: the node itself
  // when the wrapper owns it.
  TkxNode(TXMLNode* Node, TXMLNode* Parent, IkxDOMPtr DOM,
          std::unique_ptr<TXMLNode> Owned = nullptr);
  ~TkxNode() override;

  std::string nodeName() override;
  void appendChild(const IkxNodePtr& newChild) override;
  IkxNodePtr cloneNode(bool deep) override;
  IkxNamedNodeMapPtr attributes() override;
  IkxNodeListPtr childNodes() override;
  IkxNodePtr firstChild() override;
  TXMLNode* GetXMLNode() override { return XMLNode(); }
  IkxNodePtr lastChild() override;
  std::string localName() override;
  std::string namespaceURI() override;
  IkxNodePtr nextSibling() override;
  int nodeType() override;
  std::string nodeValue() override;
  IkxDocumentPtr ownerDocument() override;
  bool GetOwnsNode() override { return FOwned != nullptr; }
  IkxNodePtr parentNode() override;
  std::string prefix() override;
  IkxNodePtr previousSibling() override;
  bool hasAttributes() override;
  bool hasChildNodes() override;
  IkxNodePtr insertBefore(const IkxNodePtr& newChild, const IkxNodePtr& refChild) override;
  bool isSupported(const std::string&, const std::string&) override { return false; }
  void normalize() override {}
  IkxNodePtr removeChild(const IkxNodePtr& oldChild) override;
  IkxNodePtr replaceChild(const IkxNodePtr& newChild, const IkxNodePtr& oldChild) override;
  void SetOwnsNode(bool Value) override;
  void Setprefix(const std::string& value) override;

  // The DOM and the wrapped node (the document node answers its DOM and root).
  virtual IkxDOMPtr DOM();
  virtual TXMLNode* XMLNode();
  // The element holding the node: as known at creation, else found in the DOM and kept.
  TXMLNode* ParentElement();
  // Hands the node over for a move into the tree: the owned node, or the node
  // taken out of its current parent.
  std::unique_ptr<TXMLNode> TakeNode();
  // Takes ownership of a node removed from the tree.
  void GiveNode(std::unique_ptr<TXMLNode> Node);
  void SetParentElement(TXMLNode* Parent) { FParentNode = Parent; }

 protected:
  // Wraps a child of this node as a plain node wrapper.
  IkxNodePtr WrapChild(TXMLNode* Child);
  TXMLNode* FParentNode;
  IkxDOMPtr FDOM;
  std::unique_ptr<TXMLNode> FOwned;
  TXMLNode* FXMLNode;

 private:
  std::unique_ptr<TkxNamedNodeMap> FAttributes;
  std::unique_ptr<TkxNodeList> FChildNodes;
};

class TkxElement : public TkxNode, public virtual IkxElement {
 public:
  using TkxNode::TkxNode;
  std::string GettagName() override;
  std::string getAttribute(const std::string& name) override;
  IkxAttrPtr getAttributeNode(const std::string& name) override;
  IkxAttrPtr getAttributeNodeNS(const std::string& namespaceURI,
                                const std::string& localName) override;
  std::string getAttributeNS(const std::string& namespaceURI,
                             const std::string& localName) override;
  IkxNodeListPtr getElementsByTagName(const std::string& name) override;
  IkxNodeListPtr getElementsByTagNameNS(const std::string& namespaceURI,
                                        const std::string& localName) override;
  std::string GetinnerXML() override;
  bool hasAttribute(const std::string& name) override;
  bool hasAttributeNS(const std::string& namespaceURI, const std::string& localName) override;
  void removeAttribute(const std::string& name) override;
  IkxAttrPtr removeAttributeNode(const IkxAttrPtr& oldAttr) override;
  void removeAttributeNS(const std::string& namespaceURI, const std::string& localName) override;
  void setAttribute(const std::string& name, const std::string& value) override;
  IkxAttrPtr setAttributeNode(const IkxAttrPtr& newAttr) override;
  IkxAttrPtr setAttributeNodeNS(const IkxAttrPtr& newAttr) override;
  void setAttributeNS(const std::string& namespaceURI, const std::string& localName,
                      const std::string& value) override;
  void SetinnerXML(const std::string& value) override;
  void normalize() override {}
};

class TkxCharacterData : public TkxNode, public virtual IkxCharacterData {
 public:
  using TkxNode::TkxNode;
  std::string Getdata() override;
  void appendData(const std::string& arg) override;
  void deleteData(int offset, int count) override;
  int Getlength() override;
  void insertData(int offset, const std::string& arg) override;
  void replaceData(int offset, int count, const std::string& arg) override;
  void Setdata(const std::string& value) override;
  std::string substringData(int offset, int count) override;
};

class TkxText : public TkxCharacterData, public virtual IkxText {
 public:
  using TkxCharacterData::TkxCharacterData;
  IkxNodePtr splitText(int) override { return nullptr; }
};

class TkxComment : public TkxCharacterData, public virtual IkxComment {
 public:
  using TkxCharacterData::TkxCharacterData;
};

class TkxAttrNode : public TkxInterfacedObject, public virtual IkxAttr {
 public:
  TkxAttrNode(std::string Name, std::string Value, TXMLNode* OwnerElement, IkxDOMPtr DOM)
      : FName(std::move(Name)),
        FValue(std::move(Value)),
        FOwnerElement(OwnerElement),
        FDOM(std::move(DOM)) {}

  std::string nodeName() override { return FName; }
  void appendChild(const IkxNodePtr&) override;
  IkxNodePtr cloneNode(bool) override;
  IkxNamedNodeMapPtr attributes() override;
  IkxNodeListPtr childNodes() override { return nullptr; }
  IkxNodePtr firstChild() override { return nullptr; }
  TXMLNode* GetXMLNode() override { return nullptr; }
  IkxNodePtr lastChild() override { return nullptr; }
  std::string localName() override { return FName; }
  std::string namespaceURI() override { return {}; }
  IkxNodePtr nextSibling() override { return nullptr; }
  int nodeType() override { return 2; }
  std::string nodeValue() override { return FValue; }
  IkxDocumentPtr ownerDocument() override;
  bool GetOwnsNode() override { return false; }
  IkxNodePtr parentNode() override;
  std::string prefix() override;
  IkxNodePtr previousSibling() override { return nullptr; }
  bool hasAttributes() override { return false; }
  bool hasChildNodes() override { return false; }
  IkxNodePtr insertBefore(const IkxNodePtr&, const IkxNodePtr&) override;
  bool isSupported(const std::string&, const std::string&) override { return false; }
  // Lower-cases the name.
  void normalize() override;
  IkxNodePtr removeChild(const IkxNodePtr&) override;
  IkxNodePtr replaceChild(const IkxNodePtr&, const IkxNodePtr&) override;
  void SetOwnsNode(bool Value) override;
  void Setprefix(const std::string& value) override;

  std::string Getname() override { return FName; }
  IkxElementPtr GetownerElement() override;
  bool Getspecified() override { return !FName.empty(); }
  std::string GetValue() override { return FValue; }
  void SetValue(const std::string& value) override { FValue = value; }

 private:
  std::string FName;
  std::string FValue;
  TXMLNode* FOwnerElement;
  IkxDOMPtr FDOM;
};

class TkxDocument : public TkxNode, public virtual IkxDocument {
 public:
  TkxDocument() : TkxNode(nullptr, nullptr, nullptr) {}

  IkxDOMPtr DOM() override;
  TXMLNode* XMLNode() override;

  IkxDocumentTypePtr doctype() override { return nullptr; }
  IkxAttrPtr createAttribute(const std::string& name) override;
  IkxAttrPtr createAttributeNS(const std::string& namespaceURI,
                               const std::string& qualifiedName) override;
  IkxNodePtr createCDATASection(const std::string& data) override;
  IkxNodePtr createComment(const std::string& data) override;
  IkxNodePtr createDocumentFragment() override { return nullptr; }
  IkxElementPtr createElement(const std::string& tagName) override;
  IkxElementPtr createElementNS(const std::string& namespaceURI,
                                const std::string& qualifiedName) override;
  IkxNodePtr createEntityReference(const std::string& name) override;
  IkxNodePtr createProcessingInstruction(const std::string& target,
                                         const std::string& data) override;
  IkxNodePtr createTextNode(const std::string& data) override;
  IkxElementPtr documentElement() override;
  IkxDOMImplementationPtr implementation() override;
  IkxElementPtr getElementById(const std::string& elementId) override;
  IkxNodeListPtr getElementsByTagName(const std::string& tagName) override;
  IkxNodeListPtr getElementsByTagNameNS(const std::string&, const std::string&) override {
    return nullptr;
  }
  IkxNodePtr importNode(const IkxNodePtr&, bool) override { return nullptr; }
};

class TkxDOMImplementation : public TkxInterfacedObject, public virtual IkxDOMImplementation {
 public:
  explicit TkxDOMImplementation(IkxDOMPtr DOM) : FDOM(std::move(DOM)) {}
  bool hasFeature(const std::string&, const std::string&) override { return false; }
  IkxDocumentPtr createDocument(const std::string& namespaceURI, const std::string& qualifiedName,
                                const IkxDocumentTypePtr& doctype) override;
  IkxDocumentTypePtr createDocumentType(const std::string& qualifiedName,
                                        const std::string& publicId,
                                        const std::string& systemId) override;

 private:
  IkxDOMPtr FDOM;
};

// The child nodes of a node, as they are at each call.
class TkxNodeList : public TkxInterfacedObject, public virtual IkxNodeList {
 public:
  explicit TkxNodeList(TkxNode& Owner) : FOwner(Owner) {}
  IkxNodePtr item(int index) override;
  int length() override;

 private:
  TkxNode& FOwner;
};

// Elements found once, at creation.
class TkxElementNodeList : public TkxInterfacedObject, public virtual IkxNodeList {
 public:
  TkxElementNodeList(IkxDOMPtr DOM, std::vector<TXMLNode*> Elements)
      : FDOM(std::move(DOM)), FElements(std::move(Elements)) {}
  IkxNodePtr item(int index) override;
  int length() override { return static_cast<int>(FElements.size()); }

 private:
  IkxDOMPtr FDOM;
  std::vector<TXMLNode*> FElements;
};

class TkxNamedNodeMap : public TkxInterfacedObject, public virtual IkxNamedNodeMap {
 public:
  explicit TkxNamedNodeMap(TkxNode& Owner) : FOwner(Owner) {}
  IkxNodePtr getNamedItem(const std::string& name) override;
  int length() override;
  IkxNodePtr getNamedItemNS(const std::string& namespaceURI, const std::string& localName) override;
  IkxNodePtr item(int index) override;
  IkxNodePtr removeNamedItem(const IkxNodePtr& arg) override;
  IkxNodePtr removeNamedItemNS(const std::string& namespaceURI,
                               const std::string& localName) override;
  void setNamedItem(const IkxNodePtr& arg) override;
  void setNamedItemNS(const IkxNodePtr& arg) override;

 private:
  IkxNodePtr RemoveNamed(const std::string& name);
  TkxNode& FOwner;
};

}  // namespace kx
