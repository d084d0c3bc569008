#include "config/ConfigObjects.h"

#include "config/ConfigAreaClasses.h"
#include "config/ConfigSettings.h"
#include "config/FrameworkConfig.h"
#include "config/HL7ConfiguredIdentity.h"
#include "db/DbSettings.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

bool IsTLSACMEStateKey(const std::string& section, const std::string& key) {
  static constexpr std::string_view prefix = TServerTransportTLS::SectionPrefix;
  const std::string name = Trim(section);
  return name.size() >= prefix.size() &&
         SameText(std::string_view(name).substr(0, prefix.size()), prefix) &&
         SameText(key, "ACME_State");
}

void RegisterProtectedConfigurationKeys() {
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  IkxStorageProtectionPtr protection = storage->GetProtection();
  for (auto listing : {settings::ConfigSettingRows, settings::DbSettingRows})
    for (const TSettingRow& row : listing())
      if (row.Protected) protection->ProtectKey(row.Section, row.Key);
  protection->RegisterKeyTest([](const std::string& section, const std::string& key, IkxStorage*) {
    return IsTLSACMEStateKey(section, key);
  });
  protection->RegisterKeyTest([](const std::string& section, const std::string& key, IkxStorage*) {
    return IsGnuPGPassphraseKey(section, key) || IsListenerPasswordKey(section, key);
  });
  framework->Store()->SealProtectedKeys();
}

void RegisterConfig() {
  GetFrameworkReg().RegisterProcedures(1200, "ConfigObjects", RegisterProtectedConfigurationKeys,
                                       nullptr);
  GetFrameworkReg().RegisterProcedures(100, "ConfigObjects", nullptr,
                                       ReleaseDefaultFrameworkConfig);
  RegisterHL7ConfiguredIdentity();
}

}  // namespace kx
