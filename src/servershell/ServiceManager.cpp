#include "servershell/ServiceManager.h"

#include <cstdlib>

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "servershell/ChildProcess.h"

namespace kx {

std::string SystemctlProgram() {
  const char* value = std::getenv("KX_SYSTEMCTL");
  return value && *value ? std::string(value) : std::string("systemctl");
}

std::string SystemdRoot() {
  const char* value = std::getenv("KX_SYSTEMD_ROOT");
  std::string root = value && *value ? std::string(value) : std::string("/");
  return IncludeTrailingPathDelimiter(root);
}

bool SystemdRootIsLive() {
  return SystemdRoot() == "/";
}

std::string SystemdUnitFolder() {
  return SystemdRoot() + "etc/systemd/system/";
}

std::string ServiceUnitName(const std::string& serviceName) {
  return serviceName + ".service";
}

bool TServiceManager::Call(const std::vector<std::string>& arguments, bool offlineCapable) {
  std::vector<std::string> all;
  if (!SystemdRootIsLive()) {
    if (!offlineCapable) {
      FLastError = "No service manager runs on the root " + SystemdRoot();
      return false;
    }
    all.push_back("--root=" + ExcludeTrailingPathDelimiter(SystemdRoot()));
  }
  all.insert(all.end(), arguments.begin(), arguments.end());
  const TChildProcessResult result = RunChildProcess(SystemctlProgram(), all, CallTimeoutMs);
  if (!result.Started) {
    FLastError = result.Error;
    return false;
  }
  if (result.TimedOut) {
    FLastError = SystemctlProgram() + " did not answer in time";
    return false;
  }
  if (result.ExitCode != 0) {
    FLastError = Trim(result.Output);
    if (FLastError.empty())
      FLastError = SystemctlProgram() + " ended with exit code " + IntToStr(result.ExitCode);
    return false;
  }
  FLastError.clear();
  return true;
}

bool TServiceManager::Connect() {
  FConnected = Call({"--version"}, true);
  return FConnected;
}

bool TServiceManager::OpenService(const std::string& serviceName) {
  FServiceName = serviceName;
  if (!FConnected) return false;
  if (FileExists(SystemdUnitFolder() + ServiceUnitName(serviceName))) return true;
  if (!SystemdRootIsLive()) return false;
  // A unit elsewhere (a package's unit): systemd knows it when it is loaded.
  const TChildProcessResult result = RunChildProcess(
      SystemctlProgram(), {"show", "--property=LoadState", "--value", ServiceUnitName(serviceName)},
      CallTimeoutMs);
  return result.Started && result.ExitCode == 0 && Trim(result.Output) == "loaded";
}

bool TServiceManager::IsRunning() {
  return Call({"is-active", "--quiet", ServiceUnitName(FServiceName)}, false);
}

bool TServiceManager::Start() {
  return Call({"start", ServiceUnitName(FServiceName)}, false);
}

bool TServiceManager::Stop() {
  return Call({"stop", ServiceUnitName(FServiceName)}, false);
}

bool TServiceManager::Enable() {
  return Call({"enable", ServiceUnitName(FServiceName)}, true);
}

bool TServiceManager::Disable() {
  return Call({"disable", ServiceUnitName(FServiceName)}, true);
}

bool TServiceManager::DaemonReload() {
  if (!SystemdRootIsLive()) return true;  // nothing loaded from an offline root
  return Call({"daemon-reload"}, false);
}

}  // namespace kx
