// Requests to the engine's service manager: the server version, and taking a
// database offline (multi shutdown: the owner and SYSDBA still attach, every
// other account gets the shutdown error 335544528) and online again.
//
// Without a host the request goes to the service manager of this process's
// embedded engine ("service_mgr"), so no request starts a second engine on a
// database this process holds.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct TFBVersionInfo {
  std::string ServerVersion;
  std::string Implementation;
  int32_t ServiceVersion = 0;
};

// The GDS code an attachment gets while the database is shut down.
inline constexpr int64_t DatabaseShutdownCode = 335544528;

struct TFBServiceLogin {
  std::string Host;  // empty: this process's engine
  std::string UserName;
  std::string Password;
};

TFBVersionInfo QueryServerVersion(const TFBServiceLogin& login);

// Reads a version answer of the service manager (items 54, 55, 56 up to the
// end item 1; other bytes skipped). A truncated answer (item 2) raises
// "Buffer too small - Data Truncated".
TFBVersionInfo ParseVersionAnswer(const std::string& answer);

// Forced multi shutdown with no wait, or back to normal online, of the
// database at path on the login's host.
void ShutDownDatabaseService(const TFBServiceLogin& login, const std::string& path);
void BringDatabaseOnlineService(const TFBServiceLogin& login, const std::string& path);

}  // namespace kx
