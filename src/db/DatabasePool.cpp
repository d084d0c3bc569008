#include "db/DatabasePool.h"

#include <pthread.h>
#include <unistd.h>

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "db/DbLog.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/KernelObjects.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"

namespace kx {

namespace {

// Write, Routing and Audit requests wait five minutes for a free connection.
constexpr uint32_t LongWaitMilliseconds = 300000;
constexpr uint32_t MaintenancePeriodMilliseconds = 600000;

const char* KindText(TDBConnectionKind kind) {
  switch (kind) {
    case TDBConnectionKind::Read:
      return " on Read";
    case TDBConnectionKind::Write:
      return " on Write";
    case TDBConnectionKind::Routing:
      return " on Routing";
    case TDBConnectionKind::Audit:
      return " on Audit";
  }
  throw EAssertionFailed("New DB connection type");
}

IkxLogPtr PoolLog() {
  return LogCategoryEnabled(lcDBPoolItem) ? DatabaseLog() : nullptr;
}

std::string PointerText(const void* pointer) {
  return Format("%p", {TVarRec(pointer)});
}

}  // namespace

TDBConnectionKind ConnectionKindFromName(const std::string& name) {
  if (SameText(name, "READ")) return TDBConnectionKind::Read;
  if (SameText(name, "ROUTING")) return TDBConnectionKind::Routing;
  if (SameText(name, "AUDIT")) return TDBConnectionKind::Audit;
  return TDBConnectionKind::Write;
}

int32_t PoolWaitSeconds(int32_t dbWaitMilliseconds) {
  if (dbWaitMilliseconds <= 0) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(dbWaitMilliseconds) + 999) / 1000);
}

// Wakes every ten minutes for the pool's check; the pool's destruction wakes it
// at once.
class TPoolMaintenanceThread : public TThread {
 public:
  explicit TPoolMaintenanceThread(TOVDatabasePool& pool)
      : FPool(pool), FEvent(false, false), FName("DBPOOL-" + std::to_string(::getpid())) {}
  ~TPoolMaintenanceThread() override { Stop(); }
  void Stop() {
    if (!Started() || Finished()) return;
    Terminate();
    FEvent.SetEvent();
    WaitFor();
  }
  const std::string& Name() const { return FName; }

 protected:
  void Execute() override {
    ::pthread_setname_np(::pthread_self(), FName.substr(0, 15).c_str());
    while (!Terminated()) {
      if (FEvent.WaitFor(MaintenancePeriodMilliseconds) != WAIT_TIMEOUT) break;
      try {
        FPool.CheckItemsAndFreeUnused();
      } catch (const std::exception& e) {
        if (const IkxLogPtr log = DatabaseLog())
          log->SendException(&e, "TOVDatabasePool.CheckItemsAndFreeUnused", true);
      }
    }
  }

 private:
  TOVDatabasePool& FPool;
  TMclEvent FEvent;
  std::string FName;
};

TOVDatabasePool::TOVDatabasePool(TPooledItemClass itemClass, const TDatabasePoolQuotas& quotas)
    : FPool(std::move(itemClass), quotas.Read + quotas.Write + quotas.Routing + 1, false),
      FQuotas(quotas),
      FRead(quotas.Read, quotas.Read),
      FWrite(quotas.Write, quotas.Write),
      FRouting(quotas.Routing, quotas.Routing),
      FAudit(1, 1),
      FWaitSeconds(quotas.WaitSeconds),
      FThread(std::make_unique<TPoolMaintenanceThread>(*this)) {
  FThread->Start();
}

TOVDatabasePool::~TOVDatabasePool() {
  FDestroying = true;
  FThread->Stop();
}

int32_t TOVDatabasePool::Quota(TDBConnectionKind kind) const {
  switch (kind) {
    case TDBConnectionKind::Read:
      return FQuotas.Read;
    case TDBConnectionKind::Write:
      return FQuotas.Write;
    case TDBConnectionKind::Routing:
      return FQuotas.Routing;
    case TDBConnectionKind::Audit:
      return 1;
  }
  return 0;
}

TMclSemaphore& TOVDatabasePool::Semaphore(TDBConnectionKind kind) {
  switch (kind) {
    case TDBConnectionKind::Read:
      return FRead;
    case TDBConnectionKind::Write:
      return FWrite;
    case TDBConnectionKind::Routing:
      return FRouting;
    case TDBConnectionKind::Audit:
      return FAudit;
  }
  throw EAssertionFailed("New DB connection type");
}

TPooledItem* TOVDatabasePool::Lock(TDBConnectionKind kind) {
  try {
    if (FNoNewConnections || FDestroying)
      ExceptionFactory().RaiseError<EHL7PoolShutdownError>(
          this, "Server database connection pool is shutting down - no new connections available");
    const std::string kindText = KindText(kind);
    TMclSemaphore& semaphore = Semaphore(kind);
    const uint32_t wait = kind == TDBConnectionKind::Read
                              ? static_cast<uint32_t>(FWaitSeconds.load()) * 1000u
                              : LongWaitMilliseconds;
    const uint32_t result = semaphore.WaitFor(wait);
    if (result == WAIT_TIMEOUT)
      ExceptionFactory().RaiseError<EHL7PoolOverflowWaitTimeout>(
          this, "Wait timed out" + kindText + " pooled connection");
    if (result != WAIT_OBJECT_0)
      ExceptionFactory().RaiseError<EHL7PoolOverflowWaitFailed>(
          this, "Wait failed" + kindText + " pooled connection");
    if (const IkxLogPtr log = PoolLog())
      log->Log(llDebug,
               Format("DBPool Locking %s : LockCount=%d, PoolSize=%d",
                      {TVarRec(kindText), TVarRec(FPool.InUseCount()), TVarRec(FPool.MaxSize())}),
               "");
    TPooledItem* item = nullptr;
    try {
      item = FPool.Lock();
    } catch (...) {
      semaphore.Release();
      throw;
    }
    if (const IkxLogPtr log = PoolLog())
      log->Log(llDebug,
               Format("DBPool Locked %s : Item: $%s, LockCount=%d, PoolSize=%d",
                      {TVarRec(kindText), TVarRec(PointerText(item)), TVarRec(FPool.InUseCount()),
                       TVarRec(FPool.MaxSize())}),
               "");
    return item;
  } catch (EHL7Exception& e) {
    // The pool joins the chain of raisers; the class stays, so that callers
    // can tell a time-out from a shutdown.
    e.SetRaisedBy(e.RaisedBy().empty() ? ClassName() : e.RaisedBy() + ", " + ClassName());
    throw;
  } catch (const std::exception& e) {
    ExceptionFactory().ReRaiseFrom(this, e);
  }
}

void TOVDatabasePool::Unlock(TPooledItem* item, TDBConnectionKind kind) {
  if (FDestroying) return;
  TMclSemaphore& semaphore = Semaphore(kind);
  try {
    if (const IkxLogPtr log = PoolLog())
      log->Log(llDebug, "DBPool Unlocking : Item: $" + PointerText(item), "");
    FPool.Unlock(item);
  } catch (...) {
    semaphore.Release();
    throw;
  }
  semaphore.Release();
}

void TOVDatabasePool::CloseAll() {
  FNoNewConnections = true;
  FPool.Shutdown();
}

void TOVDatabasePool::InvalidateConnections() {
  FPool.RetireIdle();
}
void TOVDatabasePool::FreeIdleConnections() {
  FPool.FreeIdleOlderThan(0);
}

std::string TOVDatabasePool::GetStateReport() {
  TStringList lines;
  lines.Add("----- Begin Database Pool Connection Pool state report ---");
  FPool.Describe(lines);
  lines.Add("----- End Database Pool Connection Pool state report ---");
  return lines.Text();
}

}  // namespace kx
