#include "program/ComboService.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/system/Launcher.h"
#include "core/system/SystemInfo.h"
#include "framework/Frame.h"
#include "framework/PromptIntf.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "servershell/ChildProcess.h"
#include "servershell/ServiceManager.h"

namespace kx {

namespace {

constexpr const char* InstallSection = "Install";

// A free-text value as one unit line: control characters (a line break would
// start a line of its own) are dropped; systemd's specifier character and the
// backslash (which at a line's end would join the next line, a User= line
// say, to this value) are doubled.
std::string UnitValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) continue;
    value += c;
    if (c == '%' || c == '\\') value += c;
  }
  return value;
}

// The main folder as the service's working folder: the normalised absolute
// path; one that systemd would read otherwise than written is refused.
std::string WorkingDirectoryValue(const std::string& mainFolder) {
  const std::string path = ExcludeTrailingPathDelimiter(NormalizePath(ExpandFileName(mainFolder)));
  for (char c : path)
    if (static_cast<unsigned char>(c) < 32 || c == 127 || c == '\\')
      throw Exception("The main folder " + path +
                      " cannot be a service's working folder: it holds a backslash or a control "
                      "character");
  return UnitValue(path);
}

// Checks the written unit as systemd reads it: its [Service] section runs as
// the account, and systemd-analyze (where present) finds nothing wrong.
void VerifyWrittenUnit(const std::string& unitFile, const std::string& account) {
  const std::string user = SystemdUnitValue(ReadFileToString(unitFile), "Service", "User");
  if (user != account)
    throw Exception("The written unit " + unitFile + " does not run as " + account +
                    " (systemd reads User=" + user + ")");
  const TChildProcessResult check = RunChildProcess("systemd-analyze", {"verify", unitFile}, 60000);
  if (check.Started && !check.TimedOut && check.ExitCode != 0)
    throw Exception("systemd-analyze verify refuses the written unit " + unitFile + ": " +
                    Trim(check.Output));
}

// A unit name as a dependency: the characters systemd allows in unit names.
std::string UnitNamePart(const std::string& text) {
  std::string name;
  for (char c : text)
    if ((std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) ||
        c == '-' || c == '_' || c == '.' || c == '@' || c == ':')
      name += c;
  return name;
}

// User names as useradd accepts them.
bool ValidAccountName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  if (!(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name)
    if (!(std::islower(static_cast<unsigned char>(c)) ||
          std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
      return false;
  return true;
}

std::string RestartSeconds() {
  return IntToStr(ServiceRestartDelayMs / 1000);
}

bool AccountExists(const std::string& name) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd* result = nullptr;
  return ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result) == 0 && result;
}

// The unit this process runs in, from its control group ("0::/system.slice/NAME.service").
std::string OwnServiceUnit() {
  std::ifstream cgroup("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroup, line)) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string unit = line.substr(slash + 1);
    if (EndsStr(".service", unit)) return unit.substr(0, unit.size() - 8);
  }
  return {};
}

int InstallOrUninstall(const TServiceSettings& settings, bool install) {
  TServiceManager manager;
  const std::string unitFile = ServiceUnitFileName(settings.ServiceName);
  try {
    if (install) {
      if (!ValidAccountName(settings.AccountName))
        throw Exception("The service account \"" + settings.AccountName +
                        "\" is not a valid user name (GENERAL/ServiceAccount)");
      if (!ForceDirectories(SystemdUnitFolder()))
        throw Exception("Cannot create the folder " + SystemdUnitFolder());
      WriteStringToFileAtomic(unitFile, ServiceUnitText(settings));
      ConfigureInstalledService(settings.ServiceName, settings.StartParams, settings.Description);
      try {
        VerifyWrittenUnit(unitFile, settings.AccountName);
      } catch (const std::exception&) {
        DeleteFile(unitFile);  // never left behind for a later enable
        throw;
      }
      if (!manager.Connect() || !manager.OpenService(settings.ServiceName) ||
          !manager.DaemonReload() || !manager.Enable())
        throw Exception(manager.LastError());
      std::printf("Service %s installed: %s\n", settings.ServiceName.c_str(), unitFile.c_str());
      if (!AccountExists(settings.AccountName))
        std::fprintf(stderr,
                     "The service account \"%s\" does not exist yet; create it (for example "
                     "useradd --system %s) and give it the main folder before starting the "
                     "service.\n",
                     settings.AccountName.c_str(), settings.AccountName.c_str());
    } else {
      if (!FileExists(unitFile))
        throw Exception("The service " + settings.ServiceName + " is not installed");
      if (!manager.Connect() || !manager.OpenService(settings.ServiceName) || !manager.Disable())
        throw Exception(manager.LastError());
      if (!DeleteFile(unitFile)) RaiseLastOSError();
      if (!manager.DaemonReload()) throw Exception(manager.LastError());
      std::printf("Service %s removed\n", settings.ServiceName.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unable to %s service %s\r\n%s\n", install ? "install" : "remove",
                 settings.ServiceName.c_str(), ExceptionMessage(e).c_str());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

int StartOrStop(const std::string& name, bool start) {
  TServiceManager manager;
  // Without a service manager or without the service there is nothing to do,
  // and nothing was done: the command fails without a message.
  if (!manager.Connect() || !manager.OpenService(name)) return 1;
  if (start ? manager.Start() : manager.Stop()) return 0;
  GetPrompt()->ShowMessage((start ? "Unable to start service " : "Unable to stop service ") + name +
                           "\r\n" + manager.LastError());
  return 1;
}

}  // namespace

std::string ServiceNameFromIdentifier(const std::string& identifier) {
  std::string name;
  for (char c : identifier) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128)
      name += c;
    else if (c == ' ')
      name += '_';
  }
  return name;
}

TServiceCommand FindServiceCommand() {
  static const struct {
    const char* Name;
    TServiceCommand Command;
  } commands[] = {{"install", TServiceCommand::scInstall},
                  {"uninstall", TServiceCommand::scUninstall},
                  {"startservice", TServiceCommand::scStartService},
                  {"stopservice", TServiceCommand::scStopService}};
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/' && argument[0] != '\\'))
      continue;
    for (const auto& command : commands)
      if (SameText(argument.substr(1), command.Name)) return command.Command;
  }
  return TServiceCommand::scNone;
}

bool StartedBySystemd() {
  const char* invocation = std::getenv("INVOCATION_ID");
  const char* notify = std::getenv("NOTIFY_SOCKET");
  if ((!invocation || !*invocation) && (!notify || !*notify)) return false;
  return GetParentProcessName() == "systemd";
}

bool NotifyServiceManager(const std::string& state) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (!path || !*path) return false;
  sockaddr_un address{};
  const size_t length = std::strlen(path);
  if (length >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, length);
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // abstract socket
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  const bool sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), size) >= 0;
  ::close(fd);
  return sent;
}

std::string SystemdUnitValue(const std::string& text, const std::string& section,
                             const std::string& key) {
  std::string current, value, pending;
  bool continued = false;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comments are skipped, also inside a continuation.
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && (line[first] == '#' || line[first] == ';')) continue;
    // An odd number of backslashes at the end joins the next line.
    size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
    const bool joins = backslashes % 2 == 1;
    if (joins) line.pop_back();
    pending += continued ? " " + line : line;
    continued = joins;
    if (continued && from <= text.size()) continue;
    const std::string full = Trim(pending);
    pending.clear();
    continued = false;
    if (full.size() >= 2 && full.front() == '[' && full.back() == ']') {
      current = full.substr(1, full.size() - 2);
      continue;
    }
    const size_t equals = full.find('=');
    if (current == section && equals != std::string::npos && Trim(full.substr(0, equals)) == key)
      value = Trim(full.substr(equals + 1));  // the last assignment counts
  }
  return value;
}

std::string ServiceUnitFileName(const std::string& serviceName) {
  return SystemdUnitFolder() + ServiceUnitName(serviceName);
}

std::string QuoteUnitArgument(const std::string& argument) {
  std::string escaped;
  bool quote = argument.empty();
  for (char c : argument) {
    switch (c) {
      case '%':
        escaped += "%%";
        break;
      case '$':
        escaped += "$$";
        break;
      case '"':
      case '\\':
        escaped += '\\';
        escaped += c;
        quote = true;
        break;
      case '\n':
      case '\r':
        break;
      case ' ':
      case '\t':
      case '\'':
      case ';':
        escaped += c;
        quote = true;
        break;
      default:
        escaped += c;
    }
  }
  return quote ? "\"" + escaped + "\"" : escaped;
}

// ---------------------------------------------------------------------------
// TUnitFile

void TUnitFile::SetText(const std::string& text) {
  FSections.clear();
  FHeader.clear();
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    const std::string trimmed = Trim(line);
    if (trimmed.size() > 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      FSections.push_back({trimmed.substr(1, trimmed.size() - 2), {}});
    } else if (FSections.empty()) {
      FHeader.push_back(line);
    } else {
      FSections.back().Lines.push_back(line);
    }
  }
}

void TUnitFile::Load(const std::string& fileName) {
  SetText(ReadFileToString(fileName));
}

std::string TUnitFile::Text() const {
  std::string text;
  for (const std::string& line : FHeader) text += line + "\n";
  for (const TSection& section : FSections) {
    if (!text.empty() && text.back() == '\n' && text.size() >= 2 && text[text.size() - 2] != '\n')
      text += "\n";
    text += "[" + section.Name + "]\n";
    for (const std::string& line : section.Lines) text += line + "\n";
  }
  return text;
}

void TUnitFile::Save(const std::string& fileName) const {
  WriteStringToFileAtomic(fileName, Text());
}

std::string TUnitFile::Value(const std::string& section, const std::string& key) const {
  for (const TSection& s : FSections) {
    if (s.Name != section) continue;
    for (const std::string& line : s.Lines) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos && Trim(line.substr(0, equals)) == key)
        return Trim(line.substr(equals + 1));
    }
  }
  return {};
}

void TUnitFile::SetValue(const std::string& section, const std::string& key,
                         const std::string& value) {
  auto it = std::find_if(FSections.begin(), FSections.end(),
                         [&](const TSection& s) { return s.Name == section; });
  if (it == FSections.end()) {
    // Keep [Install] last, as systemd's own units do.
    auto install = std::find_if(FSections.begin(), FSections.end(),
                                [](const TSection& s) { return s.Name == InstallSection; });
    it = FSections.insert(section == InstallSection ? FSections.end() : install,
                          TSection{section, {}});
  }
  std::vector<std::string>& lines = it->Lines;
  bool written = false;
  for (auto line = lines.begin(); line != lines.end();) {
    const size_t equals = line->find('=');
    if (equals != std::string::npos && Trim(line->substr(0, equals)) == key) {
      if (written) {
        line = lines.erase(line);
        continue;
      }
      *line = key + "=" + value;
      written = true;
    }
    ++line;
  }
  if (!written) {
    // Before the trailing empty lines of the section.
    auto end = lines.end();
    while (end != lines.begin() && Trim(*(end - 1)).empty()) --end;
    lines.insert(end, key + "=" + value);
  }
}

// ---------------------------------------------------------------------------

std::string ServiceExecStart(const std::string& programFileName, const std::string& startParams) {
  std::string line = QuoteUnitArgument(programFileName);
  std::string target;
  if (GetTargetSwitch(target) && !target.empty())
    line += " " + QuoteUnitArgument("target=" + ExpandFileName(target));
  for (const std::string& argument : SplitCommandLine(startParams))
    line += " " + QuoteUnitArgument(argument);
  return line;
}

std::string ServiceUnitText(const TServiceSettings& settings) {
  TUnitFile unit;
  unit.SetText("# The " + UnitValue(settings.DisplayName) +
               " service, written by \"kestrintray install\" and removed by "
               "\"kestrintray uninstall\".\n");
  unit.SetValue("Unit", "Description", UnitValue(settings.Description));
  unit.SetValue("Unit", "X-DisplayName", UnitValue(settings.DisplayName));
  if (!UnitNamePart(settings.Dependency).empty()) {
    const std::string dependency = ServiceUnitName(UnitNamePart(settings.Dependency));
    unit.SetValue("Unit", "Requires", dependency);
    unit.SetValue("Unit", "After", dependency);
  }
  // The account first, before any value that comes from configuration.
  unit.SetValue("Service", "User", UnitValue(settings.AccountName));
  unit.SetValue("Service", "Type", "notify");
  unit.SetValue("Service", "NotifyAccess", "main");
  unit.SetValue("Service", "ExecStart", ServiceExecStart(ExpandFileName(ProgramFileName()), ""));
  std::string mainFolder;
  if (DefaultFrameworkRunning()) mainFolder = GetFramework()->MainDirectory();
  if (!mainFolder.empty())
    unit.SetValue("Service", "WorkingDirectory", WorkingDirectoryValue(mainFolder));
  // The thread manager waits up to twice 120 s for the tasks at shutdown.
  unit.SetValue("Service", "TimeoutStopSec", "300");
  if (settings.StartType == 2) unit.SetValue(InstallSection, "WantedBy", "multi-user.target");
  return unit.Text();
}

void ConfigureInstalledService(const std::string& serviceName, const std::string& startParams,
                               const std::string& description) {
  const std::string fileName = ServiceUnitFileName(serviceName);
  if (!FileExists(fileName)) return;
  TUnitFile unit;
  unit.Load(fileName);
  if (!startParams.empty())
    unit.SetValue("Service", "ExecStart",
                  ServiceExecStart(ExpandFileName(ProgramFileName()), startParams));
  unit.SetValue("Unit", "Description", UnitValue(description));
  if (IsWindowsXPOrLater()) {
    // Started late in the boot, once the network is up.
    std::string after = unit.Value("Unit", "After");
    if (after.find("network-online.target") == std::string::npos)
      after = Trim(after + " network-online.target");
    unit.SetValue("Unit", "After", after);
    unit.SetValue("Unit", "Wants", "network-online.target");
  }
  unit.SetValue("Service", "Restart", "on-failure");
  unit.SetValue("Service", "RestartSec", RestartSeconds());
  unit.Save(fileName);
}

std::string FindServiceNameByExe(const std::string& serviceName) {
  if (FileExists(ServiceUnitFileName(serviceName))) return serviceName;
  const std::string own = OwnServiceUnit();
  return own.empty() ? serviceName : own;
}

// ---------------------------------------------------------------------------
// TROService

TROService::TROService(TServiceSettings settings) : FSettings(std::move(settings)) {
  std::replace(FSettings.ServiceName.begin(), FSettings.ServiceName.end(), ' ', '_');
}

int TROService::Run(TApplication& application) {
  application.Run();
  NotifyServiceManager("STOPPING=1");
  // Forms go in reverse order of creation.
  while (!FForms.empty()) FForms.pop_back();
  return application.ExitCode();
}

// ---------------------------------------------------------------------------

TRunDecision RunAsServiceOrApplication(TServiceSettings& settings, int& exitCode) {
  std::replace(settings.ServiceName.begin(), settings.ServiceName.end(), ' ', '_');
  switch (FindServiceCommand()) {
    case TServiceCommand::scNone:
      break;
    case TServiceCommand::scStartService:
      exitCode = StartOrStop(settings.ServiceName, true);
      return TRunDecision::rdEnd;
    case TServiceCommand::scStopService:
      exitCode = StartOrStop(settings.ServiceName, false);
      return TRunDecision::rdEnd;
    case TServiceCommand::scInstall:
      exitCode = InstallOrUninstall(settings, true);
      return TRunDecision::rdEnd;
    case TServiceCommand::scUninstall:
      exitCode = InstallOrUninstall(settings, false);
      return TRunDecision::rdEnd;
  }
  if (!StartedBySystemd()) return TRunDecision::rdApplication;
  settings.ServiceName = FindServiceNameByExe(settings.ServiceName);
  return TRunDecision::rdService;
}

}  // namespace kx
