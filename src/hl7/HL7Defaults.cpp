#include "hl7/HL7Defaults.h"

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "hl7/HL7Raise.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

enum class TTelecomLocal : uint8_t { None, AreaAndCountry, MobileAndCountry, Country };

struct TTelecomKind {
  TXTNType Kind;
  const char* UseCode;
  const char* EquipmentType;
  TTelecomLocal Local;
};

// clang-format off
constexpr TTelecomKind kTelecomKinds[] = {
    {TXTNType::xtOther, "", "", TTelecomLocal::None},
    {TXTNType::xtHomePhone, "PRN", "PH", TTelecomLocal::AreaAndCountry},
    {TXTNType::xtHomeFax, "PRN", "FX", TTelecomLocal::AreaAndCountry},
    {TXTNType::xtHomeMobile, "PRN", "CP", TTelecomLocal::MobileAndCountry},
    {TXTNType::xtOtherPhone, "ORN", "PH", TTelecomLocal::None},
    {TXTNType::xtVacationPhone, "VHN", "PH", TTelecomLocal::AreaAndCountry},
    {TXTNType::xtWorkPhone, "WPN", "PH", TTelecomLocal::AreaAndCountry},
    {TXTNType::xtWorkFax, "WPN", "FX", TTelecomLocal::AreaAndCountry},
    {TXTNType::xtWorkMobile, "WPN", "CP", TTelecomLocal::MobileAndCountry},
    {TXTNType::xtEmergencyPhone, "EMR", "PH", TTelecomLocal::AreaAndCountry},
    {TXTNType::xtBeeper, "BPN", "BP", TTelecomLocal::Country},
    {TXTNType::xtEMail, "NET", "Internet", TTelecomLocal::None},
    {TXTNType::xtX400, "NET", "X.400", TTelecomLocal::None},
};
// clang-format on

const TTelecomKind& TelecomKind(TXTNType Kind) {
  for (const TTelecomKind& row : kTelecomKinds)
    if (row.Kind == Kind) return row;
  HL7RaiseError<EHL7Exception>(nullptr, "No telecom kind given");
}

// The defaults of an unconfigured installation, whose country is "AUS".
class TUnconfiguredTelecomDefaults : public IHL7TelecomDefaults {
 public:
  std::string GetAreaCode() override { return "07"; }
  std::string GetCountryCode() override { return "61"; }
  std::string GetMobileAreaCode() override { return "04"; }
};

IHL7TelecomDefaultsPtr TelecomDefaults() {
  if (IHL7TelecomDefaultsPtr configured = RegistrarGet<IHL7TelecomDefaults>("ANY", true))
    return configured;
  return std::make_shared<TUnconfiguredTelecomDefaults>();
}

}  // namespace

TDefaultXTN::TDefaultXTN(TXTNType Kind) {
  const TTelecomKind& kind = TelecomKind(Kind);
  SetTelecommunicationUseCode(kind.UseCode);
  SetTelecommunicationEquipmentType(kind.EquipmentType);
  if (kind.Local == TTelecomLocal::None) return;
  IHL7TelecomDefaultsPtr local = TelecomDefaults();
  SetCountryCode(local->GetCountryCode());
  if (kind.Local == TTelecomLocal::AreaAndCountry) SetAreaCode(local->GetAreaCode());
  if (kind.Local == TTelecomLocal::MobileAndCountry) SetAreaCode(local->GetMobileAreaCode());
}

std::shared_ptr<TDefaultXTN> HL7TelecomPreset(TXTNType Kind) {
  return TkxInterfacedObject::Create<TDefaultXTN>(Kind);
}

bool XTNIsOfKind(const IHL7XTNPtr& XTN, TXTNType Kind) {
  const TTelecomKind& kind = TelecomKind(Kind);
  if (Kind == TXTNType::xtOther) return true;
  return XTN && XTN->GetTelecommunicationUseCode() == kind.UseCode &&
         XTN->GetTelecommunicationEquipmentType() == kind.EquipmentType;
}

TDefaultEI::TDefaultEI(const std::string& EntityIdentifier, const std::string& NameSpaceID,
                       const std::string& UniversalID, const std::string& UniversalIDType) {
  SetEntityIdentifier(EntityIdentifier);
  SetNameSpaceID(NameSpaceID);
  SetUniversalID(UniversalID);
  SetUniversalIDType(UniversalIDType);
}

TDefaultRP::TDefaultRP(const std::string& Pointer, const std::string& NameSpaceID,
                       const std::string& UniversalID, const std::string& UniversalIDType,
                       const std::string& TypeOfData, const std::string& SubType) {
  SetPointer(Pointer);
  IHL7HDPtr application = GetApplicationID();
  application->SetNameSpaceID(NameSpaceID);
  application->SetUniversalID(UniversalID);
  application->SetUniversalIDType(UniversalIDType);
  SetTypeOfData(TypeOfData);
  SetSubType(SubType);
}

namespace {

// clang-format off
constexpr std::pair<TXPNType, const char*> kNameTypeCodes[] = {
    {TXPNType::xpnAlias, "A"}, {TXPNType::xpnLegal, "L"}, {TXPNType::xpnDisplay, "D"},
    {TXPNType::xpnMaiden, "M"}, {TXPNType::xpnAdopted, "C"}, {TXPNType::xpnBirthName, "B"},
    {TXPNType::xpnPartner, "P"}, {TXPNType::xpnPseudonym, "S"}, {TXPNType::xpnTribal, "T"},
    {TXPNType::xpnUnspecified, "U"}};
constexpr std::pair<TXADType, const char*> kAddressTypes[] = {
    {TXADType::xadCurrent, "C"}, {TXADType::xadPermanent, "P"}, {TXADType::xadMailing, "M"},
    {TXADType::xadBusiness, "B"}, {TXADType::xadOffice, "O"}, {TXADType::xadHome, "H"},
    {TXADType::xadBirth, "N"}, {TXADType::xadBirthDelivery, "BDL"},
    {TXADType::xadResidenceAtBirth, "BR"}, {TXADType::xadCountryOfOrigin, "F"},
    {TXADType::xadLegalAddress, "L"}, {TXADType::xadRegistryHome, "RH"},
    {TXADType::xadBadAddress, "BA"}};
// clang-format on

// The code of Kind; nullptr for the "no kind" value; raises for a kind the
// table lacks.
template <class E, size_t N>
const char* KindCode(const std::pair<E, const char*> (&table)[N], E Kind, E NoKind,
                     const char* Operation) {
  if (Kind == NoKind) return nullptr;
  for (const auto& [kind, code] : table)
    if (kind == Kind) return code;
  HL7RaiseError<EHL7FailedMethod>(
      nullptr, std::string("Implementation of ") + Operation + " needs updating");
}

}  // namespace

TSpecificXPN::TSpecificXPN(TXPNType Kind) : FKind(Kind) {
  if (const char* code = KindCode(kNameTypeCodes, Kind, TXPNType::xpnNone, "TSpecificXPN.Create"))
    SetNameTypeCode(code);
}

bool TSpecificXPN::IsCompatibleXPN(const IHL7XPNPtr& XPN, TXPNType Kind) {
  const char* code =
      KindCode(kNameTypeCodes, Kind, TXPNType::xpnNone, "TSpecificXPN.IsCompatibleXPN");
  return code && XPN && SameText(XPN->GetNameTypeCode(), code);
}

TSpecificXAD::TSpecificXAD(TXADType Kind) : FKind(Kind) {
  if (const char* code = KindCode(kAddressTypes, Kind, TXADType::xadNone, "TSpecificXAD.Create"))
    SetAddressType(code);
}

bool TSpecificXAD::IsCompatibleXAD(const IHL7XADPtr& XAD, TXADType Kind) {
  const char* code =
      KindCode(kAddressTypes, Kind, TXADType::xadNone, "TSpecificXAD.IsCompatibleXAD");
  if (!code || !XAD) return false;
  const std::string type = XAD->GetAddressType();
  if (Kind == TXADType::xadCurrent)
    return SameText(type, "C") || SameText(type, "P") || type.empty() || type == "H";
  return SameText(type, code);
}

}  // namespace kx
