#include "program/UpgradeOnStartup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "connection/EMailManager.h"
#include "core/system/Launcher.h"
#include "core/system/SystemInfo.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/OVLoggerIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/CommandLine.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "program/ProcessWait.h"
#include "program/ProgramSettings.h"
#include "program/UpgradeSignature.h"
#include "servershell/ServiceManager.h"
#include "ui/UIUtils.h"

namespace kx {

namespace {

constexpr const char* UnitPath = "lib\\util\\UpgradeOnStartup";
constexpr int WaitSeconds = 60;
constexpr int KillExitCode = 40;
constexpr int SecondTryDelayMs = 5000;
constexpr const char* UpgradeFolderName = "Upgrade";

// A file opened for reading without following a link at its name.
TFileHandle OpenNoFollow(const std::string& fileName) {
  return TFileHandle(::open(fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

// The bytes and status of a regular file read through one descriptor opened
// without following links; raises when it cannot be read or is no regular file.
std::string ReadRegularFile(const std::string& fileName, struct stat* status = nullptr) {
  TFileHandle file = OpenNoFollow(fileName);
  if (!file.Valid()) RaiseLastOSError();
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) RaiseLastOSError();
  if (!S_ISREG(st.st_mode)) throw EInOutError(fileName + " is not a regular file");
  std::string bytes;
  if (!ReadToEnd(file.Get(), bytes)) RaiseLastOSError();
  if (status) *status = st;
  return bytes;
}

// Writes bytes to a new file (it must not exist) with the mode and, when
// given, the modification time of another file; all through the new file's
// descriptor, all or nothing.
void WriteNewFile(const std::string& fileName, const std::string& bytes, mode_t mode,
                  const struct stat* timeOf) {
  TFileHandle file(
      ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!file.Valid()) RaiseLastOSError();
  bool ok = WriteFully(file.Get(), bytes.data(), bytes.size()) && ::fchmod(file.Get(), mode) == 0;
  if (ok && timeOf) {
    const timespec times[2] = {timeOf->st_atim, timeOf->st_mtim};
    ok = ::futimens(file.Get(), times) == 0;
  }
  ok = ok && ::fsync(file.Get()) == 0;
  if (!ok) {
    const int error = errno;
    file.Reset();
    ::unlink(fileName.c_str());
    RaiseLastOSError(error);
  }
}

// Replaces fileName with bytes: a new private file beside it, then a rename
// (which replaces a link at the name rather than following it).
void ReplaceFile(const std::string& fileName, const std::string& bytes, mode_t mode,
                 const struct stat* timeOf) {
  std::string temp = fileName + ".XXXXXX";
  {
    TFileHandle reserve = OpenUniqueFile(temp);
    if (!reserve.Valid()) RaiseLastOSError();
  }
  ::unlink(temp.c_str());
  WriteNewFile(temp, bytes, mode, timeOf);
  if (::rename(temp.c_str(), fileName.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    RaiseLastOSError(error);
  }
}

std::string ServiceSwitch() {
  std::string name;
  if (!CommandLineValue("instservice", name)) return {};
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

// The later of two versions (a stored one that is no version counts as none).
std::string LaterVersion(const std::string& a, const std::string& b) {
  try {
    return CompareVersions(a, b) >= 0 ? a : b;
  } catch (const EUpgradeSignature&) {
    return b;
  }
}

std::string HighestInstalledVersion() {
  return LaterVersion(settings::UpgradeHighestVersion(), "");
}

// Verifies a program file with its manifest beside it; answers the manifest.
TUpgradeManifest VerifyProgramFile(const std::string& program, const std::string& versionFloor,
                                   std::string& bytes) {
  try {
    bytes = ReadRegularFile(program);
  } catch (const std::exception& e) {
    throw EUpgradeSignature("Cannot read the new version " + program + ": " + ExceptionMessage(e));
  }
  const std::string manifestFile = program + UpgradeManifestExtension;
  std::string manifest, signature;
  try {
    manifest = ReadRegularFile(manifestFile);
  } catch (const std::exception&) {
    throw EUpgradeSignature("The new version has no manifest " + manifestFile);
  }
  try {
    signature = ReadRegularFile(manifestFile + UpgradeSignatureExtension);
  } catch (const std::exception&) {
    throw EUpgradeSignature("The new version has no signature file " + manifestFile +
                            UpgradeSignatureExtension);
  }
  return VerifyUpgrade(bytes, manifest, signature, TrustedUpgradeKeyFile(), versionFloor,
                       UtcDateText());
}

// The main folder's upgrade folder: created private when missing, refused
// when it is a link, another user's, or open to group or others.
std::string PrivateUpgradeFolder() {
  const std::string folder = GetFramework()->MainDirectory() + UpgradeFolderName;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseLastOSError();
  TFileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    throw EUpgradeSignature("The upgrade folder " + folder +
                            " must be a folder of this user with mode 0700");
  return IncludeTrailingPathDelimiter(folder);
}

// Reads the process id of a process descriptor from its fdinfo; 0 when none.
int64_t PidOfPidfd(int fd) {
  std::string info;
  if (!TryReadFileToString("/proc/self/fdinfo/" + std::to_string(fd), info)) return 0;
  const size_t at = info.find("\nPid:");
  if (at == std::string::npos) return 0;
  return StrToInt64Def(Trim(info.substr(at + 5, info.find('\n', at + 1) - at - 5)), 0);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string TrustedUpgradeKeyFile() {
  struct stat st {};
  if (::lstat(SystemUpgradeKeyFile, &st) == 0) return SystemUpgradeKeyFile;
  return settings::UpgradePublicKeyFile();
}

TProcessHandle HandedOverProcess(const std::string& installedProgram) {
  std::string value;
  if (CommandLineValue("WAITPIDFD", value)) {
    const int fd = StrToInt(value);
    TFileHandle pidfd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    if (!pidfd.Valid()) RaiseLastOSError();
    ::close(fd);
    const int64_t pid = PidOfPidfd(pidfd.Get());
    if (installedProgram.empty())
      throw Exception("No installed program is recorded (UPGRADE/InstalledProgram)");
    return TProcessHandle::Adopt(pid, std::move(pidfd), installedProgram);
  }
  const pid_t parent = ::getppid();
  if (CommandLineValue("WAITPID", value) && StrToInt(value) != parent)
    throw Exception(
        Format("Process pid=%s was not handed over: only the parent is waited for", {value}));
  if (parent <= 1) throw Exception("Unable to deterimine PID to wait and kill");
  if (installedProgram.empty())
    throw Exception("No installed program is recorded (UPGRADE/InstalledProgram)");
  TProcessHandle opened = TProcessHandle::OpenUnchecked(parent);
  // Still our parent once held: it did not end and hand its id on meanwhile.
  if (::getppid() != parent) throw Exception("The old version has ended already");
  TFileHandle pidfd(::fcntl(opened.Fd(), F_DUPFD_CLOEXEC, 3));
  return TProcessHandle::Adopt(parent, std::move(pidfd), installedProgram);
}

void WaitForProcessAndKillIfTimeout(TProcessHandle& process) {
  GetOVLogger()->SendMsg(Format(
      "WaitForParentAndKillIfTimeout waiting for process PID %d to shutdown in %d seconds, if not "
      "shutdown will be terminated with exit code %d",
      {static_cast<long long>(process.Pid()), WaitSeconds, KillExitCode}));
  int exitCode = 0;
  bool killed = false;
  if (!WaitForProcessExit(process, WaitSeconds * 1000, exitCode)) {
    exitCode = TerminateAndWait(process, KillExitCode);
    killed = true;
  }
  if (killed)
    GetOVLogger()->SendFloat("WaitForParentAndKillIfTimeout previous version forcibly terminated",
                             exitCode);
  else
    GetOVLogger()->SendFloat("WaitForParentAndKillIfTimeout previous version shutdown cleanly",
                             exitCode);
}

void WaitForParentAndKillIfTimeout(const std::string& installedProgram) {
  TProcessHandle process = HandedOverProcess(installedProgram);
  WaitForProcessAndKillIfTimeout(process);
}

std::string StartVerifiedUpgrade(const std::string& downloadedProgram,
                                 const std::vector<std::string>& extraArguments) {
  std::string bytes;
  const TUpgradeManifest manifest = VerifyProgramFile(
      downloadedProgram, LaterVersion(HighestInstalledVersion(), ProgramVersion()), bytes);
  const std::string folder = PrivateUpgradeFolder();
  const std::string copy = folder + ExtractFileName(downloadedProgram);
  const std::string manifestFile = downloadedProgram + UpgradeManifestExtension;
  // The manifest and signature go along unchanged: the copy checks them again.
  const std::string manifestText = ReadRegularFile(manifestFile);
  const std::string signature = ReadRegularFile(manifestFile + UpgradeSignatureExtension);
  ReplaceFile(copy, bytes, 0700, nullptr);
  ReplaceFile(copy + UpgradeManifestExtension, manifestText, 0600, nullptr);
  ReplaceFile(copy + UpgradeManifestExtension + UpgradeSignatureExtension, signature, 0600,
              nullptr);
  if (Sha256Hex(ReadRegularFile(copy)) != manifest.Sha256)
    throw EUpgradeSignature("The copy of the new version " + copy + " changed");
  const std::string installed = ExpandFileName(ProgramFileName());
  WriteSetting(*GetFramework()->Storage(), settings::UpgradeInstalledProgramSetting, installed);
  std::vector<std::string> arguments{"install=" + installed};
  std::string target;
  if (GetTargetSwitch(target) && !target.empty())
    arguments.push_back("target=" + ExpandFileName(target));
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  RunProgramWithArguments(copy, arguments);
  return copy;
}

// ---------------------------------------------------------------------------
// TfrmUpgradeOnStartup

TfrmUpgradeOnStartup::TfrmUpgradeOnStartup(TApplication& application) : FApplication(application) {
  std::string facility;
  if (CommandLineValue("NameSpaceID", facility)) FacilityName = facility;
}

bool TfrmUpgradeOnStartup::CheckUpgradeNow(TApplication& application) {
  std::string target;
  if (!CommandLineValue("install", target)) return false;
  // Held at once, before the old version can end and another process take
  // its id; waited for (and perhaps ended) only once this version verifies.
  std::unique_ptr<TProcessHandle> oldVersion;
  try {
    oldVersion =
        std::make_unique<TProcessHandle>(HandedOverProcess(settings::UpgradeInstalledProgram()));
  } catch (const std::exception& e) {
    GetOVLogger()->SendExceptionMsg("TfrmUpgradeOnStartup.CheckUpgradeNow", e);
  }
  try {
    DeleteLeftOverVersions(ExtractFilePath(ProgramFileName()));
    TfrmUpgradeOnStartup form(application);
    form.Target = target;
    form.Source = ProgramFileName();
    if (oldVersion && form.VerifySource()) {
      try {
        WaitForProcessAndKillIfTimeout(*oldVersion);
      } catch (const std::exception& e) {
        GetOVLogger()->SendExceptionMsg("TfrmUpgradeOnStartup.CheckUpgradeNow", e);
      }
    }
    oldVersion.reset();
    form.FMemoProblems.Clear();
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
        (InstallNew && !InstallNewVersion())) {
      FState = usFailed;
      return;
    }
    // The floor for every later upgrade: this version is never installed again.
    if (InstallNew && !FVerifiedVersion.empty())
      WriteSetting(*GetFramework()->Storage(), settings::UpgradeHighestVersionSetting,
                   FVerifiedVersion);
    if (RestartAfter && !StartTarget(true)) {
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
    std::string bytes;
    const TUpgradeManifest manifest = VerifyProgramFile(Source, HighestInstalledVersion(), bytes);
    // The manifest must describe this very program, not another version.
    if (manifest.Version != ProgramVersion())
      throw EUpgradeSignature("The manifest is for version " + manifest.Version +
                              ", this program is version " + ProgramVersion());
    FVerifiedSource = std::move(bytes);
    FVerifiedVersion = manifest.Version;
    return true;
  } catch (const std::exception& e) {
    FMemoProblems.Add("The new version is not installed: " + ExceptionMessage(e));
    GetFramework()->Log()->Log(llSecurity, "Upgrade refused", ExceptionMessage(e));
    return false;
  }
}

bool TfrmUpgradeOnStartup::BackupTarget() {
  struct stat link {};
  if (::lstat(Target.c_str(), &link) != 0 && errno == ENOENT) return true;
  const std::string backup = BackupFileName();
  try {
    // Read and written through descriptors: a link at either name is never
    // followed, and the backup gets the target's mode and time as it is made.
    struct stat target {};
    const std::string bytes = ReadRegularFile(Target, &target);
    ReplaceFile(backup, bytes, target.st_mode & 0777, &target);
  } catch (const std::exception& e) {
    FMemoProblems.Add("Cannot create backup file '" + backup + "' : " + ExceptionMessage(e));
    return false;
  }
  return true;
}

bool TfrmUpgradeOnStartup::InstallNewVersion() {
  const std::string oldVersion = OldVersionFileName(Now());
  bool renamed = false;
  try {
    struct stat source {};
    TFileHandle sourceFile = OpenNoFollow(Source);
    if (!sourceFile.Valid() || ::fstat(sourceFile.Get(), &source) != 0) RaiseLastOSError();
    struct stat target {};
    const bool exists = ::lstat(Target.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode))
      throw EInOutError("The installed program " + Target + " is not a regular file");
    // The installed program keeps its permissions and stays runnable by
    // whoever may read it.
    mode_t mode = exists ? (target.st_mode & 0777) : 0755;
    mode |= (mode & 0444) >> 2;
    if (exists) {
      if (!RenameFile(Target, oldVersion)) RaiseLastOSError();
      renamed = true;
    }
    WriteNewFile(Target, FVerifiedSource, mode, &source);
    if (renamed) DeleteFile(oldVersion);  // a later upgrade removes it when this fails
  } catch (const std::exception& e) {
    FMemoProblems.Add("Error trying to install new version: \r\n" + ExceptionMessage(e));
    if (renamed) RenameFileReplacing(oldVersion, Target);
    return false;
  }
  return true;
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
  (void)CommandLineValue("startparams", parameters);
  // An argument vector, never a joined command line: the source path stays
  // one argument whatever characters it holds.
  std::vector<std::string> arguments = SplitCommandLine(parameters);
  if (upgraded) arguments.push_back("upgraded=" + Source);
  try {
    if (!FileExists(Target)) throw EFileNotFoundException("The program does not exist");
    RunProgramWithArguments(Target, arguments);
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
