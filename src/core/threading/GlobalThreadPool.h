// The one process-wide thread pool on which short jobs of many subsystems run.
// A pool with a queue, created on first use from the THREADING section of the
// configuration store (through CoreServices), shut down once at server stop or
// framework shutdown; after that it is never created again in the process.
//
// Thread safety: creation is serialised (test, lock, test again), so concurrent
// first callers share one pool; the shut-down flag and the pool reference are
// read and written under the same lock.
#pragma once

#include <cstdint>

#include "core/threading/GrowableThreadPool.h"

namespace kx {

// The THREADING settings as the pool uses them.
struct TThreadPoolSettings {
  int32_t MinimumThreads = 5;
  int32_t MaximumThreads = 100;
  uint32_t ThreadTimeOut = 20000;
  int32_t MaximumQueuedJobs = 1000;
};

// Reads the four THREADING keys between the store's Lock and Unlock (a stored
// MAXIMUMTHREADS of exactly 15 reads as 50) and checks their ranges: an
// assertion failure names lib\core\kxMclPool.
TThreadPoolSettings ReadThreadPoolSettings();

// The global pool, created on first use. Assertion failure "Pool is nil and may
// be shutdown" after ShutdownThreadPool.
IPoolControllerPtr GetThreadPool();
// False once shut down (nothing is created then); otherwise AddJob's answer.
[[nodiscard]] bool QueueThreadPoolJob(const IMclThreadHandlerPtr& job);
// Shuts the pool down for good; running it twice is harmless.
void ShutdownThreadPool();
bool IsThreadPoolShutDown();
// Shuts the pool down and clears the shut-down flag, so that the next use
// creates a new pool from the settings of that time. For a process that runs
// several framework lifetimes one after the other (the tests run one per
// test); the server itself never calls it.
void RestartThreadPoolLife();

}  // namespace kx
