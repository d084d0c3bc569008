// What the core library uses of the framework above it: the framework log, the
// status manager, integer settings of the configuration store and the default
// framework. The core library cannot include the framework, so it declares this
// small interface and the framework installs its implementation at start-up
// (RegisterCoreServices, framework/CoreServicesLink.h). Until one is installed,
// log entries and status texts go nowhere, settings read as their defaults and
// there is no default framework.
//
// Thread safety: the installed services are replaced under a lock and handed out
// as shared references, so a caller keeps using the one it got even while
// another thread installs a new one. Implementations must be thread safe.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace kx {

class IFramework;

class ICoreServices {
 public:
  virtual ~ICoreServices() = default;

  // IkxLog of the framework: Log, LogValue and SendException.
  virtual void Log(int32_t level, const std::string& message, const std::string& details) = 0;
  virtual void LogValue(int32_t level, const std::string& name, int32_t value) = 0;
  virtual void SendException(const std::exception& e, const std::string& where, bool backTrace) = 0;
  // StatusText of the framework's status manager.
  virtual void StatusText(const std::string& text, bool flag) = 0;

  // The global storage of the configuration store, between the store's Lock and
  // Unlock: integer keys read with their defaults.
  virtual void LockSettings() = 0;
  virtual void UnlockSettings() = 0;
  virtual int32_t ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) = 0;
  // Writes the default when the key is missing; leaves an existing value alone.
  virtual void EnsureStoreInteger(const std::string& section, const std::string& key,
                                  int32_t defaultValue) = 0;

  // The running default framework; empty when there is none.
  virtual std::shared_ptr<IFramework> DefaultFramework() = 0;
};
using ICoreServicesPtr = std::shared_ptr<ICoreServices>;

// Installs the framework's services (nullptr restores the defaults). The four
// reporting operations of the installed services are guarded: a report that
// raises is dropped, so callers never see a failure of the log.
void InstallCoreServices(ICoreServicesPtr services);
// The installed services, or the defaults; never empty.
ICoreServicesPtr CoreServices();

// Log levels as the framework numbers them.
inline constexpr int32_t kLogSecurity = 1;
inline constexpr int32_t kLogError = 2;
inline constexpr int32_t kLogInfo = 3;
inline constexpr int32_t kLogDebug = 4;

// Lock/Unlock of the settings as a scope.
class TCoreSettingsLock {
 public:
  explicit TCoreSettingsLock(ICoreServices& services) : FServices(services) {
    FServices.LockSettings();
  }
  ~TCoreSettingsLock() { FServices.UnlockSettings(); }
  TCoreSettingsLock(const TCoreSettingsLock&) = delete;
  TCoreSettingsLock& operator=(const TCoreSettingsLock&) = delete;

 private:
  ICoreServices& FServices;
};

}  // namespace kx
