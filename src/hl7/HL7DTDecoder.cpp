#include "hl7/HL7DTDecoder.h"

#include <utility>

#include "hl7/HL7Assign.h"
#include "hl7/HL7CXTypeChecks.h"
#include "hl7/HL7Compare.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7DisplayText.h"
#include "hl7/HL7ListRules.h"
#include "hl7/HL7Validators.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kDecoderUnit = "hl7/HL7DTDecoder";

// The rows' named rules that are no routine of their own.
template <class T>
int32_t NoOrder(T*, T*, bool) {
  return 0;
}
template <class T>
bool AnyItem(T*) {
  return true;
}
template <class T>
std::string NoItemText(T*) {
  return std::string();
}

std::string JoinNonEmptyWords(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return Trim(text);
}

// The name with the ID number in parentheses; the stored ID is left as it is.
std::string XCNItemText(IHL7XCN* Value) {
  return XCNToDisplayText(Value, false, true);
}
std::string XPNItemText(IHL7XPN* Value) {
  return JoinNonEmptyWords(
      {ProperCaseName(Value->GetPrefix()), ProperCaseName(Value->GetGivenName()),
       ProperCaseName(Value->GetMiddleName()), ProperCaseName(Value->GetFamilyName())});
}
std::string XADItemText(IHL7XAD* Value) {
  return JoinNonEmptyWords(
      {Value->GetStreetAddress(), Value->GetCity(), Value->GetState(), Value->GetPostCode()});
}
std::string CEItemText(IHL7CE* Value) {
  return CEToDisplayText(Value, false, false);
}
std::string XTNItemText(IHL7XTN* Value) {
  return XTNToDisplayText(Value);
}

}  // namespace

// ---- THL7DTDecoder

THL7DTDecoder::THL7DTDecoder(std::string DataType, std::string CarrierSegmentID)
    : FDataType(std::move(DataType)), FCarrierSegmentID(std::move(CarrierSegmentID)) {
  ResetContainer();
}

void THL7DTDecoder::ResetContainer() {
  FCarrier.reset();
  FMessage = THL7_Message::Create();
  FMessage->SetReplaceOnWrite(true);
  FTranslator.SetMessage(FMessage);
}

THL7MessageSegmentPtr THL7DTDecoder::ExistingCarrier() {
  if (FTranslator.SegmentCount() != 1) return nullptr;
  if (!FCarrier) FCarrier = FTranslator.SegmentAt(0);
  return FCarrier;
}

THL7MessageSegmentPtr THL7DTDecoder::Carrier() {
  if (FTranslator.SegmentCount() == 0) HL7AddSegment(FTranslator, FCarrierSegmentID);
  if (!FCarrier) FCarrier = FTranslator.SegmentAt(0);
  return FCarrier;
}

std::string THL7DTDecoder::GetasText() {
  if (FTranslator.SegmentCount() != 1) return std::string();
  const std::string segment = FMessage->GetHL7SegmentString(0);
  return segment.size() > 4 ? segment.substr(4) : std::string();
}

void THL7DTDecoder::SetasText(const std::string& Text) {
  Assert(!FDataType.empty(), "Assertion failure", kDecoderUnit, __LINE__);
  ResetContainer();
  Assert(!FCarrierSegmentID.empty(), "No Class defined for " + FDataType, kDecoderUnit, __LINE__);
  HL7AddSegment(FTranslator, FCarrierSegmentID);
  FMessage->SetHL7SegmentString(0, Text);
}

void THL7DTDecoder::SetDataType(const std::string& Name) {
  if (Name == FDataType) return;
  ResetContainer();
  FDataType = Name;
}

void THL7DTDecoder::DeleteItem(int32_t Index) {
  FMessage->DeleteRepeat(0, 1, Index + 1);
}

void THL7DTDecoder::SwapItems(int32_t Index1, int32_t Index2) {
  FMessage->SwapRepeat(0, 1, Index1 + 1, Index2 + 1);
}

// ---- THL7TypedDecoder

template <class Rule, class... Interfaces>
std::shared_ptr<typename Rule::Carrier> THL7TypedDecoder<Rule, Interfaces...>::CarrierOf(
    const THL7MessageSegmentPtr& Segment) {
  auto carrier = std::dynamic_pointer_cast<CarrierIntf>(Segment);
  if (!carrier) throw EInvalidCast("Interface not supported");
  return carrier;
}

template <class Rule, class... Interfaces>
void THL7TypedDecoder<Rule, Interfaces...>::SetItem(int32_t Index, const ItemPtr& Value) {
  Assert(GetDataType() == Rule::DataType, "Assertion failure", kDecoderUnit, __LINE__);
  HL7AssignValue(Value, GetItem(Index));
}

template <class Rule, class... Interfaces>
void THL7TypedDecoder<Rule, Interfaces...>::SetSortItem(int32_t Index, const IInterfacePtr& Value) {
  const ItemPtr item = Supports<Item>(Value);
  if (!item) throw EInvalidCast("Interface not supported");
  HL7AssignValue(item, GetItem(Index));
}

template <class Rule, class... Interfaces>
int32_t THL7TypedDecoder<Rule, Interfaces...>::Compare(int32_t Index1, int32_t Index2,
                                                       int32_t Descending) {
  // Both items are views of one sub-object: the first is read from a copy.
  auto detached = TkxInterfacedObject::Create<THL7TypedDecoder<Rule>>();
  detached->SetItem(0, GetItem(Index1));
  const ItemPtr first = detached->GetItem(0);
  return Rule::Compare(first.get(), GetItem(Index2).get(), Descending != 0);
}

#define KX_HL7_DECODER_RULE(Type, CarrierID_, Class, Compare_, Valid_, ItemText_, Interfaces) \
  int32_t THL7DecoderRule<IHL7##Type>::Compare(Item* A, Item* B, bool Descending) {           \
    return Compare_(A, B, Descending);                                                        \
  }                                                                                           \
  bool THL7DecoderRule<IHL7##Type>::Valid(Item* Value) {                                      \
    return Valid_(Value);                                                                     \
  }                                                                                           \
  std::string THL7DecoderRule<IHL7##Type>::ItemText(Item* Value) {                            \
    return ItemText_(Value);                                                                  \
  }
#include "hl7/HL7DecoderRules.def"
#undef KX_HL7_DECODER_RULE

#define KX_HL7_UNPACK(...) __VA_ARGS__
#define KX_HL7_DECODER_RULE(Type, Carrier, Class, Compare, Valid, ItemText, Interfaces)   \
  template class THL7TypedDecoder<THL7DecoderRule<IHL7##Type>, KX_HL7_UNPACK Interfaces>; \
  template class THL7TypedDecoder<THL7DecoderRule<IHL7##Type>>;
#include "hl7/HL7DecoderRules.def"
#undef KX_HL7_DECODER_RULE
#undef KX_HL7_UNPACK

// ---- THL7KindListDecoder

template <class Rows, class List, class Kind, class Preset>
typename Rows::ItemPtr THL7KindListDecoder<Rows, List, Kind, Preset>::GetSpecificItem(Kind AKind) {
  const int32_t count = GetCount();
  for (int32_t index = 0; index < count; ++index)
    if (HL7ItemOfKind(GetItem(index), AKind)) return GetItem(index);
  Rows::SetItem(count, TkxInterfacedObject::Create<Preset>(AKind));
  return GetItem(count);
}

template <class Rows, class List, class Kind, class Preset>
void THL7KindListDecoder<Rows, List, Kind, Preset>::SetSpecificItem(Kind AKind,
                                                                    const ItemPtr& Value) {
  HL7AssignValue(Value, GetSpecificItem(AKind));
}

template class THL7KindListDecoder<TXADDecoderRows, IHL7XADList, TXADType, TSpecificXAD>;
template class THL7KindListDecoder<TXPNDecoderRows, IHL7XPNList, TXPNType, TSpecificXPN>;

// ---- TXTNDecoder

void TXTNDecoder::Delete(TXTNType AXTNType) {
  for (int32_t index = 0; index < GetCount(); ++index)
    if (XTNIsOfKind(GetItem(index), AXTNType)) {
      Delete(index);
      return;
    }
}

IHL7XTNPtr TXTNDecoder::GetSpecificItem(TXTNType Index) {
  const int32_t count = GetCount();
  for (int32_t index = 0; index < count; ++index)
    if (XTNIsOfKind(GetItem(index), Index)) return GetItem(index);
  SetItem(count, HL7TelecomPreset(Index));
  return GetItem(count);
}

void TXTNDecoder::SetSpecificItem(TXTNType Index, const IHL7XTNPtr& Value) {
  HL7AssignValue(Value, GetSpecificItem(Index));
}

bool TXTNDecoder::ItemExists(TXTNType XTNType) {
  for (int32_t index = 0; index < GetCount(); ++index)
    if (XTNIsOfKind(GetItem(index), XTNType)) return true;
  return false;
}

// ---- TCXDecoder

IHL7CXPtr TCXDecoder::FindCompatibleItem(TCXType ACXType) {
  for (int32_t index = GetCount() - 1; index >= 0; --index)
    if (TSpecificCX::IsCXOfKind(GetItem(index), ACXType)) return GetItem(index);
  return nullptr;
}

bool TCXDecoder::FindCompatibleItem(TCXType ACXType, IHL7CXPtr& ACX) {
  ACX = FindCompatibleItem(ACXType);
  return ACX != nullptr;
}

void TCXDecoder::DeleteSpecificItem(TCXType Index) {
  for (int32_t index = GetCount() - 1; index >= 0; --index)
    if (TSpecificCX::IsCXOfKind(GetItem(index), Index)) Delete(index);
}

IHL7CXPtr TCXDecoder::GetSpecificItem(TCXType Index) {
  const int32_t count = GetCount();
  for (int32_t index = 0; index < count; ++index)
    if (TSpecificCX::IsCXOfKind(GetItem(index), Index)) return GetItem(index);
  SetItem(count, TSpecificCX::Create(Index));
  return GetItem(count);
}

void TCXDecoder::SetSpecificItem(TCXType Index, const IHL7CXPtr& Value) {
  HL7AssignValue(Value, GetSpecificItem(Index));
}

bool TCXDecoder::HL7CXListProviderID(IHL7CXList& List, std::string& IDNumber, TCXType& IDType) {
  return HL7ProviderIDOf(List, IDNumber, IDType);
}

// ---- THL7RPDecoder

IHL7RPPtr THL7RPDecoder::TextToRP(const std::string& Text) {
  return TkxInterfacedObject::Create<THL7RPDecoder>(Text)->GetRP();
}

std::string THL7RPDecoder::RPToText(const IHL7RPPtr& Value) {
  auto decoder = TkxInterfacedObject::Create<THL7RPDecoder>();
  decoder->SetRP(Value);
  return decoder->GetasText();
}

// ---- One conversion per call

std::string EDToText(const IHL7EDPtr& Value) {
  return TEDToText().EDToText(Value);
}
std::string RPToText(const IHL7RPPtr& Value) {
  return THL7RPDecoder::RPToText(Value);
}
IHL7EDPtr TextToED(const std::string& Text) {
  return TEDToText().TextToED(Text);
}
IHL7RPPtr TextToRP(const std::string& Text) {
  return THL7RPDecoder::TextToRP(Text);
}

std::string CEToText(const IHL7CEPtr& Value) {
  return TCEToText().CEToText(Value);
}
std::string CXToText(const IHL7CXPtr& Value) {
  return TCXToText().CXToText(Value);
}
std::string SNToText(const IHL7SNPtr& Value) {
  return TSNToText().SNToText(Value);
}
std::string HDToText(const IHL7HDPtr& Value) {
  return THDToText().HDToText(Value);
}
std::string EIToText(const IHL7EIPtr& Value) {
  return TEIToText().EIToText(Value);
}
std::string XCNToText(const IHL7XCNPtr& Value) {
  return Value ? TXCNToText().XCNToText(Value) : std::string();
}
std::string XADToText(const IHL7XADPtr& Value) {
  return Value ? TXADToText().XADToText(Value) : std::string();
}

IHL7XCNPtr TextToXCN(const std::string& Text) {
  return Text.empty() ? nullptr : TXCNToText().TextToXCN(Text);
}
IHL7XADPtr TextToXAD(const std::string& Text) {
  return Text.empty() ? nullptr : TXADToText().TextToXAD(Text);
}
IHL7EIPtr TextToEI(const std::string& Text) {
  return TEIToText().TextToEI(Text);
}

IHL7HDPtr TextToHD(const std::string& Text) {
  auto result = TkxInterfacedObject::Create<TDefaultHD>();
  if (const IHL7HDPtr first = THDToText().TextToHD(Text)) HL7AssignValue(first, IHL7HDPtr(result));
  return result;
}

IHL7CEPtr TextToCE(const std::string& Text) {
  const IHL7CEPtr first = TCEToText().TextToCE(Text);
  if (!first) return nullptr;
  auto result = TkxInterfacedObject::Create<TDefaultCE>();
  HL7AssignValue(first, IHL7CEPtr(result));
  return result;
}

IHL7CXPtr TextToCX(const std::string& Text) {
  const IHL7CXPtr first = TCXToText().TextToCX(Text);
  if (!first) return nullptr;
  auto result = TSpecificCX::Create(TCXType::cxNone);
  HL7AssignValue(first, IHL7CXPtr(result));
  return result;
}

IHL7CEListPtr TextToCEList(const std::string& Text) {
  return TkxInterfacedObject::Create<TCEDecoder>(Text);
}

IHL7EIListPtr TextToEIList(const std::string& Text) {
  return TkxInterfacedObject::Create<TEIDecoder>(Text);
}

std::string CEListToText(const IHL7CEListPtr& List) {
  Assert(List != nullptr, "Assertion failure", kDecoderUnit, __LINE__);
  if (const auto decoder = Supports<IHL7DTDecoder>(List)) return decoder->GetasText();
  auto copy = TkxInterfacedObject::Create<TCEDecoder>();
  HL7AssignCEList(List, copy);
  return copy->GetasText();
}

std::string EIListToText(const IHL7EIListPtr& List) {
  if (!List) return std::string();
  if (const auto decoder = Supports<IHL7DTDecoder>(List)) return decoder->GetasText();
  auto copy = TkxInterfacedObject::Create<TEIDecoder>();
  for (int32_t index = 0; index < List->GetCount(); ++index) copy->Add(List->GetItem(index));
  return copy->GetasText();
}

IHL7CEPtr FindCEByIdentifier(TCEDecoder& Decoder, const std::string& Identifier) {
  for (int32_t index = 0; index < Decoder.GetCount(); ++index) {
    IHL7CEPtr item = Decoder.GetItem(index);
    if (SameText(item->GetIdentifier(), Identifier)) return item;
  }
  return nullptr;
}

}  // namespace kx
