// The reference pointer (RP) beyond its texts: the type of data and subtype
// as enumerations, and the check its pointer must pass before anybody uses it
// as a path or an address. The pointer arrives from outside; the RP values
// only hold it.
#pragma once

#include <string>

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7Enums.h"

namespace kx {

// Pointer as a relative path or a plain reference: not empty, no absolute
// path, no parent step, no scheme or drive, no control character and no
// backslash. Raises EHL7ParameterError otherwise; returns it unchanged.
std::string HL7CheckedReferencePointer(const std::string& Pointer);

// The enumerated views of an RP over its TypeOfData and SubType texts, for
// any class that has those texts (the message-bound and the detached RP).
template <class Base>
class THL7RPTypeViews : public Base {
 public:
  using Base::Base;
  THL7ED_SubType GetData_SubType() override { return StrToEDSubType(this->GetSubType()); }
  void SetData_SubType(THL7ED_SubType Value) override { this->SetSubType(EDSubTypeToStr(Value)); }
  THL7ED_Type GetData_Type() override { return StrToEDType(this->GetTypeOfData()); }
  // edNone raises before anything is written.
  void SetData_Type(THL7ED_Type Value) override { this->SetTypeOfData(EDTypeToStr(Value)); }
  void DataTypesPresent(THL7ED_Type& AType, THL7ED_SubType& SubType) override {
    AType = GetData_Type();
    SubType = GetData_SubType();
  }
};

}  // namespace kx
