#include "framework/CoreServicesLink.h"

#include "core/object/CoreServices.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

// Stateless: every call asks the running framework, so it is as thread safe
// as the framework's services.
class TFrameworkCoreServices : public ICoreServices {
 public:
  void Log(int32_t level, const std::string& message, const std::string& details) override {
    GetFramework()->Log()->Log(level, message, details);
  }
  void LogValue(int32_t level, const std::string& name, int32_t value) override {
    GetFramework()->Log()->LogValue(level, name, value);
  }
  void SendException(const std::exception& e, const std::string& where, bool backTrace) override {
    GetFramework()->Log()->SendException(&e, where, backTrace);
  }
  void StatusText(const std::string& text, bool flag) override {
    GetFramework()->StatusManager()->StatusText(text, flag);
  }
  void LockSettings() override { GetFramework()->Store()->Lock(); }
  void UnlockSettings() override { GetFramework()->Store()->Unlock(); }
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) override {
    return GetFramework()->Storage()->ReadInteger(section, key, defaultValue);
  }
  void EnsureStoreInteger(const std::string& section, const std::string& key,
                          int32_t defaultValue) override {
    kx::EnsureStoreInteger(section, key, defaultValue);
  }
  std::shared_ptr<IFramework> DefaultFramework() override {
    if (!DefaultFrameworkRunning()) return nullptr;
    try {
      return GetFramework();
    } catch (const std::exception&) {
      return nullptr;
    }
  }
};

}  // namespace

void RegisterCoreServices() {
  InstallCoreServices(std::make_shared<TFrameworkCoreServices>());
}

void UnregisterCoreServices() {
  InstallCoreServices(nullptr);
}

}  // namespace kx
