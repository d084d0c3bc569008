#include "config/FrameworkConfig.h"

#include <mutex>

#include "config/ConfigSettings.h"
#include "core/object/InterfacedObject.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

class TGeneralConfig : public TkxInterfacedObject, public virtual IGeneralConfig {
 public:
  std::string ServiceIdentifier() override { return settings::ServiceIdentifier(); }
  bool FirebirdDependencyService() override { return settings::FirebirdDependencyService(); }
  std::string ServiceDependency() override { return settings::ServiceDependency(); }
  std::string ServiceAccount() override { return settings::ServiceAccount(); }
};

class TServerParameters : public TkxInterfacedObject, public virtual IServerParameters {
 public:
  void SetCountry(const std::string& country) override {
    IFrameworkPtr framework = GetFramework();
    IkxStoragePtr storage = framework->Storage();
    TStoreWriteLock lock(*framework->Store());
    WriteSetting(*storage, settings::ServerCountrySetting, country);
    storage->UpdateFile();
  }
  std::string FilePrefix() override { return settings::FilePrefix(); }
};

class TFrameworkConfig : public TkxInterfacedObject, public virtual IFrameworkConfig {
 public:
  IGeneralConfigPtr General() override { return TkxInterfacedObject::Create<TGeneralConfig>(); }
  IServerParametersPtr ServerParameters() override {
    return TkxInterfacedObject::Create<TServerParameters>();
  }
};

}  // namespace

IFrameworkConfigPtr GetFrameworkConfig() {
  static std::mutex lock;
  static IFrameworkConfigPtr root;
  std::lock_guard guard(lock);
  if (!root) root = TkxInterfacedObject::Create<TFrameworkConfig>();
  return root;
}

}  // namespace kx
