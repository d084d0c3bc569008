// The connection pool of the server store: a fixed set of pooled Firebird
// connections handed out by kind, each kind bounded by a counting semaphore
// of its quota (Read, Write, Routing; Audit one), with a maintenance thread
// "DBPOOL-<pid>".
//
// Thread safety: any thread may lock and unlock; an item is used by the one
// thread that locked it. The fixed pool guards its list with its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/data/PoolManager.h"
#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"
#include "platform/Interface.h"

namespace kx {

enum class TDBConnectionKind : uint8_t { Read = 0, Write = 1, Routing = 2, Audit = 3 };

// "READ", "ROUTING" and "AUDIT" (any case) name their kinds; any other name,
// the empty one included, is Write.
TDBConnectionKind ConnectionKindFromName(const std::string& name);

struct TDatabasePoolQuotas {
  int32_t Read = 5;
  int32_t Write = 1;
  int32_t Routing = 2;
  int32_t WaitSeconds = 8;  // how long a Read request waits
};

// DBWAIT (milliseconds) as the pool's whole seconds, rounded up so that a
// wait below a second still waits.
int32_t PoolWaitSeconds(int32_t dbWaitMilliseconds);

class IDatabasePool : public virtual IInterface {
 public:
  virtual int32_t GetWaitSeconds() = 0;
  virtual void FreeIdleConnections() = 0;
  virtual std::string GetStateReport() = 0;
  virtual TPooledItem* Lock(TDBConnectionKind kind) = 0;
  virtual void InvalidateConnections() = 0;
  virtual void SetWaitSeconds(int32_t value) = 0;
  virtual void CloseAll() = 0;
  virtual void Unlock(TPooledItem* item, TDBConnectionKind kind) = 0;
};
using IDatabasePoolPtr = std::shared_ptr<IDatabasePool>;

class TPoolMaintenanceThread;

class TOVDatabasePool : public TkxInterfacedObject, public virtual IDatabasePool {
 public:
  TOVDatabasePool(TPooledItemClass itemClass, const TDatabasePoolQuotas& quotas);
  // Stops the maintenance thread at once, then frees the items.
  ~TOVDatabasePool() override;

  int32_t GetWaitSeconds() override { return FWaitSeconds.load(); }
  void FreeIdleConnections() override;
  std::string GetStateReport() override;
  TPooledItem* Lock(TDBConnectionKind kind) override;
  void InvalidateConnections() override;
  void SetWaitSeconds(int32_t value) override { FWaitSeconds.store(value); }
  // No new connections from now on; frees the items from the last to the
  // first and raises EHL7PoolShutdownErorrConnectionInUse at one in use.
  void CloseAll() override;
  void Unlock(TPooledItem* item, TDBConnectionKind kind) override;

  int32_t MaxSize() { return FPool.MaxSize(); }
  int32_t Quota(TDBConnectionKind kind) const;
  // The maintenance check; it has no work yet.
  void CheckItemsAndFreeUnused() {}
  TPoolMaintenanceThread& MaintenanceThread() { return *FThread; }

 private:
  TMclSemaphore& Semaphore(TDBConnectionKind kind);

  TFixedPoolMgr FPool;
  TDatabasePoolQuotas FQuotas;
  TMclSemaphore FRead;
  TMclSemaphore FWrite;
  TMclSemaphore FRouting;
  TMclSemaphore FAudit;
  std::atomic<int32_t> FWaitSeconds;
  std::atomic<bool> FDestroying{false};
  std::atomic<bool> FNoNewConnections{false};
  std::unique_ptr<TPoolMaintenanceThread> FThread;
};

}  // namespace kx
