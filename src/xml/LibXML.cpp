#include "xml/LibXML.h"

#include <libxml/c14n.h>
#include <libxml/parserInternals.h>
#include <libxslt/xsltutils.h>

#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "xml/LibXMLHandles.h"
#include "xml/LibXMLObjects.h"
#include "xml/LibXMLSupport.h"

namespace kx {

namespace libxml_wrapper_detail {

using namespace libxml_detail;

int ReadFromStream(void* context, char* buffer, int length) {
  try {
    return static_cast<int>(static_cast<TStream*>(context)->Read(buffer, length));
  } catch (...) {
    return -1;
  }
}

int WriteToStream(void* context, const char* buffer, int length) {
  try {
    static_cast<TStream*>(context)->WriteBuffer(buffer, length);
    return length;
  } catch (...) {
    return -1;
  }
}

int AppendToString(void* context, const char* buffer, int length) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
  return length;
}

bool IsElement(const xmlNode* node) {
  return node && node->type == XML_ELEMENT_NODE;
}

std::string QualifiedName(const xmlChar* name, const xmlNs* ns) {
  std::string local = FromXml(name);
  if (ns && ns->prefix) return FromXml(ns->prefix) + ":" + local;
  return local;
}

// The first-level parts of a path, empty parts skipped.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// An output buffer that appends to a string (owned by the caller).
TXmlOutputBufferOwner StringOutput(std::string& target) {
  return TXmlOutputBufferOwner(xmlOutputBufferCreateIO(AppendToString, nullptr, &target, nullptr));
}

}  // namespace libxml_wrapper_detail

using namespace libxml_wrapper_detail;

// ---------------------------------------------------------------------------
// Creation

ILibxmlDocumentPtr CreateLibXMLDoc() {
  return TkxInterfacedObject::Create<TLibXMLDoc>();
}

ILibxmlDocumentPtr CreateLibXMLDocWithRoot(const std::string& RootName,
                                           const std::string& NamespaceURI) {
  TXmlDocOwner doc(xmlNewDoc(XmlStr("1.0")));
  if (!doc) throw ElibxmlError("Unable to create an XML document");
  xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, XmlStr(RootName), nullptr);
  if (!root) throw ElibxmlError("Unable to create the root element " + RootName);
  xmlDocSetRootElement(doc.get(), root);
  if (!NamespaceURI.empty()) xmlNewNs(root, XmlStr(NamespaceURI), nullptr);
  return TkxInterfacedObject::Create<TLibXMLDoc>(doc.release(), nullptr);
}

ILibxmlNodeListPtr CreateLibxmlNodeList() {
  return TkxInterfacedObject::Create<TLibxmlNodeList>();
}
ILibxmlDocumentListPtr CreateLibxmlDocumentList() {
  return TkxInterfacedObject::Create<TLibxmlDocumentList>();
}

// ---------------------------------------------------------------------------
// TLibXMLDoc

TLibXMLDoc::TLibXMLDoc(_xmlDoc* Document, ILibxmlStylePtr Style)
    : FStyle(std::move(Style)), FDocument(Document) {}

TLibXMLDoc::~TLibXMLDoc() {
  ReleaseDocument();
}

ILibxmlDocumentPtr TLibXMLDoc::CreateFromResult(_xmlDoc* Document, ILibxmlStylePtr Style) {
  return TkxInterfacedObject::Create<TLibXMLDoc>(Document, std::move(Style));
}

void TLibXMLDoc::ReleaseDocument() {
  FRoot.reset();
  if (FDocument && FOwnsDocument) xmlFreeDoc(FDocument);
  FDocument = nullptr;
}

void TLibXMLDoc::TakeParsed(_xmlDoc* Document, const std::string& FailureText) {
  // Called inside the load's diagnostic scope (see the loaders).
  TXmlDocOwner owner(Document);
  FDocument = nullptr;
  if (!owner) RaiseAssertion(FailureText, kLibXMLUnit, __LINE__);
  FDocument = owner.release();
  FOwnsDocument = true;
}

void TLibXMLDoc::LoadFromFile(const std::string& Path) {
  ReleaseDocument();
  MarkHandlerInstalled();
  const std::string fullPath = ExpandFileName(Path);
  if (!FileExists(fullPath)) throw ElibxmlError("File \"" + fullPath + "\" does not exist");
  TDiagnosticScope scope;
  TXmlDocOwner doc(xmlReadFile(fullPath.c_str(), "UTF-8", kOutsideParseOptions));
  scope.RaiseIfInstalled();
  TakeParsed(doc.release(), "Failed to parse xmlDoc file \"" + fullPath + "\"");
}

void TLibXMLDoc::LoadFromString(const std::string& Text) {
  ReleaseDocument();
  MarkHandlerInstalled();
  Assert(!Text.empty(), "Blank xmlDoc String", kLibXMLUnit, __LINE__);
  TDiagnosticScope scope;
  TXmlDocOwner doc(xmlReadMemory(Text.data(), static_cast<int>(Text.size()), nullptr, "UTF-8",
                                 kOutsideParseOptions));
  scope.RaiseIfInstalled();
  TakeParsed(doc.release(), "Failed to parse xmlDoc string");
}

void TLibXMLDoc::LoadXHTML(const std::string& Text) {
  ReleaseDocument();
  MarkHandlerInstalled();
  Assert(!Text.empty(), "Blank xmlDoc String", kLibXMLUnit, __LINE__);
  InstallEntityLoader();
  TXHTMLLoadScope xhtml;
  TDiagnosticScope scope;
  TXmlDocOwner doc(xmlReadMemory(Text.data(), static_cast<int>(Text.size()), nullptr, nullptr,
                                 XML_PARSE_DTDLOAD | kOutsideParseOptions));
  scope.RaiseIfInstalled();
  TakeParsed(doc.release(), "Failed to parse xmlDoc string");
}

void TLibXMLDoc::LoadFromStream(TStream& Stream) {
  ReleaseDocument();
  MarkHandlerInstalled();
  TDiagnosticScope scope;
  TXmlDocOwner doc(
      xmlReadIO(ReadFromStream, nullptr, &Stream, nullptr, nullptr, kOutsideParseOptions));
  scope.RaiseIfInstalled();
  TakeParsed(doc.release(), "Failed to parse xmlDoc stream");
}

void TLibXMLDoc::SaveToFile(const std::string& Path) {
  if (!FDocument) return;
  TDiagnosticScope scope;
  if (FStyle) {
    xsltSaveResultToFilename(Path.c_str(), FDocument, FStyle->GetStylesheet(), 0);
  } else {
    TXmlSaveOwner save(xmlSaveToFilename(Path.c_str(), "UTF-8", 0));
    if (save) {
      xmlSaveDoc(save.get(), FDocument);
      xmlSaveFlush(save.get());
    }
  }
  scope.RaiseIfInstalled();
}

std::string TLibXMLDoc::SaveToString() {
  std::string text;
  if (!FDocument) return text;
  TDiagnosticScope scope;
  if (FStyle) {
    xmlChar* buffer = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&buffer, &length, FDocument, FStyle->GetStylesheet()) == 0 &&
        buffer) {
      TXmlCharOwner owner(buffer);
      text.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    }
  } else {
    TXmlSaveOwner save(xmlSaveToIO(AppendToString, nullptr, &text, "UTF-8", 0));
    if (save) xmlSaveDoc(save.get(), FDocument);
  }
  scope.RaiseIfInstalled();
  return text;
}

int TLibXMLDoc::SaveToStream(TStream& Stream) {
  if (!FDocument) return 0;
  TDiagnosticScope scope;
  xmlSaveCtxtPtr save = xmlSaveToIO(WriteToStream, nullptr, &Stream, "UTF-8", 0);
  if (!save) return 0;
  xmlSaveDoc(save, FDocument);
  xmlSaveFlush(save);
  const int result = xmlSaveClose(save);
  scope.RaiseIfInstalled();
  return result;
}

ILibxmlNodePtr TLibXMLDoc::GetRoot() {
  if (!FRoot) FRoot = TLibxmlNode::Wrap(FDocument ? xmlDocGetRootElement(FDocument) : nullptr);
  return FRoot;
}

// ---------------------------------------------------------------------------
// TLibxmlNode

TLibxmlNode::TLibxmlNode(_xmlNode* Node) : FNode(Node) {
  Assert(Node != nullptr, "Assertion failure", kLibXMLUnit, __LINE__);
}

ILibxmlNodePtr TLibxmlNode::Wrap(_xmlNode* Node) {
  return TkxInterfacedObject::Create<TLibxmlNode>(Node);
}

const std::vector<ILibxmlAttributePtr>& TLibxmlNode::Attributes() {
  if (!FAttributesBuilt) {
    FAttributes.clear();
    if (IsElement(FNode))
      for (xmlAttrPtr attribute = FNode->properties; attribute; attribute = attribute->next)
        FAttributes.push_back(TkxInterfacedObject::Create<TLibXMLAttribute>(attribute));
    FAttributesBuilt = true;
  }
  return FAttributes;
}

void TLibxmlNode::AddAttribute(const std::string& Name, const std::string& Value) {
  xmlNewProp(FNode, XmlStr(Name), XmlStr(Value));
  FAttributesBuilt = false;
}

void TLibxmlNode::SetAttribute(const std::string& Name, const std::string& Value) {
  xmlSetProp(FNode, XmlStr(Name), XmlStr(Value));
  FAttributesBuilt = false;
}

std::string TLibxmlNode::GetAttribute(const std::string& Name) {
  for (const auto& attribute : Attributes())
    if (attribute->GetName() == Name) return attribute->GetValue();
  return {};
}

ILibxmlAttributePtr TLibxmlNode::GetAttributeItem(int Index) {
  const auto& attributes = Attributes();
  if (Index < 0 || Index >= static_cast<int>(attributes.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return attributes[static_cast<size_t>(Index)];
}

int TLibxmlNode::GetAttributeCount() {
  return static_cast<int>(Attributes().size());
}

std::string TLibxmlNode::GetLocalName() {
  return FromXml(FNode->name);
}
std::string TLibxmlNode::GetName() {
  return QualifiedName(FNode->name, FNode->ns);
}
std::string TLibxmlNode::GetNamespaceURI() {
  return FNode->ns ? FromXml(FNode->ns->href) : std::string();
}

std::string TLibxmlNode::GetText() {
  switch (FNode->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      if (FNode->content) return FromXml(FNode->content);
      break;
    default:
      break;
  }
  for (xmlNodePtr child = FNode->children; child; child = child->next)
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
      return FromXml(child->content);
  return {};
}

ILibxmlNodeListPtr TLibxmlNode::GetChildElements() {
  if (!FChildren) {
    auto list = CreateLibxmlNodeList();
    if (IsElement(FNode) || FNode->type == XML_DOCUMENT_NODE)
      for (xmlNodePtr child = xmlFirstElementChild(FNode); child;
           child = xmlNextElementSibling(child))
        list->Add(Wrap(child));
    FChildren = list;
  }
  return FChildren;
}

int TLibxmlNode::GetChildElementCount() {
  return GetChildElements()->GetCount();
}

ILibxmlIteratorPtr TLibxmlNode::GetIterator() {
  return TkxInterfacedObject::Create<TlibxmlIterator>(IsElement(FNode) ? xmlFirstElementChild(FNode)
                                                                       : nullptr);
}

ILibxmlNodePtr TLibxmlNode::FindChild(const std::string& LocalName, int N) {
  if (!IsElement(FNode)) return nullptr;
  int seen = 0;
  for (xmlNodePtr child = xmlFirstElementChild(FNode); child; child = xmlNextElementSibling(child))
    if (FromXml(child->name) == LocalName && seen++ == N) return Wrap(child);
  return nullptr;
}

ILibxmlNodePtr TLibxmlNode::FindChildByName(const std::string& Name) {
  if (!IsElement(FNode)) return nullptr;
  for (xmlNodePtr child = xmlFirstElementChild(FNode); child; child = xmlNextElementSibling(child))
    if (QualifiedName(child->name, child->ns) == Name) return Wrap(child);
  return nullptr;
}

ILibxmlNodePtr TLibxmlNode::AddChild(const std::string& Name, const std::string& NamespaceURI,
                                     const std::string& Prefix) {
  TXmlNodeOwner child(xmlNewNode(nullptr, XmlStr(Name)));
  if (!child) throw ElibxmlError("Unable to create the element " + Name);
  xmlNodePtr added = xmlAddChild(FNode, child.get());
  if (!added) throw ElibxmlError("Unable to add the element " + Name);
  child.release();
  if (!NamespaceURI.empty())
    xmlNewNs(added, XmlStr(NamespaceURI), Prefix.empty() ? nullptr : XmlStr(Prefix));
  FChildren.reset();
  return Wrap(added);
}

ILibxmlNodePtr TLibxmlNode::ImportNode(const ILibxmlNodePtr& Node) {
  TXmlNodeOwner copy(xmlDocCopyNode(Node->GetXmlNode(), FNode->doc, 1));
  if (!copy) throw ElibxmlError("Unable to copy the node " + Node->GetName());
  xmlNodePtr added = xmlAddChild(FNode, copy.get());
  if (!added) throw ElibxmlError("Unable to add the node " + Node->GetName());
  copy.release();
  FChildren.reset();
  return Wrap(added);
}

void TLibxmlNode::AddText(const std::string& Text) {
  xmlNodeAddContent(FNode, XmlStr(Text));
}

void TLibxmlNode::ClearContent() {
  xmlNodeSetContent(FNode, nullptr);
  FChildren.reset();
  FAttributesBuilt = false;
}

ILibxmlNodePtr TLibxmlNode::Walk(const std::string& Path, bool Create) {
  ILibxmlNodePtr node = SharedThis<ILibxmlNode>();
  for (const std::string& part : PathParts(Path)) {
    ILibxmlNodePtr next = node->FindChild(part, 0);
    if (!next && Create) next = node->AddChild(part, {}, {});
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

ILibxmlNodePtr TLibxmlNode::GetNode(const std::string& Path) {
  return Walk(Path, false);
}

void TLibxmlNode::SetValue(const std::string& Path, const std::string& Value) {
  const size_t at = Path.find('@');
  ILibxmlNodePtr node = Walk(Path.substr(0, at), true);
  if (at != std::string::npos)
    node->SetAttribute(Path.substr(at + 1), Value);
  else
    node->AddText(Value);
}

std::string TLibxmlNode::GetValue(const std::string& Path) {
  const size_t at = Path.find('@');
  ILibxmlNodePtr node = Walk(Path.substr(0, at), false);
  if (!node) return {};
  return at != std::string::npos ? node->GetAttribute(Path.substr(at + 1)) : node->GetText();
}

std::string TLibxmlNode::GetXML() {
  std::string text;
  TDiagnosticScope scope;
  {
    TXmlOutputBufferOwner output = StringOutput(text);
    if (!output) return text;
    xmlNodeDumpOutput(output.get(), FNode->doc, FNode, 1, 0, "UTF-8");
  }
  scope.RaiseIfInstalled();
  return text;
}

std::string TLibxmlNode::GetCanonicalXML() {
  std::string text;
  if (!IsElement(FNode)) return text;
  TDiagnosticScope scope;
  TXmlDocOwner doc(xmlNewDoc(XmlStr("1.0")));
  if (!doc) throw ElibxmlError("Unable to create an XML document");
  xmlNodePtr copy = xmlDocCopyNode(FNode, doc.get(), 1);
  if (!copy) throw ElibxmlError("Unable to copy the node " + GetName());
  xmlDocSetRootElement(doc.get(), copy);
  {
    TXmlOutputBufferOwner output = StringOutput(text);
    if (!output) throw ElibxmlError("Unable to create an output buffer");
    xmlC14NDocSaveTo(doc.get(), nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, output.get());
  }
  scope.RaiseIfInstalled();
  return text;
}

std::string TLibxmlNode::GetIndentedXML(int Level) {
  std::string text = "<" + GetName();
  for (const auto& attribute : Attributes())
    text += " " + attribute->GetName() + "=\"" + attribute->GetValue() + "\"";
  const std::string ownText = GetText();
  ILibxmlNodeListPtr children = GetChildElements();
  const int count = children->GetCount();
  if (count == 0 && ownText.empty()) return text + " />";
  text += ">" + ownText;
  if (count > 0) text += "\r\n";
  for (int i = 0; i < count; ++i)
    text += std::string(static_cast<size_t>(Level + 2), ' ') +
            children->GetNode(i)->GetIndentedXML(Level + 2) + "\r\n";
  if (count > 0) text += std::string(static_cast<size_t>(std::max(0, Level)), ' ');
  return text + "</" + GetName() + ">";
}

// ---------------------------------------------------------------------------
// TLibXMLAttribute

std::string TLibXMLAttribute::GetLocalName() {
  return FromXml(FAttribute->name);
}
std::string TLibXMLAttribute::GetName() {
  return QualifiedName(FAttribute->name, FAttribute->ns);
}
std::string TLibXMLAttribute::GetValue() {
  return FAttribute->children ? FromXml(FAttribute->children->content) : std::string();
}

// ---------------------------------------------------------------------------
// Lists and the iterator

void TLibxmlInterfaceList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FItems.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

IInterfacePtr TLibxmlInterfaceList::Get(int Index) {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TLibxmlInterfaceList::Put(int Index, const IInterfacePtr& Item) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = Item;
}

void TLibxmlInterfaceList::Clear() {
  FItems.clear();
  FNames.clear();
}

void TLibxmlInterfaceList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  // Recorded positions follow their members.
  for (auto it = FNames.begin(); it != FNames.end();) {
    if (it->second == Index) {
      it = FNames.erase(it);
    } else {
      if (it->second > Index) --it->second;
      ++it;
    }
  }
}

void TLibxmlInterfaceList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

int TLibxmlInterfaceList::IndexOf(const IInterfacePtr& Item) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Item) return static_cast<int>(i);
  return -1;
}

int TLibxmlInterfaceList::Add(const IInterfacePtr& Item) {
  FItems.push_back(Item);
  return static_cast<int>(FItems.size()) - 1;
}

void TLibxmlInterfaceList::Insert(int Index, const IInterfacePtr& Item) {
  if (Index < 0 || Index > static_cast<int>(FItems.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.insert(FItems.begin() + Index, Item);
  for (auto& name : FNames)
    if (name.second >= Index) ++name.second;
}

int TLibxmlInterfaceList::Remove(const IInterfacePtr& Item) {
  const int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

int TLibxmlInterfaceList::AddNamed(const std::string& Name, const IInterfacePtr& Item) {
  const int index = Add(Item);
  FNames.emplace_back(Name, index);
  return index;
}

int TLibxmlInterfaceList::IndexOfName(const std::string& Name) {
  for (const auto& entry : FNames)
    if (SameText(entry.first, Name)) return entry.second;
  return -1;
}

bool TlibxmlIterator::Next(ILibxmlNodePtr& Node) {
  if (!FCurrent) {
    Node = nullptr;
    return false;
  }
  Node = TLibxmlNode::Wrap(FCurrent);
  FCurrent = xmlNextElementSibling(FCurrent);
  return true;
}

}  // namespace kx
