#include "core/threading/GlobalThreadPool.h"

#include <mutex>

#include "core/object/CoreServices.h"
#include "core/threading/CoreSettings.h"

namespace kx {

namespace {

constexpr const char* kMclPoolUnit = "lib\\core\\kxMclPool";

struct TGlobalPool {
  std::mutex Lock;  // the creation lock; also guards the two fields
  IPoolControllerPtr Pool;
  bool ShutDown = false;
};

TGlobalPool& GlobalPool() {
  static TGlobalPool pool;
  return pool;
}

}  // namespace

TThreadPoolSettings ReadThreadPoolSettings() {
  TThreadPoolSettings settings;
  ICoreServicesPtr services = CoreServices();
  {
    TCoreSettingsLock lock(*services);
    settings.MinimumThreads = settings::MinimumThreads(*services);
    settings.MaximumThreads = settings::MaximumThreads(*services);
    settings.ThreadTimeOut = static_cast<uint32_t>(settings::ThreadTimeOut(*services));
    settings.MaximumQueuedJobs = settings::MaximumQueuedJobs(*services);
  }
  if (settings.MaximumThreads == 15) settings.MaximumThreads = 50;
  Assert(settings.MinimumThreads >= 1, "MINIMUMTHREADS must be at least 1", kMclPoolUnit, __LINE__);
  Assert(settings.MaximumThreads >= 1, "MAXIMUMTHREADS must be at least 1", kMclPoolUnit, __LINE__);
  Assert(settings.ThreadTimeOut > 1000, "THREADTIMEOUT must be above 1000", kMclPoolUnit, __LINE__);
  return settings;
}

namespace {

// The pool, created when there is none yet; empty once shut down.
IPoolControllerPtr CurrentThreadPool() {
  auto& global = GlobalPool();
  std::lock_guard guard(global.Lock);
  if (!global.Pool && !global.ShutDown) {
    const TThreadPoolSettings settings = ReadThreadPoolSettings();
    global.Pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(
        settings.MinimumThreads, settings.MaximumThreads, settings.ThreadTimeOut,
        settings.MaximumQueuedJobs, true);
    // The settings become visible in the store.
    settings::EnsureCoreSettings(*CoreServices());
  }
  return global.Pool;
}

}  // namespace

IPoolControllerPtr GetThreadPool() {
  IPoolControllerPtr pool = CurrentThreadPool();
  Assert(pool != nullptr, "Pool is nil and may be shutdown", kMclPoolUnit, __LINE__);
  return pool;
}

bool QueueThreadPoolJob(const IMclThreadHandlerPtr& job) {
  IPoolControllerPtr pool = CurrentThreadPool();
  return pool && pool->AddJob(job);
}

void ShutdownThreadPool() {
  auto& global = GlobalPool();
  IPoolControllerPtr pool;
  {
    std::lock_guard guard(global.Lock);
    global.ShutDown = true;
    pool = std::move(global.Pool);
  }
  if (pool) pool->Shutdown();
}

void RestartThreadPoolLife() {
  ShutdownThreadPool();
  auto& global = GlobalPool();
  std::lock_guard guard(global.Lock);
  global.ShutDown = false;
}

bool IsThreadPoolShutDown() {
  auto& global = GlobalPool();
  std::lock_guard guard(global.Lock);
  return global.ShutDown;
}

}  // namespace kx
