// Reference-counted wrappers over libxml2 documents and nodes, XPath queries
// with registered namespace prefixes, XSLT style sheets with parameters and the
// transform functions (libxslt with EXSLT).
//
// Outside XML is parsed without DTD loading, entity substitution, XInclude or
// network access, within libxml2's default size and depth limits. Style sheets
// run with security preferences that forbid writing files, creating folders and
// reading or writing over the network.
//
// Diagnostics: once a document wrapper has loaded on a thread, libxml2 and
// libxslt errors of later work on that thread raise ElibxmlError; before that
// they are dropped and the operations answer their failure values. RegisterXml
// (xml/Xml.h) must have run before any wrapper is used.
//
// Wrappers are used by one thread at a time. A node wrapper does not own its
// node: it must not outlive the document it came from, nor be used after the
// document is reloaded or the node removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/SysUtils.h"
#include "xml/XmlFwd.h"

struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlXPathContext;
struct _xsltStylesheet;

namespace kx {

class TStream;
class TStrings;

class ElibxmlError : public Exception {
  using Exception::Exception;
};
class ELibxlstError : public ElibxmlError {
  using ElibxmlError::ElibxmlError;
};

// The text of a NUL-terminated UTF-8 string as UTF-16 (sequences of one to
// three bytes); empty for nullptr, an empty text or a malformed one. Never raises.
std::u16string UTF8PCharToWide(const char* Text);

// ---------------------------------------------------------------------------
// Documents and nodes

class ILibxmlDocument : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{62BF83E0-C3D6-46E9-A47E-766E08CDB5E1}");
  // Raises ElibxmlError "File \"<path>\" does not exist" for a missing file.
  virtual void LoadFromFile(const std::string& Path) = 0;
  virtual bool GetOwnsDocument() = 0;
  // The root element (cached); a document without one is an assertion failure.
  virtual ILibxmlNodePtr GetRoot() = 0;
  virtual _xmlDoc* GetXmlDoc() = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToFile(const std::string& Path) = 0;
  // An empty text is an assertion failure "Blank xmlDoc String".
  virtual void LoadFromString(const std::string& Text) = 0;
  // As LoadFromString, with the XHTML 1.0 strict DTD (built in) and its
  // character entities available; no other DTD or entity is resolved.
  virtual void LoadXHTML(const std::string& Text) = 0;
  virtual std::string SaveToString() = 0;
  // Answers libxml2's result of closing the save (0 when nothing could be set up).
  virtual int SaveToStream(TStream& Stream) = 0;
  virtual void SetOwnsDocument(bool Value) = 0;
  // The style sheet applied without parameters; nullptr without result.
  virtual ILibxmlDocumentPtr Transform(const ILibxmlStylePtr& Style) = 0;
};

class ILibxmlNode : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CB2756B1-BFFA-4236-8D29-19CD241ECF26}");
  // Always a new attribute, even when one of the name exists.
  virtual void AddAttribute(const std::string& Name, const std::string& Value) = 0;
  // Exclusive XML canonicalisation 1.0 of the node, without comments.
  virtual std::string GetCanonicalXML() = 0;
  // Removes all children.
  virtual void ClearContent() = 0;
  // The value of the first attribute with the qualified name; "" when none.
  virtual std::string GetAttribute(const std::string& Name) = 0;
  virtual ILibxmlAttributePtr GetAttributeItem(int Index) = 0;
  virtual int GetAttributeCount() = 0;
  virtual std::string GetLocalName() = 0;
  // Follows the slash-separated local names from this node; nullptr when one is missing.
  virtual ILibxmlNodePtr GetNode(const std::string& Path) = 0;
  virtual ILibxmlNodeListPtr GetChildElements() = 0;
  // The qualified name.
  virtual std::string GetName() = 0;
  virtual std::string GetNamespaceURI() = 0;
  virtual int GetChildElementCount() = 0;
  // The node's own content, else that of its first text child, else "".
  virtual std::string GetText() = 0;
  // "a/b@c": the attribute c of a/b; "a/b": the text of a/b; "" when the walk fails.
  virtual std::string GetValue(const std::string& Path) = 0;
  virtual _xmlNode* GetXmlNode() = 0;
  // libxml2's serialisation of the node, without XML declaration.
  virtual std::string GetXML() = 0;
  virtual ILibxmlIteratorPtr GetIterator() = 0;
  // A new element; a URI is declared on it (with the prefix, or as default namespace).
  virtual ILibxmlNodePtr AddChild(const std::string& Name, const std::string& NamespaceURI = {},
                                  const std::string& Prefix = {}) = 0;
  // The n-th (from 0) child element with the local name, or nullptr.
  virtual ILibxmlNodePtr FindChild(const std::string& LocalName, int N = 0) = 0;
  virtual ILibxmlNodePtr FindChildByName(const std::string& Name) = 0;
  // Appends a deep copy of the node.
  virtual ILibxmlNodePtr ImportNode(const ILibxmlNodePtr& Node) = 0;
  // The system's own rendering for display (CR LF line breaks, values not escaped).
  virtual std::string GetIndentedXML(int Level = 0) = 0;
  virtual void SetAttribute(const std::string& Name, const std::string& Value) = 0;
  virtual void AddText(const std::string& Text) = 0;
  // As GetValue, creating missing elements; text is appended.
  virtual void SetValue(const std::string& Path, const std::string& Value) = 0;
};

class ILibxmlAttribute : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D41AF619-0727-45A4-AC68-4DD8E784D383}");
  virtual std::string GetLocalName() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetValue() = 0;
};

// The interface list under the node and document lists: members in order,
// plus names recorded with positions by AddNamed.
class ILibxmlInterfaceList : public virtual IInterface {
 public:
  virtual IInterfacePtr Get(int Index) = 0;
  virtual int GetCount() = 0;
  virtual void Put(int Index, const IInterfacePtr& Item) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2) = 0;
  virtual IInterfacePtr First() = 0;
  virtual int IndexOf(const IInterfacePtr& Item) = 0;
  virtual int Add(const IInterfacePtr& Item) = 0;
  virtual void Insert(int Index, const IInterfacePtr& Item) = 0;
  virtual IInterfacePtr Last() = 0;
  virtual int Remove(const IInterfacePtr& Item) = 0;
  // Adds the member and records the name with its position (names may repeat).
  virtual int AddNamed(const std::string& Name, const IInterfacePtr& Item) = 0;
  // The position recorded for the first entry of the name (case-insensitive); -1 when none.
  virtual int IndexOfName(const std::string& Name) = 0;
};

class ILibxmlNodeList : public virtual ILibxmlInterfaceList {
 public:
  static constexpr TGUID IID = TGUID::Parse("{EE5C71DF-628A-491D-8F3F-7A6C0AAC6418}");
  virtual ILibxmlNodePtr GetNode(int Index) = 0;
};

class ILibxmlDocumentList : public virtual ILibxmlInterfaceList {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C71F707E-0C04-4740-9D25-303B83B2BEB1}");
  virtual ILibxmlDocumentPtr GetDocument(int Index) = 0;
};

class ILibxmlIterator : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A71F975B-392D-4CF0-AE3B-CC8DA0C3A004}");
  // The current element and a move to the next; false and nullptr at the end.
  virtual bool Next(ILibxmlNodePtr& Node) = 0;
};

// ---------------------------------------------------------------------------
// XPath and XSLT

class ILibxmlXPath : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1C37D90F-0E95-414F-B9A2-F6AEE6197115}");
  // The first node of the resulting node set; nullptr when there is none.
  virtual ILibxmlNodePtr SelectNode(const std::string& Expression) = 0;
  virtual ILibxmlNodeListPtr SelectNodes(const std::string& Expression) = 0;
  // The string value of the first node of a node-set result; "" otherwise.
  virtual std::string EvaluateString(const std::string& Expression) = 0;
  virtual void RegisterNamespace(const std::string& Prefix, const std::string& URI) = 0;
};

class ILibxmlStyle : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2C342B4B-9DD5-484B-AF01-8B4D9E44150F}");
  virtual _xsltStylesheet* GetStylesheet() = 0;
  // Raise the document loaders' errors, and ELibxlstError "Failed to create
  // style sheet object" when the document does not compile.
  virtual void LoadFromFile(const std::string& Path) = 0;
  virtual void LoadFromString(const std::string& Text) = 0;
};

// Style-sheet parameters: XPath expressions from name=value lines, and literal
// strings added with AddString (passed as literals, so any quote is safe).
class ILibxmlXsltParams : public virtual IInterface {
 public:
  // libxslt's array of XPath parameters (name, value, ..., nullptr); nullptr when none.
  virtual const char** GetParams() = 0;
  virtual void AddString(const std::string& Name, const std::string& Value) = 0;
  virtual void AddInteger(const std::string& Name, int64_t Value) = 0;
  // The literal string parameters, as (name, value) pairs.
  virtual const std::vector<std::pair<std::string, std::string>>& GetStringParams() = 0;
};

// ---------------------------------------------------------------------------
// Creation

// An empty wrapper without document.
ILibxmlDocumentPtr CreateLibXMLDoc();
// A document with a root element and a default namespace declared on it (the
// root itself stays without namespace).
ILibxmlDocumentPtr CreateLibXMLDocWithRoot(const std::string& RootName,
                                           const std::string& NamespaceURI);
ILibxmlXPathPtr CreateLibxmlXPath(const ILibxmlDocumentPtr& Document);
ILibxmlStylePtr CreateLibXMLStyle();
ILibxmlStylePtr CreateLibXMLStyleFromFile(const std::string& Path);
// From name=value lines (values are XPath expressions); nullptr list: none.
ILibxmlXsltParamsPtr CreateLibxmlXsltParams(const TStrings* Params = nullptr);
ILibxmlNodeListPtr CreateLibxmlNodeList();
ILibxmlDocumentListPtr CreateLibxmlDocumentList();

// ---------------------------------------------------------------------------
// Transform functions: true when a result text was produced.

bool ApplyStyleSheetData(const ILibxmlDocumentPtr& Document, const void* StyleSheet, int64_t Length,
                         const TStrings* Params, std::string& Output);
bool ApplyStyleSheetText(const ILibxmlDocumentPtr& Document, const std::string& StyleSheet,
                         std::string& Output, const TStrings* Params = nullptr);
bool ApplyStyleSheetBytes(const ILibxmlDocumentPtr& Document, const TBytes& StyleSheet,
                          std::string& Output, const TStrings* Params = nullptr);
bool ApplyStyleSheetBuffer(const ILibxmlDocumentPtr& Document, const void* Buffer, int64_t Length,
                           const TStrings* Params, std::string& Output);
bool TransformTextWithStyleSheet(const TBytes& XML, const void* StyleSheet, int64_t Length,
                                 const TStrings* Params, std::string& Output);
// As ApplyStyleSheetData with a parameter object (literal strings included).
bool ApplyStyleSheetWithParams(const ILibxmlDocumentPtr& Document, const void* StyleSheet,
                               int64_t Length, const ILibxmlXsltParamsPtr& Params,
                               std::string& Output);

}  // namespace kx
