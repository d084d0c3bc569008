#include "core/threading/GrowableThreadPool.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/object/CoreServices.h"

namespace kx {

namespace {

constexpr const char* kPoolUnit = "lib\\core\\kxGrowableThreadPool";
constexpr uint32_t kMinimumTimeOut = 100000;
constexpr int kShutdownPolls = 300;
constexpr auto kShutdownPollInterval = std::chrono::milliseconds(100);

void LogJobException(const char* place, const std::exception* e) {
  if (e) {
    CoreServices()->SendException(*e, place, true);
  } else {
    CoreServices()->SendException(Exception("Unknown exception"), place, true);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Auxiliary classes

void TMclThreadList::Remove(TThread* thread) {
  TThread* removed = nullptr;
  (void)FList.RemoveMatching(
      thread, removed, [](TThread* const& value, TThread* const& item) { return value == item; });
}

bool TMclSuperDispatchQueue::Put(const IMclThreadHandlerPtr& job) {
  Assert(job != nullptr, "TMclSuperDispatchQueue.Put - AdispatchItem is nil", kPoolUnit, __LINE__);
  return FQueue.Put(job);
}

bool TMclSuperDispatchQueue::Get(IMclThreadHandlerPtr& job, uint32_t timeOut,
                                 const TMclWaitableObject* abortObject) {
  return FQueue.Get(job, timeOut, abortObject);
}

// ---------------------------------------------------------------------------
// Inner plain pool

_TMclGrowableThreadPool::_TMclGrowableThreadPool(int32_t minThreads, int32_t maxThreads,
                                                 uint32_t timeOut, TMclThreadFactory factory)
    : FShutdownEvent(true, false),
      FTimeOut(timeOut),
      FJobSemaphore(0, 2147483647),
      FMinThreads(minThreads),
      FMaxThreads(maxThreads),
      FIdleSemaphore(0, 2147483647),
      FFactory(std::move(factory)) {}

void _TMclGrowableThreadPool::AfterConstruction() {
  int32_t created = 0;
  {
    std::lock_guard guard(FPoolLock);
    while (FThreadCount < FMinThreads) {
      StartThread();
      ++created;
    }
  }
  if (created > 0) FIdleSemaphore.Release(created);
}

_TMclGrowableThreadPool::~_TMclGrowableThreadPool() {
  FShutDown = true;
  // Jobs that never ran are not dropped silently.
  IMclThreadHandlerPtr job;
  while (FJobQueue.Get(job, 0)) {
    CoreServices()->Log(kLogError, "Queued job dropped at thread pool shutdown",
                        job->GetObjectClassName());
    job.reset();
  }
}

std::unique_ptr<TMclThread> _TMclGrowableThreadPool::NewThread() {
  if (FFactory) return FFactory();
  return std::make_unique<TMclThread>();
}

void _TMclGrowableThreadPool::StartThread() {
  std::unique_ptr<TMclThread> thread = NewThread();
  thread->SetHandler(SharedThis<IMclThreadHandler>());
  // Handles of threads that have ended are no longer needed.
  std::erase_if(FThreadHandles, [](const THandle& handle) {
    return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  });
  FThreadHandles.push_back(thread->Handle());
  TThread* running = TThread::FreeOnTerminate(std::move(thread));
  // Listed before it runs, so that it can never remove itself first.
  FThreads.Add(running);
  ++FThreadCount;
  running->Start();
}

bool _TMclGrowableThreadPool::LeaveAfterTimeOut() {
  std::lock_guard guard(FPoolLock);
  ++FIdleTimeOuts;
  if (FThreadCount <= FMinThreads) return false;
  // The leaving thread takes its idle unit with it. When the unit is gone, an
  // AddJob has just counted on this thread: it stays for that job.
  if (FIdleSemaphore.WaitFor(0) != WAIT_OBJECT_0) return false;
  --FThreadCount;
  return true;
}

void _TMclGrowableThreadPool::ThreadEnded() {
  std::lock_guard guard(FPoolLock);
  --FThreadCount;
}

int32_t _TMclGrowableThreadPool::ThreadCount() {
  std::lock_guard guard(FPoolLock);
  return FThreadCount;
}

int32_t _TMclGrowableThreadPool::IdleTimeOutCount() {
  std::lock_guard guard(FPoolLock);
  return FIdleTimeOuts;
}

bool _TMclGrowableThreadPool::AddJob(const IMclThreadHandlerPtr& job) {
  if (FShutDown) return false;
  const bool idleThread = FIdleSemaphore.WaitFor(0) == WAIT_OBJECT_0;
  std::lock_guard guard(FPoolLock);
  if (!idleThread) {
    if (FThreadCount >= FMaxThreads) return false;
    StartThread();
  }
  const bool queued = FJobQueue.Put(job);
  FJobSemaphore.Release(1);
  return queued;
}

void _TMclGrowableThreadPool::Restart(int32_t, int32_t, uint32_t) {
  throw EMclPoolError("Should only be called on container");
}

bool _TMclGrowableThreadPool::Active() {
  throw EMclPoolError("Active Designed to run on the container");
}

bool _TMclGrowableThreadPool::RunQueuedJob(TMclThread& thread, int32_t& jobsHandled) {
  IMclThreadHandlerPtr job;
  if (!FJobQueue.Get(job, INFINITE)) return true;
  ++jobsHandled;
  try {
    job->Execute(thread);
  } catch (const std::exception& e) {
    LogJobException(ExecutePlace(), &e);
    return false;
  } catch (...) {
    LogJobException(ExecutePlace(), nullptr);
    return false;
  }
  return true;
}

void _TMclGrowableThreadPool::RunJob(TMclThread& thread, bool& goOn, int32_t& jobsHandled) {
  // The plain pool ends the thread that ran a failing job; the failure is logged.
  if (!RunQueuedJob(thread, jobsHandled)) goOn = false;
  if (goOn) {
    FIdleSemaphore.Release(1);
  } else {
    ThreadEnded();
  }
}

void _TMclGrowableThreadPool::Execute(TMclThread& thread) {
  struct TUnlist {
    TMclThreadList& List;
    TThread* Thread;
    ~TUnlist() { List.Remove(Thread); }
  } unlist{FThreads, &thread};

  TMclWaitableCollection waits;
  waits.AddObject(FShutdownEvent);
  waits.AddObject(FJobSemaphore);
  int32_t jobsHandled = 0;
  bool goOn = true;
  while (goOn) {
    const uint32_t result = waits.WaitFor(false, FTimeOut);
    switch (ClassifyWait(result, 2)) {
      case TMclWaitOutcome::Signalled:
        if (result == 0) {
          thread.Terminate();
          ThreadEnded();
          goOn = false;
        } else {
          RunJob(thread, goOn, jobsHandled);
        }
        break;
      case TMclWaitOutcome::TimedOut:
        if (LeaveAfterTimeOut()) goOn = false;
        break;
      default: {
        std::lock_guard guard(FPoolLock);
        (void)FIdleSemaphore.WaitFor(0);
        --FThreadCount;
        goOn = false;
        break;
      }
    }
  }
  CoreServices()->LogValue(
      kLogInfo, "ThreadID: " + std::to_string(thread.ThreadID()) + " finished - Jobs Handled",
      jobsHandled);
}

void _TMclGrowableThreadPool::Shutdown() {
  FShutDown = true;
  FShutdownEvent.SetEvent();
  const auto deadline = std::chrono::steady_clock::now() + kShutdownPolls * kShutdownPollInterval;
  for (int poll = 0; poll < kShutdownPolls && FThreads.Count() > 0; ++poll)
    std::this_thread::sleep_for(kShutdownPollInterval);
  const int32_t alive = FThreads.Count();
  if (alive > 0) {
    CoreServices()->LogValue(kLogError, "Threads still alive", alive);
    CoreServices()->StatusText("Threads still alive! " + std::to_string(alive), true);
    return;
  }
  // Every thread has left the list; wait until each is completely gone.
  std::vector<THandle> handles;
  {
    std::lock_guard guard(FPoolLock);
    handles = FThreadHandles;
  }
  for (const THandle& handle : handles) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    WaitForSingleObject(handle, static_cast<uint32_t>(std::max<int64_t>(left.count(), 0)));
  }
}

// ---------------------------------------------------------------------------
// Inner pool with a queue

_TMclGrowableThreadPoolWithQueue::_TMclGrowableThreadPoolWithQueue(int32_t minThreads,
                                                                   int32_t maxThreads,
                                                                   uint32_t timeOut,
                                                                   int32_t maxQueuedJobs,
                                                                   TMclThreadFactory factory)
    : _TMclGrowableThreadPool(minThreads, maxThreads, timeOut, std::move(factory)),
      FQueueRoom(std::max(maxQueuedJobs, maxThreads), 2147483647) {}

bool _TMclGrowableThreadPoolWithQueue::AddJob(const IMclThreadHandlerPtr& job) {
  if (FShutDown) return false;
  if (FIdleSemaphore.WaitFor(0) == WAIT_OBJECT_0) {
    FIdleSemaphore.Release(1);
  } else {
    std::lock_guard guard(FPoolLock);
    if (FThreadCount < FMaxThreads) {
      StartThread();
      FIdleSemaphore.Release(1);
    }
  }
  if (FQueueRoom.WaitFor(0) != WAIT_OBJECT_0) return false;
  std::lock_guard guard(FPoolLock);
  FJobQueue.Put(job);
  FJobSemaphore.Release(1);
  return true;
}

void _TMclGrowableThreadPoolWithQueue::RunJob(TMclThread& thread, bool& goOn,
                                              int32_t& jobsHandled) {
  FIdleSemaphore.WaitFor(INFINITE);
  FQueueRoom.Release(1);
  (void)RunQueuedJob(thread, jobsHandled);  // a failing job does not end the thread
  FIdleSemaphore.Release(1);
}

// ---------------------------------------------------------------------------
// Containers

TMclGrowableThreadPool::TMclGrowableThreadPool(int32_t minThreads, int32_t maxThreads,
                                               uint32_t timeOut, bool active)
    : FMinThreads(minThreads),
      FMaxThreads(maxThreads),
      FTimeOut(std::max(timeOut, kMinimumTimeOut)),
      FActive(active) {}

void TMclGrowableThreadPool::AfterConstruction() {
  if (!FActive) return;
  IPoolControllerPtr pool = BuildInnerPool();
  std::lock_guard guard(FPoolRefLock);
  FPool = std::move(pool);
}

TMclGrowableThreadPool::~TMclGrowableThreadPool() {
  Shutdown();
}

TMclThreadFactory TMclGrowableThreadPool::ThreadFactory() {
  std::weak_ptr<TkxInterfacedObject> weak = weak_from_this();
  return [weak]() -> std::unique_ptr<TMclThread> {
    if (auto self = std::dynamic_pointer_cast<TMclGrowableThreadPool>(weak.lock()))
      return self->CreateThread();
    return std::make_unique<TMclThread>();
  };
}

std::unique_ptr<TMclThread> TMclGrowableThreadPool::CreateThread() {
  return std::make_unique<TMclThread>();
}

IPoolControllerPtr TMclGrowableThreadPool::BuildInnerPool() {
  return TkxInterfacedObject::Create<_TMclGrowableThreadPool>(FMinThreads, FMaxThreads, FTimeOut,
                                                              ThreadFactory());
}

IPoolControllerPtr TMclGrowableThreadPool::InnerPool() {
  std::lock_guard guard(FPoolRefLock);
  return FPool;
}

bool TMclGrowableThreadPool::AddJob(const IMclThreadHandlerPtr& job) {
  IPoolControllerPtr pool = InnerPool();
  Assert(pool != nullptr, "Thread pool is not active", kPoolUnit, __LINE__);
  return pool->AddJob(job);
}

void TMclGrowableThreadPool::Shutdown() {
  IPoolControllerPtr pool;
  {
    std::lock_guard guard(FPoolRefLock);
    pool = std::move(FPool);
  }
  if (pool) pool->Shutdown();
}

void TMclGrowableThreadPool::Restart(int32_t minThreads, int32_t maxThreads, uint32_t timeOut) {
  Shutdown();
  FMinThreads = minThreads;
  FMaxThreads = maxThreads;
  FTimeOut = std::max(timeOut, kMinimumTimeOut);
  IPoolControllerPtr pool = TkxInterfacedObject::Create<_TMclGrowableThreadPool>(
      FMinThreads, FMaxThreads, FTimeOut, ThreadFactory());
  std::lock_guard guard(FPoolRefLock);
  FPool = std::move(pool);
}

bool TMclGrowableThreadPool::Active() {
  return InnerPool() != nullptr;
}

int32_t TMclGrowableThreadPool::QueuedJobCount() {
  IPoolControllerPtr pool = InnerPool();
  return pool ? pool->QueuedJobCount() : 0;
}

TMclGrowableThreadPoolWithQueue::TMclGrowableThreadPoolWithQueue(int32_t minThreads,
                                                                 int32_t maxThreads,
                                                                 uint32_t timeOut,
                                                                 int32_t maxQueuedJobs, bool active)
    : TMclGrowableThreadPool(minThreads, maxThreads, timeOut, active),
      FMaxQueuedJobs(maxQueuedJobs) {}

IPoolControllerPtr TMclGrowableThreadPoolWithQueue::BuildInnerPool() {
  return TkxInterfacedObject::Create<_TMclGrowableThreadPoolWithQueue>(
      FMinThreads, FMaxThreads, FTimeOut, FMaxQueuedJobs, ThreadFactory());
}

}  // namespace kx
