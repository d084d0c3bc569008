// The main form of tray mode, without a window until the user interface
// exists: creating it starts the server through the helm and, once the server
// runs, enables the upgrade manager. A server that does not start ends the
// program with a non-zero exit code.
#pragma once

#include "servershell/UpgradeManager.h"

namespace kx {

// "-installdlls" (any case, the whole argument): the libraries of this
// program are all linked into it, so there is nothing to write out; the
// program says so and ends with exit code 0. Answers false (and does
// nothing) without the switch.
[[nodiscard]] bool InstallDllsSwitch();

class TfrmServer {
 public:
  // Starts the server; a failure is logged, the application is asked to end
  // with exit code 1.
  TfrmServer();
  TUpgradeManager& UpgradeManager() { return FUpgradeManager; }
  bool ServerStarted() const { return FServerStarted; }

 private:
  TUpgradeManager FUpgradeManager;
  bool FServerStarted = false;
};

}  // namespace kx
