#include "program/ServiceStartup.h"

#include <chrono>

#include "connection/EMailManager.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/ServiceIntf.h"
#include "platform/Application.h"

namespace kx {

std::string ServerIdentityText() {
  try {
    return GetFramework()->HL7Registrar()->ServerEntityIdentifier();
  } catch (const std::exception&) {
    return {};
  }
}

// ---------------------------------------------------------------------------
// TServiceStartingThread

TServiceStartingThread::~TServiceStartingThread() {
  TerminateAndWait();
}

void TServiceStartingThread::Terminate() {
  {
    std::lock_guard guard(FSleepLock);
    TThread::Terminate();
  }
  FWake.notify_all();
}

bool TServiceStartingThread::Pause(int ms) {
  std::unique_lock lock(FSleepLock);
  FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated(); });
  return !Terminated();
}

void TServiceStartingThread::Execute() {
  TdmServiceStartup& module = FModule;
  bool running = false;
  while (!Terminated() && FAttempts < module.FTimings.MaximumAttempts) {
    try {
      ++FAttempts;
      GetFramework()->Log()->LogValue(llNone, "starting kestrin - Attempt", FAttempts);
      if (!Pause(module.FTimings.AttemptDelayMs)) break;
      std::string text;
      try {
        module.FHelm->StartServerServices(text);
      } catch (const std::exception& e) {
        GetFramework()->Log()->SendException(
            &e, "TServiceStartingThread.Execute - Kestrin not startable", true);
        GetEMailManager()->SendAdminMessage(
            ExceptionMessage(e), "", nullptr,
            "Kestrin not startable! (" + ServerIdentityText() + ")");
        Pause(module.FTimings.FailureDelayMs);
        Terminate();
        throw;
      }
      if (module.FHelm->IsStarted()) {
        module.FUpgradeManager1.SetEnabled(true);
        running = true;
        break;
      }
    } catch (const std::exception& e) {
      GetFramework()->Log()->SendException(&e, "TServiceStartingThread.Execute", true);
    }
  }
  if (running) {
    if (module.FOnServerRunning) module.FOnServerRunning();
    return;
  }
  if (module.FStopping.load()) return;  // the service was stopped during the start
  // No server: the service must not go on running without one.
  module.FApplication.SetExitCode(1);
  module.FApplication.Terminate();
}

// ---------------------------------------------------------------------------
// TdmServiceStartup

TdmServiceStartup::TdmServiceStartup(TApplication& application, IServerHelmPtr helm,
                                     TServiceStartupTimings timings)
    : FApplication(application),
      FHelm(helm ? std::move(helm) : GetServerHelm()),
      FTimings(timings) {
  FUpgradeManager1.SetCheckOnlyWhenAlreadyLoggedIn(false);
  FUpgradeManager1.SetEnabled(false);
  FUpgradeManager1.SetInitialWaitSecs(10);
  FUpgradeManager1.SetLoginNotNeeded(true);
  FUpgradeManager1.SetServerToContact("mtMASTER");
  FUpgradeManager1.SetOnShouldShowUpgradeChangoverRequest([this](TUpgradeManager& sender) {
    return UpgradeManager1ShouldShowUpgradeChangoverRequest(sender);
  });
  FThread = std::make_unique<TServiceStartingThread>(*this);
  FThread->Start();
}

TdmServiceStartup::~TdmServiceStartup() {
  FStopping.store(true);
  FThread.reset();
  try {
    FHelm->StopServerServices();
  } catch (const std::exception& e) {
    try {
      GetFramework()->Log()->SendException(&e, "TdmServiceStartup.DataModuleDestroy", true);
    } catch (const std::exception&) {
    }
  }
}

void TdmServiceStartup::WaitForStartingThread() {
  FThread->WaitFor();
}

}  // namespace kx
