#include "server/ServerMonitor.h"

#include <chrono>

#include "core/object/InterfacedObject.h"
#include "core/object/Registrar.h"
#include "db/DBInterface.h"
#include "db/DatabaseGate.h"

namespace kx {

namespace {

// The gate the registrar hands the database layer: the process's monitor.
class TServerMonitorDatabaseGate : public TkxInterfacedObject, public virtual IDatabaseGate {
 public:
  bool CanUseDatabase(bool& shuttingDown) override {
    return GetServerMonitor()->CanUseDatabase(shuttingDown);
  }
  void NotifyDatabaseisDownAndLeave(bool& alreadyDown) override {
    GetServerMonitor()->NotifyDatabaseisDownAndLeave(alreadyDown);
  }
  void BlockDatabaseAccess(bool& shuttingDown) override {
    GetServerMonitor()->BlockDatabaseAccess(shuttingDown);
  }
  void UnblockDatabaseAccess(bool& shuttingDown) override {
    GetServerMonitor()->UnblockDatabaseAccess(shuttingDown);
  }
};

}  // namespace

bool TServerMonitor::CanUseDatabase(bool& shuttingDown) {
  std::lock_guard guard(FLock);
  shuttingDown = FShuttingDown;
  return !FShuttingDown && !FDatabaseDown && !FBlocked;
}

void TServerMonitor::NotifyDatabaseisDownAndLeave(bool& alreadyDown) {
  std::lock_guard guard(FLock);
  alreadyDown = FDatabaseDown;
  FDatabaseDown = true;
  FChanged.notify_all();
}

void TServerMonitor::BlockDatabaseAccess(bool& shuttingDown) {
  std::lock_guard guard(FLock);
  shuttingDown = FShuttingDown;
  if (FShuttingDown) return;
  FBlocked = true;
  FChanged.notify_all();
}

void TServerMonitor::UnblockDatabaseAccess(bool& shuttingDown) {
  std::lock_guard guard(FLock);
  shuttingDown = FShuttingDown;
  if (FShuttingDown) return;
  FBlocked = false;
  FChanged.notify_all();
}

bool TServerMonitor::CheckDatabase() {
  int32_t version = -1;
  bool up = false;
  try {
    up = IsDBInterfaceRegistered() && GetDBInterface()->TestStoredDBConnection(version);
  } catch (const std::exception&) {
    up = false;
  }
  std::lock_guard guard(FLock);
  if (up) FDatabaseDown = false;
  FChanged.notify_all();
  return up;
}

bool TServerMonitor::DatabaseDown() {
  std::lock_guard guard(FLock);
  return FDatabaseDown;
}

bool TServerMonitor::DatabaseBlocked() {
  std::lock_guard guard(FLock);
  return FBlocked;
}

void TServerMonitor::SetShuttingDown(bool value) {
  std::lock_guard guard(FLock);
  FShuttingDown = value;
  FChanged.notify_all();
}

bool TServerMonitor::WaitUntilDatabaseUsable(int timeoutMs) {
  std::unique_lock lock(FLock);
  return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return !FShuttingDown && !FDatabaseDown && !FBlocked; });
}

std::shared_ptr<TServerMonitor> GetServerMonitor() {
  static const std::shared_ptr<TServerMonitor> monitor = std::make_shared<TServerMonitor>();
  return monitor;
}

void RegisterServerMonitor() {
  RegistrarRegister<IDatabaseGate, TServerMonitorDatabaseGate>("ANY");
}

}  // namespace kx
