// The platform's thread class: a thread object whose body is the virtual
// Execute, created running or suspended, with a termination flag that the body
// watches, a waitable handle and an optional self-ownership (free on terminate).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Interface.h"
#include "platform/KernelObjects.h"

namespace kx {

class EThread : public Exception {
  using Exception::Exception;
};

// Thread safety: Start, Terminate, Terminated, WaitFor, Finished and ThreadID may
// be called from any thread. The object must not be destroyed by another thread
// while the thread frees itself (see FreeOnTerminate).
class TThread : public TObject {
 public:
  // Threads are created suspended: Start runs the body. (A body started from the
  // base constructor could run before the derived object is complete.)
  TThread();
  // A thread that still runs is asked to terminate and waited for. The body is
  // a virtual of the derived class: an owner that destroys a running thread
  // calls TerminateAndWait first (or the derived destructor does), so that the
  // body never runs on a half-destroyed object.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread; raises EThread when it was started before.
  void Start();
  void Resume() { Start(); }
  // Sets the termination flag; the body decides when to stop.
  virtual void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // Waits until the body has returned; answers ReturnValue. A thread that was
  // never started is not waited for.
  uint32_t WaitFor();
  // Terminate, then WaitFor a thread that was started (not on the thread itself).
  void TerminateAndWait();
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  bool Started() const { return FStarted.load(std::memory_order_acquire); }
  // The kernel thread id; 0 until the thread has started.
  uint32_t ThreadID() const { return FThreadID.load(std::memory_order_acquire); }
  // Manual-reset event, set once the thread has ended (for waitable collections).
  const THandle& Handle() const { return FHandle; }
  uint32_t ReturnValue() const { return FReturnValue.load(std::memory_order_acquire); }
  // The exception that escaped Execute, if any.
  std::exception_ptr FatalException() const;
  // Called on the thread after Execute (also after it raised), before Finished.
  std::function<void(TThread& sender)> OnTerminate;

  // Hands the object to its own thread, which destroys it once the body has
  // returned. Answers the object for the caller's further (non-owning) use, which
  // must end before the thread can finish. Set it before the thread starts, or
  // the thread may already have ended and the object would never be freed.
  static TThread* FreeOnTerminate(std::unique_ptr<TThread> thread);
  bool FreesOnTerminate() const;

 protected:
  virtual void Execute() = 0;
  // Runs OnTerminate.
  virtual void DoTerminate();
  void SetReturnValue(uint32_t value) { FReturnValue.store(value, std::memory_order_release); }

 private:
  static void Run(TThread* self);

  std::thread FThread;
  THandle FHandle;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FStarted{false};
  std::atomic<uint32_t> FThreadID{0};
  std::atomic<uint32_t> FReturnValue{0};
  mutable std::mutex FStateLock;
  std::condition_variable FIdKnown;
  std::exception_ptr FFatalException;
  std::unique_ptr<TThread> FSelf;  // set while the thread owns itself
};

}  // namespace kx
