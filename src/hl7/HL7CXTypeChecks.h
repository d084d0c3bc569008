// Identifier kinds: which kind (TCXType) a CX is, decided by its assigning
// authority, identifier type code and ID number, and the presets that give a
// new identifier the marks of a kind.
//
// "Home" is this server's own assigning authority and facility as the HL7
// registrar holds them; the registrar makes its default identity once per
// installation, so two unconfigured servers are never each other's home.
// The tests ask the registrar anew at every call; nothing is cached here.
// Without a registrar (no framework) nothing is home.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Enums.h"

namespace kx {

// The kind of the first test that CX passes, in the fixed order of the test
// table; cxNone when none does.
TCXType CXTypeCheck(IHL7CX* CX);
inline TCXType CXTypeCheck(const IHL7CXPtr& CX) {
  return CXTypeCheck(CX.get());
}

// One test per kind, exactly the row of the table: IsCXMedicare, IsCXDVAGold, ...
#define KX_CX_CHECK(Kind, Condition) bool IsCX##Kind(IHL7CX* CX);
#include "hl7/HL7CXTypeChecks.def"

// True for every kind the classifier can answer; a value outside the
// enumeration raises EHL7FailedMethod.
bool CXTypeHandled(TCXType Kind);
// The kinds that identify a provider or a provider's organisation.
bool IsProviderCXType(TCXType Kind);
// The member's own name ("cxMedicare").
std::string CXTypeName(TCXType Kind);

// A CX whose assigning authority and facility are this server's own, read
// from the registrar at every call (its own objects, not copies). Check digit
// and scheme are always empty; writing them does nothing; writing the
// authority or facility raises.
class THomeCX : public TkxInterfacedObject, public IHL7CX {
 public:
  std::string GetIDNumber() override { return FIDNumber; }
  void SetIDNumber(const std::string& Value) override { FIDNumber = Value; }
  std::string GetCheckDigit() override { return ""; }
  void SetCheckDigit(const std::string&) override {}
  std::string GetCheckDigitSchemeCode() override { return ""; }
  void SetCheckDigitSchemeCode(const std::string&) override {}
  std::string GetIdentifierTypeCode() override { return FIdentifierTypeCode; }
  void SetIdentifierTypeCode(const std::string& Value) override { FIdentifierTypeCode = Value; }
  IHL7HDPtr GetAssigningAuthority() override { return HomeAssigningAuthority(); }
  void SetAssigningAuthority(const IHL7HDPtr& Value) override { ChangeAssigningAuthority(Value); }
  IHL7HDPtr GetAssigningFacility() override { return HomeAssigningFacility(); }
  void SetAssigningFacility(const IHL7HDPtr& Value) override { ChangeAssigningFacility(Value); }

 protected:
  virtual IHL7HDPtr HomeAssigningFacility();
  virtual IHL7HDPtr HomeAssigningAuthority();
  virtual void ChangeAssigningAuthority(const IHL7HDPtr& Value);
  virtual void ChangeAssigningFacility(const IHL7HDPtr& Value);

 private:
  std::string FIDNumber;
  std::string FIdentifierTypeCode;
};

// A detached CX preset for one kind: its authority, facility and type code
// as the kind's row gives them, copied at creation (later changes of the
// configuration do not reach it). Its HDs are its own and may be changed.
class TSpecificCX : public THomeCX {
 public:
  // Raises EHL7FailedMethod for a value outside the enumeration.
  static std::shared_ptr<TSpecificCX> Create(TCXType Kind);
  // True for every CX when Kind is cxNone, else when CXTypeCheck gives Kind.
  static bool IsCXOfKind(IHL7CX* CX, TCXType Kind);
  static bool IsCXOfKind(const IHL7CXPtr& CX, TCXType Kind) { return IsCXOfKind(CX.get(), Kind); }

  explicit TSpecificCX(TCXType Kind);
  TCXType Kind() const { return FKind; }

 protected:
  IHL7HDPtr HomeAssigningFacility() override { return FAssigningFacility; }
  IHL7HDPtr HomeAssigningAuthority() override { return FAssigningAuthority; }
  void ChangeAssigningAuthority(const IHL7HDPtr& Value) override;
  void ChangeAssigningFacility(const IHL7HDPtr& Value) override;

 private:
  TCXType FKind;
  std::shared_ptr<TDefaultHD> FAssigningAuthority = std::make_shared<TDefaultHD>();
  std::shared_ptr<TDefaultHD> FAssigningFacility = std::make_shared<TDefaultHD>();
};

}  // namespace kx
