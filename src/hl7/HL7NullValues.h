// The null data-type value: one object that answers the name, identifier,
// coded-value, designator and date-range interfaces with empty texts, ignores
// every write, and gives itself for every composite component. Components a
// data type lacks read through it, and the shared instances stand for "no
// value" wherever an interface must be returned.
//
// The shared instances are made once, on first request, from any thread.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DataTypesIntf.h"

namespace kx {

#define KX_HL7_NULL_ROW(Pos, Sub, Name, Kind, Access, Copy, Owner)                  \
  KX_HL7_IF_GET_##Access(KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() override { \
    return NullOf<HL7Kind_##Kind>();                                                \
  }) KX_HL7_IF_SET_##Access(void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind)) override{})
#define KX_HL7_NULL_NO_OPERATION(Result, Name, Parameters, Owner)

class TNullHl7Type : public TkxInterfacedObject,
                     public IHL7DR,
                     public IHL7FN,
                     public IHL7XPN,
                     public IHL7XCN,
                     public IHL7HD,
                     public IHL7CX,
                     public IHL7CE {
 private:
  template <class K>
  typename THL7Kind<K>::Out NullOf() {
    if constexpr (std::is_same_v<K, HL7Kind_Text>)
      return std::string();
    else
      return std::dynamic_pointer_cast<K>(shared_from_this());
  }

 public:
  KX_HL7_ROWS_XCN(KX_HL7_NULL_ROW, KX_HL7_NULL_NO_OPERATION, Own)
  KX_HL7_ROWS_FN(KX_HL7_NULL_ROW, KX_HL7_NULL_NO_OPERATION, Own)
  KX_HL7_ROWS_DR(KX_HL7_NULL_ROW, KX_HL7_NULL_NO_OPERATION, Own)
  KX_HL7_ROWS_HD(KX_HL7_NULL_ROW, KX_HL7_NULL_NO_OPERATION, Own)
  KX_HL7_ROWS_CE(KX_HL7_NULL_ROW, KX_HL7_NULL_NO_OPERATION, Own)
  // The one identifier component that the XCN rows do not already answer.
  std::string GetCheckDigit() override { return {}; }
  void SetCheckDigit(const std::string&) override {}
};

#undef KX_HL7_NULL_ROW
#undef KX_HL7_NULL_NO_OPERATION

// The process-wide null object, made once on first request.
std::shared_ptr<TNullHl7Type> HL7NullObject();
IHL7HDPtr HL7NullHD();
IHL7CEPtr HL7NullCE();
IHL7DRPtr HL7NullDR();

}  // namespace kx
