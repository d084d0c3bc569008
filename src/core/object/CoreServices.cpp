#include "core/object/CoreServices.h"

#include <mutex>

namespace kx {

namespace {

// Before the framework is there: nothing is logged, settings have their defaults.
class TNoCoreServices final : public ICoreServices {
 public:
  void Log(int32_t, const std::string&, const std::string&) override {}
  void LogValue(int32_t, const std::string&, int32_t) override {}
  void SendException(const std::exception&, const std::string&, bool) override {}
  void StatusText(const std::string&, bool) override {}
  void LockSettings() override {}
  void UnlockSettings() override {}
  int32_t ReadInteger(const std::string&, const std::string&, int32_t defaultValue) override {
    return defaultValue;
  }
  void EnsureStoreInteger(const std::string&, const std::string&, int32_t) override {}
  std::shared_ptr<IFramework> DefaultFramework() override { return nullptr; }
};

// Reports go through this guard: a report that cannot be delivered (the
// framework has stopped, its log failed) is dropped, so that no pool thread,
// hub or registry of the core library fails because of its log. Settings and
// the framework pass their errors on.
class TGuardedCoreServices final : public ICoreServices {
 public:
  explicit TGuardedCoreServices(ICoreServicesPtr inner) : FInner(std::move(inner)) {}
  void Log(int32_t level, const std::string& message, const std::string& details) override {
    Guard([&] { FInner->Log(level, message, details); });
  }
  void LogValue(int32_t level, const std::string& name, int32_t value) override {
    Guard([&] { FInner->LogValue(level, name, value); });
  }
  void SendException(const std::exception& e, const std::string& where, bool backTrace) override {
    Guard([&] { FInner->SendException(e, where, backTrace); });
  }
  void StatusText(const std::string& text, bool flag) override {
    Guard([&] { FInner->StatusText(text, flag); });
  }
  void LockSettings() override { FInner->LockSettings(); }
  void UnlockSettings() override { FInner->UnlockSettings(); }
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) override {
    return FInner->ReadInteger(section, key, defaultValue);
  }
  void EnsureStoreInteger(const std::string& section, const std::string& key,
                          int32_t defaultValue) override {
    FInner->EnsureStoreInteger(section, key, defaultValue);
  }
  std::shared_ptr<IFramework> DefaultFramework() override { return FInner->DefaultFramework(); }

 private:
  template <class F>
  static void Guard(const F& report) {
    try {
      report();
    } catch (...) {
    }
  }
  ICoreServicesPtr FInner;
};

struct TInstalledServices {
  std::mutex Lock;
  ICoreServicesPtr Services;
};

TInstalledServices& Installed() {
  static TInstalledServices installed;
  return installed;
}

}  // namespace

void InstallCoreServices(ICoreServicesPtr services) {
  auto& installed = Installed();
  ICoreServicesPtr previous;
  {
    std::lock_guard guard(installed.Lock);
    previous = std::move(installed.Services);
    installed.Services =
        services ? std::make_shared<TGuardedCoreServices>(std::move(services)) : nullptr;
  }
  // previous is released outside the lock.
}

ICoreServicesPtr CoreServices() {
  static const ICoreServicesPtr none = std::make_shared<TNoCoreServices>();
  auto& installed = Installed();
  std::lock_guard guard(installed.Lock);
  return installed.Services ? installed.Services : none;
}

}  // namespace kx
