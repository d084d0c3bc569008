#include "servershell/ServerHelm.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/object/CreationLock.h"
#include "db/DBInterface.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "servershell/OneTimeStartupTasks.h"

namespace kx {

namespace {

struct THelmState {
  TkxCreationLock CreationLock;
  std::mutex FieldLock;
  IServerHelmPtr Instance;
};

THelmState& HelmState() {
  static THelmState state;
  return state;
}

std::string CommandLineText() {
  std::string text = AnsiQuotedStr(ProgramFileName(), '"');
  for (int i = 1; i <= ParamCount(); ++i) text += " " + ParamStr(i);
  return text;
}

}  // namespace

void TServerHelm::ReReadDatabaseVersion() {
  if (IsDBInterfaceRegistered()) {
    int32_t version = 0;
    if (GetDBInterface()->TestStoredDBConnection(version)) FDatabaseVersion = version;
  }
  // The registrar's identity and identifier defaults are read from the
  // database; an upgrade may have changed them.
  try {
    if (const auto registrar = Supports<IHL7Registrar>(GetFramework()->HL7Registrar())) {
      registrar->ReloadIdentity();
      registrar->ReloadCXDefaults();
    }
  } catch (const Exception& error) {
    if (const IkxLogPtr log = GetFramework()->Log())
      log->Log(llError, "TServerHelm.ReReadDatabaseVersion", error.what());
  }
}

// ---------------------------------------------------------------------------
// TSingleInstance

bool TSingleInstance::IsFirstInstance(const std::string& mainFolder) {
  std::lock_guard guard(FLock);
  if (FFd.Valid()) return true;
  const std::string fileName = IncludeTrailingPathDelimiter(mainFolder) + LockFileName;
  TFileHandle file(::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.Valid()) RaiseLastOSError();
  // A lock file planted by another user could be held by that user for ever
  // (or be one the server must not write): refused.
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) RaiseLastOSError();
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    throw Exception("The lock file " + fileName + " belongs to another user");
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) return false;
    RaiseLastOSError(error);
  }
  // The holder's process id, for the administrator.
  const std::string pid = IntToStr(static_cast<int64_t>(::getpid())) + "\n";
  if (::ftruncate(file.Get(), 0) == 0) (void)!::write(file.Get(), pid.data(), pid.size());
  FFd = std::move(file);
  return true;
}

void TSingleInstance::Release() {
  std::lock_guard guard(FLock);
  FFd.Reset();  // closing drops the lock
}

// ---------------------------------------------------------------------------
// TServerHelm

TServerHelm::~TServerHelm() {
  if (FStarted.load()) {
    try {
      StopServerServices();
    } catch (const std::exception&) {
    }
  }
}

void TServerHelm::StartServerServices(std::string& text) {
  std::lock_guard guard(FHelmLock);
  IFrameworkPtr framework = GetFramework();
  IkxLogPtr log = framework->Log();
  log->Log(llNone, "Starting Server - Command Line", CommandLineText());
  if (!FInstance.IsFirstInstance(framework->MainDirectory())) {
    log->Log(llError, "Another instance of the server is running so this instance will close",
             "Helm Startup failure");
    Application().Terminate();
    return;
  }
  if (FStarted.load()) {
    text = "Server is going!";
    return;
  }
  log->Log(llInfo, "Starting Server", "Initiating Startup");
  GetOneTimeStartupTasks()->RunTasks();
  ReleaseUpgradeOnStartup();
  FStarted.store(true);
  text = "Server is going!";
  log->Log(llInfo, text, DateTimeToStr(Now()));
}

void TServerHelm::StopServerServices() {
  std::lock_guard guard(FHelmLock);
  if (!FStarted.exchange(false)) return;
  try {
    GetFramework()->Log()->Log(llInfo, "Stopping Server", DateTimeToStr(Now()));
  } catch (const std::exception&) {
  }
  FInstance.Release();
}

// ---------------------------------------------------------------------------

IServerHelmPtr GetServerHelm() {
  THelmState& state = HelmState();
  return KeptService(state.FieldLock, state.Instance, state.CreationLock,
                     [] { return IServerHelmPtr(TkxInterfacedObject::Create<TServerHelm>()); });
}

void ReleaseServerHelm() {
  IServerHelmPtr released;
  {
    std::lock_guard guard(HelmState().FieldLock);
    released = std::move(HelmState().Instance);
  }
  // The helm stops a started server as it goes, outside the field lock.
}

void RegisterServerHelm() {
  GetFrameworkReg().RegisterProcedures(300, "UServerHelm", nullptr, ReleaseServerHelm);
  GetFrameworkReg().RegisterProcedures(500, "UpgradeTaskOnStatup", nullptr,
                                       ReleaseUpgradeOnStartup);
}

}  // namespace kx
