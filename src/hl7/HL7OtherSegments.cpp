#include "hl7/HL7OtherSegments.h"

#include <memory>

#include "hl7/HL7Assign.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7DrugRows.h"
#include "hl7/HL7LookupTables.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7TableRows.h"
#include "hl7/HL7Validators.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// Provider-number kinds of GetProviderNumberKind that name their authority.
constexpr int32_t kMedicareProviderNumber = 1;
constexpr int32_t kOwnIdentifierForm = 2;

bool IsProviderNumberID(const std::string& ID) {
  int32_t kind = 0;
  return GetProviderNumberKind(ID, kind);
}

// The segments whose copy ignores a nil source and refuses another one with
// "No I<SEG> interface"; the others keep the generated copy ("Source should
// support I<SEG>", nil included).
#define KX_HL7_LENIENT_COPY_SEGMENTS(X)                                                      \
  X(QRF)                                                                                     \
  X(QAK) X(SPR) X(VTQ) X(URD) X(ERQ) X(EQL) X(MFI) X(MFE) X(MFA) X(FHS) X(BHS) X(BTS) X(FTS) \
      X(ADD) X(RDF) X(PV1) X(PV2)

#define KX_HL7_DECLARE_LENIENT_COPY(Seg)                                                           \
  class THL7##Seg##Copy : public THL7##Seg {                                                       \
   public:                                                                                         \
    using THL7##Seg::THL7##Seg;                                                                    \
    void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override { \
      if (!Source) return;                                                                         \
      const I##Seg##Ptr source = Supports<I##Seg>(Source);                                         \
      if (!source) HL7RaiseError<Exception>(this, "No I" #Seg " interface");                       \
      HL7Assign##Seg(source, std::shared_ptr<I##Seg>(Self(), this), FieldByField, Version);        \
    }                                                                                              \
  };
KX_HL7_LENIENT_COPY_SEGMENTS(KX_HL7_DECLARE_LENIENT_COPY)
#undef KX_HL7_DECLARE_LENIENT_COPY

// FHS and BHS: fields 1 and 2 are the message's delimiters, as in MSH; a
// write does not change them.
#define KX_HL7_DECLARE_ENVELOPE_HEADER(Seg)                                                  \
  class THL7##Seg##Header : public THL7##Seg##Copy {                                         \
   public:                                                                                   \
    using THL7##Seg##Copy::THL7##Seg##Copy;                                                  \
    std::string GetField_Separator() override { return HL7Message()->Field_Sep(); }          \
    void SetField_Separator(const std::string&) override {}                                  \
    std::string GetEncoding_Char() override {                                                \
      const IHL7MessagePtr message = HL7Message();                                           \
      return message->Component_Sep() + message->Repetition_Sep() + message->Escape_Char() + \
             message->SubComponent_Sep();                                                    \
    }                                                                                        \
    void SetEncoding_Char(const std::string&) override {}                                    \
  };
KX_HL7_DECLARE_ENVELOPE_HEADER(FHS)
KX_HL7_DECLARE_ENVELOPE_HEADER(BHS)
#undef KX_HL7_DECLARE_ENVELOPE_HEADER

}  // namespace

// ---- The provider view of PRD

IHL7PRD_IDPtr THL7PRDProvider::ChosenIdentifier() {
  const int32_t count = Provider_Identifiers_count();
  for (int32_t i = 0; i < count; ++i) {
    IHL7PRD_IDPtr identifier = GetProvider_Identifiers(i);
    if (IsProviderNumberID(identifier->GetIDNumber())) return identifier;
  }
  return GetProvider_Identifiers(0);
}

std::string THL7PRDProvider::GetIDNumber() {
  return ChosenIdentifier()->GetIDNumber();
}
void THL7PRDProvider::SetIDNumber(const std::string& Value) {
  ChosenIdentifier()->SetIDNumber(Value);
}

IHL7FNPtr THL7PRDProvider::GetFamilyNameEx() {
  return FirstName()->GetFamilyNameEx();
}
void THL7PRDProvider::SetFamilyNameEx(const IHL7FNPtr& Value) {
  HL7AssignFN(Value, FirstName()->GetFamilyNameEx());
}
std::string THL7PRDProvider::GetFamilyName() {
  return FirstName()->GetFamilyNameEx()->GetSurname();
}
void THL7PRDProvider::SetFamilyName(const std::string& Value) {
  FirstName()->GetFamilyNameEx()->SetSurname(Value);
}

#define KX_HL7_PRD_NAME_TEXT(Part)                            \
  std::string THL7PRDProvider::Get##Part() {                  \
    return FirstName()->Get##Part();                          \
  }                                                           \
  void THL7PRDProvider::Set##Part(const std::string& Value) { \
    FirstName()->Set##Part(Value);                            \
  }
KX_HL7_PRD_NAME_TEXT(GivenName)
KX_HL7_PRD_NAME_TEXT(MiddleName)
KX_HL7_PRD_NAME_TEXT(Suffix)
KX_HL7_PRD_NAME_TEXT(Prefix)
KX_HL7_PRD_NAME_TEXT(Degree)
KX_HL7_PRD_NAME_TEXT(NameTypeCode)
KX_HL7_PRD_NAME_TEXT(NameAssemblyOrder)
KX_HL7_PRD_NAME_TEXT(NameRepresentationCode)
#undef KX_HL7_PRD_NAME_TEXT

IHL7CEPtr THL7PRDProvider::GetNameContext() {
  return FirstName()->GetNameContext();
}
void THL7PRDProvider::SetNameContext(const IHL7CEPtr& Value) {
  HL7AssignCE(Value, FirstName()->GetNameContext());
}
IHL7DRPtr THL7PRDProvider::GetNameValidityRange() {
  return FirstName()->GetNameValidityRange();
}
void THL7PRDProvider::SetNameValidityRange(const IHL7DRPtr& Value) {
  HL7AssignDR(Value, FirstName()->GetNameValidityRange());
}

IHL7HDPtr THL7PRDProvider::GetAssigningAuthority() {
  const IHL7PRD_IDPtr identifier = ChosenIdentifier();
  auto authority = TkxInterfacedObject::Create<TDefaultHD>();
  authority->SetNameSpaceID(identifier->GetOtherQualifyingInfo());
  int32_t kind = 0;
  GetProviderNumberKind(identifier->GetIDNumber(), kind);
  if (kind == kMedicareProviderNumber) {
    authority->SetNameSpaceID("AUSHICPR");
    authority->SetUniversalID("");
    authority->SetUniversalIDType("");
  } else if (kind == kOwnIdentifierForm) {
    HL7AssignHD(GetHL7Registrar()->AssigningAuthority(), authority, THL7Version::vNone);
  }
  return authority;
}

void THL7PRDProvider::SetAssigningAuthority(const IHL7HDPtr& Value) {
  ChosenIdentifier()->SetOtherQualifyingInfo(Value ? Value->GetNameSpaceID() : std::string());
}

std::string THL7PRDProvider::GetIdentifierTypeCode() {
  return IsProviderNumberID(ChosenIdentifier()->GetIDNumber()) ? "UPIN" : "";
}

IHL7HDPtr THL7PRDProvider::GetAssigningFacility() {
  return TkxInterfacedObject::Create<TDefaultHD>();
}

// ---- AL1 completion

IHL7CEPtr THL7AL1Coded::Completed(const IHL7CEPtr& Value, int32_t TableNumber) {
  THL7CodedText coded{Value->GetIdentifier(), Value->GetText(), Value->GetNameOfCodingSystem()};
  if (!CompleteFromHL7Table(coded, TableNumber)) return Value;
  auto detached = TkxInterfacedObject::Create<TDefaultCE>();
  HL7AssignCE(Value, detached);
  detached->SetText(coded.Text);
  detached->SetNameOfCodingSystem(coded.CodingSystem);
  return detached;
}

IHL7CEPtr THL7AL1Coded::GetAllergy_Type() {
  return Completed(THL7AL1::GetAllergy_Type(), 127);
}

IHL7CEPtr THL7AL1Coded::GetAllergy_Severity() {
  return Completed(THL7AL1::GetAllergy_Severity(), 128);
}

void RegisterHL7OtherSegments() {
  RegisterHL7TableRows();
  RegisterHL7DrugRows();
  RegisterHL7SegmentClass<THL7PRDProvider>("PRD");
  RegisterHL7SegmentClass<THL7AL1Coded>("AL1");
#define KX_HL7_REGISTER_LENIENT_COPY(Seg) RegisterHL7SegmentClass<THL7##Seg##Copy>(#Seg);
  KX_HL7_LENIENT_COPY_SEGMENTS(KX_HL7_REGISTER_LENIENT_COPY)
#undef KX_HL7_REGISTER_LENIENT_COPY
  RegisterHL7SegmentClass<THL7FHSHeader>("FHS");
  RegisterHL7SegmentClass<THL7BHSHeader>("BHS");
}

}  // namespace kx
