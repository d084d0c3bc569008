// Creation locks of lazily created singletons, the global framework critical
// section and the fatal-error exit for programming errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/Exception.h"

namespace kx {

class ECreationLockError : public Exception {
  using Exception::Exception;
};
class ECreationLockReentryError : public ECreationLockError {
  using ECreationLockError::ECreationLockError;
};
class ECreationLockLeaveWithoutEntry : public ECreationLockError {
  using ECreationLockError::ECreationLockError;
};

// The spin lock beside every lazily created singleton. A default (zero) lock
// is free, so a global lock is constant-initialised and usable before any
// constructor runs. Pattern: if the singleton is empty, take the lock
// (TkxCreationLockGuard), test again, create and store.
// Thread safe: the state changes by atomic exchange only; a waiting Enter
// sleeps at most 10 ms at a time and is woken early by any Leave.
struct TkxCreationLock {
  static constexpr int32_t csFree = 0;
  static constexpr int32_t csHeld = 1;
  static constexpr int32_t csShutDown = 2;

  std::atomic<int32_t> State{csFree};
  std::atomic<int32_t> Owner{0};  // kernel thread id of the holder; 0 when not held

  // Takes the lock, waiting while another thread holds it. Re-entry by the
  // holding thread is a programming error that ends the process
  // (FatalProgrammerError); on a shut-down lock raises ECreationLockError
  // "singleton is shut down.".
  void Enter();
  // Raises ECreationLockLeaveWithoutEntry when the caller does not hold the
  // lock (the lock stays held), ECreationLockError "singleton is not
  // acquired." or "singleton is shut down." when it was free or shut down.
  void Leave();
  // Marks the singleton as gone for good; called while the lock is held.
  // Answers the previous state; raises "singleton is not acquired." when the
  // lock was free (and leaves it free).
  int32_t Shutdown();
};

// Holds a creation lock for a scope (the try/finally of the creation
// pattern). Leaving at the end of the scope cannot fail for the holder except
// on a lock shut down meanwhile, which is then already final and is ignored.
class TkxCreationLockGuard {
 public:
  explicit TkxCreationLockGuard(TkxCreationLock& lock) : FLock(lock) { FLock.Enter(); }
  ~TkxCreationLockGuard() {
    try {
      FLock.Leave();
    } catch (const ECreationLockError&) {
    }
  }
  TkxCreationLockGuard(const TkxCreationLockGuard&) = delete;
  TkxCreationLockGuard& operator=(const TkxCreationLockGuard&) = delete;

 private:
  TkxCreationLock& FLock;
};

// The kept-object pattern over a creation lock: test the field; when empty
// take the creation lock, test again, create outside the field lock and
// store. The field stays empty after a failure, so the next call tries again.
template <class I, class TCreate>
std::shared_ptr<I> KeptService(std::mutex& fieldLock, std::shared_ptr<I>& field,
                               TkxCreationLock& creationLock, TCreate create) {
  {
    std::lock_guard guard(fieldLock);
    if (field) return field;
  }
  TkxCreationLockGuard creation(creationLock);
  {
    std::lock_guard guard(fieldLock);
    if (field) return field;
  }
  std::shared_ptr<I> created = create();
  std::lock_guard guard(fieldLock);
  field = created;
  return field;
}

// The one process-wide re-entrant critical section shared by the registrar
// and the default framework. A creation lock is always taken before it,
// never while holding it.
std::recursive_mutex& Frame_CS();

// Writes a report of the exception (class, message, thread, call stack) to
// standard error under the title "Unrecoverable Fatal Application error -
// Programmer Please Fix!" and ends the process with exit code 255.
[[noreturn]] void FatalProgrammerError(const std::exception& e);

}  // namespace kx
