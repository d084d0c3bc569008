// Fixed pools of expensive reusable objects (pooled items: database
// connections, worker objects). A caller locks an item, uses it on its own
// thread and unlocks it; an item that failed is marked broken and causes the
// idle items to be rebuilt. Every item records who locked and unlocked it, when
// and from where, so that a pool can describe itself when it is exhausted.
//
// Thread safety: the manager's item list is guarded by its own lock. The
// semaphore of a TSemaphoreQueue bounds the number of concurrent users to the
// pool size before that lock is taken, so Lock never waits while holding it.
// An item is used by the one thread that locked it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/threading/SyncObjs.h"
#include "platform/DateTime.h"

namespace kx {

class TStrings;

class ESemaphoreError : public Exception {
  using Exception::Exception;
};

class TPooledItem : public TObject {
 public:
  // index: the item's position in the pool.
  explicit TPooledItem(int32_t index);

  // Records the lock or unlock (time, thread, call stack, counter).
  virtual void SetInUse(bool value);

  bool InUse() const { return FInUse; }
  int32_t Generation() const { return FGeneration; }
  void SetGeneration(int32_t value) { FGeneration = value; }
  // Set by the item's user when the resource failed.
  bool Broken() const { return FBroken; }
  void SetBroken(bool value) { FBroken = value; }
  int32_t Index() const { return FIndex; }
  TDateTime Created() const { return FCreated; }
  TDateTime LastUsed() const { return FLastUsed; }
  int32_t LockCounter() const { return FLockCounter; }
  uint32_t LockingThread() const { return FLockingThread; }
  uint32_t UnlockingThread() const { return FUnlockingThread; }
  TDateTime LockTime() const { return FLockTime; }
  TDateTime UnlockTime() const { return FUnlockTime; }
  const std::vector<void*>& LockStack() const { return FLockStack; }
  const std::vector<void*>& UnlockStack() const { return FUnlockStack; }

 private:
  bool FInUse = false;
  int32_t FGeneration = 0;
  bool FBroken = false;
  int32_t FIndex;
  TDateTime FCreated;
  uint32_t FLockingThread = 0;
  uint32_t FUnlockingThread = 0;
  TDateTime FLastUsed;
  int32_t FLockCounter = 0;
  std::vector<void*> FLockStack;
  TDateTime FLockTime = 0;
  std::vector<void*> FUnlockStack;
  TDateTime FUnlockTime = 0;
};

// The item class of a pool: its name (for Describe) and how to make an item.
struct TPooledItemClass {
  std::string Name;
  std::function<std::unique_ptr<TPooledItem>(int32_t index)> Create;
};

template <class T>
TPooledItemClass PooledItemClass() {
  return {ClassNameOfType(typeid(T)), [](int32_t index) { return std::make_unique<T>(index); }};
}

class TFixedPoolMgr : public TObject {
 public:
  // createAll: fill the pool with maxSize idle items at once.
  TFixedPoolMgr(TPooledItemClass itemClass, int32_t maxSize, bool createAll);
  // Sets the shutting-down flag and frees every item.
  ~TFixedPoolMgr() override;

  // An item marked in use (see the class comment for the rules).
  TPooledItem* Lock();
  // Marks the item idle; held tells whether the pool held it in use (an item
  // that is not the pool's, or not in use, changes nothing). A broken item
  // retires every idle item, itself included, and raises the generation.
  // held is set before anything that could raise.
  void Unlock(TPooledItem* item, bool& held);
  bool Unlock(TPooledItem* item) {
    bool held = false;
    Unlock(item, held);
    return held;
  }
  int32_t InUseCount();
  // Frees the items from the last to the first; an item in use raises
  // EHL7PoolShutdownErorrConnectionInUse "Server still busy - try again later".
  void Shutdown();
  void RetireIdle();
  void FreeIdleOlderThan(int32_t seconds);
  void Describe(TStrings& lines);

  int32_t MaxSize();
  int32_t Count();
  int32_t CurrentGeneration();

 private:
  std::unique_ptr<TPooledItem> NewItem(int32_t index);
  void PurgeLocked();

  std::mutex FLock;
  std::vector<std::unique_ptr<TPooledItem>> FItems;
  int32_t FMaxSize;
  TPooledItemClass FItemClass;
  int32_t FGeneration = 1;
  bool FShuttingDown = false;
  bool FPurgeNeeded = false;
};

// An operating-system semaphore whose initial and maximum counts are the pool size.
class TkxSemaphore : public TObject {
 public:
  TkxSemaphore(int32_t size, uint32_t timeOut);
  // Raises ESemaphoreError "The time out was reached while waiting for a
  // semaphore resource." unless the wait is signalled.
  virtual void Acquire();
  virtual void Release();

 private:
  TMclSemaphore FSemaphore;
  uint32_t FTimeOut;
};

class TSemaphoreQueue : public TObject {
 public:
  // name: when not empty, a named mutex of that name is the write lock, shared
  // by every pool of that name (also in other processes).
  TSemaphoreQueue(TPooledItemClass itemClass, int32_t size, uint32_t timeOut,
                  const std::string& name = {});
  ~TSemaphoreQueue() override;

  // Waits for a free place (up to the time-out), then locks an item. Every
  // failure after the place was taken gives the place back.
  TPooledItem* Lock();
  // The write lock (at most 5000 ms), then as Lock; a failing Lock gives the
  // write lock back.
  TPooledItem* LockForWrite();
  // Gives the item back, and its place only when the pool held it in use.
  void Unlock(TPooledItem* item);
  // As Unlock, then releases the write lock.
  void UnlockWrite(TPooledItem* item);
  void Shutdown();
  void RetireIdle();

  TFixedPoolMgr& Manager() { return *FManager; }

 private:
  void CheckRunning();

  std::unique_ptr<TkxSemaphore> FSemaphore;
  std::unique_ptr<TFixedPoolMgr> FManager;
  std::atomic<bool> FShutDown{false};
  std::atomic<bool> FDestroyed{false};
  std::string FName;
  std::unique_ptr<TMclMutex> FWriteLock;
};

}  // namespace kx
