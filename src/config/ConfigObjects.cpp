#include "config/ConfigObjects.h"

#include "config/ConfigAreas.h"
#include "config/ConfigSettings.h"
#include "config/FrameworkConfig.h"
#include "config/HL7ConfiguredIdentity.h"
#include "db/DbSettings.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

void ProtectConfigurationKeys() {
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  IkxStorageProtectionPtr protection = storage->GetProtection();
  for (auto listing : {settings::ConfigSettingRows, settings::DbSettingRows})
    for (const TSettingRow& row : listing())
      if (row.Protected) protection->ProtectKey(row.Section, row.Key);
  protection->RegisterKeyTest([](const std::string& section, const std::string& key, IkxStorage*) {
    static const std::string prefix = "SERVER_TRANSPORT_TLS_";
    const std::string name = Trim(section);
    return name.size() >= prefix.size() && SameText(name.substr(0, prefix.size()), prefix) &&
           SameText(key, "ACME_State");
  });
  protection->RegisterKeyTest([](const std::string& section, const std::string& key, IkxStorage*) {
    return IsGnuPGPassphraseKey(section, key) || IsListenerPasswordKey(section, key);
  });
  framework->Store()->SealProtectedKeys();
}

void RegisterConfig() {
  GetFrameworkReg().RegisterProcedures(1200, "ConfigObjects", ProtectConfigurationKeys, nullptr);
  GetFrameworkReg().RegisterProcedures(100, "ConfigObjects", nullptr,
                                       ReleaseDefaultFrameworkConfig);
  RegisterHL7ConfiguredIdentity();
}

}  // namespace kx
