// The server's service locator: hands out the shared services, creating each
// on first use through the registrar under its own creation lock, and decides
// the main folder and the installation's cluster identifier.
//
// Thread safety: any thread may call any operation. Each kept service is
// created once under its creation lock (test, lock, test again) and then read
// under a small mutex; the store is created holding Frame_CS and then its own
// creation lock; every other creation lock is taken before Frame_CS.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/object/CreationLock.h"
#include "framework/Frame.h"

namespace kx {

// "OVAppClusterID.guid" of the main folder: the installation's identifier.
inline constexpr const char* AppClusterIDFileName = "OVAppClusterID.guid";
void SetAppClusterID(const TGUID& id);
// Fails an assertion "AppClusterID not set" when none was stored.
TGUID GetAppClusterID();

class TServerFramework : public TFrameworkBase,
                         public virtual IFramework,
                         public virtual IRefCountInfo {
 public:
  explicit TServerFramework(const TFrameworkReg& reg);
  ~TServerFramework() override;
  // Makes the framework and loads (or creates) the cluster identifier.
  static std::shared_ptr<IFramework> CreateFramework(const TFrameworkReg& reg);

  std::string GetTitle() override { return "Server Framework"; }
  void RunShutdownProcedures() override;

  std::shared_ptr<IkxFileFinder> FileFinder() override;
  std::shared_ptr<IkxStorage> Storage() override;
  std::string GetMode() override;
  std::shared_ptr<IkxPopup> Popup() override;
  std::shared_ptr<IkxResource> Resource() override;
  std::shared_ptr<IkxLogin> Login() override;
  std::shared_ptr<IStatusManager> StatusManager() override;
  std::shared_ptr<IkxStore> Store() override;
  std::shared_ptr<ikxUserStorage> UserStorage() override;
  void SetMode(const std::string& mode) override;
  std::string GetCountry() override;
  void SetCountry(const std::string& country) override;
  std::shared_ptr<ISync> Sync() override;
  std::shared_ptr<IkxLoginEx> LoginEx() override;
  std::shared_ptr<IkxFormSettings> FormSettings() override;
  std::shared_ptr<IkxLog> Log() override;
  std::shared_ptr<IEditConfig> EditConfig() override;
  std::shared_ptr<IProvideHelp> Help() override;
  void LogSecurity(const std::string& text) override;
  std::shared_ptr<IThreadManager> ThreadManager() override;
  std::shared_ptr<const TStringList> GetCapabilityNames() override;
  void SetCapabilityNames(const TStringList* names) override;
  void RefreshLogin() override;
  std::shared_ptr<IkxSharedStorage> SharedStorage() override;
  std::string MainDirectory() override;
  std::string ProcessId() override;
  bool DirectoryExists(const std::string& path) override;
  std::string GetText() override;
  uint8_t FrameworkType() override { return ftServer; }
  std::shared_ptr<IHL7RegistrarView> HL7Registrar() override;
  std::string GetName() override { return TFrameworkBase::GetName(); }
  uint8_t ApplicationId() override { return FApplicationId; }
  void OfflineDatabase() override;
  char PathDelimiter() override { return '/'; }
  std::shared_ptr<IPostCode> PostCodes() override;
  std::shared_ptr<IUserConfiguration> UserConfiguration() override;
  void Shutdown() override { RunShutdownProcedures(); }
  void Startup() override { RunStartupProcedures(); }
  void SetText(const std::string& text) override;
  std::string IncludeTrailingPathDelimiter(const std::string& path) override;

  long RefCount() override { return TkxInterfacedObject::RefCount(); }

 private:
  void LoadAppClusterID();

  mutable std::mutex FFieldLock;  // guards the kept fields below
  std::shared_ptr<IkxLogin> FLogin;
  std::shared_ptr<IkxStore> FStore;
  std::shared_ptr<IkxResource> FResource;
  std::shared_ptr<IStatusManager> FStatusManager;
  std::shared_ptr<ISync> FSync;
  std::shared_ptr<IkxFileFinder> FFileFinder;
  std::shared_ptr<IkxLog> FLog;
  std::shared_ptr<IEditConfig> FEditConfig;
  std::shared_ptr<IThreadManager> FThreadManager;
  std::shared_ptr<const TStringList> FCapabilityNames;
  std::shared_ptr<IkxSharedStorage> FSharedStorage;
  std::string FText;
  std::shared_ptr<IHL7RegistrarView> FHL7Registrar;
  uint8_t FApplicationId = 0;
  std::string FMainDirectory;
  bool FMainDirectoryKnown = false;
  std::shared_ptr<IUserConfiguration> FUserConfiguration;
  TkxCreationLock FServiceLock;
  TkxCreationLock FLogLock;
  TkxCreationLock FLoginLock;
  TkxCreationLock FStoreLock;
};

}  // namespace kx
