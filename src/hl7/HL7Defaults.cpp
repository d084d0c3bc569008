#include "hl7/HL7Defaults.h"

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "hl7/HL7Raise.h"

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

std::shared_ptr<TDefaultXTN> HL7TelecomPreset(TXTNType Kind) {
  const TTelecomKind& kind = TelecomKind(Kind);
  auto xtn = TkxInterfacedObject::Create<TDefaultXTN>();
  xtn->SetTelecommunicationUseCode(kind.UseCode);
  xtn->SetTelecommunicationEquipmentType(kind.EquipmentType);
  if (kind.Local == TTelecomLocal::None) return xtn;
  IHL7TelecomDefaultsPtr local = TelecomDefaults();
  xtn->SetCountryCode(local->GetCountryCode());
  if (kind.Local == TTelecomLocal::AreaAndCountry) xtn->SetAreaCode(local->GetAreaCode());
  if (kind.Local == TTelecomLocal::MobileAndCountry) xtn->SetAreaCode(local->GetMobileAreaCode());
  return xtn;
}

bool XTNIsOfKind(const IHL7XTNPtr& XTN, TXTNType Kind) {
  const TTelecomKind& kind = TelecomKind(Kind);
  if (Kind == TXTNType::xtOther) return true;
  return XTN && XTN->GetTelecommunicationUseCode() == kind.UseCode &&
         XTN->GetTelecommunicationEquipmentType() == kind.EquipmentType;
}

}  // namespace kx
