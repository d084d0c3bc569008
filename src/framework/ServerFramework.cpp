#include "framework/ServerFramework.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/object/CreationLock.h"
#include "core/object/Registrar.h"
#include "core/system/TempFiles.h"
#include "framework/AppEditions.h"
#include "framework/FrameworkRegistry.h"
#include "framework/FrameworkSettings.h"
#include "framework/IniDatabaseIntf.h"
#include "framework/LogIntf.h"
#include "framework/ServiceIntf.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "framework/ThreadManagerIntf.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TAppClusterIDState {
  std::mutex Lock;
  TGUID Id;
  bool Set = false;
};

TAppClusterIDState& AppClusterIDState() {
  static TAppClusterIDState state;
  return state;
}

template <class I>
std::shared_ptr<I> Required(std::shared_ptr<I> service, const char* message) {
  if (!service) throw Exception(message);
  return service;
}

}  // namespace

void SetAppClusterID(const TGUID& id) {
  TAppClusterIDState& state = AppClusterIDState();
  std::lock_guard guard(state.Lock);
  state.Id = id;
  state.Set = true;
}

TGUID GetAppClusterID() {
  TAppClusterIDState& state = AppClusterIDState();
  std::lock_guard guard(state.Lock);
  Assert(state.Set, "AppClusterID not set", "lib\\core\\kxAppClusterID", 28);
  return state.Id;
}

// ---------------------------------------------------------------------------

TServerFramework::TServerFramework(const TFrameworkReg& reg)
    : TFrameworkBase(reg),
      FCapabilityNames(std::make_shared<TStringList>()),
      FApplicationId(AppIdFromExeName()) {}

TServerFramework::~TServerFramework() = default;

std::shared_ptr<IFramework> TServerFramework::CreateFramework(const TFrameworkReg& reg) {
  auto framework = TkxInterfacedObject::Create<TServerFramework>(reg);
  // Temporary folders go under the main folder of the running framework. The
  // function asks for whichever framework runs, so one installation serves
  // every framework lifetime; StopDefaultFramework removes it.
  try {
    SetTempBaseDirFunction([] { return GetFramework()->MainDirectory(); });
  } catch (const std::exception&) {
  }
  framework->LoadAppClusterID();
  return framework;
}

void TServerFramework::LoadAppClusterID() {
  const std::string fileName = MainDirectory() + AppClusterIDFileName;
  TGUID id;
  if (FileExists(fileName)) {
    id = StringToGUID(Trim(ReadFileToString(fileName)));
  } else {
    id = CreateGUID();
    WriteStringToFileAtomic(fileName, GUIDToString(id));
    ::chmod(fileName.c_str(), 0444);
  }
  SetAppClusterID(id);
}

void TServerFramework::RunShutdownProcedures() {
  TFrameworkBase::RunShutdownProcedures();
  std::lock_guard guard(FFieldLock);
  FEditConfig.reset();
}

std::shared_ptr<IkxFileFinder> TServerFramework::FileFinder() {
  return KeptService(FFieldLock, FFileFinder, FServiceLock, [&] {
    return Required(RegistrarGet<IkxFileFinder>(GetMode(), false),
                    "Nothing to implement IFileFinder With");
  });
}

std::shared_ptr<IkxStorage> TServerFramework::Storage() {
  return Store()->GlobalStorage();
}

std::string TServerFramework::GetMode() {
  return RegistrarMode();
}

void TServerFramework::SetMode(const std::string& mode) {
  RegistrarSetMode(mode);
}

std::string TServerFramework::GetCountry() {
  return RegistrarCountry();
}

void TServerFramework::SetCountry(const std::string& country) {
  RegistrarSetCountry(country);
}

std::shared_ptr<IkxPopup> TServerFramework::Popup() {
  return Required(RegistrarGet<IkxPopup>(GetMode(), false), "Nothing to implement Popup with");
}

std::shared_ptr<IkxResource> TServerFramework::Resource() {
  auto service = KeptService(FFieldLock, FResource, FServiceLock,
                             [&] { return RegistrarGet<IkxResource>(GetMode(), true); });
  return Required(service, "Nothing to implement Resource with");
}

std::shared_ptr<IkxLogin> TServerFramework::Login() {
  auto service = KeptService(FFieldLock, FLogin, FLoginLock,
                             [&] { return RegistrarGet<IkxLogin>(GetMode(), true); });
  return Required(service, "Nothing to implement Security (Login) with");
}

std::shared_ptr<IStatusManager> TServerFramework::StatusManager() {
  return KeptService(FFieldLock, FStatusManager, FServiceLock, [&] {
    return Required(RegistrarGet<IStatusManager>(GetMode(), true),
                    "Nothing to implement IStatusManager with");
  });
}

std::shared_ptr<IkxStore> TServerFramework::Store() {
  {
    std::lock_guard guard(FFieldLock);
    if (FStore) return FStore;
  }
  std::shared_ptr<IkxStore> created;
  {
    // The store's creation lock is used only under Frame_CS.
    std::lock_guard frame(Frame_CS());
    TkxCreationLockGuard creation(FStoreLock);
    {
      std::lock_guard guard(FFieldLock);
      if (FStore) return FStore;
    }
    created = RegistrarGet<IkxStore>(GetMode(), true);
    if (created) {
      std::lock_guard guard(FFieldLock);
      FStore = created;
    }
  }
  return Required(created, "Nothing to implement Store with");
}

std::shared_ptr<ikxUserStorage> TServerFramework::UserStorage() {
  return Store()->UserStorage();
}

std::shared_ptr<ISync> TServerFramework::Sync() {
  {
    std::lock_guard guard(FFieldLock);
    if (FSync) return FSync;
  }
  auto sync = Supports<ISync>(Store());
  std::lock_guard guard(FFieldLock);
  FSync = sync;
  return FSync;
}

std::shared_ptr<IkxLoginEx> TServerFramework::LoginEx() {
  return Supports<IkxLoginEx>(Login());
}

std::shared_ptr<IkxFormSettings> TServerFramework::FormSettings() {
  return Store()->FormSettings();
}

std::shared_ptr<IkxLog> TServerFramework::Log() {
  bool created = false;
  auto log = KeptService(FFieldLock, FLog, FLogLock, [&] {
    std::shared_ptr<IkxLog> result = RegistrarGet<IkxLog>("MULTI", true);
    if (!result) result = RegistrarGet<IkxLog>("ANY", true);
    if (!result) throw Exception("Nothing to implement logging with");
    created = true;
    return result;
  });
  if (created) {
    // The configured level replaces whatever the back ends started with.
    std::shared_ptr<ISync> sync = Sync();
    TStoreReadLock lock(sync.get());
    log->SetLogLevel(settings::LogLevel(*Storage()));
  }
  return log;
}

std::shared_ptr<IEditConfig> TServerFramework::EditConfig() {
  return KeptService(FFieldLock, FEditConfig, FServiceLock, [&] {
    return Required(RegistrarGet<IEditConfig>("ANY", false),
                    "Nothing to implement IEditconfig with");
  });
}

std::shared_ptr<IProvideHelp> TServerFramework::Help() {
  return RegistrarGet<IProvideHelp>("ANY", false);
}

void TServerFramework::LogSecurity(const std::string& text) {
  Log()->Log(llSecurity, "Security", text);
}

std::shared_ptr<IThreadManager> TServerFramework::ThreadManager() {
  return KeptService(FFieldLock, FThreadManager, FServiceLock, [&] {
    return Required(RegistrarGet<IThreadManager>("ANY", true), "No threadmanager!");
  });
}

std::shared_ptr<const TStringList> TServerFramework::GetCapabilityNames() {
  std::lock_guard guard(Frame_CS());
  return FCapabilityNames;
}

void TServerFramework::SetCapabilityNames(const TStringList* names) {
  Assert(names != nullptr, "", "lib\\core\\kxServerFramework", 837);
  auto copy = std::make_shared<TStringList>();
  copy->Assign(*names);
  std::lock_guard guard(Frame_CS());
  FCapabilityNames = std::move(copy);
}

void TServerFramework::RefreshLogin() {
  std::lock_guard guard(Frame_CS());
  std::shared_ptr<IkxLogin> login;
  {
    std::lock_guard fields(FFieldLock);
    login = FLogin;
  }
  if (auto refresh = Supports<IkxLoginRefresh>(login)) refresh->RefreshLogin();
}

std::shared_ptr<IkxSharedStorage> TServerFramework::SharedStorage() {
  auto storage = KeptService(FFieldLock, FSharedStorage, FServiceLock, [&] {
    return Required(RegistrarGet<IkxSharedStorage>("TServerFramework", true),
                    "Nothing to implement Shared Storage");
  });
  Assert(storage != nullptr, "", "lib\\core\\kxServerFramework", 736);
  return storage;
}

std::string TServerFramework::MainDirectory() {
  std::string target;
  if (GetTargetSwitch(target)) {
    std::string folder = ExtractFilePath(target);
    folder = kx::IncludeTrailingPathDelimiter(folder);
    std::lock_guard guard(FFieldLock);
    FMainDirectory = folder;
    FMainDirectoryKnown = true;
    return folder;
  }
  {
    std::lock_guard guard(FFieldLock);
    if (FMainDirectoryKnown) return FMainDirectory;
  }
  // A new version started to replace the installed program (install=) takes
  // the installed program's main folder, never one named by a Redirect.ini
  // beside the downloaded file.
  std::string installed;
  const std::string program = ExpandFileName(
      GetInstallSwitch(installed) && !installed.empty() ? installed : ProgramFileName());
  const std::string programFolder = ExtractFilePath(program);
  TMemIniFile redirect(programFolder + "Redirect.ini");
  std::string folder = redirect.ReadString(ExtractFileName(program), "MainDir", programFolder);
  folder = kx::IncludeTrailingPathDelimiter(folder);
  std::lock_guard guard(FFieldLock);
  FMainDirectory = folder;
  FMainDirectoryKnown = true;
  return folder;
}

std::string TServerFramework::ProcessId() {
  return IntToStr(static_cast<int64_t>(::getpid()));
}

bool TServerFramework::DirectoryExists(const std::string& path) {
  return kx::DirectoryExists(path);
}

std::string TServerFramework::GetText() {
  std::lock_guard guard(FFieldLock);
  return FText;
}

void TServerFramework::SetText(const std::string& text) {
  std::lock_guard guard(FFieldLock);
  FText = text;
}

std::shared_ptr<IHL7RegistrarView> TServerFramework::HL7Registrar() {
  return KeptService(FFieldLock, FHL7Registrar, FServiceLock, [&] {
    return Required(RegistrarGet<IHL7RegistrarView>("FULL", true),
                    "Nothing to implement HL7Registrar with");
  });
}

void TServerFramework::OfflineDatabase() {
  throw Exception("GetOfflineDatabase -> Should not be called on the server");
}

std::shared_ptr<IPostCode> TServerFramework::PostCodes() {
  return Required(RegistrarGet<IPostCode>(GetMode(), true), "Nothing to implement IPOSTCODES with");
}

std::shared_ptr<IUserConfiguration> TServerFramework::UserConfiguration() {
  return KeptService(FFieldLock, FUserConfiguration, FServiceLock, [&] {
    auto provider = RegistrarGet<IkxIniDatabaseProvider>("ANY", true);
    if (!provider) throw Exception("Nothing to implement IkxIniDatabaseProvider with");
    return provider->CreateUserConfiguration(Store()->GlobalFileName());
  });
}

std::string TServerFramework::IncludeTrailingPathDelimiter(const std::string& path) {
  return kx::IncludeTrailingPathDelimiter(path);
}

}  // namespace kx
