// Upgrade on start-up: a downloaded new version, started with
// install=<installed program>, waits for the old process to end (killing it
// after 60 s), backs up the installed program, puts itself in its place and
// starts it again, as a service (instservice=) or as a program (startparams=).
// The new version is installed only when its detached signature verifies
// against the administrator's public key (program/UpgradeSignature.h).
//
// When a try fails, the upgrade window (headless: the same state machine
// ticking once a second) lists the problems and retries every 10 s; the
// administrator gets an e-mail about the failure and about a later success.
//
// One thread (the main thread, before any server part starts).
#pragma once

#include <string>

#include "platform/DateTime.h"
#include "platform/StringList.h"

namespace kx {

class TApplication;

// Waits for the process of WAITPID= (default: the parent process) to end,
// killing it with exit code 40 after 60 s; only a process running this
// program or target may be waited for. Raises when there is none to wait for.
void WaitForParentAndKillIfTimeout(const std::string& target);

class TfrmUpgradeOnStartup {
 public:
  enum TState : int {
    usNew = 0,
    usWaiting = 1,
    usReady = 2,
    usTrying = 3,
    usDone = 4,
    usFailed = 5
  };
  static constexpr int RetrySeconds = 10;
  static constexpr const char* Caption = "Orvane Update";

  explicit TfrmUpgradeOnStartup(TApplication& application);

  // True when an upgrade ran (whatever its outcome); false when there was
  // nothing to do or an error escaped.
  static bool CheckUpgradeNow(TApplication& application);

  // One try: verify, back up, install, restart (each when switched on).
  // Requires State usReady.
  void TryUpgrade();
  bool VerifySource();
  bool BackupTarget();
  bool InstallNewVersion();
  bool StartTarget(bool upgraded);

  // The window's timer (every second), its action and its close query.
  void Timer1Timer();
  void actTryAgainExecute();
  bool actTryAgainUpdate() const { return FState == usWaiting || FState == usReady; }
  bool FormCloseQuery();
  // Ticks the timer once a second until the window closes (or the application
  // is asked to end, when the window tries to close).
  void ShowModal();

  std::string BackupFileName() const;
  std::string OldVersionFileName(TDateTime now) const;
  // The text of "UpgradeID.txt" in the target's folder.
  std::string UpgradeIdText() const;
  // Sends the "Upgrade problems" e-mail.
  void SendProblemsMessage();

  std::string Target;
  std::string Source;
  std::string FacilityName = "<Unknown Facility>";
  int Countdown = RetrySeconds;
  bool BackupFirst = true;
  bool InstallNew = true;
  bool RestartAfter = true;
  TState State() const { return FState; }
  void SetState(TState state) { FState = state; }
  TStringList& MemoProblems() { return FMemoProblems; }
  const std::string& lblUpdateInSecs() const { return FUpdateInSecs; }
  bool Closed() const { return FClosed; }

 private:
  TApplication& FApplication;
  TState FState = usNew;
  TStringList FMemoProblems;
  std::string FUpdateInSecs;
  std::string FVerifiedSource;  // the bytes whose signature was checked
  bool FClosed = false;
};

}  // namespace kx
