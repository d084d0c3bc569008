// IFramework: the service locator through which all code reaches the shared
// services (configuration store, log, status and thread managers, ...).
// GetFramework() (framework/Frame.h) returns the running one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Interface.h"

namespace kx {

class TStringList;
class IkxLog;
class IkxStore;
class IkxStorage;
class ikxUserStorage;
class IkxFormSettings;
class ISync;
class IStatusManager;
class IThreadManager;
class IkxFileFinder;
class IkxPopup;
class IkxResource;
class IkxLogin;
class IkxLoginEx;
class IEditConfig;
class IProvideHelp;
class IkxSharedStorage;
class IHL7RegistrarView;
class IPostCode;
class IUserConfiguration;

// Framework types (FrameworkTypeText gives their names).
enum TFrameworkType : uint8_t {
  ftSetup = 0,
  ftClient = 1,
  ftServer = 2,
  ftRemote = 3,
  ftSimple = 4
};

class IFramework : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F8AC5100-68A6-11D5-88D7-009A4FC1010B}");

  virtual std::shared_ptr<IkxFileFinder> FileFinder() = 0;
  // The store's global storage.
  virtual std::shared_ptr<IkxStorage> Storage() = 0;
  virtual std::string GetMode() = 0;
  virtual std::shared_ptr<IkxPopup> Popup() = 0;
  virtual std::shared_ptr<IkxResource> Resource() = 0;
  virtual std::shared_ptr<IkxLogin> Login() = 0;
  virtual std::shared_ptr<IStatusManager> StatusManager() = 0;
  virtual std::shared_ptr<IkxStore> Store() = 0;
  virtual std::shared_ptr<ikxUserStorage> UserStorage() = 0;
  virtual void SetMode(const std::string& mode) = 0;
  virtual std::string GetCountry() = 0;
  virtual void SetCountry(const std::string& country) = 0;
  virtual std::shared_ptr<ISync> Sync() = 0;
  // Empty when the login service does not implement the extended interface.
  virtual std::shared_ptr<IkxLoginEx> LoginEx() = 0;
  virtual std::shared_ptr<IkxFormSettings> FormSettings() = 0;
  virtual std::shared_ptr<IkxLog> Log() = 0;
  virtual std::shared_ptr<IEditConfig> EditConfig() = 0;
  // Empty when no help service is registered.
  virtual std::shared_ptr<IProvideHelp> Help() = 0;
  // Log(llSecurity, "Security", text).
  virtual void LogSecurity(const std::string& text) = 0;
  virtual std::shared_ptr<IThreadManager> ThreadManager() = 0;
  // A copy of the names of the permission bits.
  virtual std::shared_ptr<const TStringList> GetCapabilityNames() = 0;
  virtual void SetCapabilityNames(const TStringList* names) = 0;
  virtual void RefreshLogin() = 0;
  virtual std::shared_ptr<IkxSharedStorage> SharedStorage() = 0;
  // The main folder of the installation, with a trailing path delimiter.
  virtual std::string MainDirectory() = 0;
  virtual std::string ProcessId() = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual std::string GetText() = 0;
  virtual uint8_t FrameworkType() = 0;
  virtual std::shared_ptr<IHL7RegistrarView> HL7Registrar() = 0;
  virtual std::string GetName() = 0;
  virtual uint8_t ApplicationId() = 0;
  // Always raises on the server.
  virtual void OfflineDatabase() = 0;
  virtual char PathDelimiter() = 0;
  virtual std::shared_ptr<IPostCode> PostCodes() = 0;
  virtual std::shared_ptr<IUserConfiguration> UserConfiguration() = 0;
  // Runs the shutdown procedures.
  virtual void Shutdown() = 0;
  // Runs the start-up procedures.
  virtual void Startup() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string IncludeTrailingPathDelimiter(const std::string& path) = 0;
};
using IFrameworkPtr = std::shared_ptr<IFramework>;

// The object's reference count (diagnostics).
class IRefCountInfo : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0A529690-3CF4-4FAC-B5ED-A594453503BA}");
  virtual long RefCount() = 0;
};

}  // namespace kx
