// The server monitor's database gate: whether the database may be used now,
// the database-down state after a lost connection, the block that operations
// replacing the database set around their work, and the server's stop.
//
// Thread safety: every operation may be called from any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/Interface.h"

namespace kx {

class IServerMonitor : public virtual IInterface {
 public:
  // False while the server stops, the database is down or its access is
  // blocked; shuttingDown tells whether the server stops.
  virtual bool CanUseDatabase(bool& shuttingDown) = 0;
  // Marks the database down; alreadyDown tells whether it was.
  virtual void NotifyDatabaseisDownAndLeave(bool& alreadyDown) = 0;
  // Sets the block (nothing while the server stops); answers shuttingDown.
  virtual void BlockDatabaseAccess(bool& shuttingDown) = 0;
  virtual void UnblockDatabaseAccess(bool& shuttingDown) = 0;
};
using IServerMonitorPtr = std::shared_ptr<IServerMonitor>;

class TServerMonitor : public TObject, public virtual IServerMonitor {
 public:
  bool CanUseDatabase(bool& shuttingDown) override;
  void NotifyDatabaseisDownAndLeave(bool& alreadyDown) override;
  void BlockDatabaseAccess(bool& shuttingDown) override;
  void UnblockDatabaseAccess(bool& shuttingDown) override;

  // The database check: tests the stored connection through the registered
  // database interface and clears the down state when it opens. Answers
  // whether the database is up.
  bool CheckDatabase();
  bool DatabaseDown();
  bool DatabaseBlocked();
  void SetShuttingDown(bool value);
  // Waits at most timeoutMs for the database to be usable.
  bool WaitUntilDatabaseUsable(int timeoutMs);

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FShuttingDown = false;
  bool FDatabaseDown = false;
  bool FBlocked = false;
};

// The process's server monitor.
std::shared_ptr<TServerMonitor> GetServerMonitor();

// Registers the monitor as the database layer's gate (db/DatabaseGate.h).
void RegisterServerMonitor();

}  // namespace kx
