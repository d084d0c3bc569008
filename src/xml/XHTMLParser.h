// Turning HTML from outside into XHTML the XMLLite model can load: a rule-driven
// filter that removes elements or attributes of an XMLLite document
// (TXHTMLParser), and the conversion of HTML to XHTML through HTML Tidy.
//
// Names in rules and documents compare exactly (both lower case, as Tidy
// writes them). A parser object is used by one thread at a time; the
// conversion functions share no state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Exception.h"

namespace kx {

class TXMLNode;
class TXMLAttribute;
class TXMLDoc;

class EHTMLToXHTMLException : public Exception {
  using Exception::Exception;
};

class IXHTMLFlag;
using IXHTMLFlagPtr = std::shared_ptr<IXHTMLFlag>;

// One rule: an element (empty: every element), optionally an attribute, and
// optionally the attribute's value; what to remove when it matches.
class IXHTMLFlag : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E6427882-B0EB-417F-A37F-DFB8EE8A7EA6}");
  virtual std::string GetElementName() = 0;
  virtual void SetElementName(const std::string& Value) = 0;
  virtual std::string GetAttributeName() = 0;
  virtual void SetAttributeName(const std::string& Value) = 0;
  virtual std::string GetAttributeValue() = 0;
  // Also marks the rule as a value rule.
  virtual void SetAttributeValue(const std::string& Value) = 0;
  virtual bool GetHasValue() = 0;
  virtual bool GetRemoveElement() = 0;
  virtual void SetRemoveElement(bool Value) = 0;
  virtual bool GetRemoveAttribute() = 0;
  virtual void SetRemoveAttribute(bool Value) = 0;
};

class TXHTMLFlag : public TkxInterfacedObject, public virtual IXHTMLFlag {
 public:
  std::string GetElementName() override { return FElementName; }
  void SetElementName(const std::string& Value) override { FElementName = Value; }
  std::string GetAttributeName() override { return FAttributeName; }
  void SetAttributeName(const std::string& Value) override { FAttributeName = Value; }
  std::string GetAttributeValue() override { return FAttributeValue; }
  void SetAttributeValue(const std::string& Value) override {
    FAttributeValue = Value;
    FHasValue = true;
  }
  bool GetHasValue() override { return FHasValue; }
  bool GetRemoveElement() override { return FRemoveElement; }
  void SetRemoveElement(bool Value) override { FRemoveElement = Value; }
  bool GetRemoveAttribute() override { return FRemoveAttribute; }
  void SetRemoveAttribute(bool Value) override { FRemoveAttribute = Value; }

 private:
  std::string FElementName;
  std::string FAttributeName;
  std::string FAttributeValue;
  bool FHasValue = false;
  bool FRemoveElement = false;
  bool FRemoveAttribute = false;
};

// Called for an element (Attribute nullptr) or one of its attributes; both
// flags start false.
using TXHTMLCallback = std::function<void(TXMLNode* Element, TXMLAttribute* Attribute,
                                          bool& RemoveElement, bool& RemoveAttribute)>;

class IXHTMLParser;
using IXHTMLParserPtr = std::shared_ptr<IXHTMLParser>;

class IXHTMLParser : public virtual IInterface {
 public:
  // How value rules compare attribute values (true at creation).
  virtual bool GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(bool Value) = 0;
  // Reads the text into a new XMLLite document, processes it and answers its XML text.
  virtual std::string ProcessText(const std::string& Text) = 0;
  // Processes the node's descendants and answers the node's XML text.
  virtual std::string ProcessNode(TXMLNode* Node) = 0;
  // Processes the descendants of the document's root and answers the document's XML text.
  virtual std::string ProcessDocument(TXMLDoc* Doc) = 0;
  virtual IXHTMLFlagPtr AddFlag(const IXHTMLFlagPtr& Flag) = 0;
  // A rule for the lower-cased element name.
  virtual IXHTMLFlagPtr AddElementFlag(const std::string& Element) = 0;
  // A rule for the lower-cased element and attribute names.
  virtual IXHTMLFlagPtr AddAttributeFlag(const std::string& Element,
                                         const std::string& Attribute) = 0;
  // The same with a value (kept as given).
  virtual IXHTMLFlagPtr AddAttributeValueFlag(const std::string& Element,
                                              const std::string& Attribute,
                                              const std::string& Value) = 0;
};

class TXHTMLParser : public TkxInterfacedObject, public virtual IXHTMLParser {
 public:
  explicit TXHTMLParser(TXHTMLCallback Callback = nullptr) : FCallback(std::move(Callback)) {}

  bool GetCaseSensitive() override { return FCaseSensitive; }
  void SetCaseSensitive(bool Value) override { FCaseSensitive = Value; }
  std::string ProcessText(const std::string& Text) override;
  std::string ProcessNode(TXMLNode* Node) override;
  std::string ProcessDocument(TXMLDoc* Doc) override;
  IXHTMLFlagPtr AddFlag(const IXHTMLFlagPtr& Flag) override;
  IXHTMLFlagPtr AddElementFlag(const std::string& Element) override;
  IXHTMLFlagPtr AddAttributeFlag(const std::string& Element, const std::string& Attribute) override;
  IXHTMLFlagPtr AddAttributeValueFlag(const std::string& Element, const std::string& Attribute,
                                      const std::string& Value) override;

 private:
  IXHTMLFlagPtr ElementRule(const std::string& Element) const;
  IXHTMLFlagPtr AttributeRule(const std::string& Element, const std::string& Attribute) const;
  IXHTMLFlagPtr ValueRule(const std::string& Element, const std::string& Attribute,
                          const std::string& Value) const;
  // True when the attribute goes; sets RemoveElement when the rule asks for the element.
  bool ProcessAttribute(TXMLNode* Element, TXMLAttribute* Attribute, bool& RemoveElement);
  // True when the element goes.
  bool ProcessElement(TXMLNode* Element);
  void Walk(TXMLNode* Node);

  TXHTMLCallback FCallback;
  std::vector<IXHTMLFlagPtr> FFlags;
  bool FCaseSensitive = true;
};

IXHTMLParserPtr CreateXHTMLParser(TXHTMLCallback Callback = nullptr);

// HTML to XHTML through HTML Tidy (XHTML output, XML declaration, loose
// DOCTYPE, no Tidy mark), "&nbsp;" written as "&#160;", empty titles filled.
// Answers the input unchanged when Tidy cannot take it; raises
// EHTMLToXHTMLException when Tidy fails to write its result.
std::string HTMLToXHTML(const std::string& HTML);
// Writes "title" into every title element whose text is empty.
std::string FixEmptyTitle(const std::string& XHTML);

}  // namespace kx
