// Plain stored HL7 values expanded from the component tables: each component
// a member with its getter and setter. They stand in for the typed model's
// default values, which are not built yet.
#pragma once

#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DataTypesIntf.h"

namespace kx::test {

#define KX_TEST_STORED(Pos, Sub, Name, Kind, Access, Copy, Owner)     \
 public:                                                              \
  KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() override {          \
    return F##Name;                                                   \
  }                                                                   \
  void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind) Value) override { \
    F##Name = Value;                                                  \
  }                                                                   \
                                                                      \
 private:                                                             \
  KX_HL7_OUT(Kind) F##Name{};
#define KX_TEST_NO_OPERATION(Result, Name, Parameters, Owner)

#define KX_TEST_STORED_CLASS(Type)                                              \
  class TStored##Type : public TkxInterfacedObject, public virtual IHL7##Type { \
    KX_HL7_ROWS_##Type(KX_TEST_STORED, KX_TEST_NO_OPERATION, Own)               \
  };
KX_TEST_STORED_CLASS(HD)
KX_TEST_STORED_CLASS(FN)
KX_TEST_STORED_CLASS(CE)
KX_TEST_STORED_CLASS(DR)
KX_TEST_STORED_CLASS(XCN)
KX_TEST_STORED_CLASS(CX)
KX_TEST_STORED_CLASS(EI)
KX_TEST_STORED_CLASS(XTN)
#undef KX_TEST_STORED_CLASS

template <class T, class... Args>
std::shared_ptr<T> Make(Args&&... args) {
  return TkxInterfacedObject::Create<T>(std::forward<Args>(args)...);
}

inline std::shared_ptr<TStoredCE> CE(const std::string& identifier, const std::string& text,
                                     const std::string& system,
                                     const std::string& alternateIdentifier = "",
                                     const std::string& alternateSystem = "") {
  auto ce = Make<TStoredCE>();
  ce->SetIdentifier(identifier);
  ce->SetText(text);
  ce->SetNameOfCodingSystem(system);
  ce->SetAlternateIdentifier(alternateIdentifier);
  ce->SetNameOfAlternateCodingSystem(alternateSystem);
  return ce;
}

inline std::shared_ptr<TStoredXCN> XCN(const std::string& id, const std::string& family,
                                       const std::string& given) {
  auto xcn = Make<TStoredXCN>();
  xcn->SetIDNumber(id);
  xcn->SetFamilyName(family);
  xcn->SetGivenName(given);
  return xcn;
}

}  // namespace kx::test
