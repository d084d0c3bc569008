#include "hl7/HL7SegmentValidate.h"

#include <cctype>

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "core/system/SystemTexts.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7DisplayText.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7Settings.h"
#include "hl7/HL7Validators.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kFixedProviderAuthority = "AUSHICPR";
constexpr const char* kUnnamedProviderID = "0000000Y";
constexpr size_t kFillerOrderLimit = 180;
constexpr uint8_t kToTheMinute = 4;

// Listed by the configuration areas (server parameters, message options).
constexpr TSetting<TSettingBool> kValidateNumericOBX{"SERVER", "VALIDATE_NUMERIC_OBX", false};
constexpr TSetting<TSettingBool> kValidateMessageAddressing{"ROUTING",
                                                            "VALIDATE_MESSAGE_ADDRESSING", true};

IHL7ValidationSettingsPtr RegisteredSettings() {
  return RegistrarGet<IHL7ValidationSettings>("ANY", false);
}

template <class I>
std::shared_ptr<I> SegmentAs(const IInterfacePtr& Segment, const std::string& SegmentID) {
  std::shared_ptr<I> typed = Supports<I>(Segment);
  if (!typed)
    HL7RaiseError<EHL7ValidationError>(nullptr,
                                       "The " + SegmentID + " segment has no typed view to check");
  return typed;
}

[[noreturn]] void RaiseValidation(const std::string& Message) {
  HL7RaiseError<EHL7ValidationError>(nullptr, Message);
}

void ValidateRF1(const IRF1Ptr& RF1) {
  const IHL7EIPtr id = RF1->GetOriginating_Referral_Identifier();
  const std::string prefix = "RF1-6 has no Originating Referral Identifier - ";
  if (id->GetEntityIdentifier().empty()) RaiseValidation(prefix + "Entity Identifier");
  std::string problem;
  if (ValidateHD(id.get(), problem)) return;
  if (id->GetNameSpaceID().empty()) RaiseValidation(prefix + "NameSpaceID");
  if (id->GetUniversalID().empty()) RaiseValidation(prefix + "UniversalID");
  if (id->GetUniversalIDType().empty()) RaiseValidation(prefix + "UniversalIDType");
  // All three parts present, yet no valid assigning authority.
  RaiseValidation("RF1-6 Originating Referral Identifier has an invalid assigning authority" +
                  (problem.empty() ? std::string() : ": " + problem));
}

// Signs, points and digits only; empty passes.
bool IsNumericText(const std::string& Text) {
  for (const char c : Text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

void ValidateNumericOBX(const IOBXPtr& OBX, const IHL7SegmentPtr& Segment) {
  if (OBX->GetValue_Type() != "NM" || !HL7ValidateNumericOBX()) return;
  const int32_t count = OBX->Observation_Value_count();
  for (int32_t i = 0; i < count; ++i) {
    // The repetition's whole text: a numeric value has no components.
    const std::string value = Segment ? Segment->ReadValue(5, i + 1, 1, 1) : std::string();
    if (IsNumericText(Trim(value))) continue;
    RaiseValidation("OBX segment set_id=(" + OBX->GetSet_ID() +
                    ") contains a non NM data value \"" + value +
                    "\" (repeat=" + std::to_string(i) + ")");
  }
}

bool IsProviderOrOwnNumber(const std::string& ID) {
  return ValidateProviderNumber(ID) || ValidateOrvaneID(ID, false);
}

bool IsNationalIndividualID(const std::string& ID) {
  return ID.rfind("800361", 0) == 0 && IsHPIIPrefixed(ID);
}

void CheckDoctors(const IHL7XCNListPtr& Doctors, const IMSHPtr& Header, bool Consulting) {
  const int32_t count = Doctors->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const IHL7XCNPtr doctor = Doctors->GetItem(i);
    const std::string id = doctor->GetIDNumber();
    if (id.empty()) {
      if (Consulting && !IsValidHD(Header->GetReceiving_Facility().get()))
        HL7RaiseError<EHL7RoutingException>(nullptr,
                                            "No recipient can be determined from the message");
      continue;
    }
    if (IsNationalIndividualID(id) || IsProviderOrOwnNumber(id)) continue;
    HL7RaiseError<EHL7RoutingException>(
        nullptr, std::string(Consulting ? "Consulting" : "Referring") + " Doctor Routing ID for " +
                     XCNToDisplayText(doctor.get(), false, true) + " is Invalid");
  }
}

// The text with its first parenthesised part taken out.
std::string WithoutRemark(const std::string& Text) {
  const size_t open = Text.find('(');
  const size_t close = Text.find(')');
  if (open == std::string::npos || close == std::string::npos) return Text;
  return Text.substr(0, open) + (close + 1 < Text.size() ? Text.substr(close + 1) : "");
}

bool IsComparator(const std::string& Text) {
  if (Text.empty() || Text.size() > 2) return false;
  for (const char c : Text)
    if (c != '<' && c != '=' && c != '>') return false;
  return true;
}

// The OBX's first value as SN: the value's own view, else an SN view of the
// first repetition of OBX-5 of a segment object.
IHL7SNPtr FirstValueAsSN(const IOBXPtr& OBX) {
  if (OBX->Observation_Value_count() == 0) return nullptr;
  if (IHL7SNPtr sn = Supports<IHL7SN>(OBX->GetObservation_Value(0))) return sn;
  auto segment = std::dynamic_pointer_cast<THL7MessageSegment>(OBX);
  if (!segment) return nullptr;
  IHL7SNPtr sn = HL7DataTypeAt<IHL7SN>(segment, 5);
  dynamic_cast<THL7MessageBase&>(*sn).SetRepeat(1);
  return sn;
}

}  // namespace

bool HL7ValidateNumericOBX() {
  if (IHL7ValidationSettingsPtr settings = RegisteredSettings())
    return settings->ValidateNumericOBX();
  return HL7ConfiguredSwitch(kValidateNumericOBX);
}

bool HL7ValidateMessageAddressing() {
  if (IHL7ValidationSettingsPtr settings = RegisteredSettings())
    return settings->ValidateMessageAddressing();
  return HL7ConfiguredSwitch(kValidateMessageAddressing);
}

void ValidateSegment(const std::string& SegmentID, const IInterfacePtr& Segment,
                     const IInterfacePtr&) {
  if (SegmentID == "RF1") {
    ValidateRF1(SegmentAs<IRF1>(Segment, SegmentID));
  } else if (SegmentID == "PRD") {
    if (SegmentAs<IPRD>(Segment, SegmentID)->Role_count() == 0)
      RaiseValidation("PRD-1 has no Provider Roles");
  } else if (SegmentID == "CTD") {
    if (SegmentAs<ICTD>(Segment, SegmentID)->Contact_Role_count() == 0)
      RaiseValidation("CTD-1 has no Contact Roles");
  } else if (SegmentID == "OBX") {
    ValidateNumericOBX(SegmentAs<IOBX>(Segment, SegmentID), Supports<IHL7Segment>(Segment));
  }
}

void ValidateDoctorRouting(const std::string& SegmentID, const IInterfacePtr& Segment,
                           const IMSHPtr& Header, const IInterfacePtr&) {
  if (SegmentID != "PV1") return;
  if (!Header)
    RaiseAssertion("ValidateDoctorRouting needs the message header", "hl7/HL7SegmentValidate",
                   __LINE__);
  const IPV1Ptr pv1 = SegmentAs<IPV1>(Segment, SegmentID);
  CheckDoctors(pv1->GetConsulting_Doctor_List(), Header, true);
  CheckDoctors(pv1->GetReferring_Doctor_List(), Header, false);
}

void FixProviderXCN(const IHL7XCNPtr& Provider) {
  if (!Provider || Trim(Provider->GetFamilyName()).empty()) return;
  const IHL7HDPtr facility = Provider->GetAssigningFacility();
  if (!facility->GetUniversalID().empty() && facility->GetUniversalIDType().empty())
    facility->SetUniversalIDType("L");
  int32_t kind = 0;
  if (GetProviderNumberKind(Provider->GetIDNumber(), kind)) {
    if (kind == 1) {
      Provider->GetAssigningAuthority()->SetNameSpaceID(kFixedProviderAuthority);
      ClearHD(Provider->GetAssigningFacility());
    }
    return;
  }
  const std::string name = UpperCase(Trim(WithoutRemark(Provider->GetFamilyName())));
  const size_t comma = name.find(',');
  const std::string rest = comma == std::string::npos ? std::string() : name.substr(comma + 1);
  Provider->SetFamilyName(Trim(name.substr(0, comma)));
  const size_t point = rest.find('.');
  const std::string afterPoint =
      point == std::string::npos ? std::string() : Trim(rest.substr(point + 1));
  if (!afterPoint.empty()) {
    Provider->SetGivenName(afterPoint);
    Provider->SetMiddleName(Trim(rest.substr(0, point)));
  } else {
    Provider->SetGivenName(Trim(rest));
  }
  Provider->SetIDNumber(kUnnamedProviderID);
  const IHL7HDPtr authority = Provider->GetAssigningAuthority();
  authority->SetNameSpaceID(kFixedProviderAuthority);
  if (!authority->GetUniversalID().empty()) authority->SetUniversalIDType("L");
}

void SplitSNValue(const IHL7SNPtr& Value) {
  if (!Value) return;
  std::string comparator, first, separator, second;
  for (const char c : Value->GetComparator()) {
    if (c == '+' || c == '-' || c == ':') {
      // A sign right before the first number belongs to it ("<-5").
      if (c != ':' && separator.empty() && first.empty()) {
        first += c;
        continue;
      }
      if (!separator.empty()) throw Exception("Double separator in SN value");
      separator = c;
    } else if (c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      (separator.empty() ? first : second) += c;
    } else if (c == '<' || c == '=' || c == '>') {
      comparator += c;
    }
  }
  Value->SetComparator(comparator);
  Value->SetNum1(first);
  Value->SetNum2(second);
  Value->SetSeparator(separator);
}

bool FixOBX(const IOBXPtr& Observation) {
  if (!Observation) return false;
  bool rewritten = false;
  if (Observation->GetValue_Type() == "SN") {
    const IHL7SNPtr value = FirstValueAsSN(Observation);
    if (value && !value->GetComparator().empty() && !IsComparator(value->GetComparator())) {
      SplitSNValue(value);
      rewritten = true;
    }
  }
  if (Observation->GetObserv_Results_Status().empty()) Observation->SetObserv_Results_Status("F");
  return rewritten;
}

void FixOBR(const IOBRPtr& Request) {
  if (!Request) return;
  if (Request->GetResult_Status().empty()) Request->SetResult_Status("F");
  if (Request->GetObservation_Date().empty()) {
    std::string when;
    if (Request->Quantity_Timing_count() > 0) when = Request->GetQuantity_Timing(0)->GetStartDate();
    if (when.empty()) when = Request->GetRequested_Date();
    if (when.empty()) when = HL7NowToTS(kToTheMinute, true);
    Request->SetObservation_Date(when);
  }
  const IHL7EIPtr filler = Request->GetFiller_Order_No();
  const std::string id = filler->GetEntityIdentifier();
  if (Trim(id).empty())
    filler->SetEntityIdentifier(CreateGUIDString());
  else if (id.size() > kFillerOrderLimit)
    filler->SetEntityIdentifier(Trim(id.substr(0, kFillerOrderLimit)));
  if (!IsValidHD(filler.get())) filler->SetNameSpaceID("Unknown");
  const IHL7CEPtr service = Request->GetUniversal_Service_ID();
  if (!IsCEAssigned(service.get())) {
    service->SetIdentifier("Undefined");
    service->SetText("Medical Report");
    service->SetNameOfCodingSystem("L");
  }
}

void FixSpecimenSource(const IHL7CEPtr& Specimen) {
  if (!Specimen) return;
  const std::string id = Specimen->GetIdentifier();
  const char* code = id == "BLOOD" ? "BLD" : id == "SPUTUM" ? "SPT" : nullptr;
  if (!code) return;
  Specimen->SetAlternateIdentifier(id);
  Specimen->SetAlternateText(Specimen->GetText());
  Specimen->SetNameOfAlternateCodingSystem(Specimen->GetNameOfCodingSystem());
  Specimen->SetIdentifier(code);
  Specimen->SetNameOfCodingSystem("HL7");
}

}  // namespace kx
