#include "hl7/HL7Settings.h"

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

// The main configuration storage of the running framework; none before the
// start and after the stop (the codec then works on the defaults).
std::shared_ptr<IkxStorage> ConfigurationStorage() {
  if (!DefaultFrameworkRunning()) return nullptr;
  try {
    return GetFramework()->Storage();
  } catch (const EFrameworkShutdown&) {
    return nullptr;  // stopped in between
  }
}

// The setting from the running framework's storage, else its default.
template <class Kind>
typename Kind::Value ConfiguredOrDefault(const TSetting<Kind>& setting) {
  const auto storage = ConfigurationStorage();
  if (!storage) return typename Kind::Value(setting.Default);
  return ReadSetting(*storage, setting);
}

}  // namespace

int HL7FTWordWrapWidth() {
  return ConfiguredOrDefault(settings::FTWordWrapWidthSetting);
}

std::string HL7ConfiguredTimeZone() {
  return ConfiguredOrDefault(settings::ConfiguredTimeZoneSetting);
}

std::string HL7StaffServerName() {
  return ConfiguredOrDefault(settings::StaffServerNameSetting);
}

std::string HL7TrailerWebAddress() {
  return ConfiguredOrDefault(settings::TrailerWebAddressSetting);
}

bool HL7ConfiguredSwitch(const TSetting<TSettingBool>& Setting) {
  return ConfiguredOrDefault(Setting);
}

std::string HL7ConfiguredText(const TSetting<TSettingString>& Setting) {
  return ConfiguredOrDefault(Setting);
}

}  // namespace kx

#define KX_SETTINGS_TABLE "hl7/HL7Settings.def"
#define KX_SETTINGS_LISTING HL7SettingRows
#include "framework/StoreSettingsDefinitions.inc"
