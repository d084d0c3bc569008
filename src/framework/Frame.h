// The start and the end of the whole program. Libraries register start-up and
// shutdown procedures under a priority and a name (their Register functions);
// StartDefaultFramework creates the service locator and runs the start-up
// procedures in ascending key order; StopDefaultFramework runs the shutdown
// procedures in descending key order and drops the framework. GetFramework is
// the one way in which code reaches the framework.
//
// A program (and a test) may run several framework lifetimes one after the
// other: Start, Stop, Start again. Procedures registered before a start are
// copied into that framework; FinalizeFrameworkReg empties the registrations.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/FrameworkIntf.h"

namespace kx {

using TFrameworkProcedure = std::function<void()>;

struct TFrameworkRegEntry {
  std::string Key;
  TFrameworkProcedure Procedure;
};
using TFrameworkRegList = std::vector<TFrameworkRegEntry>;

// "<priority left-padded with 0 to five digits>-<name>": 50, "UDBInterface"
// gives "00050-UDBInterface"; more than five digits are written in full.
std::string FrameworkProcedureKey(int priority, const std::string& name);

// The registrations. Thread safe (under Frame_CS).
class TFrameworkReg {
 public:
  // Either procedure may be empty. After the default framework has started
  // raises EFrameworkAlreadyRunning "kxFrameInit should be the last unit in
  // your project dpr file.".
  void RegisterProcedures(int priority, const std::string& name, TFrameworkProcedure startupProc,
                          TFrameworkProcedure shutdownProc);
  TFrameworkRegList StartupList() const;
  TFrameworkRegList ShutdownList() const;

 private:
  TFrameworkRegList FStartup;
  TFrameworkRegList FShutdown;
};

// Created on first use.
TFrameworkReg& GetFrameworkReg();
// Frees the registrations (program end; between test lifetimes). When the
// framework still runs it is dropped as StopDefaultFramework's last step does.
void FinalizeFrameworkReg();

// The running framework; raises EFrameworkShutdown "Framework is shutdown"
// before StartDefaultFramework and after StopDefaultFramework.
IFrameworkPtr GetFramework();
// Creates the framework and runs the start-up procedures; raises
// EFrameworkAlreadyRunning "Application default framework already running"
// when it runs already.
void StartDefaultFramework();
// Runs the shutdown procedures and drops the framework.
void StopDefaultFramework();
// True between StartDefaultFramework and StopDefaultFramework.
bool DefaultFrameworkRunning();

// The value of the first argument that, lower-cased and without one leading
// "-" or "/", begins with "target=" or "t=": the text after the first "=",
// trimmed. (On this platform the value keeps its case: file names are
// case-sensitive here.)
[[nodiscard]] bool GetTargetSwitch(std::string& value);
// The value of the first argument beginning with "install=" (any case): the
// installed program a new version replaces.
[[nodiscard]] bool GetInstallSwitch(std::string& value);

// The framework base: its own copies of the procedure lists.
class TFrameworkBase : public TkxInterfacedObject {
 public:
  explicit TFrameworkBase(const TFrameworkReg& reg);
  virtual std::string GetName() { return FName; }
  virtual std::string GetTitle() = 0;
  // Sorts by key, runs each start-up procedure in ascending order; a failing
  // one is reported through the framework log ("Error in Startup of \"<key>\"")
  // and the next one runs. Clears the list.
  virtual void RunStartupProcedures();
  // Runs the shutdown procedures in descending key order, each announced to
  // the debug logger; a failing one is written there and the next one runs.
  // Clears the list, then empties the registrar's instance cache.
  virtual void RunShutdownProcedures();

 protected:
  std::string FName;

 private:
  std::mutex FListLock;
  TFrameworkRegList FStartup;
  TFrameworkRegList FShutdown;
};

// --- Setting routines on the framework's store

// The date and time patterns of the HTML renderings ("d", "m" month, "y",
// "h", "n" minute, "s"), section "HTML"; written from the locale's patterns on
// first use ("m" becomes "n", then "M" becomes "m").
std::string HTMLDateFormat();
std::string HTMLTimeFormat();
std::string HTMLDateTimeFormat();
char HTMLDateSeparator();
// Writes the default only when the key is missing from the global storage.
void EnsureStoreInteger(const std::string& section, const std::string& key, int32_t defaultValue);
void EnsureStoreString(const std::string& section, const std::string& key,
                       const std::string& defaultValue);
// The administrator's developer-mode switch: the Boolean GENERAL/DeveloperMode
// of the global store (false when missing).
bool IsDeveloperMode();

}  // namespace kx
