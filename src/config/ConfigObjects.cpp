#include "config/ConfigObjects.h"

#include "config/ConfigSettings.h"
#include "config/HL7Identity.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

void ProtectConfigurationKeys() {
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  IkxStorageProtectionPtr protection = storage->GetProtection();
  for (const TSettingRow& row : settings::ConfigSettingRows())
    if (row.Protected) protection->ProtectKey(row.Section, row.Key);
  protection->RegisterKeyTest([](const std::string& section, const std::string& key, IkxStorage*) {
    static const std::string prefix = "SERVER_TRANSPORT_TLS_";
    return section.size() >= prefix.size() && SameText(section.substr(0, prefix.size()), prefix) &&
           SameText(key, "ACME_State");
  });
  framework->Store()->SealProtectedKeys();
}

void RegisterConfig() {
  GetFrameworkReg().RegisterProcedures(1200, "ConfigObjects", ProtectConfigurationKeys, nullptr);
  RegisterHL7Identity();
}

}  // namespace kx
