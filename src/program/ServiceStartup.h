// Service start-up: the data module of service mode starts a thread that
// starts the server through the helm, with a few retries, and enables the
// upgrade manager once the server runs; destroying the module stops the
// server.
//
// A start that raises sends one alert e-mail ("Kestrin not startable! (<the
// server's identity>)") and stops the retries. A start that fails for good
// (it raised, or 5 attempts without a running server) asks the service
// application to end with exit code 1, so that systemd sees the failure and
// restarts the service after its delay.
//
// Thread safety: the starting thread runs beside the service's main thread;
// the helm serialises its own start and stop; the module's destructor stops
// and waits for the thread before the helm is told to stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Thread.h"
#include "servershell/ServerHelm.h"
#include "servershell/UpgradeManager.h"

namespace kx {

class TApplication;
class TdmServiceStartup;

struct TServiceStartupTimings {
  int AttemptDelayMs = 1000;  // before each attempt
  int FailureDelayMs = 2000;  // after a start that raised
  int MaximumAttempts = 5;
};

class TServiceStartingThread : public TThread {
 public:
  explicit TServiceStartingThread(TdmServiceStartup& module) : FModule(module) {}
  ~TServiceStartingThread() override;
  void Terminate() override;
  int Attempts() const { return FAttempts; }

 protected:
  void Execute() override;

 private:
  // Sleeps ms unless terminated first; false when terminated.
  bool Pause(int ms);
  TdmServiceStartup& FModule;
  int FAttempts = 0;
  std::mutex FSleepLock;
  std::condition_variable FWake;
};

class TdmServiceStartup {
 public:
  // DataModuleCreate: starts the starting thread. helm: the server helm (the
  // process's when empty).
  TdmServiceStartup(TApplication& application, IServerHelmPtr helm = nullptr,
                    TServiceStartupTimings timings = {});
  // DataModuleDestroy: ends the thread, then stops the server.
  ~TdmServiceStartup();
  TdmServiceStartup(const TdmServiceStartup&) = delete;
  TdmServiceStartup& operator=(const TdmServiceStartup&) = delete;

  TUpgradeManager& UpgradeManager1() { return FUpgradeManager1; }
  // The change-over request is never shown in service mode.
  bool UpgradeManager1ShouldShowUpgradeChangoverRequest(TUpgradeManager&) { return false; }
  // Called on the starting thread once the server runs (the service
  // application tells systemd it is ready).
  void SetOnServerRunning(std::function<void()> event) { FOnServerRunning = std::move(event); }
  // Waits until the starting thread has ended (tests).
  void WaitForStartingThread();

 private:
  friend class TServiceStartingThread;
  TApplication& FApplication;
  IServerHelmPtr FHelm;
  TServiceStartupTimings FTimings;
  TUpgradeManager FUpgradeManager1;
  std::function<void()> FOnServerRunning;
  std::atomic<bool> FStopping{false};
  std::unique_ptr<TServiceStartingThread> FThread;
};

// The server's own identity (EI-1 held by the HL7 registrar); empty when the
// registrar cannot tell.
std::string ServerIdentityText();

}  // namespace kx
