// The visit, next-of-kin, merge, query, master-file, referral, provider,
// allergy, table-row and batch segments with behaviour beyond their field
// tables:
//   THL7PRDProvider  a PRD seen as one provider (IHL7XCN): the name parts of
//                    the first provider name, the identifier of the first
//                    PRD-7 repetition that is a provider number (else the
//                    first), an assigning authority derived from its kind
//   THL7AL1Coded     AL1 whose allergy type (table 0127) and severity (table
//                    0128) are completed from the HL7 tables when they hold a
//                    bare code; the completed value is a detached copy, the
//                    message keeps the code as it was sent
// and, registered from the source file, the copy rules of the segments whose
// copy ignores a nil source and names the missing interface ("No IQRF
// interface"), and FHS and BHS reading fields 1 and 2 as the message's
// delimiters.
//
// Views over a message: one thread at a time, as every typed segment.
#pragma once

#include <string>

#include "hl7/HL7SegmentClasses.h"

namespace kx {

class THL7PRDProvider : public THL7PRD, public IHL7XCN {
 public:
  using THL7PRD::THL7PRD;

  // The PRD-7 repetition the provider view reads: the first provider number,
  // else the first repetition. Moves the PRD-7 object there.
  IHL7PRD_IDPtr ChosenIdentifier();

  std::string GetIDNumber() override;
  void SetIDNumber(const std::string& Value) override;
  IHL7FNPtr GetFamilyNameEx() override;
  void SetFamilyNameEx(const IHL7FNPtr& Value) override;
  std::string GetFamilyName() override;
  void SetFamilyName(const std::string& Value) override;
  std::string GetGivenName() override;
  void SetGivenName(const std::string& Value) override;
  std::string GetMiddleName() override;
  void SetMiddleName(const std::string& Value) override;
  std::string GetSuffix() override;
  void SetSuffix(const std::string& Value) override;
  std::string GetPrefix() override;
  void SetPrefix(const std::string& Value) override;
  std::string GetDegree() override;
  void SetDegree(const std::string& Value) override;
  std::string GetNameTypeCode() override;
  void SetNameTypeCode(const std::string& Value) override;
  IHL7CEPtr GetNameContext() override;
  void SetNameContext(const IHL7CEPtr& Value) override;
  IHL7DRPtr GetNameValidityRange() override;
  void SetNameValidityRange(const IHL7DRPtr& Value) override;
  std::string GetNameAssemblyOrder() override;
  void SetNameAssemblyOrder(const std::string& Value) override;
  std::string GetNameRepresentationCode() override;
  void SetNameRepresentationCode(const std::string& Value) override;
  // A new detached HD: the identifier's qualifying information (PRD-7.3),
  // "AUSHICPR" for a Medicare provider number, this server's assigning
  // authority for its own identifier form.
  IHL7HDPtr GetAssigningAuthority() override;
  // Writes the namespace into PRD-7.3, where GetAssigningAuthority reads it.
  void SetAssigningAuthority(const IHL7HDPtr& Value) override;
  // "UPIN" for a provider number, else empty.
  std::string GetIdentifierTypeCode() override;
  // The parts a PRD does not carry: empty on reading, writes ignored.
  void SetIdentifierTypeCode(const std::string&) override {}
  std::string GetSourceTable() override { return {}; }
  void SetSourceTable(const std::string&) override {}
  std::string GetIdentifierCheckDigit() override { return {}; }
  void SetIdentifierCheckDigit(const std::string&) override {}
  std::string GetCheckDigitSchemeCode() override { return {}; }
  void SetCheckDigitSchemeCode(const std::string&) override {}
  IHL7HDPtr GetAssigningFacility() override;
  void SetAssigningFacility(const IHL7HDPtr&) override {}

 private:
  IHL7XPNPtr FirstName() { return GetProvider_Name(0); }
};

class THL7AL1Coded : public THL7AL1 {
 public:
  using THL7AL1::THL7AL1;
  IHL7CEPtr GetAllergy_Type() override;
  IHL7CEPtr GetAllergy_Severity() override;

 private:
  IHL7CEPtr Completed(const IHL7CEPtr& Value, int32_t TableNumber);
};

// Registers those classes and the copy rules with the translator's class
// registry and the drug-table rows with THL7RDTRow; safe to call again.
void RegisterHL7OtherSegments();

}  // namespace kx
