// The service manager of this platform: systemd, driven through systemctl
// (argument vectors, never a shell).
//
// KX_SYSTEMCTL names the systemctl program (default "systemctl" from PATH);
// KX_SYSTEMD_ROOT is the file-system root under which unit files live
// (default "/"). With another root the manager works offline on that tree
// (systemctl --root), as for an image being prepared; starting and stopping
// services then fails, since no manager runs there.
//
// Thread safety: an object belongs to one thread; the functions read only the
// environment.
#pragma once

#include <string>
#include <vector>

namespace kx {

// The systemctl program.
std::string SystemctlProgram();
// The root, with a trailing '/'.
std::string SystemdRoot();
bool SystemdRootIsLive();
// <root>etc/systemd/system/
std::string SystemdUnitFolder();
// The unit name of a service: name + ".service".
std::string ServiceUnitName(const std::string& serviceName);

class TServiceManager {
 public:
  // Time limit of one systemctl call.
  static constexpr int CallTimeoutMs = 120000;

  // True when the systemctl program can be run.
  bool Connect();
  // True when the service's unit exists (its unit file under the root, or a
  // unit systemd knows).
  bool OpenService(const std::string& serviceName);
  bool IsRunning();
  bool Start();
  bool Stop();
  bool Enable();
  bool Disable();
  bool DaemonReload();
  // The output of the last failing call (systemctl's own message).
  const std::string& LastError() const { return FLastError; }
  const std::string& ServiceName() const { return FServiceName; }

 private:
  // Runs systemctl with the arguments (with --root=... first when the root is
  // not live); true on exit code 0.
  bool Call(const std::vector<std::string>& arguments, bool offlineCapable);

  bool FConnected = false;
  std::string FServiceName;
  std::string FLastError;
};

}  // namespace kx
