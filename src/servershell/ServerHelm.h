// The server helm: starts and stops the server's services in their order.
// Only one server runs per main folder: the first start step takes an
// exclusive lock on "OVKESTRIN.lock" in the main folder (held until the
// services stop or the process ends); a second instance finds it taken, logs
// "Another instance of the server is running so this instance will close" and
// asks the application to end.
//
// The services themselves join the helm as their subsystems are built; so far
// it runs the one-time start-up tasks.
//
// Thread safety: start and stop are serialised by the helm's lock; IsStarted
// may be asked from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/object/InterfacedObject.h"
#include "platform/FileHandle.h"

namespace kx {

class IServerHelm : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2C6A1E57-94B3-4D0F-8E2A-B71C5D9F3E08}");
  // Starts the services; text: the status line. May raise.
  virtual void StartServerServices(std::string& text) = 0;
  virtual bool IsStarted() = 0;
  virtual void StopServerServices() = 0;
  // The version of the server database as last read (UnknownDatabaseVersion
  // until then).
  virtual int32_t DatabaseVersion() = 0;
  // Reads the version again through the database interface and reloads what
  // the HL7 registrar keeps of the database (after an upgrade).
  virtual void ReReadDatabaseVersion() = 0;
};
using IServerHelmPtr = std::shared_ptr<IServerHelm>;

// The exclusive lock of one main folder. Thread safe.
class TSingleInstance {
 public:
  static constexpr const char* LockFileName = "OVKESTRIN.lock";
  ~TSingleInstance() { Release(); }
  // True when this process holds the folder's lock (taken now or before).
  bool IsFirstInstance(const std::string& mainFolder);
  void Release();

 private:
  std::mutex FLock;
  TFileHandle FFd;
};

inline constexpr int32_t UnknownDatabaseVersion = -9999;

class TServerHelm : public TkxInterfacedObject, public virtual IServerHelm {
 public:
  ~TServerHelm() override;
  void StartServerServices(std::string& text) override;
  bool IsStarted() override { return FStarted.load(); }
  void StopServerServices() override;
  int32_t DatabaseVersion() override { return FDatabaseVersion.load(); }
  void ReReadDatabaseVersion() override;

 private:
  std::atomic<int32_t> FDatabaseVersion{UnknownDatabaseVersion};
  std::mutex FHelmLock;
  std::atomic<bool> FStarted{false};
  TSingleInstance FInstance;
};

// The process-wide helm, created on first use.
IServerHelmPtr GetServerHelm();
// Releases the helm (stopping a started server).
void ReleaseServerHelm();

// Registers the helm's shutdown step ("UServerHelm", priority 300) and the
// one-time tasks' step ("UpgradeTaskOnStatup", priority 500).
void RegisterServerHelm();

}  // namespace kx
