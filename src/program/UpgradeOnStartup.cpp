#include "program/UpgradeOnStartup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "connection/EMailManager.h"
#include "core/system/Launcher.h"
#include "core/system/SystemInfo.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/OVLoggerIntf.h"
#include "framework/StoreIntf.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "program/ProcessWait.h"
#include "program/ProgramSettings.h"
#include "program/SwitchValue.h"
#include "program/UpgradeSignature.h"
#include "servershell/ServiceManager.h"
#include "ui/UIUtils.h"

namespace kx {

namespace {

constexpr const char* UnitPath = "lib\\util\\UpgradeOnStartup";
constexpr int WaitSeconds = 60;
constexpr int KillExitCode = 40;
constexpr int SecondTryDelayMs = 5000;

struct TFileInfo {
  bool Exists = false;
  struct stat Stat {};
};

TFileInfo FileInfo(const std::string& fileName) {
  TFileInfo info;
  info.Exists = ::stat(fileName.c_str(), &info.Stat) == 0;
  return info;
}

// Gives fileName the modification time of from (when it exists).
void CopyFileTime(const std::string& fileName, const TFileInfo& from) {
  if (!from.Exists) return;
  const timespec times[2] = {from.Stat.st_atim, from.Stat.st_mtim};
  ::utimensat(AT_FDCWD, fileName.c_str(), times, 0);
}

// Writes bytes to a new file (it must not exist) with the mode, all or nothing.
void WriteNewFile(const std::string& fileName, const std::string& bytes, mode_t mode) {
  TFileHandle file(
      ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!file.Valid()) RaiseLastOSError();
  if (!WriteFully(file.Get(), bytes.data(), bytes.size()) || ::fsync(file.Get()) != 0 ||
      ::fchmod(file.Get(), mode) != 0) {
    const int error = errno;
    file.Reset();
    ::unlink(fileName.c_str());
    RaiseLastOSError(error);
  }
}

std::string ServiceSwitch() {
  std::string name;
  if (!GetSwitchValue("instservice", name)) return {};
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

void DeleteLeftOverVersions(const std::string& folder) {
  TSearchRec rec;
  if (FindFirst(IncludeTrailingPathDelimiter(folder) + "*.UPGRADED.*", 0, rec) == 0) {
    do {
      DeleteFile(IncludeTrailingPathDelimiter(folder) + rec.Name);
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void WaitForParentAndKillIfTimeout(const std::string& target) {
  int64_t pid = 0;
  std::string value;
  if (GetSwitchValue("WAITPID", value)) {
    pid = StrToInt(value);
  } else {
    uint32_t parent = 0;
    if (!GetParentProcessID(parent)) throw Exception("Unable to deterimine PID to wait and kill");
    pid = parent;
  }
  GetOVLogger()->SendMsg(Format(
      "WaitForParentAndKillIfTimeout waiting for process PID %d to shutdown in %d seconds, if not "
      "shutdown will be terminated with exit code %d",
      {static_cast<long long>(pid), WaitSeconds, KillExitCode}));
  int exitCode = 0;
  if (WaitForProcessOrKill(pid, KillExitCode, WaitSeconds * 1000, exitCode, target))
    GetOVLogger()->SendFloat("WaitForParentAndKillIfTimeout previous version forcibly terminated",
                             exitCode);
  else
    GetOVLogger()->SendFloat("WaitForParentAndKillIfTimeout previous version shutdown cleanly",
                             exitCode);
}

// ---------------------------------------------------------------------------
// TfrmUpgradeOnStartup

TfrmUpgradeOnStartup::TfrmUpgradeOnStartup(TApplication& application) : FApplication(application) {
  std::string facility;
  if (GetSwitchValue("NameSpaceID", facility)) FacilityName = facility;
}

bool TfrmUpgradeOnStartup::CheckUpgradeNow(TApplication& application) {
  std::string target;
  if (!GetSwitchValue("install", target)) return false;
  try {
    WaitForParentAndKillIfTimeout(target);
  } catch (const std::exception& e) {
    GetOVLogger()->SendExceptionMsg("TfrmUpgradeOnStartup.CheckUpgradeNow", e);
  }
  try {
    DeleteLeftOverVersions(ExtractFilePath(ProgramFileName()));
    TfrmUpgradeOnStartup form(application);
    form.Target = target;
    form.Source = ProgramFileName();
    form.FState = usReady;
    form.TryUpgrade();
    if (form.FState == usFailed) {
      form.FState = usWaiting;
      application.ProcessMessages(SecondTryDelayMs);
      form.FState = usReady;
      form.TryUpgrade();
    }
    if (form.FState == usFailed) {
      form.SendProblemsMessage();
      form.FState = usWaiting;
      form.ShowModal();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TfrmUpgradeOnStartup::SendProblemsMessage() {
  GetEMailManager()->SendAdminMessage(
      "Facility: " + FacilityName + "\r\n" + FMemoProblems.Text() + "\r\n" + UpgradeIdText(), "",
      nullptr, "Upgrade problems - Target=" + Target + ", Source=" + FacilityName);
}

std::string TfrmUpgradeOnStartup::UpgradeIdText() const {
  try {
    return ReadFileToString(ExtractFilePath(Target) + "UpgradeID.txt");
  } catch (const std::exception&) {
    return "**** Upgrade Identify file not found ***";
  }
}

std::string TfrmUpgradeOnStartup::BackupFileName() const {
  const std::string folder = ExtractFilePath(Source);
  if (folder.empty()) return Target + ".bak";
  return folder + ExtractFileName(Target) + ".bak";
}

std::string TfrmUpgradeOnStartup::OldVersionFileName(TDateTime now) const {
  return Target + ".UPGRADED." + FormatDateTime("yyyymmddhhnnss", now);
}

void TfrmUpgradeOnStartup::TryUpgrade() {
  Assert(FState == usReady, "", UnitPath, 260);
  FState = usTrying;
  try {
    FMemoProblems.Clear();
    FMemoProblems.Add("Attempting to update now...");
    FMemoProblems.Clear();
    if (!VerifySource() || (BackupFirst && !BackupTarget()) ||
        (InstallNew && !InstallNewVersion()) || (RestartAfter && !StartTarget(true))) {
      FState = usFailed;
      return;
    }
    FState = usDone;
  } catch (const std::exception& e) {
    FState = usFailed;
    FMemoProblems.Clear();
    FMemoProblems.Add(ExceptionMessage(e));
  }
}

bool TfrmUpgradeOnStartup::VerifySource() {
  if (!InstallNew) return true;
  try {
    const std::string publicKey = settings::UpgradePublicKeyFile(*GetFramework()->Storage());
    std::string bytes = ReadFileToString(Source);
    std::string signature;
    try {
      signature = ReadFileToString(Source + UpgradeSignatureExtension);
    } catch (const std::exception&) {
      throw EUpgradeSignature("The new version has no signature file " + Source +
                              UpgradeSignatureExtension);
    }
    VerifyDetachedSignature(bytes, signature, publicKey);
    FVerifiedSource = std::move(bytes);
    return true;
  } catch (const std::exception& e) {
    FMemoProblems.Add("The new version is not installed: " + ExceptionMessage(e));
    GetFramework()->Log()->Log(llSecurity, "Upgrade refused", ExceptionMessage(e));
    return false;
  }
}

bool TfrmUpgradeOnStartup::BackupTarget() {
  const TFileInfo target = FileInfo(Target);
  if (!target.Exists) return true;
  const std::string backup = BackupFileName();
  bool ok = true;
  try {
    const std::string bytes = ReadFileToString(Target);
    WriteStringToFileAtomic(backup, bytes);
    ::chmod(backup.c_str(), target.Stat.st_mode & 0777);
  } catch (const std::exception& e) {
    FMemoProblems.Add("Cannot create backup file '" + backup + "' : " + ExceptionMessage(e));
    ok = false;
  }
  CopyFileTime(backup, target);
  return ok;
}

bool TfrmUpgradeOnStartup::InstallNewVersion() {
  const TFileInfo source = FileInfo(Source);
  const TFileInfo target = FileInfo(Target);
  // The installed program keeps its permissions and stays runnable by whoever
  // may read it.
  mode_t mode = target.Exists ? (target.Stat.st_mode & 0777) : 0755;
  mode |= (mode & 0444) >> 2;
  const std::string oldVersion = OldVersionFileName(Now());
  bool renamed = false;
  bool ok = true;
  try {
    if (target.Exists) {
      if (!RenameFile(Target, oldVersion)) RaiseLastOSError();
      renamed = true;
    }
    WriteNewFile(Target, FVerifiedSource, mode);
    if (renamed) DeleteFile(oldVersion);  // a later upgrade removes it when this fails
  } catch (const std::exception& e) {
    FMemoProblems.Add("Error trying to install new version: \r\n" + ExceptionMessage(e));
    if (renamed) RenameFileReplacing(oldVersion, Target);
    ok = false;
  }
  CopyFileTime(Target, source);
  return ok;
}

bool TfrmUpgradeOnStartup::StartTarget(bool upgraded) {
  const std::string service = ServiceSwitch();
  if (!service.empty()) {
    TServiceManager manager;
    const bool started = manager.Connect() && manager.OpenService(service) &&
                         !manager.IsRunning() && manager.Start();
    if (!started) {
      FMemoProblems.Add("Unable to to start service \"" + service + "\"");
      try {
        GetFramework()->Log()->Log(llError, "Unable to to start service", service);
      } catch (const std::exception&) {
      }
    }
    return true;
  }
  std::string parameters;
  (void)GetSwitchValue("startparams", parameters);
  if (upgraded) parameters += " \"upgraded=" + Source + "\"";
  try {
    if (!FileExists(Target)) throw EFileNotFoundException("The program does not exist");
    // Started directly from the split arguments, never through a shell.
    RunProgram(Target, parameters);
  } catch (const std::exception& e) {
    FMemoProblems.Add("Unable to execute file : " + Target + " - " + ExceptionMessage(e));
    return false;
  }
  return true;
}

void TfrmUpgradeOnStartup::Timer1Timer() {
  if (FState == usWaiting) {
    FUpdateInSecs = Format("Update will automatically retry in %d seconds.", {Countdown});
    if (Countdown <= 0) {
      Countdown = RetrySeconds;
      FState = usReady;
    } else {
      --Countdown;
    }
  }
  if (FState == usReady) actTryAgainExecute();
}

void TfrmUpgradeOnStartup::actTryAgainExecute() {
  if (!actTryAgainUpdate()) return;
  IInterfacePtr cursor = HourGlassCursor();
  FState = usReady;
  TryUpgrade();
  if (FState == usDone) {
    FClosed = true;
    GetEMailManager()->SendAdminMessage(
        "Facility:" + FacilityName + "\r\n" +
            "Ignore the previous warning, the upgrade has since been successful" + "\r\n" +
            UpgradeIdText(),
        "", nullptr, "Upgrade success - Target=" + Target + ", Source=" + FacilityName);
  } else if (FState == usFailed) {
    FState = usWaiting;
    Countdown = RetrySeconds;
  }
}

bool TfrmUpgradeOnStartup::FormCloseQuery() {
  if (FState != usDone && FState != usTrying && StartTarget(false)) FState = usDone;
  if (FState == usDone) FClosed = true;
  return FState == usDone;
}

void TfrmUpgradeOnStartup::ShowModal() {
  while (!FClosed) {
    if (FApplication.ProcessMessages(1000)) {
      // Asked to end: the window closes when it can start the target as it is.
      FormCloseQuery();
      return;
    }
    Timer1Timer();
  }
}

}  // namespace kx
