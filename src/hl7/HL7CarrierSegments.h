// The carrier segments: private one-field Z segments (ZZ1 to ZZ9, Z10) whose
// field 1 repeats one composite data type. A data-type decoder keeps its value
// as the only segment of a private message and reaches the items through the
// carrier's typed object; the translator finds the classes as "THL7" + ID.
//
// Not locked: a carrier is used by the one thread that uses its message.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7DecoderIntf.h"

namespace kx {

// Item Index is repetition Index + 1 of field 1; every item handed out is the
// one sub-object of the segment, moved to that repetition. A carrier whose
// field stands for a whole list (ReplacesAll) takes exactly the source's
// repetitions on a copy; the others overwrite the source's count and keep
// their own repetitions beyond it.
template <class CarrierIntf, class TypeClass, bool ReplacesAll>
class THL7CarrierSegment : public THL7MessageSegment, public CarrierIntf {
 public:
  using Item = typename CarrierIntf::Item;
  using ItemPtr = std::shared_ptr<Item>;

  explicit THL7CarrierSegment(IHL7MessagePtr Message) : THL7MessageSegment(std::move(Message)) {}

  ItemPtr GetItem(int32_t Index) override {
    TypeClass* sub = FieldObject<TypeClass>(1, 0);
    sub->SetRepeat(Index + 1);
    return SubObjectRef<Item>(sub);
  }
  void SetItem(int32_t Index, const ItemPtr& Value) override {
    HL7AssignValue(Value, GetItem(Index));
  }
  // Counted on the segment itself: the items handed out stay where they are.
  int32_t GetCount() override {
    SetField(1);
    return THL7MessageBase::GetCount();
  }
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;
};

#define KX_HL7_DECLARE_CARRIER_CLASS(Type, Carrier, List)                                \
  class THL7##Carrier final                                                              \
      : public THL7CarrierSegment<I##Carrier, THL7##Type, !std::is_same_v<List, void>> { \
   public:                                                                               \
    using THL7CarrierSegment::THL7CarrierSegment;                                        \
  };
#define None void
KX_HL7_CARRIERS(KX_HL7_DECLARE_CARRIER_CLASS)
#undef None
#undef KX_HL7_DECLARE_CARRIER_CLASS

// Registers every carrier class with the class registry, once.
void RegisterHL7CarrierSegments();

}  // namespace kx
