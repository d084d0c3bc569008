// Synchronisation classes shared by the whole system: a re-entrant critical
// section, kernel objects (mutex, semaphore, event) created or opened by name, a
// scoped lock released with its last reference, the classification of raw wait
// results, and a collection of up to 64 waitable handles that can own threads.
//
// The classes add no locking of their own: they are as thread safe as the
// kernel objects and the critical section they wrap. A TMclWaitableCollection
// belongs to the one thread that fills it and waits on it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/KernelObjects.h"

namespace kx {

class TThread;

class EWaitableException : public Exception {
  using Exception::Exception;
};
class ELinkedListError : public Exception {
  using Exception::Exception;
};

// Classification of a raw wait result.
enum class TMclWaitOutcome : uint8_t { Signalled, TimedOut, Abandoned, Failed, NoWait };

// The raw result of a collection before its first wait.
constexpr uint32_t WAIT_NONE_YET = 0xFFFFFFFEu;

class TMclSyncClass : public TObject {};

class TMclWaitableObject : public TMclSyncClass {
 public:
  virtual const THandle& Handle() const = 0;
  virtual uint32_t LastError() const = 0;
};

class TMclKernel : public TMclWaitableObject {
 public:
  const THandle& Handle() const override { return FHandle; }
  uint32_t LastError() const override { return FLastError; }

  // Waits for the own handle; the raw wait result.
  uint32_t WaitFor(uint32_t timeOut);
  // Waits on (own handle, other's handle): index 0 is this object, 1 the other.
  uint32_t WaitForTwo(const TMclWaitableObject& other, bool waitAll, uint32_t timeOut);
  // Raises EOSError unless LastError is 0 or 183 (the named object existed).
  void CheckError() const;
  // Assertion that the handle is valid; made before every release, set and reset.
  void CheckHandle() const;

 protected:
  TMclKernel() = default;
  // Steps 2 to 4 of creating (named: whether a name was given) and of opening.
  void Created(THandle handle);
  void Opened(THandle handle);

  THandle FHandle;
  uint32_t FLastError = ERROR_INVALID_HANDLE;
};

class TMclMutex : public TMclKernel {
 public:
  TMclMutex(bool initialOwner, const std::string& name = {});
  static std::unique_ptr<TMclMutex> Open(const std::string& name);
  bool Release();

  // Opening goes through Open.
  struct TOpening {
   private:
    friend class TMclMutex;
    TOpening() = default;
  };
  explicit TMclMutex(TOpening) {}
};

class TMclSemaphore : public TMclKernel {
 public:
  TMclSemaphore(int32_t initialCount, int32_t maximumCount, const std::string& name = {});
  static std::unique_ptr<TMclSemaphore> Open(const std::string& name);
  bool Release(int32_t count = 1);
  // previousCount is written only when the release succeeded.
  bool Release(int32_t count, int32_t& previousCount);

  // Opening goes through Open.
  struct TOpening {
   private:
    friend class TMclSemaphore;
    TOpening() = default;
  };
  explicit TMclSemaphore(TOpening) {}
};

class TMclEvent : public TMclKernel {
 public:
  TMclEvent(bool manualReset, bool initialState, const std::string& name = {});
  static std::unique_ptr<TMclEvent> Open(const std::string& name);
  bool SetEvent();
  bool ResetEvent();

  // Opening goes through Open.
  struct TOpening {
   private:
    friend class TMclEvent;
    TOpening() = default;
  };
  explicit TMclEvent(TOpening) {}
};

// Re-entrant for the owning thread.
class TMclCriticalSection : public TMclSyncClass {
 public:
  void Enter() { FSection.lock(); }
  void Leave() { FSection.unlock(); }
  [[nodiscard]] bool TryEnter() { return FSection.try_lock(); }
  // The section itself, for std::lock_guard and the scoped lock.
  std::recursive_mutex& Section() { return FSection; }

 private:
  std::recursive_mutex FSection;
};

// A lock held while the object lives; released by kind when it is destroyed:
// leave a critical section, release a mutex, or release a semaphore by one.
// Released on the thread that created it.
class TMclAutoLock : public IInterface {
 public:
  enum class TKind : uint8_t { CriticalSection = 0, Waitable = 1, Mutex = 2, Semaphore = 3 };

  explicit TMclAutoLock(std::recursive_mutex& section);
  // Waits without time-out on the object's handle and releases it as a mutex.
  explicit TMclAutoLock(const TMclWaitableObject& waitable);
  // Takes a semaphore that the caller already holds one unit of.
  TMclAutoLock(TKind kind, THandle handle);
  ~TMclAutoLock() override;
  TMclAutoLock(const TMclAutoLock&) = delete;
  TMclAutoLock& operator=(const TMclAutoLock&) = delete;

 private:
  TKind FKind;
  THandle FHandle;
  std::recursive_mutex* FSection = nullptr;
};

// Enters the section and answers the lock; keep the answer in a local variable
// for as long as the section must be held.
[[nodiscard]] IInterfacePtr MclAutoLock(TMclCriticalSection& section);
[[nodiscard]] IInterfacePtr MclAutoLock(std::recursive_mutex& section);

// Classification of a raw wait result R over N handles; raises EWaitableException
// for a result that fits no outcome.
TMclWaitOutcome WaitResult(uint32_t result, uint32_t count);
// The short form: never raises; anything unexpected is Failed.
TMclWaitOutcome ClassifyWait(uint32_t result, uint32_t count);
inline bool IsWaitTimeout(uint32_t result) {
  return result == WAIT_TIMEOUT;
}

class TMclWaitableCollection : public TObject {
 public:
  TMclWaitableCollection();
  // Frees the owned threads (a running one is asked to end and waited for).
  ~TMclWaitableCollection() override;
  TMclWaitableCollection(const TMclWaitableCollection&) = delete;
  TMclWaitableCollection& operator=(const TMclWaitableCollection&) = delete;

  // Copies the count and the handles of another collection (not its threads).
  void Assign(const TMclWaitableCollection& source);
  // False when 64 handles are held.
  bool AddHandle(const THandle& handle);
  bool AddObject(const TMclWaitableObject& waitable);
  bool AddThread(const TThread& thread);
  // Takes ownership of a thread; raises "Can currenly only handle 64 threads" when full.
  void AddOwnedThread(std::unique_ptr<TThread> thread);
  // -1 (WAIT_FAILED) at once when empty; otherwise the raw result of waiting on
  // all held handles. A signalled wait frees the owned threads.
  uint32_t WaitFor(bool waitAll, uint32_t timeOut);
  TMclWaitOutcome WaitResult() const;
  // The index of the handle that fired; asserts that the outcome is Signalled.
  uint32_t SignalledIndex() const;
  void Clear();
  // Asks every owned thread to terminate.
  void TerminateAll();
  uint32_t Count() const { return FCount; }

 private:
  void FreeOwnedThreads();

  uint32_t FCount = 0;
  THandle FHandles[MAXIMUM_WAIT_OBJECTS];
  uint32_t FLastResult = WAIT_NONE_YET;
  std::vector<std::unique_ptr<TThread>> FOwnedThreads;
};

}  // namespace kx
