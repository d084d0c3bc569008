#include "program/ProgramBody.h"

#include <cstdio>
#include <vector>

#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "db/DbLibrary.h"
#include "db/InstallServerDatabase.h"
#include "framework/EventTraceLog.h"
#include "framework/Frame.h"
#include "framework/Framework.h"
#include "framework/LogIntf.h"
#include "framework/ProcessReport.h"
#include "framework/StatusManager.h"
#include "framework/StoreIntf.h"
#include "framework/ThreadManager.h"
#include "hl7/HL7Library.h"
#include "json/Json.h"
#include "ocl/Ocl.h"
#include "online/OnlineInitialisation.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "program/ComboService.h"
#include "program/DataRepositoryMasterLink.h"
#include "program/HL7SPQConnection.h"
#include "program/HttpServerWinLog.h"
#include "program/PostCode.h"
#include "program/SQLPerformanceLog.h"
#include "program/ServiceStartup.h"
#include "program/StartupSteps.h"
#include "program/UpgradeOnStartup.h"
#include "server/HL7StoreManagers.h"
#include "server/HL7UIBConnection.h"
#include "server/ServerMonitor.h"
#include "server/TabularResponse.h"
#include "servershell/MainForm.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "sqlite/SharedSQLiteStore.h"
#include "transport/RegisterTransport.h"
#include "xml/Xml.h"

namespace kx {

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

TServiceSettings ConfiguredServiceSettings() {
  IGeneralConfigPtr general = GetFrameworkConfig()->General();
  TServiceSettings settings;
  settings.DisplayName = general->ServiceIdentifier();
  settings.ServiceName = ServiceNameFromIdentifier(settings.DisplayName);
  settings.Description = "Orvane Kestrin Service";
  settings.StartType = 2;
  settings.ServiceType = 0;
  settings.AccountName = general->ServiceAccount();
  settings.LoadGroup = "---";
  if (general->FirebirdDependencyService()) settings.Dependency = general->ServiceDependency();
  return settings;
}

int RunService(TServiceSettings settings, const std::string& version) {
  TApplication& application = Application();
  application.Initialize();
  TROService service(std::move(settings));
  TdmServiceStartup& startup = service.CreateForm<TdmServiceStartup>(application);
  startup.SetOnServerRunning([version] {
    NotifyServiceManager("READY=1\nSTATUS=Server is going!");
    std::printf("kestrintray %s started\n", version.c_str());
    std::fflush(stdout);
  });
  return service.Run(application);
}

int RunTray(const std::string& version) {
  TApplication& application = Application();
  application.Initialize();
  if (TfrmUpgradeOnStartup::CheckUpgradeNow(application)) return application.ExitCode();
  TfrmServer mainForm;
  if (mainForm.ServerStarted()) {
    GetFramework();
    QueueOnlineInitialisation();
    std::printf("kestrintray %s started, main folder %s\n", version.c_str(),
                GetFramework()->MainDirectory().c_str());
    std::fflush(stdout);
  }
  application.Run();
  if (application.StopSignal() != 0) {
    std::printf("kestrintray stopping on signal %d\n", application.StopSignal());
    std::fflush(stdout);
  }
  return application.ExitCode();
}

// "-installdatabase [database]" creates the server database (at the given "host:path"
// or path, or at DATABASE/PATH) and ends: 0 when it was created, 1 when it
// already answers or the creation failed; -1 without the switch.
int InstallDatabaseSwitch() {
  for (int i = 1; i <= ParamCount(); ++i) {
    if (LowerCase(ParamStr(i)) != "-installdatabase") continue;
    const std::string database =
        i < ParamCount() && !ParamStr(i + 1).starts_with("-") ? ParamStr(i + 1) : std::string();
    try {
      const bool created = InstallServerDatabase(database);
      std::printf(created ? "Database installed\n" : "Database installation failed\n");
      std::fflush(stdout);
      return created ? 0 : 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  return -1;
}

int RunProgramBody(const std::string& version) {
  if (const int installed = InstallDatabaseSwitch(); installed >= 0) return installed;
  if (InstallDllsSwitch()) return 0;
  TServiceSettings settings = ConfiguredServiceSettings();
  int exitCode = 0;
  switch (RunAsServiceOrApplication(settings, exitCode)) {
    case TRunDecision::rdEnd:
      return exitCode;
    case TRunDecision::rdService:
      return RunService(std::move(settings), version);
    case TRunDecision::rdApplication:
      break;
  }
  return RunTray(version);
}

}  // namespace

void RegisterProgram() {
  RegisterHttpServerWinLog();
  RegisterSQLPerformanceLog();
  RegisterPostCode();
  RegisterDataRepositoryMasterLink();
  RegisterHL7SPQConnection();
  RegisterStartupSteps();
}

void RegisterProgramLibraries() {
  RegisterFramework();
  RegisterSQLiteStores();
  RegisterSharedSQLiteStore();
  RegisterServerShell();
  RegisterConfig();
  RegisterDb();
  RegisterJson();
  RegisterOcl();
  RegisterXml();
  RegisterTransport();
  RegisterHL7();
  RegisterTabularResponse();
  RegisterServerMonitor();
  RegisterMessageStoreManagers();
  RegisterDataManagerConnection();
  RegisterProgram();
}

int KestrinMain(int argc, char** argv, const std::string& version) {
  SetCommandLine(argc, argv);
  if (HandleProcessReportSwitch()) return 0;
  // Before any thread starts, so that every thread inherits the mask and the
  // stop signals reach the application object only.
  BlockStopSignals();
  // Under systemd the journal keeps the output already; in the foreground the
  // log's lines also go to the terminal.
  SetEventLogEcho(!StartedBySystemd());
  InitLogCategories(Arguments(argc, argv));
  try {
    RegisterProgramLibraries();
    StartProcessReporter();
    StartDefaultFramework();
    // Secrets fail closed: a start-up step's error is only logged, but a store
    // whose protected values cannot be sealed (an unusable or missing
    // installation key) must stop the program here.
    GetFramework()->Store()->SealProtectedKeys();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrintray could not start: %s: %s\n", ExceptionClassName(e).c_str(),
                 ExceptionMessage(e).c_str());
    if (DefaultFrameworkRunning()) {
      try {
        StopDefaultFramework();
      } catch (const std::exception&) {
        // Ending anyway, with the start's failure.
      }
    }
    StopProcessReporter();
    FinalizeFrameworkReg();
    return 1;
  }
  int exitCode = 1;
  try {
    exitCode = RunProgramBody(version);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrintray failed: %s: %s\n", ExceptionClassName(e).c_str(),
                 ExceptionMessage(e).c_str());
    try {
      GetFramework()->Log()->SendException(&e, "kestrintray", true);
    } catch (const std::exception&) {
    }
    exitCode = 1;
  }
  try {
    StopDefaultFramework();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrintray shutdown failed: %s\n", ExceptionMessage(e).c_str());
    if (exitCode == 0) exitCode = 1;
  }
  StopProcessReporter();
  FinalizeFrameworkReg();
  return exitCode;
}

}  // namespace kx
