#include "hl7/HL7ValueConversions.h"

#include "core/object/Registrar.h"
#include "hl7/HL7Assign.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7Validators.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/SysUtils.h"

namespace kx {

// The HL7 value texts over the decoders and converters. Stateless: every call
// makes its own decoder, so one instance serves any thread.
class THL7DecoderValueTexts : public TkxInterfacedObject, public IHL7ValueTexts {
 public:
  IHL7HDListPtr HDListFromText(const std::string& text) override {
    return TkxInterfacedObject::Create<THDDecoder>(text);
  }
  std::string HDListText(const IHL7HDListPtr& list) override {
    if (!list) return std::string();
    if (const auto decoder = Supports<IHL7DTDecoder>(list)) return decoder->GetasText();
    auto copy = TkxInterfacedObject::Create<THDDecoder>();
    HL7AssignHDList(list, copy);
    return copy->GetasText();
  }
  int HDListCount(const IHL7HDListPtr& list) override { return list ? list->GetCount() : 0; }
  IHL7HDPtr HDListItem(const IHL7HDListPtr& list, int index) override {
    return list->GetItem(index);
  }
  void HDListAdd(const IHL7HDListPtr& list, const IHL7HDPtr& hd) override { list->Add(hd); }

  IHL7XCNPtr XCNFromText(const std::string& text) override { return TextToXCN(text); }
  std::string XCNText(const IHL7XCNPtr& xcn) override { return XCNToText(xcn); }
  IHL7XCNPtr NewXCN(const std::string& idNumber, const std::string& familyName,
                    const std::string& givenName) override {
    auto decoder = TkxInterfacedObject::Create<TXCNDecoder>();
    IHL7XCNPtr xcn = decoder->GetItem(0);
    xcn->SetIDNumber(idNumber);
    xcn->SetFamilyName(familyName);
    xcn->SetGivenName(givenName);
    return xcn;
  }
  std::string XCNIDNumber(const IHL7XCNPtr& xcn) override {
    return xcn ? xcn->GetIDNumber() : std::string();
  }

  IHL7XCNListPtr XCNListFromText(const std::string& text) override {
    return TkxInterfacedObject::Create<TXCNDecoder>(text);
  }
  std::string XCNListText(const IHL7XCNListPtr& list) override {
    if (!list) return std::string();
    if (const auto decoder = Supports<IHL7DTDecoder>(list)) return decoder->GetasText();
    auto copy = TkxInterfacedObject::Create<TXCNDecoder>();
    HL7AssignXCNList(list, copy);
    return copy->GetasText();
  }
  void XCNListAdd(const IHL7XCNListPtr& list, const IHL7XCNPtr& xcn) override {
    HL7AssignValue(xcn, list->GetItem(list->GetCount()));
  }
  bool XCNListHasID(const IHL7XCNListPtr& list, const std::string& id) override {
    for (int32_t index = 0; list && index < list->GetCount(); ++index)
      if (SameText(list->GetItem(index)->GetIDNumber(), id)) return true;
    return false;
  }

  bool IsProviderNumberKind(const std::string& id) override { return kx::IsProviderNumberKind(id); }
};

void RegisterHL7ValueConversions() {
  RegisterHL7CarrierSegments();
  if (!RegistrarGet<IHL7ValueTexts>("ANY", false))
    RegistrarRegister<IHL7ValueTexts, THL7DecoderValueTexts>("ANY");
}

}  // namespace kx
