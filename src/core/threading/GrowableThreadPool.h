// A pool of threads that runs jobs (IMclThreadHandler). It starts with a
// minimum number of threads, grows on demand up to a maximum and shrinks back to
// the minimum when threads stay idle for the time-out. The plain pool refuses a
// job when every thread is busy at the maximum; the pool with a queue accepts
// jobs into a bounded queue instead.
//
// Callers hold the container (TMclGrowableThreadPool or
// TMclGrowableThreadPoolWithQueue) through IPoolController. The container owns
// an inner pool that does the work; every pool thread holds the inner pool as
// its job, so the inner pool outlives its last thread.
//
// Thread safety: any thread may call AddJob, QueuedJobCount and Shutdown. The
// pool lock guards the thread count and the creation of threads; the job queue
// has its own lock; the semaphores count without one. AddJob never blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "core/threading/JobThread.h"
#include "core/threading/LinkedQueue.h"
#include "core/threading/SyncObjs.h"

namespace kx {

class EMclPoolError : public Exception {
  using Exception::Exception;
};

class IPoolController : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{175DC917-6834-4A88-ADE2-F21F7906CB08}");
  // Stops the pool: threads are told to leave and waited for up to 30 seconds.
  virtual void Shutdown() = 0;
  // Queues a job; false when the pool is shut down, full (queue) or at its
  // maximum with no idle thread (plain). Never blocks.
  [[nodiscard]] virtual bool AddJob(const IMclThreadHandlerPtr& job) = 0;
  // Container only.
  virtual void Restart(int32_t minThreads, int32_t maxThreads, uint32_t timeOut) = 0;
  // Container only.
  virtual bool Active() = 0;
  // Jobs queued and not yet taken by a thread.
  virtual int32_t QueuedJobCount() = 0;
};
using IPoolControllerPtr = std::shared_ptr<IPoolController>;

// The thread objects of a pool (not owned: pool threads free themselves).
class TMclThreadList {
 public:
  void Add(TThread* thread) { FList.Add(thread); }
  // Removes the first entry equal to thread.
  void Remove(TThread* thread);
  int32_t Count() const { return FList.Count(); }

 private:
  TMclLinkedList<TThread*> FList;
};

// The job queue: one counted reference per queued job. Destroying it releases
// the jobs still queued without running them.
class TMclSuperDispatchQueue {
 public:
  bool Put(const IMclThreadHandlerPtr& job);
  [[nodiscard]] bool Get(IMclThreadHandlerPtr& job, uint32_t timeOut,
                         const TMclWaitableObject* abortObject = nullptr);
  int32_t Count() const { return FQueue.Count(); }

 private:
  TMclQueue<IMclThreadHandlerPtr> FQueue;
};

using TMclThreadFactory = std::function<std::unique_ptr<TMclThread>()>;

// The inner plain pool.
class _TMclGrowableThreadPool : public TkxInterfacedObject,
                                public IPoolController,
                                public IMclThreadHandler {
 public:
  _TMclGrowableThreadPool(int32_t minThreads, int32_t maxThreads, uint32_t timeOut,
                          TMclThreadFactory factory);
  // Starts the minimum number of threads (they need the pool as their job).
  void AfterConstruction() override;
  // Releases the jobs still queued, writing one log entry for each.
  ~_TMclGrowableThreadPool() override;

  void Shutdown() override;
  bool AddJob(const IMclThreadHandlerPtr& job) override;
  void Restart(int32_t minThreads, int32_t maxThreads, uint32_t timeOut) override;
  bool Active() override;
  int32_t QueuedJobCount() override { return FJobQueue.Count(); }
  // The body that every pool thread runs.
  void Execute(TMclThread& thread) override;

  int32_t ThreadCount();
  uint32_t TimeOut() const { return FTimeOut; }
  // Idle waits that have run out so far, whether the thread then left or
  // stayed at the minimum (for the pool's status and its tests).
  int32_t IdleTimeOutCount();

 protected:
  virtual std::unique_ptr<TMclThread> NewThread();
  // Under the pool lock: makes, registers and resumes one more thread.
  void StartThread();
  // Under the pool lock: the idle thread at a time-out leaves when the pool is
  // above its minimum and its idle unit can be withdrawn.
  bool LeaveAfterTimeOut();
  void ThreadEnded();
  // Place text of a job's exception in the log.
  virtual const char* ExecutePlace() const { return "_TMclGrowableThreadPool.ExecuteInThread"; }
  virtual void RunJob(TMclThread& thread, bool& goOn, int32_t& jobsHandled);
  // Takes the next job from the queue and runs it on thread, logging what it
  // raises; false when the job raised.
  bool RunQueuedJob(TMclThread& thread, int32_t& jobsHandled);

  std::mutex FPoolLock;
  TMclEvent FShutdownEvent;
  const uint32_t FTimeOut;
  TMclSuperDispatchQueue FJobQueue;
  TMclSemaphore FJobSemaphore;
  const int32_t FMinThreads;
  const int32_t FMaxThreads;
  int32_t FThreadCount = 0;
  int32_t FIdleTimeOuts = 0;  // under FPoolLock
  TMclThreadList FThreads;
  // Units of idle threads, so that AddJob can tell whether a new thread is needed.
  TMclSemaphore FIdleSemaphore;
  std::atomic<bool> FShutDown{false};
  TMclThreadFactory FFactory;
  // End-of-thread handles of the threads started, so that Shutdown can wait
  // until they are completely gone.
  std::vector<THandle> FThreadHandles;
};

// The inner pool with a queue.
class _TMclGrowableThreadPoolWithQueue : public _TMclGrowableThreadPool {
 public:
  _TMclGrowableThreadPoolWithQueue(int32_t minThreads, int32_t maxThreads, uint32_t timeOut,
                                   int32_t maxQueuedJobs, TMclThreadFactory factory);
  bool AddJob(const IMclThreadHandlerPtr& job) override;

 protected:
  const char* ExecutePlace() const override {
    return "_TMclGrowableThreadPoolWithQueue.ExecuteInThread";
  }
  void RunJob(TMclThread& thread, bool& goOn, int32_t& jobsHandled) override;

  // One unit per free place in the queue.
  TMclSemaphore FQueueRoom;
};

// The container of a plain pool.
class TMclGrowableThreadPool : public TkxInterfacedObject, public IPoolController {
 public:
  // The time-out is stored as at least 100000 ms.
  TMclGrowableThreadPool(int32_t minThreads, int32_t maxThreads, uint32_t timeOut, bool active);
  // Builds the inner pool when active.
  void AfterConstruction() override;
  // A container released while active shuts its pool down, so that no thread
  // is left running for ever.
  ~TMclGrowableThreadPool() override;

  void Shutdown() override;
  bool AddJob(const IMclThreadHandlerPtr& job) override;
  void Restart(int32_t minThreads, int32_t maxThreads, uint32_t timeOut) override;
  bool Active() override;
  int32_t QueuedJobCount() override;

  // The thread factory: a suspended TMclThread with no job. Descendants run the
  // pool's threads on a thread class of their own.
  virtual std::unique_ptr<TMclThread> CreateThread();

  int32_t MinThreads() const { return FMinThreads; }
  int32_t MaxThreads() const { return FMaxThreads; }
  uint32_t TimeOut() const { return FTimeOut; }
  // The inner pool (empty while inactive).
  IPoolControllerPtr InnerPool();

 protected:
  virtual IPoolControllerPtr BuildInnerPool();
  TMclThreadFactory ThreadFactory();

  int32_t FMinThreads;
  int32_t FMaxThreads;
  uint32_t FTimeOut;
  bool FActive;

 private:
  std::mutex FPoolRefLock;  // guards FPool
  IPoolControllerPtr FPool;
};

// The container of a pool with a queue.
class TMclGrowableThreadPoolWithQueue : public TMclGrowableThreadPool {
 public:
  TMclGrowableThreadPoolWithQueue(int32_t minThreads, int32_t maxThreads, uint32_t timeOut,
                                  int32_t maxQueuedJobs, bool active);
  int32_t MaxQueuedJobs() const { return FMaxQueuedJobs; }

 protected:
  IPoolControllerPtr BuildInnerPool() override;

 private:
  int32_t FMaxQueuedJobs;
};

}  // namespace kx
