// The HL7 value conversions that code above the HL7 layer needs before the
// typed data-type classes exist: HD lists, XCN values and XCN lists to and from
// their HL7 text, and the few item operations the configuration areas use.
// The typed model registers the implementation with the registrar under
// "IHL7ValueTexts"; HL7ValueTexts() finds it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class IHL7HD;
class IHL7HDList;
class IHL7XCN;
class IHL7XCNList;

class IHL7ValueTexts : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C2B7E4A1-5D39-4F0E-8A6B-1E9D3C7F2B58}");
  static constexpr std::string_view RegistryName = "IHL7ValueTexts";

  // A new HD decoder over the text of a repeating HD field ("" is empty).
  virtual std::shared_ptr<IHL7HDList> HDListFromText(const std::string& text) = 0;
  // The HL7 text of a list: a decoder's own text, or that of a new decoder
  // the items are copied into.
  virtual std::string HDListText(const std::shared_ptr<IHL7HDList>& list) = 0;
  virtual int HDListCount(const std::shared_ptr<IHL7HDList>& list) = 0;
  virtual std::shared_ptr<IHL7HD> HDListItem(const std::shared_ptr<IHL7HDList>& list,
                                             int index) = 0;
  virtual void HDListAdd(const std::shared_ptr<IHL7HDList>& list,
                         const std::shared_ptr<IHL7HD>& hd) = 0;

  // An XCN from its text (none for an empty text) and back ("" for none).
  virtual std::shared_ptr<IHL7XCN> XCNFromText(const std::string& text) = 0;
  virtual std::string XCNText(const std::shared_ptr<IHL7XCN>& xcn) = 0;
  virtual std::shared_ptr<IHL7XCN> NewXCN(const std::string& idNumber,
                                          const std::string& familyName,
                                          const std::string& givenName) = 0;
  virtual std::string XCNIDNumber(const std::shared_ptr<IHL7XCN>& xcn) = 0;

  // A new XCN decoder over the text of a repeating XCN field, and its text.
  virtual std::shared_ptr<IHL7XCNList> XCNListFromText(const std::string& text) = 0;
  virtual std::string XCNListText(const std::shared_ptr<IHL7XCNList>& list) = 0;
  // Appends a copy of every component of the XCN.
  virtual void XCNListAdd(const std::shared_ptr<IHL7XCNList>& list,
                          const std::shared_ptr<IHL7XCN>& xcn) = 0;
  // True when an item's IDNumber equals the text without regard to case.
  virtual bool XCNListHasID(const std::shared_ptr<IHL7XCNList>& list, const std::string& id) = 0;

  // True for a provider number of kind 1, 2, 4 or 7.
  virtual bool IsProviderNumberKind(const std::string& id) = 0;
};
using IHL7ValueTextsPtr = std::shared_ptr<IHL7ValueTexts>;

// The registered conversions; raises ENotSupportedException "No HL7 value
// conversions are registered" while there are none.
IHL7ValueTextsPtr HL7ValueTexts();

}  // namespace kx
