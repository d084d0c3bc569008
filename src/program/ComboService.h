// The service host: the program as a systemd service. It holds the service's
// installation settings, installs and removes the unit from the command line
// ("install", "uninstall"), starts and stops the installed service
// ("startservice", "stopservice"), finishes the unit with the settings the
// installation itself does not set (description, delayed start, restart after
// a failure) and tells whether this process runs as the service.
//
// Units live under the service manager's root (servershell/ServiceManager.h:
// KX_SYSTEMD_ROOT), so an installation can be prepared under another root.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx {

class TApplication;

// Time systemd waits after a failure before it starts the service again.
inline constexpr int ServiceRestartDelayMs = 600000;

struct TServiceSettings {
  std::string ServiceName;  // blanks already turned into "_"
  std::string DisplayName;
  std::string Description;
  int StartType = 2;        // 2: started automatically at boot
  int ServiceType = 0;      // 0: a process of its own
  std::string AccountName;  // the unprivileged user the service runs as
  std::string Password;     // not used by systemd
  std::string LoadGroup;
  std::string Dependency;   // a service that must run first, or empty
  std::string StartParams;  // extra arguments of the service's command line
};

// The service name of a configured identifier: every character other than
// ASCII letters, digits and blanks removed, blanks turned into "_".
std::string ServiceNameFromIdentifier(const std::string& identifier);

enum class TServiceCommand { scNone, scInstall, scUninstall, scStartService, scStopService };
// The first argument that is one of the service commands, written with "-",
// "/" or "\" before it, any case.
TServiceCommand FindServiceCommand();

// True when systemd started this process as a service: systemd's invocation
// identifier or notification socket is in the environment and the parent
// process is systemd itself.
bool StartedBySystemd();
// Sends a state line ("READY=1", "STOPPING=1", "STATUS=...") to systemd's
// notification socket; false when there is none.
bool NotifyServiceManager(const std::string& state);

// The value of key in section of a unit text as systemd reads it (lines
// joined by a trailing backslash, comments skipped, the last assignment
// counting); empty when missing.
std::string SystemdUnitValue(const std::string& text, const std::string& section,
                             const std::string& key);
// The unit file of the service under the service manager's root.
std::string ServiceUnitFileName(const std::string& serviceName);
// One argument of an ExecStart line: quoted when needed, with systemd's
// specifier and variable characters doubled.
std::string QuoteUnitArgument(const std::string& argument);

// A unit file: sections of "key=value" lines, kept in order.
class TUnitFile {
 public:
  void Load(const std::string& fileName);
  void Save(const std::string& fileName) const;
  std::string Text() const;
  void SetText(const std::string& text);
  // The first value of the key in the section; empty when missing.
  std::string Value(const std::string& section, const std::string& key) const;
  // Replaces every line of the key in the section by one (the section is
  // added when missing).
  void SetValue(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct TSection {
    std::string Name;
    std::vector<std::string> Lines;
  };
  std::vector<TSection> FSections;
  std::vector<std::string> FHeader;  // comment lines before the first section
};

// The service's ExecStart: the program, the main-folder switch of this run
// (when given) and the start parameters.
std::string ServiceExecStart(const std::string& programFileName, const std::string& startParams);

// The unit text of a new installation (before ConfigureInstalledService).
std::string ServiceUnitText(const TServiceSettings& settings);

// Sets the unit's command line (when startParams is not empty), its
// description, the delayed start and the restart after a failure. Does
// nothing when the unit does not exist.
void ConfigureInstalledService(const std::string& serviceName, const std::string& startParams,
                               const std::string& description);
// The configured name when its unit exists; otherwise, in service mode, the
// name of the service unit this process runs in; else the name unchanged.
std::string FindServiceNameByExe(const std::string& serviceName);

// The one service object: its name and settings, and the service application
// that runs until the service stops.
class TROService {
 public:
  explicit TROService(TServiceSettings settings);
  const TServiceSettings& Settings() const { return FSettings; }
  const std::string& Name() const { return FSettings.ServiceName; }
  // Runs the service application: blocks until the service stops (a stop
  // signal, or the application asked to end), tells systemd it is stopping,
  // then destroys the forms. Answers the exit code. (The start-up form tells
  // systemd when the server is up.)
  int Run(TApplication& application);
  // Creates a form owned by the service application (destroyed when Run ends).
  template <class TForm, class... Args>
  TForm& CreateForm(Args&&... args) {
    auto form = std::make_shared<TForm>(std::forward<Args>(args)...);
    TForm& reference = *form;
    FForms.push_back(std::move(form));
    return reference;
  }

 private:
  TServiceSettings FSettings;
  std::vector<std::shared_ptr<void>> FForms;
};

// What RunAsServiceOrApplication decided.
enum class TRunDecision { rdApplication, rdService, rdEnd };

// Handles the service commands (rdEnd with the exit code: 0 on success, 1 on
// failure; installation errors go to standard error, start and stop errors
// to the prompt), else decides the run mode. In service mode the settings'
// name becomes FindServiceNameByExe's answer.
TRunDecision RunAsServiceOrApplication(TServiceSettings& settings, int& exitCode);

}  // namespace kx
