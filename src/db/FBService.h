// Requests to the engine's service manager: the server version, and taking a
// database offline (multi shutdown: the owner and SYSDBA still attach, every
// other account gets the shutdown error 335544528) and online again.
//
// Without a host the request goes to the service manager of this process's
// embedded engine ("service_mgr"), so no request starts a second engine on a
// database this process holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

using TFBServiceLineHandler = std::function<void(const std::string& line)>;

// A service parameter block: one-byte tags; attachment texts carry a one-byte
// length, request texts a two-byte one, integers four bytes (low byte first).
// A text too long for its length raises EUIBError "Service parameter too long".
class TFBServiceBlock {
 public:
  explicit TFBServiceBlock(std::vector<char> start) : FBytes(std::move(start)) {}
  void ShortText(char tag, const std::string& value);
  void Text(char tag, const std::string& value);
  void Integer(char tag, uint32_t value);
  void Byte(char tag, char value);
  void Tag(char tag) { FBytes.push_back(tag); }
  const char* Data() const { return FBytes.data(); }
  unsigned short Size() const { return static_cast<unsigned short>(FBytes.size()); }

 private:
  std::vector<char> FBytes;
};

// One attachment to a service manager (the login's user, SYSDBA when none is
// given), detached with the object. Engine errors raise EUIBError.
class TFBServiceAttachment {
 public:
  explicit TFBServiceAttachment(const TFBServiceLogin& login);
  ~TFBServiceAttachment();
  TFBServiceAttachment(const TFBServiceAttachment&) = delete;
  TFBServiceAttachment& operator=(const TFBServiceAttachment&) = delete;

  // The raw answer to the information items.
  std::string Query(const TFBServiceBlock& items, size_t answerSize = 2046);
  void Start(const TFBServiceBlock& action);
  // Reads the started action's output line by line until it ends, so that its
  // change is in place on return; an error of the action arrives with the
  // read after its last line.
  void ReadLines(const TFBServiceLineHandler& onLine);

 private:
  unsigned int FHandle = 0;  // the engine's service handle
};

// Starts the action on a new attachment and reads its output to the end.
void RunServiceAction(const TFBServiceLogin& login, const TFBServiceBlock& action,
                      const TFBServiceLineHandler& onLine = {});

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
