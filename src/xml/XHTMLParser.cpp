#include "xml/XHTMLParser.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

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

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that never hold content.
bool IsVoidElement(std::string_view name) {
  return OneOf(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img",
                      "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose end tag a writer may leave out: the end tag of an element
// that holds them closes them as well.
bool HasOptionalEndTag(std::string_view name) {
  return OneOf(name, {"p",  "li", "dt",    "dd",    "option", "optgroup", "tr",
                      "td", "th", "thead", "tbody", "tfoot",  "colgroup", "caption",
                      "rb", "rt", "rp",    "rtc",   "head",   "body",     "html"});
}

// Text-level elements: a parser may keep them open past the end of the block
// that held them and reopen them in the next one.
bool IsInlineElement(std::string_view name) {
  return OneOf(
      name, {"a",     "abbr", "acronym", "b",      "bdi", "bdo",  "big",  "cite", "code", "data",
             "dfn",   "em",   "font",    "i",      "kbd", "mark", "nobr", "q",    "s",    "samp",
             "small", "span", "strike",  "strong", "sub", "sup",  "time", "tt",   "u",    "var"});
}

// Elements of one family close each other when one starts inside another (a
// paragraph ends where the next one starts).
std::string_view SiblingFamily(std::string_view name) {
  if (OneOf(name, {"p", "li", "option", "tr"})) return name;
  if (OneOf(name, {"dt", "dd"})) return "dt";
  if (OneOf(name, {"td", "th"})) return "td";
  if (OneOf(name, {"thead", "tbody", "tfoot"})) return "tbody";
  return {};
}

// Elements whose content is text up to their end tag.
bool HoldsRawText(std::string_view name) {
  return OneOf(name, {"script", "style"});
}

// One pass over the text with a stack of the element names open so far. Where
// HTML leaves room for readings, the scan takes the deeper one: "<" ends a tag
// as well as ">", quotes and comments hide nothing, raw text ends at the first
// "</" followed by a letter, and inline elements stay open when the element
// around them closes. It also sums, over the elements that are not inline, the
// inline elements open around them: a parser may reopen all of them inside.
class THTMLNestingScan {
 public:
  THTMLNestingScan(const std::string& html, int limit) : FHTML(html), FLimit(limit) {}

  THTMLNesting Run() {
    size_t pos = 0;
    while (FDeepest <= FLimit && (pos = FHTML.find('<', pos)) != std::string::npos) {
      ++pos;
      if (LetterAt(pos))
        pos = StartTag(pos);
      else if (pos < FHTML.size() && FHTML[pos] == '/' && LetterAt(pos + 1))
        pos = EndTag(pos + 1);
    }
    return {FDeepest, FReopened};
  }

 private:
  // How far below the top an implicit or explicit close looks; an element
  // deeper than this stays open, which only makes the count larger.
  static constexpr size_t kCloseWindow = 32;

  bool LetterAt(size_t pos) const { return pos < FHTML.size() && IsAsciiLetter(FHTML[pos]); }

  std::string ReadName(size_t& pos) const {
    std::string name;
    for (; pos < FHTML.size() && IsNameChar(FHTML[pos]); ++pos)
      name +=
          static_cast<char>(FHTML[pos] >= 'A' && FHTML[pos] <= 'Z' ? FHTML[pos] + 32 : FHTML[pos]);
    return name;
  }

  // Where the tag ends: past its ">", or at a "<" that starts the next one.
  size_t TagEnd(size_t pos) const {
    const size_t end = FHTML.find_first_of("<>", pos);
    if (end == std::string::npos) return FHTML.size();
    return FHTML[end] == '>' ? end + 1 : end;
  }

  size_t StartTag(size_t pos) {
    const std::string name = ReadName(pos);
    const size_t end = TagEnd(pos);
    if (IsVoidElement(name)) return end;
    const std::string_view family = SiblingFamily(name);
    if (!family.empty())
      CloseFirst([family](const std::string& open) { return SiblingFamily(open) == family; });
    if (IsInlineElement(name))
      ++FOpenInline;
    else
      FReopened += FOpenInline;  // a parser may reopen them all inside this element
    FOpen.push_back(name);
    FDeepest = std::max(FDeepest, static_cast<int>(FOpen.size()));
    return HoldsRawText(name) ? RawTextEnd(end) : end;
  }

  size_t EndTag(size_t pos) {
    const std::string name = ReadName(pos);
    CloseFirst([&name](const std::string& open) { return open == name; });
    return TagEnd(pos);
  }

  size_t RawTextEnd(size_t pos) const {
    while ((pos = FHTML.find("</", pos)) != std::string::npos) {
      if (LetterAt(pos + 2)) return pos;
      pos += 2;
    }
    return FHTML.size();
  }

  // Closes the topmost open element that matches when only inline elements
  // and elements with optional end tags lie above it: the latter close with
  // it, the inline ones stay open.
  template <class Matches>
  void CloseFirst(Matches matches) {
    const size_t top = FOpen.size();
    const size_t bottom = top > kCloseWindow ? top - kCloseWindow : 0;
    for (size_t i = top; i-- > bottom;) {
      if (matches(FOpen[i])) {
        if (IsInlineElement(FOpen[i])) --FOpenInline;
        std::vector<std::string> kept;
        for (size_t j = i + 1; j < top; ++j)
          if (IsInlineElement(FOpen[j])) kept.push_back(std::move(FOpen[j]));
        FOpen.resize(i);
        std::move(kept.begin(), kept.end(), std::back_inserter(FOpen));
        return;
      }
      if (!IsInlineElement(FOpen[i]) && !HasOptionalEndTag(FOpen[i])) return;
    }
  }

  const std::string& FHTML;
  const int FLimit;
  std::vector<std::string> FOpen;
  int FOpenInline = 0;  // inline elements in FOpen
  int FDeepest = 0;
  int64_t FReopened = 0;
};

}  // namespace xhtml_parser_detail

using namespace xhtml_parser_detail;

THTMLNesting ScanHTMLNesting(const std::string& HTML, int Limit) {
  return THTMLNestingScan(HTML, Limit).Run();
}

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
  if (HTML.size() > HTMLToXHTMLMaxBytes)
    throw EHTMLToXHTMLException("HTML of more than " + IntToStr(int64_t{HTMLToXHTMLMaxBytes}) +
                                " bytes is not converted to XHTML");
  const THTMLNesting nesting = ScanHTMLNesting(HTML);
  if (nesting.Depth > HTMLToXHTMLMaxDepth)
    throw EHTMLToXHTMLException("HTML with elements nested deeper than " +
                                IntToStr(HTMLToXHTMLMaxDepth) + " is not converted to XHTML");
  if (nesting.Reopened > HTMLToXHTMLMaxReopened(HTML.size()))
    throw EHTMLToXHTMLException(
        "HTML that leaves inline elements open across too many blocks is not converted to XHTML");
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
