#include "config/ConfigObjects.h"

#include "framework/Frame.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

void ProtectConfigurationKeys() {
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  IkxStorageProtectionPtr protection = storage->GetProtection();
  protection->ProtectKey("COMPLIANCE", "ZUVA_Password");
  protection->ProtectKey("DATABASE", "password");
  protection->ProtectKey("PKI", "PASSWORD");
  protection->ProtectKey("VMRCACHE", "CouchDbPassword");
  protection->RegisterKeyTest([](const std::string& section, const std::string& key, IkxStorage*) {
    static const std::string prefix = "SERVER_TRANSPORT_TLS_";
    return section.size() >= prefix.size() && SameText(section.substr(0, prefix.size()), prefix) &&
           SameText(key, "ACME_State");
  });
  framework->Store()->SealProtectedKeys();
}

void RegisterConfig() {
  GetFrameworkReg().RegisterProcedures(1200, "ConfigObjects", ProtectConfigurationKeys, nullptr);
}

}  // namespace kx
