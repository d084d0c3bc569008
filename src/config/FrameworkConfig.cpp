#include "config/FrameworkConfig.h"

#include <mutex>

#include "core/object/InterfacedObject.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

// Runs read under the store's shared lock.
template <class TRead>
auto ReadLocked(TRead read) {
  IFrameworkPtr framework = GetFramework();
  IkxStorePtr store = framework->Store();
  IkxStoragePtr storage = framework->Storage();
  store->Lock();
  try {
    auto value = read(*storage);
    store->Unlock();
    return value;
  } catch (...) {
    store->Unlock();
    throw;
  }
}

class TGeneralConfig : public TkxInterfacedObject, public virtual IGeneralConfig {
 public:
  std::string ServiceIdentifier() override {
    return ReadLocked(
        [](IkxStorage& s) { return s.ReadString("GENERAL", "ServiceIdentifier", "KESTRIN"); });
  }
  bool FirebirdDependencyService() override {
    return ReadLocked(
        [](IkxStorage& s) { return s.ReadBool("GENERAL", "FirebirdDependencyService", false); });
  }
  std::string ServiceDependency() override {
    return ReadLocked([](IkxStorage& s) {
      return s.ReadString("GENERAL", "SERVICE_DEPENDENCY", "FirebirdServerDefaultInstance");
    });
  }
  std::string ServiceAccount() override {
    return ReadLocked(
        [](IkxStorage& s) { return s.ReadString("GENERAL", "ServiceAccount", "kestrin"); });
  }
};

class TServerParameters : public TkxInterfacedObject, public virtual IServerParameters {
 public:
  void SetCountry(const std::string& country) override {
    IFrameworkPtr framework = GetFramework();
    IkxStorePtr store = framework->Store();
    IkxStoragePtr storage = framework->Storage();
    store->LockExclusive();
    try {
      storage->WriteString("SERVER", "COUNTRY", country);
      storage->UpdateFile();
    } catch (...) {
      store->UnlockExclusive();
      throw;
    }
    store->UnlockExclusive();
  }
  std::string FilePrefix() override {
    return ReadLocked([](IkxStorage& s) { return s.ReadString("SERVER", "FILE_PREFIX", ""); });
  }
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
