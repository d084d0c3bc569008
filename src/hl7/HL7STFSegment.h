// STF, the staff record, with its provider view: GetAsXCN presents the staff
// member as an XCN (an identifier with its assigning authority, and the
// person's name) held by the segment object itself.
//
// The view keeps its values in memory and never writes the message; each
// GetAsXCN call refills the parts it names and returns the same object, so an
// interface taken earlier shows the latest call's values. Used by the thread
// that owns the segment's message.
#pragma once

#include <memory>
#include <string>

#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7SegmentClasses.h"

namespace kx {

// The in-memory provider value of an STF: an XCN that is also read as a CX
// (its check digit is the XCN's identifier check digit).
class THL7XCNSTF : public THL7MessageBase, public IHL7XCN, public IHL7CX {
 public:
  explicit THL7XCNSTF(THL7MessageSegment* Root);

#define KX_HL7_XCNSTF_TEXT(Name)                      \
  std::string Get##Name() override {                  \
    return F##Name;                                   \
  }                                                   \
  void Set##Name(const std::string& Value) override { \
    F##Name = Value;                                  \
  }
  KX_HL7_XCNSTF_TEXT(GivenName)
  KX_HL7_XCNSTF_TEXT(MiddleName)
  KX_HL7_XCNSTF_TEXT(Suffix)
  KX_HL7_XCNSTF_TEXT(Prefix)
  KX_HL7_XCNSTF_TEXT(Degree)
  KX_HL7_XCNSTF_TEXT(NameTypeCode)
  KX_HL7_XCNSTF_TEXT(NameAssemblyOrder)
  KX_HL7_XCNSTF_TEXT(NameRepresentationCode)
  KX_HL7_XCNSTF_TEXT(IDNumber)
  KX_HL7_XCNSTF_TEXT(SourceTable)
  KX_HL7_XCNSTF_TEXT(IdentifierCheckDigit)
  KX_HL7_XCNSTF_TEXT(CheckDigitSchemeCode)
  KX_HL7_XCNSTF_TEXT(IdentifierTypeCode)
#undef KX_HL7_XCNSTF_TEXT
  std::string GetFamilyName() override {
    return FFamilyNameEx->GetSurname();
  }
  void SetFamilyName(const std::string& Value) override {
    FFamilyNameEx->SetSurname(Value);
  }
  IHL7FNPtr GetFamilyNameEx() override {
    return FFamilyNameEx;
  }
  void SetFamilyNameEx(const IHL7FNPtr& Value) override;
  IHL7CEPtr GetNameContext() override {
    return FNameContext;
  }
  void SetNameContext(const IHL7CEPtr& Value) override;
  IHL7DRPtr GetNameValidityRange() override {
    return FNameValidityRange;
  }
  void SetNameValidityRange(const IHL7DRPtr& Value) override;
  IHL7HDPtr GetAssigningAuthority() override {
    return FAssigningAuthority;
  }
  void SetAssigningAuthority(const IHL7HDPtr& Value) override;
  IHL7HDPtr GetAssigningFacility() override {
    return FAssigningFacility;
  }
  void SetAssigningFacility(const IHL7HDPtr& Value) override;
  // IHL7CX
  std::string GetCheckDigit() override {
    return FIdentifierCheckDigit;
  }
  void SetCheckDigit(const std::string& Value) override {
    FIdentifierCheckDigit = Value;
  }

 private:
  std::string FGivenName, FMiddleName, FSuffix, FPrefix, FDegree, FNameTypeCode, FNameAssemblyOrder,
      FNameRepresentationCode, FIDNumber, FSourceTable, FIdentifierCheckDigit,
      FCheckDigitSchemeCode, FIdentifierTypeCode;
  std::shared_ptr<TDefaultFN> FFamilyNameEx;
  std::shared_ptr<TDefaultCE> FNameContext;
  std::shared_ptr<TDefaultDR> FNameValidityRange;
  std::shared_ptr<TDefaultHD> FAssigningAuthority;
  std::shared_ptr<TDefaultHD> FAssigningFacility;
};

class THL7STFStaff : public THL7STF {
 public:
  explicit THL7STFStaff(IHL7MessagePtr Message);
  // The staff member as a provider: the first STF-2 identifier that is a
  // provider number (stopping at one under "AUSHICPR"; else the last), else
  // one in the system's own form, else "0000000Y" under namespace "L"; the
  // name from STF-3.
  IHL7XCNPtr GetAsXCN() override;

 private:
  bool TakeIdentifier(bool (*Qualifies)(const std::string&));
  std::unique_ptr<THL7XCNSTF> FAsXCN;
};

// Registers THL7STFStaff as the class of STF.
void RegisterHL7StaffSegments();

}  // namespace kx
