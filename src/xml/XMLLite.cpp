#include "xml/XMLLite.h"

#include <typeinfo>

#include "core/digests/Base64.h"
#include "core/text/StringBuffer.h"
#include "core/text/TextCase.h"
#include "parsers/LexerEngine.h"
#include "platform/Encoding.h"
#include "platform/Streams.h"
#include "xml/BufferStream.h"
#include "xml/XMLTextCodecs.h"

namespace kx {

namespace xmllite_detail {

constexpr const char* kXMLLiteUnit = "lib\\XML\\XMLLite";
constexpr int64_t kReadBufferSize = 32768;

bool IsElement(const TXMLNode* node) {
  return dynamic_cast<const TXMLNonElementNode*>(node) == nullptr;
}

[[noreturn]] void RaiseIndex(int index) {
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// An attribute value is written between double quotes: a double quote inside
// it (read from single quotes, or stored raw) must not end the value early.
std::string QuoteSafe(const std::string& value) {
  if (value.find('"') == std::string::npos) return value;
  std::string out;
  out.reserve(value.size() + 8);
  for (const char c : value) {
    if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace xmllite_detail

using namespace xmllite_detail;

// ---------------------------------------------------------------------------
// Writers

TXMLStringWriter::TXMLStringWriter(int32_t Capacity, int32_t GrowthStep)
    : FBuffer(std::make_unique<TStringBuffer>(Capacity, GrowthStep)) {}
TXMLStringWriter::~TXMLStringWriter() = default;
void TXMLStringWriter::WriteChar(char C) {
  FBuffer->AppendChar(C);
}
void TXMLStringWriter::WriteString(const std::string& S) {
  FBuffer->Append(S);
}
void TXMLStringWriter::WriteLineBreak() {
  FBuffer->AppendLineBreak();
}
std::string TXMLStringWriter::GetText() {
  return FBuffer->GetText();
}

void TXMLStreamWriter::WriteChar(char C) {
  FStream.WriteBuffer(&C, 1);
}
void TXMLStreamWriter::WriteString(const std::string& S) {
  if (!S.empty()) FStream.WriteBuffer(S);
}
void TXMLStreamWriter::WriteLineBreak() {
  FStream.WriteBuffer("\r\n", 2);
}

// ---------------------------------------------------------------------------
// TXMLObj

std::string TXMLObj::GetNamespaceURI() {
  return LookupNamespace(GetPrefix());
}

std::string TXMLObj::GetXML() {
  return GetXMLFormatted(true);
}

std::string TXMLObj::GetXMLFormatted(bool FormatOutput) {
  TXMLStringWriter writer(65536, 65536);
  writer.FormatOutput = FormatOutput;
  WriteTo(writer);
  return writer.GetText();
}

std::string TXMLObj::GetPrefix() const {
  const size_t colon = FName.find(':');
  return colon == std::string::npos ? std::string() : FName.substr(0, colon);
}

std::string TXMLObj::LookupNamespace(const std::string& Prefix) const {
  const std::string attribute = Prefix.empty() ? std::string("xmlns") : "xmlns:" + Prefix;
  for (const TXMLObj* object = this; object; object = object->Parent()) {
    if (const auto* node = dynamic_cast<const TXMLNode*>(object)) {
      std::string value = node->GetAttribute(attribute);
      if (!value.empty()) return value;
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// TXMLAttribute

TXMLAttribute::TXMLAttribute(const std::string& Name, const std::string& StoredValue)
    : FValue(StoredValue) {
  FName = Name;
}

bool TXMLAttribute::UTF8Mode() const {
  return FDocument && FDocument->UTF8;
}

std::string TXMLAttribute::GetValue() const {
  return UTF8Mode() ? XMLUnescape(UTF8BytesToAnsi(FValue)) : XMLUnescape(FValue);
}

void TXMLAttribute::SetValue(const std::string& Value) {
  FValue = UTF8Mode() ? AnsiToUTF8Bytes(XMLEscape(Value)) : XMLEscape(Value);
}

std::string TXMLAttribute::GetNamespaceURI() {
  const std::string prefix = GetPrefix();
  if (!prefix.empty()) return LookupNamespace(prefix);
  return FParent ? FParent->GetNamespaceURI() : std::string();
}

void TXMLAttribute::WriteTo(TXMLWriter& Writer) {
  Writer.WriteString(FName);
  Writer.WriteString("=\"");
  Writer.WriteString(QuoteSafe(FValue));
  Writer.WriteChar('"');
}

// ---------------------------------------------------------------------------
// TXMLAttributeList

void TXMLAttributeList::WriteTo(TXMLWriter& Writer) {
  for (const auto& attribute : FItems) {
    Writer.WriteChar(' ');
    attribute->WriteTo(Writer);
  }
}

int TXMLAttributeList::Add(std::unique_ptr<TXMLAttribute> Attribute) {
  if (Find(Attribute->Name()))
    throw EXMLDuplicateAttribute("Invalid XML. Duplicate attribute \"" + Attribute->Name() +
                                 "\" found.");
  FItems.push_back(std::move(Attribute));
  return Count() - 1;
}

TXMLAttribute* TXMLAttributeList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseIndex(Index);
  return FItems[static_cast<size_t>(Index)].get();
}

void TXMLAttributeList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

void TXMLAttributeList::Remove(const std::string& Name) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if ((*it)->Name() == Name) {
      FItems.erase(it);
      return;
    }
  }
}

TXMLAttribute* TXMLAttributeList::Find(const std::string& Name) const {
  for (const auto& attribute : FItems)
    if (attribute->Name() == Name) return attribute.get();
  return nullptr;
}

std::string TXMLAttributeList::GetValue(const std::string& Name) const {
  const TXMLAttribute* attribute = Find(Name);
  return attribute ? attribute->GetValue() : std::string();
}

void TXMLAttributeList::SetValue(const std::string& Name, const std::string& Value) {
  if (TXMLAttribute* attribute = Find(Name)) {
    attribute->SetValue(Value);
    return;
  }
  FItems.push_back(std::make_unique<TXMLAttribute>(Name, XMLEscape(Value)));
}

std::unique_ptr<TXMLAttributeList> TXMLAttributeList::Clone() const {
  auto list = std::make_unique<TXMLAttributeList>();
  for (const auto& attribute : FItems)
    list->FItems.push_back(
        std::make_unique<TXMLAttribute>(attribute->Name(), attribute->StoredValue()));
  return list;
}

// ---------------------------------------------------------------------------
// TXMLNodeList

TXMLNodeList::~TXMLNodeList() = default;

void TXMLNodeList::WriteTo(TXMLWriter& Writer) {
  for (const auto& node : FNodes) node->WriteTo(Writer);
}

TXMLNode* TXMLNodeList::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) RaiseIndex(Index);
  return FNodes[static_cast<size_t>(Index)].get();
}

TXMLNode* TXMLNodeList::GetElement(int Index) const {
  if (Index < 0 || Index >= GetElementCount()) RaiseIndex(Index);
  return FElements[static_cast<size_t>(Index)];
}

void TXMLNodeList::RebuildElements() {
  FElements.clear();
  for (const auto& node : FNodes)
    if (IsElement(node.get())) FElements.push_back(node.get());
}

int TXMLNodeList::Add(std::unique_ptr<TXMLNode> Node) {
  Assert(Node != nullptr, "Adding nil node", kXMLLiteUnit, __LINE__);
  if (IsElement(Node.get())) FElements.push_back(Node.get());
  FNodes.push_back(std::move(Node));
  return GetCount() - 1;
}

void TXMLNodeList::Insert(int Index, std::unique_ptr<TXMLNode> Node) {
  Assert(Node != nullptr, "Adding nil node", kXMLLiteUnit, __LINE__);
  if (Index < 0 || Index > GetCount()) RaiseIndex(Index);
  FNodes.insert(FNodes.begin() + Index, std::move(Node));
  RebuildElements();
}

std::unique_ptr<TXMLNode> TXMLNodeList::Extract(int Index) {
  if (Index < 0 || Index >= GetCount()) RaiseIndex(Index);
  std::unique_ptr<TXMLNode> node = std::move(FNodes[static_cast<size_t>(Index)]);
  FNodes.erase(FNodes.begin() + Index);
  RebuildElements();
  node->SetParent(nullptr);
  return node;
}

int TXMLNodeList::Remove(TXMLNode* Node) {
  const int index = IndexOf(Node);
  if (index < 0) return -1;
  std::unique_ptr<TXMLNode> freed = std::move(FNodes[static_cast<size_t>(index)]);
  FNodes.erase(FNodes.begin() + index);
  RebuildElements();
  return index;
}

int TXMLNodeList::IndexOf(const TXMLNode* Node) const {
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].get() == Node) return static_cast<int>(i);
  return -1;
}

void TXMLNodeList::Clear() {
  FElements.clear();
  FNodes.clear();
}

TXMLNode* TXMLNodeList::FindValueNode() const {
  for (auto it = FNodes.rbegin(); it != FNodes.rend(); ++it)
    if (dynamic_cast<TXMLTextNode*>(it->get())) return it->get();
  return nullptr;
}

TXMLNode* TXMLNodeList::GetValueNode() {
  if (TXMLNode* node = FindValueNode()) return node;
  return GetItem(Add(std::make_unique<TXMLTextNode>()));
}

bool TXMLNodeList::HasContent() const {
  if (!FElements.empty()) return true;
  for (const auto& node : FNodes)
    if (!node->ReadRaw().empty()) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TXMLNode: elements

TXMLNode::TXMLNode(const std::string& Name, bool ForceCloseTag, const std::string& Text)
    : FAttributes(std::make_unique<TXMLAttributeList>()),
      FForceCloseTag(ForceCloseTag),
      FChildren(std::make_unique<TXMLNodeList>()) {
  FName = Name;
  FAttributes->SetParent(this);
  FChildren->SetParent(this);
  if (!Text.empty()) WriteRaw(Text);
}

TXMLNode::TXMLNode(TNonElement, const std::string& Name) {
  FName = Name;
}

TXMLNode::~TXMLNode() = default;

std::unique_ptr<TXMLNode> TXMLNode::Create(const std::string& Name, bool ForceCloseTag,
                                           const std::string& Text) {
  return std::make_unique<TXMLNode>(Name, ForceCloseTag, Text);
}

bool TXMLNode::UTF8Mode() const {
  return FDocument && FDocument->UTF8;
}

void TXMLNode::WriteTo(TXMLWriter& Writer) {
  Writer.WriteChar('<');
  Writer.WriteString(FName);
  if (FAttributes) FAttributes->WriteTo(Writer);
  if ((FChildren && FChildren->HasContent()) || FForceCloseTag) {
    Writer.WriteChar('>');
    if (FChildren) FChildren->WriteTo(Writer);
    Writer.WriteString("</");
    Writer.WriteString(FName);
    Writer.WriteChar('>');
  } else {
    Writer.WriteString(" />");
  }
}

TXMLNode* TXMLNode::ValueNode() const {
  return FChildren ? FChildren->FindValueNode() : nullptr;
}

TXMLNode* TXMLNode::RequireValueNode() const {
  TXMLNode* node = ValueNode();
  if (!node) throw EXMLNodeValue("No value present");
  return node;
}

TXMLNodeList& TXMLNode::RequireChildren() {
  if (!FChildren) throw EXMLNotSupported("Not Supported");
  return *FChildren;
}

TBytes TXMLNode::ReadBytes() {
  TXMLNode* node = ValueNode();
  return node ? node->ReadBytes() : TBytes();
}
int TXMLNode::GetElementCount() {
  return FChildren ? FChildren->GetElementCount() : 0;
}
bool TXMLNode::ReadBoolean() {
  return RequireValueNode()->ReadBoolean();
}
TDateTime TXMLNode::ReadDateTime() {
  return RequireValueNode()->ReadDateTime();
}
double TXMLNode::ReadFloat() {
  return RequireValueNode()->ReadFloat();
}
int64_t TXMLNode::ReadInt64() {
  return RequireValueNode()->ReadInt64();
}
int32_t TXMLNode::ReadInteger() {
  return RequireValueNode()->ReadInteger();
}
std::string TXMLNode::ReadString() {
  TXMLNode* node = ValueNode();
  return node ? node->ReadString() : std::string();
}
std::u16string TXMLNode::ReadWideString() {
  TXMLNode* node = ValueNode();
  return node ? node->ReadWideString() : std::u16string();
}
std::string TXMLNode::ReadRaw() {
  TXMLNode* node = ValueNode();
  return node ? node->ReadRaw() : std::string();
}
void TXMLNode::WriteBytes(const TBytes& Value) {
  RequireChildren().GetValueNode()->WriteBytes(Value);
}
void TXMLNode::WriteBoolean(bool Value) {
  RequireChildren().GetValueNode()->WriteBoolean(Value);
}
void TXMLNode::WriteDateTime(TDateTime Value) {
  RequireChildren().GetValueNode()->WriteDateTime(Value);
}
void TXMLNode::WriteFloat(double Value) {
  RequireChildren().GetValueNode()->WriteFloat(Value);
}
void TXMLNode::WriteInt64(int64_t Value) {
  RequireChildren().GetValueNode()->WriteInt64(Value);
}
void TXMLNode::WriteInteger(int32_t Value) {
  RequireChildren().GetValueNode()->WriteInteger(Value);
}
void TXMLNode::WriteString(const std::string& Value) {
  RequireChildren().GetValueNode()->WriteString(Value);
}
void TXMLNode::WriteWideString(std::u16string_view Value) {
  RequireChildren().GetValueNode()->WriteWideString(Value);
}
void TXMLNode::WriteRaw(const std::string& Value) {
  RequireChildren().GetValueNode()->WriteRaw(Value);
}

int32_t TXMLNode::ReadIntegerDef(int32_t Default) {
  return StrToIntDef(ReadRaw(), Default);
}
double TXMLNode::ReadFloatDef(double Default) {
  return StrToFloatDef(ReadRaw(), Default);
}
TDateTime TXMLNode::ReadDateTimeDef(TDateTime Default) {
  try {
    return ReadDateTime();
  } catch (const Exception&) {
    return Default;
  }
}

TXMLNode* TXMLNode::SetDocument(TXMLDoc* Doc) {
  FDocument = Doc;
  return this;
}

TXMLNode* TXMLNode::AddChild(const std::string& Name) {
  auto child = std::make_unique<TXMLNode>(Name);
  child->SetParent(this);
  TXMLNodeList& children = RequireChildren();
  return children.GetItem(children.Add(std::move(child)));
}

TXMLNode* TXMLNode::GetOrAddChild(const std::string& Name) {
  if (TXMLNode* child = FindChild(Name)) return child;
  return AddChild(Name);
}

TXMLNode* TXMLNode::AppendChild(std::unique_ptr<TXMLNode> Node) {
  TXMLNodeList& children = RequireChildren();
  Assert(Node != nullptr, "Adding nil node", kXMLLiteUnit, __LINE__);
  Node->SetDocument(FDocument);
  Node->SetParent(this);
  return children.GetItem(children.Add(std::move(Node)));
}

TXMLNode* TXMLNode::AddText(const std::string& Text) {
  auto node = std::make_unique<TXMLTextNode>(Text);
  node->SetParent(this);
  TXMLNodeList& children = RequireChildren();
  return children.GetItem(children.Add(std::move(node)));
}

TXMLNode* TXMLNode::AddComment(const std::string& Text) {
  auto node = std::make_unique<TXMLCommentNode>(Text);
  node->SetParent(this);
  TXMLNodeList& children = RequireChildren();
  return children.GetItem(children.Add(std::move(node)));
}

void TXMLNode::RemoveChild(TXMLNode* Node) {
  if (FChildren) FChildren->Remove(Node);
}

std::unique_ptr<TXMLNode> TXMLNode::ExtractChild(int Index) {
  return RequireChildren().Extract(Index);
}

void TXMLNode::SetChildren(std::unique_ptr<TXMLNodeList> List) {
  RequireChildren();
  FChildren = List ? std::move(List) : std::make_unique<TXMLNodeList>();
  FChildren->SetParent(this);
  for (int i = 0; i < FChildren->GetCount(); ++i) FChildren->GetItem(i)->SetParent(this);
}

void TXMLNode::SetAttributes(std::unique_ptr<TXMLAttributeList> List) {
  if (!FAttributes) throw EXMLAttributeNotSupported("Attributes not supported on text nodes");
  FAttributes = List ? std::move(List) : std::make_unique<TXMLAttributeList>();
  FAttributes->SetParent(this);
  for (int i = 0; i < FAttributes->Count(); ++i) FAttributes->Items(i)->SetParent(this);
}

TXMLAttribute* TXMLNode::AppendAttribute(const std::string& Name, const std::string& StoredValue) {
  if (!FAttributes) throw EXMLAttributeNotSupported("Attributes not supported on text nodes");
  auto attribute = std::make_unique<TXMLAttribute>(Name, StoredValue);
  attribute->SetParent(this);
  return FAttributes->Items(FAttributes->Add(std::move(attribute)));
}

TXMLAttribute* TXMLNode::AddAttribute(const std::string& Name, const std::string& Value) {
  return AppendAttribute(Name, XMLEscape(Value));
}
TXMLAttribute* TXMLNode::AddAttributeInt(const std::string& Name, int32_t Value) {
  return AppendAttribute(Name, IntToStr(Value));
}
TXMLAttribute* TXMLNode::AddAttributeInt64(const std::string& Name, int64_t Value) {
  return AppendAttribute(Name, IntToStr(Value));
}
TXMLAttribute* TXMLNode::AddAttributeFloat(const std::string& Name, double Value) {
  return AppendAttribute(Name, FloatToStr(Value));
}
TXMLAttribute* TXMLNode::AddAttributeRaw(const std::string& Name, const std::string& StoredValue) {
  return AppendAttribute(Name, StoredValue);
}

void TXMLNode::SetAttribute(const std::string& Name, const std::string& Value) {
  if (!FAttributes) throw EXMLAttributeNotSupported("Attributes not supported on text nodes");
  FAttributes->SetValue(Name, Value);
}

std::string TXMLNode::GetAttribute(const std::string& Name) const {
  return FAttributes ? FAttributes->GetValue(Name) : std::string();
}
bool TXMLNode::HasAttribute(const std::string& Name) const {
  return FAttributes && FAttributes->Has(Name);
}
int TXMLNode::AttributeCount() const {
  return FAttributes ? FAttributes->Count() : 0;
}

int TXMLNode::ChildCount() const {
  return FChildren ? FChildren->GetCount() : 0;
}
int TXMLNode::IndexOf(const TXMLNode* Node) const {
  return FChildren ? FChildren->IndexOf(Node) : -1;
}

int TXMLNode::IndexOfChildFrom(const std::string& Name, int Start) const {
  if (!FChildren) return -1;
  for (int i = std::max(0, Start); i < FChildren->GetElementCount(); ++i)
    if (FChildren->GetElement(i)->Name() == Name) return i;
  return -1;
}

TXMLNode* TXMLNode::FindChild(const std::string& Name) const {
  const int index = IndexOfChild(Name);
  return index < 0 ? nullptr : FChildren->GetElement(index);
}

TXMLNode* TXMLNode::FindNode(const std::string& Name) const {
  if (!FChildren) return nullptr;
  for (int i = 0; i < FChildren->GetElementCount(); ++i) {
    TXMLNode* child = FChildren->GetElement(i);
    if (child->Name() == Name) return child;
    if (TXMLNode* found = child->FindNode(Name)) return found;
  }
  return nullptr;
}

TXMLNode* TXMLNode::FindById(const std::string& Value) {
  if (GetAttribute("id") == Value) return this;
  if (!FChildren) return nullptr;
  for (int i = 0; i < FChildren->GetElementCount(); ++i)
    if (TXMLNode* found = FChildren->GetElement(i)->FindById(Value)) return found;
  return nullptr;
}

TXMLNode* TXMLNode::FindChildWithAttribute(const std::string& Name, const std::string& AttrName,
                                           const std::string& Value) const {
  if (!FChildren) return nullptr;
  for (int i = 0; i < FChildren->GetElementCount(); ++i) {
    TXMLNode* child = FChildren->GetElement(i);
    if (child->Name() != Name) continue;
    const TXMLAttribute* attribute =
        child->Attributes() ? child->Attributes()->Find(AttrName) : nullptr;
    if (attribute && attribute->GetValue() == Value) return child;
  }
  return nullptr;
}

TXMLNode* TXMLNode::FindElementByAttribute(const std::string& AttrName, const std::string& Value,
                                           bool Recursive) const {
  if (!FChildren) return nullptr;
  for (int i = 0; i < FChildren->GetElementCount(); ++i) {
    TXMLNode* child = FChildren->GetElement(i);
    if (child->GetAttribute(AttrName) == Value) return child;
    if (Recursive) {
      if (TXMLNode* found = child->FindElementByAttribute(AttrName, Value, true)) return found;
    }
  }
  return nullptr;
}

TXMLNode* TXMLNode::FindNodeWithAttribute(const std::string& Name, const std::string& AttrName,
                                          const std::string& Value) {
  if (FName == Name && HasAttribute(AttrName) && GetAttribute(AttrName) == Value) return this;
  if (!FChildren) return nullptr;
  for (int i = 0; i < FChildren->GetElementCount(); ++i)
    if (TXMLNode* found = FChildren->GetElement(i)->FindNodeWithAttribute(Name, AttrName, Value))
      return found;
  return nullptr;
}

void TXMLNode::CollectElementsByName(const std::string& Name, std::vector<TXMLNode*>& List,
                                     bool Recursive) const {
  if (!FChildren) return;
  for (int i = 0; i < FChildren->GetElementCount(); ++i) {
    TXMLNode* child = FChildren->GetElement(i);
    if (child->Name() == Name) List.push_back(child);
    if (Recursive) child->CollectElementsByName(Name, List, true);
  }
}

std::unique_ptr<TXMLNode> TXMLNode::Clone(bool Deep, bool WithAttributes) {
  auto clone = Create(FName, false, ReadRaw());
  if (WithAttributes && FAttributes) clone->SetAttributes(FAttributes->Clone());
  if (Deep && FChildren) {
    for (int i = 0; i < FChildren->GetElementCount(); ++i)
      clone->AppendChild(FChildren->GetElement(i)->Clone(true, WithAttributes));
  }
  return clone;
}

std::string TXMLNode::GetInnerXML() {
  TXMLStringWriter writer(4096, 1024);
  if (FChildren) FChildren->WriteTo(writer);
  return writer.GetText();
}

void TXMLNode::SetInnerXML(const std::string& XML) {
  Assert(typeid(*this) == typeid(TXMLNode), "Only available on Non DOM Nodes", kXMLLiteUnit,
         __LINE__);
  // Read first, so that text that does not read leaves the children as they were.
  TXMLDoc doc;
  doc.LoadFromString("<?xml version=\"1.0\"?>\r\n<root>\r\n" + XML + "\r\n" + "</root>");
  FChildren->Clear();
  TXMLNodeList* read = doc.GetRoot()->Children();
  while (read->GetCount() > 0) AppendChild(read->Extract(0));
}

// ---------------------------------------------------------------------------
// Text, comment and CDATA nodes

TBytes TXMLNonElementNode::ReadBytes() {
  return Base64DecodeToBytes(StripControlChars(FText));
}
bool TXMLNonElementNode::ReadBoolean() {
  return StrToBool(FText);
}
TDateTime TXMLNonElementNode::ReadDateTime() {
  return XMLTextToDateTime(FText);
}
double TXMLNonElementNode::ReadFloat() {
  return StrToFloat(FText);
}
int64_t TXMLNonElementNode::ReadInt64() {
  return StrToInt64(FText);
}
int32_t TXMLNonElementNode::ReadInteger() {
  return StrToInt(FText);
}
std::string TXMLNonElementNode::ReadString() {
  return UTF8Mode() ? UTF8BytesToAnsi(XMLUnescape(FText)) : XMLUnescape(FText);
}
std::u16string TXMLNonElementNode::ReadWideString() {
  const std::string text = XMLUnescape(FText);
  return UTF8Mode() ? UTF8BytesToWide(text) : Utf8ToUtf16(text);
}
void TXMLNonElementNode::WriteBytes(const TBytes& Value) {
  FText = Base64EncodeBytes(Value);
}
void TXMLNonElementNode::WriteBoolean(bool Value) {
  FText = Value ? "true" : "false";
}
void TXMLNonElementNode::WriteDateTime(TDateTime Value) {
  FText = XMLDateTimeToText(Value);
}
void TXMLNonElementNode::WriteFloat(double Value) {
  FText = FloatToStr(Value);
}
void TXMLNonElementNode::WriteInt64(int64_t Value) {
  FText = IntToStr(Value);
}
void TXMLNonElementNode::WriteInteger(int32_t Value) {
  FText = IntToStr(Value);
}
void TXMLNonElementNode::WriteString(const std::string& Value) {
  FText = UTF8Mode() ? XMLEscape(AnsiToUTF8Bytes(Value)) : XMLEscape(Value);
}
void TXMLNonElementNode::WriteWideString(std::u16string_view Value) {
  FText = UTF8Mode() ? XMLEscape(WideToUTF8Bytes(Value)) : XMLEscape(Utf16ToUtf8(Value));
}

void TXMLTextNode::WriteTo(TXMLWriter& Writer) {
  Writer.WriteString(FText);
}

void TXMLCommentNode::WriteTo(TXMLWriter& Writer) {
  Writer.WriteString("<!--");
  Writer.WriteString(FText);
  Writer.WriteString("-->");
}
bool TXMLCommentNode::ReadBoolean() {
  throw EXMLNotSupported("Not Supported");
}
TDateTime TXMLCommentNode::ReadDateTime() {
  throw EXMLNotSupported("Not Supported");
}
double TXMLCommentNode::ReadFloat() {
  throw EXMLNotSupported("Not Supported");
}
int64_t TXMLCommentNode::ReadInt64() {
  throw EXMLNotSupported("Not Supported");
}
int32_t TXMLCommentNode::ReadInteger() {
  throw EXMLNotSupported("Not Supported");
}

void TXMLCDATANode::WriteTo(TXMLWriter& Writer) {
  Writer.WriteString("<![CDATA[");
  Writer.WriteString(FText);
  Writer.WriteString("]]>");
}
bool TXMLCDATANode::ReadBoolean() {
  throw EXMLNotSupported("Not Supported");
}
TDateTime TXMLCDATANode::ReadDateTime() {
  throw EXMLNotSupported("Not Supported");
}
double TXMLCDATANode::ReadFloat() {
  throw EXMLNotSupported("Not Supported");
}
int64_t TXMLCDATANode::ReadInt64() {
  throw EXMLNotSupported("Not Supported");
}
int32_t TXMLCDATANode::ReadInteger() {
  throw EXMLNotSupported("Not Supported");
}
std::u16string TXMLCDATANode::ReadWideString() {
  return Utf8ToUtf16(FText);
}
void TXMLCDATANode::WriteBoolean(bool) {
  throw EXMLNotSupported("Not Supported");
}
void TXMLCDATANode::WriteDateTime(TDateTime) {
  throw EXMLNotSupported("Not Supported");
}
void TXMLCDATANode::WriteFloat(double) {
  throw EXMLNotSupported("Not Supported");
}
void TXMLCDATANode::WriteInt64(int64_t) {
  throw EXMLNotSupported("Not Supported");
}
void TXMLCDATANode::WriteInteger(int32_t) {
  throw EXMLNotSupported("Not Supported");
}
void TXMLCDATANode::WriteWideString(std::u16string_view Value) {
  FText = Utf16ToUtf8(Value);
}

// ---------------------------------------------------------------------------
// TXMLDoc

TXMLDoc::TXMLDoc() : FDeclarationAttributes(std::make_unique<TXMLAttributeList>()) {
  FName = "#doc";
  FDeclarationAttributes->Add(std::make_unique<TXMLAttribute>("version", "1.0"));
}

TXMLDoc::~TXMLDoc() = default;

std::unique_ptr<TXMLDoc> TXMLDoc::CreateWithRoot(const std::string& Name) {
  auto doc = Create();
  doc->GetRoot()->SetName(Name);
  return doc;
}

void TXMLDoc::WriteTo(TXMLWriter& Writer) {
  Writer.IndentSize = IndentSize;
  Writer.WriteString("<?xml");
  if (!FDeclarationAttributes)
    RaiseAssertion("Parser error , no attributes", kXMLLiteUnit, __LINE__);
  FDeclarationAttributes->WriteTo(Writer);
  Writer.WriteString("?>");
  Writer.WriteChar('\n');
  if (!ProcessingInstruction.empty()) {
    Writer.WriteString("<?");
    Writer.WriteString(ProcessingInstruction);
    Writer.WriteString("?>");
    Writer.WriteChar('\n');
  }
  if (!DocType.empty()) {
    Writer.WriteString("<!DOCTYPE ");
    Writer.WriteString(DocType);
    Writer.WriteChar('>');
    Writer.WriteChar('\n');
  }
  if (FPrologNodes) FPrologNodes->WriteTo(Writer);
  GetRoot()->WriteTo(Writer);
  if (FEpilogNodes) FEpilogNodes->WriteTo(Writer);
}

TXMLNode* TXMLDoc::GetRoot() {
  if (!FRoot) FRoot = std::make_unique<TXMLNode>("");
  return FRoot.get();
}

void TXMLDoc::SetRoot(std::unique_ptr<TXMLNode> Node) {
  FRoot = std::move(Node);
}

void TXMLDoc::SetDeclarationAttributes(std::unique_ptr<TXMLAttributeList> List) {
  FDeclarationAttributes = std::move(List);
}

std::string TXMLDoc::GetEncoding() const {
  return FDeclarationAttributes ? FDeclarationAttributes->GetValue("encoding") : std::string();
}

void TXMLDoc::SetEncoding(const std::string& Name) {
  if (!FDeclarationAttributes)
    throw EXMLException("The document has no XML declaration to hold an encoding");
  if (Name.empty())
    FDeclarationAttributes->Remove("encoding");
  else
    FDeclarationAttributes->SetValue("encoding", Name);
}

void TXMLDoc::SaveToFile(const std::string& Path) {
  TFileStream file(Path, fmCreate);
  TS_BufferStream buffered(file);
  {
    TXMLStreamWriter writer(buffered);
    writer.FormatOutput = FFormatOutput;
    WriteTo(writer);
  }
  if (!buffered.Flush()) throw EWriteError("Stream write error");
}

void TXMLDoc::SaveToStream(TStream& Stream) {
  TXMLStreamWriter writer(Stream);
  writer.FormatOutput = FFormatOutput;
  WriteTo(writer);
}

void TXMLDoc::LoadFromFile(const std::string& Path) {
  SSLexFileConsumer consumer(Path, kReadBufferSize, kReadBufferSize, 1);
  Parse(consumer);
}

void TXMLDoc::LoadFromStream(TStream& Stream) {
  SSLexStreamConsumer consumer(Stream, kReadBufferSize, kReadBufferSize, 1);
  Parse(consumer);
}

void TXMLDoc::LoadFromString(const std::string& Text) {
  SSLexStringConsumer consumer(Text, 1);
  Parse(consumer);
}

}  // namespace kx
