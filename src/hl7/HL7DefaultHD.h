// The stand-alone hierarchic designator (HD) value, expanded from the HD
// component table: three texts given at creation or empty. One owner thread
// at a time.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DataTypesIntf.h"

namespace kx {

// A stored text component of a stand-alone value: a member F<Name> and the
// interface's accessors over it.
#define KX_HL7_STORED_TEXT(Pos, Sub, Name, Kind, Access, Copy, Owner)                             \
 private:                                                                                         \
  std::string F##Name;                                                                            \
                                                                                                  \
 public:                                                                                          \
  KX_HL7_IF_GET_##Access(std::string KX_HL7_GETTER_##Access(Name)() override { return F##Name; }) \
      KX_HL7_IF_SET_##Access(void KX_HL7_SETTER_##Access(Name)(const std::string& Value)          \
                                 override { F##Name = Value; })
#define KX_HL7_NO_OPERATION(Result, Name, Parameters, Owner)

class TDefaultHD : public TkxInterfacedObject, public IHL7HD {
 public:
  TDefaultHD() = default;
  TDefaultHD(std::string nameSpaceID, std::string universalID, std::string universalIDType)
      : FNameSpaceID(std::move(nameSpaceID)),
        FUniversalID(std::move(universalID)),
        FUniversalIDType(std::move(universalIDType)) {}

  KX_HL7_ROWS_HD(KX_HL7_STORED_TEXT, KX_HL7_NO_OPERATION, Own)

  // A new T (TDefaultHD or a class derived from it) holding the three
  // components of Source (empty for none).
  template <class T = TDefaultHD>
  static std::shared_ptr<T> CopyOf(const IHL7HDPtr& Source) {
    auto copy = TkxInterfacedObject::Create<T>();
    if (Source) {
      copy->SetNameSpaceID(Source->GetNameSpaceID());
      copy->SetUniversalID(Source->GetUniversalID());
      copy->SetUniversalIDType(Source->GetUniversalIDType());
    }
    return copy;
  }
};

}  // namespace kx
