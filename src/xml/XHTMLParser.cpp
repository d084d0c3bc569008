#include "xml/XHTMLParser.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include "platform/SysUtils.h"
#include "xml/XMLLite.h"

namespace kx {

namespace xhtml_parser_detail {

bool ElementMatches(const IXHTMLFlagPtr& flag, const std::string& element) {
  const std::string name = flag->GetElementName();
  return name.empty() || name == element;
}

// Owners of the Tidy document and buffers.
struct TTidyDocument {
  TidyDoc Doc = tidyCreate();
  ~TTidyDocument() {
    if (Doc) tidyRelease(Doc);
  }
  TTidyDocument() = default;
  TTidyDocument(const TTidyDocument&) = delete;
  TTidyDocument& operator=(const TTidyDocument&) = delete;
};

struct TTidyBuffer {
  TidyBuffer Buffer;
  TTidyBuffer() { tidyBufInit(&Buffer); }
  ~TTidyBuffer() { tidyBufFree(&Buffer); }
  TTidyBuffer(const TTidyBuffer&) = delete;
  TTidyBuffer& operator=(const TTidyBuffer&) = delete;
  std::string Text() const {
    return Buffer.bp ? std::string(reinterpret_cast<const char*>(Buffer.bp), Buffer.size)
                     : std::string();
  }
};

}  // namespace xhtml_parser_detail

using namespace xhtml_parser_detail;

IXHTMLParserPtr CreateXHTMLParser(TXHTMLCallback Callback) {
  return TkxInterfacedObject::Create<TXHTMLParser>(std::move(Callback));
}

IXHTMLFlagPtr TXHTMLParser::AddFlag(const IXHTMLFlagPtr& Flag) {
  FFlags.push_back(Flag);
  return Flag;
}

IXHTMLFlagPtr TXHTMLParser::AddElementFlag(const std::string& Element) {
  auto flag = TkxInterfacedObject::Create<TXHTMLFlag>();
  flag->SetElementName(LowerCase(Element));
  return AddFlag(flag);
}

IXHTMLFlagPtr TXHTMLParser::AddAttributeFlag(const std::string& Element,
                                             const std::string& Attribute) {
  IXHTMLFlagPtr flag = AddElementFlag(Element);
  flag->SetAttributeName(LowerCase(Attribute));
  return flag;
}

IXHTMLFlagPtr TXHTMLParser::AddAttributeValueFlag(const std::string& Element,
                                                  const std::string& Attribute,
                                                  const std::string& Value) {
  IXHTMLFlagPtr flag = AddAttributeFlag(Element, Attribute);
  flag->SetAttributeValue(Value);
  return flag;
}

IXHTMLFlagPtr TXHTMLParser::ElementRule(const std::string& Element) const {
  for (const auto& flag : FFlags)
    if (!flag->GetElementName().empty() && flag->GetElementName() == Element &&
        flag->GetAttributeName().empty())
      return flag;
  return nullptr;
}

IXHTMLFlagPtr TXHTMLParser::AttributeRule(const std::string& Element,
                                          const std::string& Attribute) const {
  for (const auto& flag : FFlags)
    if (ElementMatches(flag, Element) && flag->GetAttributeName() == Attribute &&
        !flag->GetHasValue())
      return flag;
  return nullptr;
}

IXHTMLFlagPtr TXHTMLParser::ValueRule(const std::string& Element, const std::string& Attribute,
                                      const std::string& Value) const {
  for (const auto& flag : FFlags) {
    if (!ElementMatches(flag, Element) || !flag->GetHasValue()) continue;
    const std::string attribute = flag->GetAttributeName();
    if (!attribute.empty() && attribute != Attribute) continue;
    const bool same = FCaseSensitive ? flag->GetAttributeValue() == Value
                                     : SameText(flag->GetAttributeValue(), Value);
    if (same) return flag;
  }
  return nullptr;
}

bool TXHTMLParser::ProcessAttribute(TXMLNode* Element, TXMLAttribute* Attribute,
                                    bool& RemoveElement) {
  IXHTMLFlagPtr rule = AttributeRule(Element->Name(), Attribute->Name());
  if (!rule) rule = ValueRule(Element->Name(), Attribute->Name(), Attribute->GetValue());
  if (!rule) return false;
  if (rule->GetRemoveElement()) {
    RemoveElement = true;
    return false;
  }
  if (rule->GetRemoveAttribute()) return true;
  if (!FCallback) return false;
  bool removeElement = false;
  bool removeAttribute = false;
  FCallback(Element, Attribute, removeElement, removeAttribute);
  if (removeElement) RemoveElement = true;
  return removeAttribute;
}

bool TXHTMLParser::ProcessElement(TXMLNode* Element) {
  if (IXHTMLFlagPtr rule = ElementRule(Element->Name())) {
    if (rule->GetRemoveElement()) return true;
    if (FCallback) {
      bool removeElement = false;
      bool removeAttribute = false;
      FCallback(Element, nullptr, removeElement, removeAttribute);
      if (removeElement) return true;
    }
  }
  TXMLAttributeList* attributes = Element->Attributes();
  if (!attributes) return false;
  for (int i = attributes->Count() - 1; i >= 0; --i) {
    bool removeElement = false;
    const bool removeAttribute = ProcessAttribute(Element, attributes->Items(i), removeElement);
    if (removeElement) return true;
    if (removeAttribute) attributes->Delete(i);
  }
  return false;
}

void TXHTMLParser::Walk(TXMLNode* Node) {
  for (int i = Node->GetElementCount() - 1; i >= 0; --i) {
    TXMLNode* child = Node->Children()->GetElement(i);
    if (ProcessElement(child))
      Node->RemoveChild(child);
    else
      Walk(child);
  }
}

std::string TXHTMLParser::ProcessText(const std::string& Text) {
  TXMLDoc doc;
  doc.LoadFromString(Text);
  return ProcessDocument(&doc);
}

std::string TXHTMLParser::ProcessNode(TXMLNode* Node) {
  Walk(Node);
  return Node->GetXML();
}

std::string TXHTMLParser::ProcessDocument(TXMLDoc* Doc) {
  Walk(Doc->GetRoot());
  return Doc->GetXML();
}

// ---------------------------------------------------------------------------
// Conversion

std::string FixEmptyTitle(const std::string& XHTML) {
  auto parser = CreateXHTMLParser([](TXMLNode* element, TXMLAttribute* attribute, bool&, bool&) {
    if (!attribute && element->ReadString().empty()) element->WriteString("title");
  });
  parser->AddElementFlag("title");
  return parser->ProcessText(XHTML);
}

std::string HTMLToXHTML(const std::string& HTML) {
  TTidyDocument tidy;
  if (!tidy.Doc) return HTML;
  TTidyBuffer errors;
  TTidyBuffer output;
  if (tidySetErrorBuffer(tidy.Doc, &errors.Buffer) < 0) return HTML;
  if (!tidyOptParseValue(tidy.Doc, "output-xhtml", "yes") ||
      !tidyOptParseValue(tidy.Doc, "add-xml-decl", "yes") ||
      !tidyOptParseValue(tidy.Doc, "tidy-mark", "no") ||
      !tidyOptParseValue(tidy.Doc, "doctype", "loose"))
    return HTML;
  if (tidyParseString(tidy.Doc, HTML.c_str()) < 0) return HTML;
  if (tidyCleanAndRepair(tidy.Doc) < 0) return HTML;
  const int saved = tidySaveBuffer(tidy.Doc, &output.Buffer);
  if (saved < 0)
    throw EHTMLToXHTMLException(
        Format("A severe error (%d) has occurred during HTML to XHTML conversion: %s",
               {saved, errors.Text()}));
  const std::string xhtml = StringReplace(output.Text(), "&nbsp;", "&#160;", rfReplaceAll);
  return FixEmptyTitle(xhtml);
}

}  // namespace kx
