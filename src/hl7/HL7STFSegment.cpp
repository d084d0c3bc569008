#include "hl7/HL7STFSegment.h"

#include "hl7/HL7Assign.h"
#include "hl7/HL7Validators.h"

namespace kx {

namespace {

constexpr const char* kStaffProviderAuthority = "AUSHICPR";

// Provider numbers of the kinds a staff record's provider view accepts.
bool IsProviderNumber(const std::string& ID) {
  int32_t kind = 0;
  return GetProviderNumberKind(ID, kind) && (kind == 1 || kind == 2 || kind == 4 || kind == 7);
}

bool IsOwnPractitionerID(const std::string& ID) {
  return ValidateOrvaneID(ID, true);
}

}  // namespace

THL7XCNSTF::THL7XCNSTF(THL7MessageSegment* Root)
    : THL7MessageBase(Root),
      FFamilyNameEx(TkxInterfacedObject::Create<TDefaultFN>()),
      FNameContext(TkxInterfacedObject::Create<TDefaultCE>()),
      FNameValidityRange(TkxInterfacedObject::Create<TDefaultDR>()),
      FAssigningAuthority(TkxInterfacedObject::Create<TDefaultHD>()),
      FAssigningFacility(TkxInterfacedObject::Create<TDefaultHD>()) {}

void THL7XCNSTF::SetFamilyNameEx(const IHL7FNPtr& Value) {
  HL7AssignFN(Value, FFamilyNameEx);
}
void THL7XCNSTF::SetNameContext(const IHL7CEPtr& Value) {
  HL7AssignCE(Value, FNameContext);
}
void THL7XCNSTF::SetNameValidityRange(const IHL7DRPtr& Value) {
  HL7AssignDR(Value, FNameValidityRange);
}
void THL7XCNSTF::SetAssigningAuthority(const IHL7HDPtr& Value) {
  HL7AssignHD(Value, FAssigningAuthority, THL7Version::vNone);
}
void THL7XCNSTF::SetAssigningFacility(const IHL7HDPtr& Value) {
  HL7AssignHD(Value, FAssigningFacility, THL7Version::vNone);
}

THL7STFStaff::THL7STFStaff(IHL7MessagePtr Message)
    : THL7STF(std::move(Message)), FAsXCN(std::make_unique<THL7XCNSTF>(this)) {
  AddChild(FAsXCN.get());
}

bool THL7STFStaff::TakeIdentifier(bool (*Qualifies)(const std::string&)) {
  bool found = false;
  const int32_t count = Staff_ID_Code_count();
  for (int32_t i = 0; i < count; ++i) {
    const IHL7CXPtr id = GetStaff_ID_Code(i);
    const std::string number = id->GetIDNumber();
    if (!Qualifies(number)) continue;
    FAsXCN->SetAssigningAuthority(id->GetAssigningAuthority());
    FAsXCN->SetIDNumber(number);
    FAsXCN->SetIdentifierTypeCode("UPIN");
    found = true;
    if (FAsXCN->GetAssigningAuthority()->GetNameSpaceID() == kStaffProviderAuthority) break;
  }
  return found;
}

IHL7XCNPtr THL7STFStaff::GetAsXCN() {
  if (!TakeIdentifier(IsProviderNumber) && !TakeIdentifier(IsOwnPractitionerID)) {
    FAsXCN->SetIDNumber("0000000Y");
    FAsXCN->GetAssigningAuthority()->SetNameSpaceID("L");
  }
  const IHL7XPNPtr name = GetStaff_Name();
  FAsXCN->SetNameTypeCode(name->GetNameTypeCode());
  FAsXCN->SetFamilyName(name->GetFamilyName());
  FAsXCN->SetGivenName(name->GetGivenName());
  FAsXCN->SetMiddleName(name->GetMiddleName());
  FAsXCN->SetSuffix(name->GetSuffix());
  FAsXCN->SetPrefix(name->GetPrefix());
  FAsXCN->SetDegree(name->GetDegree());
  return IHL7XCNPtr(Self(), FAsXCN.get());
}

void RegisterHL7StaffSegments() {
  RegisterHL7SegmentClass<THL7STFStaff>("STF");
}

}  // namespace kx
