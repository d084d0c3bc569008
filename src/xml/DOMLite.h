// A W3C-style DOM (Level 2 Core names) over the lightweight XML model: one
// document per DOM object, nodes presented through reference-counted wrappers
// made on demand. The HTML renderers build XHTML through it.
//
// Naming rules of the namespace operations: the prefix of a name is the text
// before its first colon (a name without colon is its own prefix); the local
// name is the text after the first colon, or the whole name. Namespaces are
// declared as attributes of the root element only.
//
// Not thread safe: a DOM and its wrappers are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Exception.h"
#include "platform/Interface.h"
#include "xml/XmlFwd.h"

namespace kx {

class TXMLDoc;
class TXMLNode;

// W3C DOM exception codes used: 3 hierarchy request, 8 not found, 9 not
// supported, 13 invalid modification, 15 invalid access.
class EDOMException : public Exception {
 public:
  EDOMException(uint8_t Code, std::string Message) : Exception(std::move(Message)), FCode(Code) {}
  uint8_t Code() const noexcept { return FCode; }

 private:
  uint8_t FCode;
};

class IkxNode : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CAB101FC-DCD9-4CD7-B0B9-001515054B8D}");
  virtual std::string nodeName() = 0;
  // Moves the new child's node to the end of this node's children.
  virtual void appendChild(const IkxNodePtr& newChild) = 0;
  virtual IkxNodePtr cloneNode(bool deep) = 0;
  virtual IkxNamedNodeMapPtr attributes() = 0;
  virtual IkxNodeListPtr childNodes() = 0;
  virtual IkxNodePtr firstChild() = 0;
  virtual TXMLNode* GetXMLNode() = 0;
  virtual IkxNodePtr lastChild() = 0;
  virtual std::string localName() = 0;
  virtual std::string namespaceURI() = 0;
  virtual IkxNodePtr nextSibling() = 0;
  // 1 for every node over an XMLLite node, 2 for attribute nodes.
  virtual int nodeType() = 0;
  virtual std::string nodeValue() = 0;
  virtual IkxDocumentPtr ownerDocument() = 0;
  // True while the wrapper owns a node that is not in the tree.
  virtual bool GetOwnsNode() = 0;
  virtual IkxNodePtr parentNode() = 0;
  virtual std::string prefix() = 0;
  virtual IkxNodePtr previousSibling() = 0;
  virtual bool hasAttributes() = 0;
  virtual bool hasChildNodes() = 0;
  // Raises EDOMException 8 "refChild not found" when refChild is not a child.
  virtual IkxNodePtr insertBefore(const IkxNodePtr& newChild, const IkxNodePtr& refChild) = 0;
  virtual bool isSupported(const std::string& feature, const std::string& version) = 0;
  virtual void normalize() = 0;
  virtual IkxNodePtr removeChild(const IkxNodePtr& oldChild) = 0;
  virtual IkxNodePtr replaceChild(const IkxNodePtr& newChild, const IkxNodePtr& oldChild) = 0;
  // Ownership moves with the tree operations only: setting the state it
  // already has is accepted, any other change raises EDOMException 15.
  virtual void SetOwnsNode(bool Value) = 0;
  virtual void Setprefix(const std::string& value) = 0;
};

class IkxNodeList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8909A645-7621-4F7E-8D33-DD7B3B58949D}");
  virtual IkxNodePtr item(int index) = 0;
  virtual int length() = 0;
};

class IkxNamedNodeMap : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E160267B-F468-45D3-AF63-F23E5BDB5889}");
  // An attribute node with the decoded value (empty when absent).
  virtual IkxNodePtr getNamedItem(const std::string& name) = 0;
  virtual int length() = 0;
  virtual IkxNodePtr getNamedItemNS(const std::string& namespaceURI,
                                    const std::string& localName) = 0;
  virtual IkxNodePtr item(int index) = 0;
  // Deletes the first attribute named as the node; answers it, nullptr when none.
  virtual IkxNodePtr removeNamedItem(const IkxNodePtr& arg) = 0;
  virtual IkxNodePtr removeNamedItemNS(const std::string& namespaceURI,
                                       const std::string& localName) = 0;
  // Adds the attribute (an existing name raises EXMLDuplicateAttribute).
  virtual void setNamedItem(const IkxNodePtr& arg) = 0;
  // Replaces or adds the attribute.
  virtual void setNamedItemNS(const IkxNodePtr& arg) = 0;
};

class IkxElement : public virtual IkxNode {
 public:
  static constexpr TGUID IID = TGUID::Parse("{00B8F2BB-F81A-4225-93D8-72175596B808}");
  virtual std::string GettagName() = 0;
  virtual std::string getAttribute(const std::string& name) = 0;
  virtual IkxAttrPtr getAttributeNode(const std::string& name) = 0;
  virtual IkxAttrPtr getAttributeNodeNS(const std::string& namespaceURI,
                                        const std::string& localName) = 0;
  virtual std::string getAttributeNS(const std::string& namespaceURI,
                                     const std::string& localName) = 0;
  // The descendants with the name, in pre-order, taken at the time of the call.
  virtual IkxNodeListPtr getElementsByTagName(const std::string& name) = 0;
  virtual IkxNodeListPtr getElementsByTagNameNS(const std::string& namespaceURI,
                                                const std::string& localName) = 0;
  virtual std::string GetinnerXML() = 0;
  virtual bool hasAttribute(const std::string& name) = 0;
  virtual bool hasAttributeNS(const std::string& namespaceURI, const std::string& localName) = 0;
  virtual void removeAttribute(const std::string& name) = 0;
  virtual IkxAttrPtr removeAttributeNode(const IkxAttrPtr& oldAttr) = 0;
  virtual void removeAttributeNS(const std::string& namespaceURI, const std::string& localName) = 0;
  virtual void setAttribute(const std::string& name, const std::string& value) = 0;
  virtual IkxAttrPtr setAttributeNode(const IkxAttrPtr& newAttr) = 0;
  virtual IkxAttrPtr setAttributeNodeNS(const IkxAttrPtr& newAttr) = 0;
  virtual void setAttributeNS(const std::string& namespaceURI, const std::string& localName,
                              const std::string& value) = 0;
  virtual void SetinnerXML(const std::string& value) = 0;
};

// A detached attribute value: changes never reach the element.
class IkxAttr : public virtual IkxNode {
 public:
  virtual std::string Getname() = 0;
  virtual IkxElementPtr GetownerElement() = 0;
  virtual bool Getspecified() = 0;
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
};

// Text and comment data; positions are 1-based character positions.
class IkxCharacterData : public virtual IkxNode {
 public:
  virtual std::string Getdata() = 0;
  virtual void appendData(const std::string& arg) = 0;
  virtual void deleteData(int offset, int count) = 0;
  virtual int Getlength() = 0;
  virtual void insertData(int offset, const std::string& arg) = 0;
  virtual void replaceData(int offset, int count, const std::string& arg) = 0;
  virtual void Setdata(const std::string& value) = 0;
  virtual std::string substringData(int offset, int count) = 0;
};

class IkxText : public virtual IkxCharacterData {
 public:
  // Not supported: answers nullptr and changes nothing.
  virtual IkxNodePtr splitText(int offset) = 0;
};

class IkxComment : public virtual IkxCharacterData {};

class IkxDocumentType : public virtual IkxNode {
 public:
  virtual std::string name() = 0;
};

class IkxDocument : public virtual IkxNode {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DF03FC9A-AE5B-4C11-9795-76089BBFDB86}");
  virtual IkxDocumentTypePtr doctype() = 0;
  virtual IkxAttrPtr createAttribute(const std::string& name) = 0;
  virtual IkxAttrPtr createAttributeNS(const std::string& namespaceURI,
                                       const std::string& qualifiedName) = 0;
  virtual IkxNodePtr createCDATASection(const std::string& data) = 0;
  virtual IkxNodePtr createComment(const std::string& data) = 0;
  virtual IkxNodePtr createDocumentFragment() = 0;
  virtual IkxElementPtr createElement(const std::string& tagName) = 0;
  virtual IkxElementPtr createElementNS(const std::string& namespaceURI,
                                        const std::string& qualifiedName) = 0;
  virtual IkxNodePtr createEntityReference(const std::string& name) = 0;
  virtual IkxNodePtr createProcessingInstruction(const std::string& target,
                                                 const std::string& data) = 0;
  virtual IkxNodePtr createTextNode(const std::string& data) = 0;
  virtual IkxElementPtr documentElement() = 0;
  virtual IkxDOMImplementationPtr implementation() = 0;
  virtual IkxElementPtr getElementById(const std::string& elementId) = 0;
  virtual IkxNodeListPtr getElementsByTagName(const std::string& tagName) = 0;
  virtual IkxNodeListPtr getElementsByTagNameNS(const std::string& namespaceURI,
                                                const std::string& localName) = 0;
  virtual IkxNodePtr importNode(const IkxNodePtr& importedNode, bool deep) = 0;
};

class IkxDOMImplementation : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8F17D64D-3082-40AD-AFA3-E300E0BB933D}");
  virtual bool hasFeature(const std::string& feature, const std::string& version) = 0;
  // Resets the DOM's single document (reached through IkxDOM::GetDocument); answers nullptr.
  virtual IkxDocumentPtr createDocument(const std::string& namespaceURI,
                                        const std::string& qualifiedName,
                                        const IkxDocumentTypePtr& doctype) = 0;
  virtual IkxDocumentTypePtr createDocumentType(const std::string& qualifiedName,
                                                const std::string& publicId,
                                                const std::string& systemId) = 0;
};

class IkxDOM : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C8CBEAC5-0F16-4077-9E63-EE61BEF03E71}");
  virtual IkxDocumentPtr GetDocument() = 0;
  // Adds the root attribute xmlns:<prefix> unless the prefix is declared already.
  virtual void DeclareNamespace(const std::string& Prefix, const std::string& URI) = 0;
  virtual std::string GetXML() = 0;
  virtual TXMLDoc* GetXMLDoc() = 0;
  virtual void LoadFromFile(const std::string& Path) = 0;
  // The part after the colon of the first root attribute whose value is the URI.
  virtual std::string GetPrefixForNamespace(const std::string& URI) = 0;
  // The element that has the node among its child elements; nullptr for the root.
  virtual TXMLNode* FindParent(TXMLNode* Node) = 0;
  // The decoded root attribute xmlns:<prefix>; "" when none.
  virtual std::string GetNamespaceURI(const std::string& Prefix) = 0;
  virtual void SaveToFile(const std::string& Path) = 0;
  virtual void LoadFromString(const std::string& Text) = 0;
};

// A DOM with a new, empty XMLLite document.
IkxDOMPtr CreateDOM();

}  // namespace kx
