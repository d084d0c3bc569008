// The classes behind the libxml2 and libxslt wrapper interfaces (xml/LibXML.h).
// Callers work through the interfaces; the classes are declared here for the
// library's own files and for tests that need a wrapper over an existing node.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "xml/LibXML.h"

namespace kx {

class TLibXMLDoc : public TkxInterfacedObject, public virtual ILibxmlDocument {
 public:
  TLibXMLDoc() = default;
  // Wraps a transformation result; saving then follows the style sheet's output.
  TLibXMLDoc(_xmlDoc* Document, ILibxmlStylePtr Style);
  ~TLibXMLDoc() override;
  static ILibxmlDocumentPtr CreateFromResult(_xmlDoc* Document, ILibxmlStylePtr Style);

  void LoadFromFile(const std::string& Path) override;
  bool GetOwnsDocument() override { return FOwnsDocument; }
  ILibxmlNodePtr GetRoot() override;
  _xmlDoc* GetXmlDoc() override { return FDocument; }
  void LoadFromStream(TStream& Stream) override;
  void SaveToFile(const std::string& Path) override;
  void LoadFromString(const std::string& Text) override;
  void LoadXHTML(const std::string& Text) override;
  std::string SaveToString() override;
  int SaveToStream(TStream& Stream) override;
  void SetOwnsDocument(bool Value) override { FOwnsDocument = Value; }
  ILibxmlDocumentPtr Transform(const ILibxmlStylePtr& Style) override;

 private:
  void ReleaseDocument();
  // Takes a freshly parsed document (or reports why there is none).
  void TakeParsed(_xmlDoc* Document, const std::string& FailureText);

  bool FOwnsDocument = true;
  ILibxmlNodePtr FRoot;
  ILibxmlStylePtr FStyle;
  _xmlDoc* FDocument = nullptr;
};

class TLibxmlNode : public TkxInterfacedObject, public virtual ILibxmlNode {
 public:
  // A null node is an assertion failure "Assertion failure".
  explicit TLibxmlNode(_xmlNode* Node);
  static ILibxmlNodePtr Wrap(_xmlNode* Node);

  void AddAttribute(const std::string& Name, const std::string& Value) override;
  std::string GetCanonicalXML() override;
  void ClearContent() override;
  std::string GetAttribute(const std::string& Name) override;
  ILibxmlAttributePtr GetAttributeItem(int Index) override;
  int GetAttributeCount() override;
  std::string GetLocalName() override;
  ILibxmlNodePtr GetNode(const std::string& Path) override;
  ILibxmlNodeListPtr GetChildElements() override;
  std::string GetName() override;
  std::string GetNamespaceURI() override;
  int GetChildElementCount() override;
  std::string GetText() override;
  std::string GetValue(const std::string& Path) override;
  _xmlNode* GetXmlNode() override { return FNode; }
  std::string GetXML() override;
  ILibxmlIteratorPtr GetIterator() override;
  ILibxmlNodePtr AddChild(const std::string& Name, const std::string& NamespaceURI,
                          const std::string& Prefix) override;
  ILibxmlNodePtr FindChild(const std::string& LocalName, int N) override;
  ILibxmlNodePtr FindChildByName(const std::string& Name) override;
  ILibxmlNodePtr ImportNode(const ILibxmlNodePtr& Node) override;
  std::string GetIndentedXML(int Level) override;
  void SetAttribute(const std::string& Name, const std::string& Value) override;
  void AddText(const std::string& Text) override;
  void SetValue(const std::string& Path, const std::string& Value) override;

 private:
  const std::vector<ILibxmlAttributePtr>& Attributes();
  // The element at the end of the path; missing elements are created when asked.
  ILibxmlNodePtr Walk(const std::string& Path, bool Create);

  std::vector<ILibxmlAttributePtr> FAttributes;
  bool FAttributesBuilt = false;
  ILibxmlNodeListPtr FChildren;
  _xmlNode* FNode;
};

class TLibXMLAttribute : public TkxInterfacedObject, public virtual ILibxmlAttribute {
 public:
  explicit TLibXMLAttribute(_xmlAttr* Attribute) : FAttribute(Attribute) {}
  std::string GetLocalName() override;
  std::string GetName() override;
  std::string GetValue() override;

 private:
  _xmlAttr* FAttribute;
};

class TLibxmlInterfaceList : public TkxInterfacedObject, public virtual ILibxmlInterfaceList {
 public:
  IInterfacePtr Get(int Index) override;
  int GetCount() override { return static_cast<int>(FItems.size()); }
  void Put(int Index, const IInterfacePtr& Item) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  IInterfacePtr First() override { return FItems.empty() ? nullptr : FItems.front(); }
  int IndexOf(const IInterfacePtr& Item) override;
  int Add(const IInterfacePtr& Item) override;
  void Insert(int Index, const IInterfacePtr& Item) override;
  IInterfacePtr Last() override { return FItems.empty() ? nullptr : FItems.back(); }
  int Remove(const IInterfacePtr& Item) override;
  int AddNamed(const std::string& Name, const IInterfacePtr& Item) override;
  int IndexOfName(const std::string& Name) override;

 private:
  void CheckIndex(int Index) const;
  std::vector<IInterfacePtr> FItems;
  std::vector<std::pair<std::string, int>> FNames;
};

class TLibxmlNodeList : public TLibxmlInterfaceList, public virtual ILibxmlNodeList {
 public:
  ILibxmlNodePtr GetNode(int Index) override { return Supports<ILibxmlNode>(Get(Index)); }
};

class TLibxmlDocumentList : public TLibxmlInterfaceList, public virtual ILibxmlDocumentList {
 public:
  ILibxmlDocumentPtr GetDocument(int Index) override {
    return Supports<ILibxmlDocument>(Get(Index));
  }
};

class TlibxmlIterator : public TkxInterfacedObject, public virtual ILibxmlIterator {
 public:
  explicit TlibxmlIterator(_xmlNode* First) : FCurrent(First) {}
  bool Next(ILibxmlNodePtr& Node) override;

 private:
  _xmlNode* FCurrent;
};

class TLibxmlXpath : public TkxInterfacedObject, public virtual ILibxmlXPath {
 public:
  // A document wrapper without document is an assertion failure.
  explicit TLibxmlXpath(const ILibxmlDocumentPtr& Document);
  ~TLibxmlXpath() override;
  ILibxmlNodePtr SelectNode(const std::string& Expression) override;
  ILibxmlNodeListPtr SelectNodes(const std::string& Expression) override;
  std::string EvaluateString(const std::string& Expression) override;
  void RegisterNamespace(const std::string& Prefix, const std::string& URI) override;

 private:
  _xmlXPathContext* FContext = nullptr;
  _xmlDoc* FDocument = nullptr;
  ILibxmlDocumentPtr FHolder;  // keeps the document alive while queries run
};

class TLibXMLStyle : public TkxInterfacedObject, public virtual ILibxmlStyle {
 public:
  TLibXMLStyle() = default;
  ~TLibXMLStyle() override;
  _xsltStylesheet* GetStylesheet() override { return FStylesheet; }
  void LoadFromFile(const std::string& Path) override;
  void LoadFromString(const std::string& Text) override;

 private:
  void Compile(const ILibxmlDocumentPtr& Document);
  _xsltStylesheet* FStylesheet = nullptr;
};

class TLibxmlXsltParams : public TkxInterfacedObject, public virtual ILibxmlXsltParams {
 public:
  explicit TLibxmlXsltParams(const TStrings* Params = nullptr);
  const char** GetParams() override;
  void AddString(const std::string& Name, const std::string& Value) override;
  void AddInteger(const std::string& Name, int64_t Value) override;
  const std::vector<std::pair<std::string, std::string>>& GetStringParams() override {
    return FStrings;
  }

 private:
  void AddExpression(const std::string& Name, const std::string& Expression);
  std::vector<std::unique_ptr<std::string>> FTexts;  // owned copies; their addresses stay put
  std::vector<const char*> FParams;
  std::vector<std::pair<std::string, std::string>> FStrings;
};

}  // namespace kx
