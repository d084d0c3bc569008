// Upgrade on start-up. The running server verifies a downloaded new version
// (program/UpgradeSignature.h) and starts the very bytes it verified, copied
// into a folder only its user can write (StartVerifiedUpgrade). That copy,
// started with install=<installed program>, verifies itself again, and only
// then waits for the old process to end (killing it after 60 s), backs up the
// installed program, puts itself in its place and starts it again, as a
// service (instservice=) or as a program (startparams=), always from an
// argument vector.
//
// The old process is one handed over by the server that started the new
// version: an inherited process descriptor (WAITPIDFD=<fd>) or the real
// parent (WAITPID=, when given, must name it); it is ended only when it runs
// the installed program recorded in the store (UPGRADE/InstalledProgram).
//
// When a try fails, the upgrade window (headless: the same state machine
// ticking once a second) lists the problems and retries every 10 s; the
// administrator gets an e-mail about the failure and about a later success.
//
// One thread (the main thread, before any server part starts).
#pragma once

#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/StringList.h"

namespace kx {

class TApplication;

class TProcessHandle;

// The process handed over by the server that started this one, held by its
// descriptor, when it runs installedProgram. Raises when there is none.
TProcessHandle HandedOverProcess(const std::string& installedProgram);
// Waits for the process to end, killing it with exit code 40 after 60 s.
void WaitForProcessAndKillIfTimeout(TProcessHandle& process);
// Both of the above.
void WaitForParentAndKillIfTimeout(const std::string& installedProgram);

// The public key file of upgrades: SystemUpgradeKeyFile when it exists, else
// the store's UPGRADE/PublicKeyFile.
std::string TrustedUpgradeKeyFile();

// Run by the server when a new version has been downloaded: verifies it
// against the trusted key and a version newer than this one and than every
// version installed before; copies the verified bytes with the manifest and
// its signature into the main folder's "Upgrade" folder (mode 0700, this
// user's); records this program as UPGRADE/InstalledProgram; starts the copy
// as a child with install=<this program>, this run's target= and the extra
// arguments. Answers the started copy's path; raises EUpgradeSignature (and
// starts nothing) when the download does not verify.
std::string StartVerifiedUpgrade(const std::string& downloadedProgram,
                                 const std::vector<std::string>& extraArguments);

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
  std::string FVerifiedSource;   // the bytes whose manifest was checked
  std::string FVerifiedVersion;  // their version, the new high-water mark
  bool FClosed = false;
};

}  // namespace kx
