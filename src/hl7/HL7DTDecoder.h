// Data-type decoders and text converters: one composite HL7 value, or a list
// of them, kept as its HL7 text ("NS^1.2.3^ISO", "A^Alpha^L~B^Beta^L") and
// read and written through the typed data-type classes.
//
// A decoder has no parser of its own: its text is field 1 of a carrier segment
// (hl7/HL7CarrierSegments.h), the only segment of a private message, and item
// Index is repetition Index + 1 of that field. Splitting, escaping and
// encoding are the string-level message's, with the default delimiters.
// Items are live views: every item of one decoder is the carrier's one
// sub-object, moved to the repetition asked for last, and an item keeps the
// private message alive after the decoder is gone.
//
// Not locked: a decoder and its items are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7CarrierSegments.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DecoderIntf.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7MsgTranslator.h"

namespace kx {

class THL7DTDecoder : public TkxInterfacedObject, public virtual IHL7DTDecoder {
 public:
  THL7DTDecoder(std::string DataType, std::string CarrierSegmentID);

  // Field 1 onwards of the carrier as encoded; empty unless the private
  // message holds exactly the carrier.
  std::string GetasText() override;
  // Replaces every item: the text (with or without a leading "<carrier>|")
  // becomes the carrier's fields.
  void SetasText(const std::string& Text) override;
  std::string GetDataType() override { return FDataType; }
  // Another name empties the decoder.
  void SetDataType(const std::string& Name) override;
  const std::string& CarrierSegmentID() const { return FCarrierSegmentID; }

 protected:
  // The private message becomes empty; items handed out before keep the old
  // message.
  void ResetContainer();
  void DeleteItem(int32_t Index);
  void SwapItems(int32_t Index1, int32_t Index2);
  // The carrier while the message holds exactly one segment; nil otherwise.
  THL7MessageSegmentPtr ExistingCarrier();
  // The carrier, appended first when the message is empty.
  THL7MessageSegmentPtr Carrier();

 private:
  std::string FDataType;
  std::string FCarrierSegmentID;
  THL7_MessagePtr FMessage;
  THL7MsgTranslator FTranslator;
  // The carrier's typed object once made: every item is its one sub-object.
  THL7MessageSegmentPtr FCarrier;
};

// The operations every typed decoder has, over the row Rule of
// hl7/HL7DecoderRules.def. They are written without "override": which of
// them an instance's interfaces declare differs from row to row.
template <class Rule, class... Interfaces>
class THL7TypedDecoder : public THL7DTDecoder, public virtual Interfaces... {
 public:
  using Item = typename Rule::Item;
  using ItemPtr = std::shared_ptr<Item>;
  using CarrierIntf = typename Rule::Carrier;

  explicit THL7TypedDecoder(const std::string& Text = std::string())
      : THL7DTDecoder(Rule::DataType, Rule::CarrierID) {
    if (!Text.empty()) SetasText(Text);
  }

  std::string GetasText() { return THL7DTDecoder::GetasText(); }
  void SetasText(const std::string& Text) { THL7DTDecoder::SetasText(Text); }
  void Clear() { ResetContainer(); }
  void Delete(int32_t Index) { DeleteItem(Index); }
  void Swap(int32_t Index1, int32_t Index2) { SwapItems(Index1, Index2); }

  // Repetitions of the carrier's field; 0 without a carrier (none is made).
  int32_t GetCount() {
    const THL7MessageSegmentPtr carrier = ExistingCarrier();
    return carrier ? CarrierOf(carrier)->GetCount() : 0;
  }
  ItemPtr GetItem(int32_t Index) { return CarrierOf(Carrier())->GetItem(Index); }
  // Copies Value into item Index (an index equal to the count appends).
  void SetItem(int32_t Index, const ItemPtr& Value);
  int32_t Add(const ItemPtr& Value) {
    const int32_t index = GetCount();
    SetItem(index, Value);
    return index;
  }
  // Deletes, from the last down, every item the row's validity test rejects.
  void Delete_Invalid_Items() {
    for (int32_t index = GetCount() - 1; index >= 0; --index)
      if (!Rule::Valid(GetItem(index).get())) DeleteItem(index);
  }
  // The row's display text of item Index; the item is not changed.
  std::string GetItemText(int32_t Index) { return Rule::ItemText(GetItem(Index).get()); }

  IInterfacePtr GetSortItem(int32_t Index) { return GetItem(Index); }
  // Value must offer the item interface (EInvalidCast otherwise).
  void SetSortItem(int32_t Index, const IInterfacePtr& Value);
  int32_t Compare(int32_t Index1, int32_t Index2, int32_t Descending);

 private:
  static std::shared_ptr<CarrierIntf> CarrierOf(const THL7MessageSegmentPtr& Segment);
};

template <class Type>
struct THL7DecoderRule;

#define KX_HL7_DECODER_RULE(Type, CarrierID_, Class, Compare_, Valid_, ItemText_, Interfaces) \
  template <>                                                                                 \
  struct THL7DecoderRule<IHL7##Type> {                                                        \
    using Item = IHL7##Type;                                                                  \
    using Carrier = I##CarrierID_;                                                            \
    static constexpr const char* DataType = #Type;                                            \
    static constexpr const char* CarrierID = #CarrierID_;                                     \
    static int32_t Compare(Item* A, Item* B, bool Descending);                                \
    static bool Valid(Item* Value);                                                           \
    static std::string ItemText(Item* Value);                                                 \
  };
#include "hl7/HL7DecoderRules.def"
#undef KX_HL7_DECODER_RULE

#define KX_HL7_UNPACK(...) __VA_ARGS__
#define KX_HL7_DECODER_RULE(Type, Carrier, Class, Compare, Valid, ItemText, Interfaces)          \
  class Class : public THL7TypedDecoder<THL7DecoderRule<IHL7##Type>, KX_HL7_UNPACK Interfaces> { \
   public:                                                                                       \
    using THL7TypedDecoder::THL7TypedDecoder;                                                    \
  };
#include "hl7/HL7DecoderRules.def"
#undef KX_HL7_DECODER_RULE
#undef KX_HL7_UNPACK

// The address and name decoders also offer their lists: items by kind, with
// the kind tests of the segment list views (hl7/HL7ListRules.h) and the
// kind's preset (TSpecificXAD, TSpecificXPN) appended when none is of it.
template <class Rows, class List, class Kind, class Preset>
class THL7KindListDecoder : public Rows, public virtual List {
 public:
  using ItemPtr = typename Rows::ItemPtr;
  using Rows::Rows;
  int32_t GetCount() override { return Rows::GetCount(); }
  ItemPtr GetItem(int32_t Index) override { return Rows::GetItem(Index); }
  void Delete(int32_t Index) override { Rows::Delete(Index); }
  void Swap(int32_t Index1, int32_t Index2) override { Rows::Swap(Index1, Index2); }
  void Delete_Invalid_Items() override { Rows::Delete_Invalid_Items(); }
  // The first item of the kind; a copy of the kind's preset is appended and
  // answered when there is none (for the None kinds always an empty one).
  ItemPtr GetSpecificItem(Kind AKind) override;
  // Copies Value into the item GetSpecificItem answers.
  void SetSpecificItem(Kind AKind, const ItemPtr& Value) override;
};

class TXADDecoder
    : public THL7KindListDecoder<TXADDecoderRows, IHL7XADList, TXADType, TSpecificXAD> {
 public:
  using THL7KindListDecoder::THL7KindListDecoder;
};

class TXPNDecoder
    : public THL7KindListDecoder<TXPNDecoderRows, IHL7XPNList, TXPNType, TSpecificXPN> {
 public:
  using THL7KindListDecoder::THL7KindListDecoder;
};

// The telecom decoder also offers the telecom list: items by kind, delete of
// the first item of a kind.
class TXTNDecoder : public TXTNDecoderRows, public virtual IHL7XTNList {
 public:
  using TXTNDecoderRows::TXTNDecoderRows;
  int32_t GetCount() override { return TXTNDecoderRows::GetCount(); }
  IHL7XTNPtr GetItem(int32_t Index) override { return TXTNDecoderRows::GetItem(Index); }
  void SetItem(int32_t Index, const IHL7XTNPtr& Value) override {
    TXTNDecoderRows::SetItem(Index, Value);
  }
  void Delete(int32_t Index) override { TXTNDecoderRows::Delete(Index); }
  // The first item of the kind, only that one; nothing when there is none.
  void Delete(TXTNType AXTNType) override;
  void Swap(int32_t Index1, int32_t Index2) override { TXTNDecoderRows::Swap(Index1, Index2); }
  // The first item of the kind; one carrying the kind's preset is appended
  // when there is none.
  IHL7XTNPtr GetSpecificItem(TXTNType Index) override;
  void SetSpecificItem(TXTNType Index, const IHL7XTNPtr& Value) override;
  void Delete_Invalid_Items() override { TXTNDecoderRows::Delete_Invalid_Items(); }
  bool ItemExists(TXTNType XTNType) override;
};

// The identifier decoder also offers the identifier list: items by kind
// (hl7/HL7CXTypeChecks.h) and the provider ID of the list.
class TCXDecoder : public TCXDecoderRows, public virtual IHL7CXList {
 public:
  using TCXDecoderRows::TCXDecoderRows;
  int32_t Add(const IHL7CXPtr& ACX) override { return TCXDecoderRows::Add(ACX); }
  int32_t GetCount() override { return TCXDecoderRows::GetCount(); }
  IHL7CXPtr GetItem(int32_t Index) override { return TCXDecoderRows::GetItem(Index); }
  void Delete(int32_t Index) override { TCXDecoderRows::Delete(Index); }
  void Swap(int32_t Index1, int32_t Index2) override { TCXDecoderRows::Swap(Index1, Index2); }
  void Delete_Invalid_Items() override { TCXDecoderRows::Delete_Invalid_Items(); }
  // The last item of the kind (every item is of kind cxNone); never appends.
  IHL7CXPtr FindCompatibleItem(TCXType ACXType) override;
  bool FindCompatibleItem(TCXType ACXType, IHL7CXPtr& ACX) override;
  // Every item of the kind.
  void DeleteSpecificItem(TCXType Index) override;
  // The first item of the kind; the kind's preset is appended when none is.
  IHL7CXPtr GetSpecificItem(TCXType Index) override;
  void SetSpecificItem(TCXType Index, const IHL7CXPtr& Value) override;
  bool GetProviderID(std::string& IDNumber, TCXType& IDType) override {
    return HL7CXListProviderID(*this, IDNumber, IDType);
  }
  bool ItemExists(TCXType ACXType) override { return FindCompatibleItem(ACXType) != nullptr; }

  // The one rule every identifier list answers its provider ID by: the first
  // provider number; without one the last own-network number that is a
  // provider identifier, else the last one in the full own-network form.
  static bool HL7CXListProviderID(IHL7CXList& List, std::string& IDNumber, TCXType& IDType);
};

// The reference-pointer decoder holds one RP, item 0.
class THL7RPDecoder : public THL7RPDecoderRows {
 public:
  using THL7RPDecoderRows::THL7RPDecoderRows;
  IHL7RPPtr GetRP() { return GetItem(0); }
  void SetRP(const IHL7RPPtr& Value) { SetItem(0, Value); }
  // Item 0 of the text (empty components when it holds none), and back.
  static IHL7RPPtr TextToRP(const std::string& Text);
  static std::string RPToText(const IHL7RPPtr& Value);
};

// ---- Converters: one value to its text and back, each over a decoder of its
// own that every conversion clears first. A value a converter hands out is an
// item of that decoder: it stays readable after the next conversion, but no
// longer belongs to the converter.
template <class Decoder>
class THL7ValueText {
 public:
  using ItemPtr = typename Decoder::ItemPtr;
  THL7ValueText() : FDecoder(TkxInterfacedObject::Create<Decoder>()) {}
  std::string ToText(const ItemPtr& Value) {
    FDecoder->Clear();
    FDecoder->SetItem(0, Value);
    return FDecoder->GetasText();
  }
  // Item 0 of the text; nil when the text holds none.
  ItemPtr FromText(const std::string& Text) {
    FDecoder->Clear();
    FDecoder->SetasText(Text);
    return FDecoder->GetCount() > 0 ? FDecoder->GetItem(0) : nullptr;
  }
  Decoder& TheDecoder() { return *FDecoder; }

 private:
  std::shared_ptr<Decoder> FDecoder;
};

#define KX_HL7_DECLARE_CONVERTER(Type)                                               \
  class T##Type##ToText : public THL7ValueText<T##Type##Decoder> {                   \
   public:                                                                           \
    std::string Type##ToText(const IHL7##Type##Ptr& Value) { return ToText(Value); } \
    IHL7##Type##Ptr TextTo##Type(const std::string& Text) { return FromText(Text); } \
  };
KX_HL7_DECLARE_CONVERTER(XCN)
KX_HL7_DECLARE_CONVERTER(XAD)
KX_HL7_DECLARE_CONVERTER(CE)
KX_HL7_DECLARE_CONVERTER(CX)
KX_HL7_DECLARE_CONVERTER(HD)
KX_HL7_DECLARE_CONVERTER(EI)
#undef KX_HL7_DECLARE_CONVERTER
class TRPToText : public THL7ValueText<THL7RPDecoder> {
 public:
  std::string RPToText(const IHL7RPPtr& Value) { return ToText(Value); }
  // Always item 0, empty when the text holds no RP.
  IHL7RPPtr TextToRP(const std::string& Text) {
    TheDecoder().SetasText(Text);
    return TheDecoder().GetRP();
  }
};
class TEDToText : public THL7ValueText<TEDDecoder> {
 public:
  std::string EDToText(const IHL7EDPtr& Value) {
    TheDecoder().Clear();
    TheDecoder().Add(Value);
    return TheDecoder().GetasText();
  }
  IHL7EDPtr TextToED(const std::string& Text) { return FromText(Text); }
};
class TSNToText : public THL7ValueText<TSNDecoder> {
 public:
  std::string SNToText(const IHL7SNPtr& Value) { return ToText(Value); }
};

// ---- One conversion per call.
std::string CEToText(const IHL7CEPtr& Value);
std::string CXToText(const IHL7CXPtr& Value);
std::string SNToText(const IHL7SNPtr& Value);
std::string HDToText(const IHL7HDPtr& Value);
std::string EIToText(const IHL7EIPtr& Value);
std::string EDToText(const IHL7EDPtr& Value);
std::string RPToText(const IHL7RPPtr& Value);
IHL7EDPtr TextToED(const std::string& Text);
IHL7RPPtr TextToRP(const std::string& Text);
// "" for a nil value.
std::string XCNToText(const IHL7XCNPtr& Value);
std::string XADToText(const IHL7XADPtr& Value);
// Nil for an empty text.
IHL7XCNPtr TextToXCN(const std::string& Text);
IHL7XADPtr TextToXAD(const std::string& Text);
IHL7EIPtr TextToEI(const std::string& Text);
// A detached HD holding the first HD of the text; an empty HD, never nil,
// when the text holds none.
IHL7HDPtr TextToHD(const std::string& Text);
// A detached CE holding the first CE of the text; nil when it holds none.
IHL7CEPtr TextToCE(const std::string& Text);
// A detached identifier (of no particular kind) holding the first CX of the
// text; nil when it holds none.
IHL7CXPtr TextToCX(const std::string& Text);
// Every CE (EI) of the text, as a list that lives while it is referenced.
IHL7CEListPtr TextToCEList(const std::string& Text);
IHL7EIListPtr TextToEIList(const std::string& Text);
// The text of a list: a decoder's own, or that of a new decoder the items are
// copied into. A nil CE list is an assertion failure; a nil EI list gives "".
std::string CEListToText(const IHL7CEListPtr& List);
std::string EIListToText(const IHL7EIListPtr& List);
// The first item whose identifier equals Identifier without regard to case.
IHL7CEPtr FindCEByIdentifier(TCEDecoder& Decoder, const std::string& Identifier);

}  // namespace kx
