// XMLLite: the system's own lightweight XML model. A document (TXMLDoc) holds
// the XML declaration, an optional processing instruction and DOCTYPE, the root
// element and the nodes before and after it. Elements own their attribute list
// and child list; lists own their members.
//
// Every text is kept in its escaped (stored) form, as written between the
// markup of an XML file: the typed setters escape, the typed getters unescape,
// reading stores the file's text unchanged and writing copies the stored text.
// Nodes and attributes that refer to a document whose UTF8 flag is set convert
// between single-byte and UTF-8 text; all others never convert.
//
// Not thread safe: a tree is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/SysUtils.h"

namespace kx {

class TStream;
class TStringBuffer;
class SSLexConsumer;
class TXMLDoc;
class TXMLNode;

class EXMLException : public Exception {
  using Exception::Exception;
};
class EXMLDuplicateAttribute : public EXMLException {
  using EXMLException::EXMLException;
};
class EXMLAttributeNotSupported : public EXMLException {
  using EXMLException::EXMLException;
};
class EXMLNodeValue : public EXMLException {
  using EXMLException::EXMLException;
};
class EXMLNotSupported : public EXMLException {
  using EXMLException::EXMLException;
};
// Reading failures (syntax, lexer, nesting and model errors met while reading).
class EXMLParseError : public Exception {
  using Exception::Exception;
};

// ---------------------------------------------------------------------------
// Writers

class TXMLWriter : public TObject {
 public:
  virtual void WriteChar(char C) = 0;
  virtual void WriteString(const std::string& S) = 0;
  virtual void WriteLineBreak() = 0;

  bool FormatOutput = true;
  int IndentSize = 2;
};

// Appends to a string buffer and gives the text at the end.
class TXMLStringWriter : public TXMLWriter {
 public:
  TXMLStringWriter(int32_t Capacity, int32_t GrowthStep);
  ~TXMLStringWriter() override;
  void WriteChar(char C) override;
  void WriteString(const std::string& S) override;
  void WriteLineBreak() override;
  std::string GetText();

 private:
  std::unique_ptr<TStringBuffer> FBuffer;
};

// Writes to a stream it does not own; a line break is carriage return and line feed.
class TXMLStreamWriter : public TXMLWriter {
 public:
  explicit TXMLStreamWriter(TStream& Stream) : FStream(Stream) {}
  void WriteChar(char C) override;
  void WriteString(const std::string& S) override;
  void WriteLineBreak() override;

 private:
  TStream& FStream;
};

// ---------------------------------------------------------------------------
// Objects

class TXMLObj : public TObject {
 public:
  TXMLObj() = default;
  ~TXMLObj() override = default;
  TXMLObj(const TXMLObj&) = delete;
  TXMLObj& operator=(const TXMLObj&) = delete;

  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value) { FName = Value; }
  // The owning element; nullptr for a root and for nodes outside a tree.
  TXMLNode* Parent() const { return FParent; }
  void SetParent(TXMLNode* Value) { FParent = Value; }

  // The namespace URI of the object's prefix.
  virtual std::string GetNamespaceURI();
  virtual void WriteTo(TXMLWriter& Writer) = 0;
  // GetXMLFormatted with the format flag on (a document passes its own).
  virtual std::string GetXML();
  virtual std::string GetXMLFormatted(bool FormatOutput);

  // The text before the first colon of the name; "" without colon.
  std::string GetPrefix() const;
  // The decoded value of "xmlns:<prefix>" ("xmlns" for an empty prefix) on the
  // nearest element from this object up through the parents that has a
  // non-empty one; "" when none.
  std::string LookupNamespace(const std::string& Prefix) const;

 protected:
  std::string FName;
  TXMLNode* FParent = nullptr;
};

class TXMLAttribute : public TXMLObj {
 public:
  // The stored value is taken unchanged.
  TXMLAttribute(std::string Name, std::string StoredValue);

  // Decoded: in UTF-8 mode UTF8BytesToAnsi, then XMLUnescape.
  std::string GetValue() const;
  // Encoded: XMLEscape, then in UTF-8 mode AnsiToUTF8Bytes.
  void SetValue(const std::string& Value);
  const std::string& StoredValue() const { return FValue; }
  void SetStoredValue(const std::string& Value) { FValue = Value; }
  TXMLDoc* Document() const { return FDocument; }
  void SetDocument(TXMLDoc* Doc) { FDocument = Doc; }

  std::string GetNamespaceURI() override;
  void WriteTo(TXMLWriter& Writer) override;

 private:
  bool UTF8Mode() const;
  TXMLDoc* FDocument = nullptr;
  std::string FValue;
};

class TXMLAttributeList : public TXMLObj {
 public:
  TXMLAttributeList() { FName = "#attributes"; }
  void SetName(const std::string&) override {}
  void WriteTo(TXMLWriter& Writer) override;

  // Appends and answers the position; a name already present raises
  // EXMLDuplicateAttribute (the new attribute is freed, the list unchanged).
  int Add(std::unique_ptr<TXMLAttribute> Attribute);
  int Count() const { return static_cast<int>(FItems.size()); }
  TXMLAttribute* Items(int Index) const;
  void Delete(int Index);
  // Frees the first attribute with the name; nothing when absent.
  void Remove(const std::string& Name);
  TXMLAttribute* Find(const std::string& Name) const;
  bool Has(const std::string& Name) const { return Find(Name) != nullptr; }
  // The decoded value; "" when absent.
  std::string GetValue(const std::string& Name) const;
  // Sets an existing attribute's value, else appends a new one (stored value
  // XMLEscape(Value), without parent or document).
  void SetValue(const std::string& Name, const std::string& Value);
  // New attributes with the same names and stored values, without parent or document.
  std::unique_ptr<TXMLAttributeList> Clone() const;

 private:
  std::vector<std::unique_ptr<TXMLAttribute>> FItems;
};

class TXMLNodeList : public TXMLObj {
 public:
  TXMLNodeList() { FName = "#nodes"; }
  ~TXMLNodeList() override;
  void SetName(const std::string&) override {}
  void WriteTo(TXMLWriter& Writer) override;

  int GetCount() const { return static_cast<int>(FNodes.size()); }
  TXMLNode* GetItem(int Index) const;
  int GetElementCount() const { return static_cast<int>(FElements.size()); }
  TXMLNode* GetElement(int Index) const;

  // Appends and answers the position among all nodes; a null node is an
  // assertion failure "Adding nil node".
  int Add(std::unique_ptr<TXMLNode> Node);
  void Insert(int Index, std::unique_ptr<TXMLNode> Node);
  // Removes without freeing.
  std::unique_ptr<TXMLNode> Extract(int Index);
  // Frees the node; answers its former position, -1 when absent.
  int Remove(TXMLNode* Node);
  int IndexOf(const TXMLNode* Node) const;
  void Clear();

  // The last member that is a text node (CDATA counts, comments do not).
  TXMLNode* FindValueNode() const;
  // The value node, appending an empty text node when there is none.
  TXMLNode* GetValueNode();
  // An element, or a member whose stored text is not empty.
  bool HasContent() const;

 private:
  void RebuildElements();
  std::vector<std::unique_ptr<TXMLNode>> FNodes;
  std::vector<TXMLNode*> FElements;
};

class TXMLNode : public TXMLObj {
 public:
  // An element with an empty attribute list and child list; a non-empty text
  // becomes the stored text of a new value node.
  explicit TXMLNode(const std::string& Name, bool ForceCloseTag = false,
                    const std::string& Text = {});
  ~TXMLNode() override;
  static std::unique_ptr<TXMLNode> Create(const std::string& Name, bool ForceCloseTag = false,
                                          const std::string& Text = {});

  void WriteTo(TXMLWriter& Writer) override;

  // --- value access (on an element: through its value node)
  virtual TBytes ReadBytes();
  virtual int GetElementCount();
  virtual bool ReadBoolean();
  virtual TDateTime ReadDateTime();
  virtual double ReadFloat();
  virtual int64_t ReadInt64();
  virtual int32_t ReadInteger();
  virtual std::string ReadString();
  virtual std::u16string ReadWideString();
  virtual std::string ReadRaw();
  virtual void WriteBytes(const TBytes& Value);
  virtual void WriteBoolean(bool Value);
  virtual void WriteDateTime(TDateTime Value);
  virtual void WriteFloat(double Value);
  virtual void WriteInt64(int64_t Value);
  virtual void WriteInteger(int32_t Value);
  virtual void WriteString(const std::string& Value);
  virtual void WriteWideString(std::u16string_view Value);
  virtual void WriteRaw(const std::string& Value);

  // Lenient reads of the stored value text: the default for empty or bad text.
  int32_t ReadIntegerDef(int32_t Default);
  double ReadFloatDef(double Default);
  // ReadDateTime, or the default when it raises.
  TDateTime ReadDateTimeDef(TDateTime Default);

  // --- structure (nullptr lists on text, comment and CDATA nodes)
  TXMLAttributeList* Attributes() const { return FAttributes.get(); }
  TXMLNodeList* Children() const { return FChildren.get(); }
  TXMLDoc* Document() const { return FDocument; }
  TXMLNode* SetDocument(TXMLDoc* Doc);
  bool ForceCloseTag() const { return FForceCloseTag; }
  void SetForceCloseTag(bool Value) { FForceCloseTag = Value; }

  // New element appended (parent set, no document).
  TXMLNode* AddChild(const std::string& Name);
  TXMLNode* GetOrAddChild(const std::string& Name);
  // Takes the node: its document becomes this node's, its parent this node.
  TXMLNode* AppendChild(std::unique_ptr<TXMLNode> Node);
  // A text node whose stored text is Text (not escaped).
  TXMLNode* AddText(const std::string& Text);
  TXMLNode* AddComment(const std::string& Text);
  void RemoveChild(TXMLNode* Node);
  std::unique_ptr<TXMLNode> ExtractChild(int Index);
  // Take the list (nullptr clears), setting the parent of each member.
  void SetChildren(std::unique_ptr<TXMLNodeList> List);
  void SetAttributes(std::unique_ptr<TXMLAttributeList> List);

  // --- attributes
  // Each appends an attribute with this node as parent; a repeated name
  // raises EXMLDuplicateAttribute.
  TXMLAttribute* AddAttribute(const std::string& Name, const std::string& Value);
  TXMLAttribute* AddAttributeInt(const std::string& Name, int32_t Value);
  TXMLAttribute* AddAttributeInt64(const std::string& Name, int64_t Value);
  TXMLAttribute* AddAttributeFloat(const std::string& Name, double Value);
  TXMLAttribute* AddAttributeRaw(const std::string& Name, const std::string& StoredValue);
  // Replaces or appends; raises EXMLAttributeNotSupported on text nodes.
  void SetAttribute(const std::string& Name, const std::string& Value);
  std::string GetAttribute(const std::string& Name) const;
  bool HasAttribute(const std::string& Name) const;
  int AttributeCount() const;

  // --- counting and positions
  int ChildCount() const;
  int IndexOf(const TXMLNode* Node) const;
  int IndexOfChild(const std::string& Name) const { return IndexOfChildFrom(Name, 0); }
  // The element position of the first child element with the name at or after Start.
  int IndexOfChildFrom(const std::string& Name, int Start) const;

  // --- searches (exact comparison; values decoded)
  TXMLNode* FindChild(const std::string& Name) const;
  TXMLNode* FindNode(const std::string& Name) const;
  TXMLNode* FindById(const std::string& Value);
  TXMLNode* FindChildWithAttribute(const std::string& Name, const std::string& AttrName,
                                   const std::string& Value) const;
  TXMLNode* FindElementByAttribute(const std::string& AttrName, const std::string& Value,
                                   bool Recursive) const;
  TXMLNode* FindNodeWithAttribute(const std::string& Name, const std::string& AttrName,
                                  const std::string& Value);
  void CollectElementsByName(const std::string& Name, std::vector<TXMLNode*>& List,
                             bool Recursive) const;

  // A new element with the name and the stored value text (and, as asked, the
  // attributes and deep clones of the child elements).
  std::unique_ptr<TXMLNode> Clone(bool Deep, bool WithAttributes);
  std::string GetInnerXML();
  // Only on plain elements: replaces the children by those of the text read.
  void SetInnerXML(const std::string& XML);

 protected:
  struct TNonElement {};
  // A node without attribute list and child list.
  TXMLNode(TNonElement, const std::string& Name);
  bool UTF8Mode() const;

  std::unique_ptr<TXMLAttributeList> FAttributes;
  TXMLDoc* FDocument = nullptr;
  bool FForceCloseTag = false;
  std::unique_ptr<TXMLNodeList> FChildren;

 private:
  TXMLNode* ValueNode() const;
  TXMLNode* RequireValueNode() const;
  TXMLAttribute* AppendAttribute(const std::string& Name, const std::string& StoredValue);
  TXMLNodeList& RequireChildren();
};

// The node kinds that are not elements: their own Text is their value.
class TXMLNonElementNode : public TXMLNode {
 public:
  const std::string& Text() const { return FText; }
  void SetName(const std::string&) override {}
  int GetElementCount() override { return 0; }
  TBytes ReadBytes() override;
  bool ReadBoolean() override;
  TDateTime ReadDateTime() override;
  double ReadFloat() override;
  int64_t ReadInt64() override;
  int32_t ReadInteger() override;
  std::string ReadString() override;
  std::u16string ReadWideString() override;
  std::string ReadRaw() override { return FText; }
  void WriteBytes(const TBytes& Value) override;
  void WriteBoolean(bool Value) override;
  void WriteDateTime(TDateTime Value) override;
  void WriteFloat(double Value) override;
  void WriteInt64(int64_t Value) override;
  void WriteInteger(int32_t Value) override;
  void WriteString(const std::string& Value) override;
  void WriteWideString(std::u16string_view Value) override;
  void WriteRaw(const std::string& Value) override { FText = Value; }

 protected:
  TXMLNonElementNode(const std::string& Name, std::string Text)
      : TXMLNode(TNonElement{}, Name), FText(std::move(Text)) {}
  std::string FText;
};

class TXMLTextNode : public TXMLNonElementNode {
 public:
  explicit TXMLTextNode(std::string Text = {}) : TXMLNonElementNode("#text", std::move(Text)) {}
  void WriteTo(TXMLWriter& Writer) override;

 protected:
  TXMLTextNode(const std::string& Name, std::string Text)
      : TXMLNonElementNode(Name, std::move(Text)) {}
};

class TXMLCommentNode : public TXMLNonElementNode {
 public:
  explicit TXMLCommentNode(std::string Text = {})
      : TXMLNonElementNode("#comment", std::move(Text)) {}
  void WriteTo(TXMLWriter& Writer) override;
  bool ReadBoolean() override;
  TDateTime ReadDateTime() override;
  double ReadFloat() override;
  int64_t ReadInt64() override;
  int32_t ReadInteger() override;
};

class TXMLCDATANode : public TXMLTextNode {
 public:
  explicit TXMLCDATANode(std::string Text = {}) : TXMLTextNode("#cdata", std::move(Text)) {}
  void WriteTo(TXMLWriter& Writer) override;
  bool ReadBoolean() override;
  TDateTime ReadDateTime() override;
  double ReadFloat() override;
  int64_t ReadInt64() override;
  int32_t ReadInteger() override;
  std::string ReadString() override { return FText; }
  std::u16string ReadWideString() override;
  void WriteBoolean(bool Value) override;
  void WriteDateTime(TDateTime Value) override;
  void WriteFloat(double Value) override;
  void WriteInt64(int64_t Value) override;
  void WriteInteger(int32_t Value) override;
  void WriteString(const std::string& Value) override { FText = Value; }
  void WriteWideString(std::u16string_view Value) override;
};

// ---------------------------------------------------------------------------
// Document

class TXMLDoc : public TXMLObj {
 public:
  // A declaration with version 1.0 and no root yet.
  TXMLDoc();
  ~TXMLDoc() override;
  static std::unique_ptr<TXMLDoc> Create() { return std::make_unique<TXMLDoc>(); }
  static std::unique_ptr<TXMLDoc> CreateWithRoot(const std::string& Name);

  void SetName(const std::string&) override {}
  // The document text; "Parser error , no attributes" (assertion) without a
  // declaration attribute list.
  void WriteTo(TXMLWriter& Writer) override;
  std::string GetXML() override { return GetXMLFormatted(FFormatOutput); }

  // Created empty (no name, document or parent) on first access.
  TXMLNode* GetRoot();
  void SetRoot(std::unique_ptr<TXMLNode> Node);
  virtual void ClearRoot() { SetRoot(nullptr); }

  TXMLAttributeList* DeclarationAttributes() const { return FDeclarationAttributes.get(); }
  void SetDeclarationAttributes(std::unique_ptr<TXMLAttributeList> List);
  TXMLNodeList* PrologNodes() const { return FPrologNodes.get(); }
  void SetPrologNodes(std::unique_ptr<TXMLNodeList> List) { FPrologNodes = std::move(List); }
  TXMLNodeList* EpilogNodes() const { return FEpilogNodes.get(); }
  void SetEpilogNodes(std::unique_ptr<TXMLNodeList> List) { FEpilogNodes = std::move(List); }

  // The decoded declaration attribute "encoding"; "" when absent.
  std::string GetEncoding() const;
  // Sets (or appends) the declaration attribute; an empty name removes it.
  // Raises EXMLException on a document without declaration.
  void SetEncoding(const std::string& Name);
  TXMLDoc* SetFormatOutput(bool Value) {
    FFormatOutput = Value;
    return this;
  }

  void SaveToFile(const std::string& Path);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const std::string& Path);
  void LoadFromStream(TStream& Stream);
  void LoadFromString(const std::string& Text);
  // Reads through the consumer into this document (XMLLiteReader.cpp).
  void Parse(SSLexConsumer& Consumer);

  std::string ProcessingInstruction;
  std::string DocType;
  int IndentSize = 2;
  bool PreserveWhitespace = false;
  bool UTF8 = false;
  bool FormatOutput() const { return FFormatOutput; }

 private:
  std::unique_ptr<TXMLAttributeList> FDeclarationAttributes;
  std::unique_ptr<TXMLNodeList> FPrologNodes;
  std::unique_ptr<TXMLNodeList> FEpilogNodes;
  std::unique_ptr<TXMLNode> FRoot;
  bool FFormatOutput = true;
};

}  // namespace kx
