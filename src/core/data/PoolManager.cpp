#include "core/data/PoolManager.h"

#include "core/errors/ExceptionFactory.h"
#include "platform/StackTrace.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kPoolManUnit = "lib\\core\\kxPoolMan";
// Call-stack snapshots: 21 return addresses after the 5 innermost frames.
constexpr int kSnapshotSkip = 5;
constexpr int kSnapshotDepth = 21;

}  // namespace

// ---------------------------------------------------------------------------
// TPooledItem

TPooledItem::TPooledItem(int32_t index) : FIndex(index), FCreated(Now()), FLastUsed(FCreated) {}

void TPooledItem::SetInUse(bool value) {
  const TDateTime now = Now();
  if (value) {
    FLockStack = CaptureStackAddresses(kSnapshotSkip, kSnapshotDepth);
    ++FLockCounter;
    FLockTime = now;
    FLockingThread = GetCurrentThreadId();
  } else if (FInUse) {
    FUnlockStack = CaptureStackAddresses(kSnapshotSkip, kSnapshotDepth);
    FUnlockTime = now;
    FUnlockingThread = GetCurrentThreadId();
  }
  FLastUsed = now;
  FInUse = value;
}

// ---------------------------------------------------------------------------
// TFixedPoolMgr

TFixedPoolMgr::TFixedPoolMgr(TPooledItemClass itemClass, int32_t maxSize, bool createAll)
    : FMaxSize(maxSize), FItemClass(std::move(itemClass)) {
  Assert(static_cast<bool>(FItemClass.Create), "No  type for Pool to create", kPoolManUnit,
         __LINE__);
  if (createAll) {
    for (int32_t i = 0; i < FMaxSize; ++i) FItems.push_back(NewItem(i));
  }
}

TFixedPoolMgr::~TFixedPoolMgr() {
  std::lock_guard guard(FLock);
  FShuttingDown = true;
  FItems.clear();
}

std::unique_ptr<TPooledItem> TFixedPoolMgr::NewItem(int32_t index) {
  std::unique_ptr<TPooledItem> item = FItemClass.Create(index);
  item->SetGeneration(FGeneration);
  return item;
}

void TFixedPoolMgr::PurgeLocked() {
  FPurgeNeeded = false;
  ++FGeneration;
  std::erase_if(FItems, [](const std::unique_ptr<TPooledItem>& item) { return !item->InUse(); });
}

TPooledItem* TFixedPoolMgr::Lock() {
  std::lock_guard guard(FLock);
  if (FShuttingDown)
    ExceptionFactory().RaiseError<EHL7PoolUnableToLockConnectionShuttingDown>(
        this, "Database pool shutting down, cannot lock pool item");
  if (FPurgeNeeded) PurgeLocked();
  for (auto& slot : FItems) {
    TPooledItem* item = slot.get();
    if (item->Broken() || item->InUse()) continue;
    item->SetInUse(true);
    if (item->Generation() != FGeneration) {
      // Made in an older generation: replaced in the same place.
      const int32_t index = item->Index();
      slot.reset();
      slot = NewItem(index);
      slot->SetInUse(true);
    }
    return slot.get();
  }
  if (FPurgeNeeded) PurgeLocked();
  if (static_cast<int32_t>(FItems.size()) >= FMaxSize)
    ExceptionFactory().RaiseError<EHL7PoolOverflow>(this, "Pool is at maximum size");
  FItems.push_back(NewItem(static_cast<int32_t>(FItems.size())));
  FItems.back()->SetInUse(true);
  return FItems.back().get();
}

void TFixedPoolMgr::Unlock(TPooledItem* item, bool& held) {
  held = false;
  std::lock_guard guard(FLock);
  if (FShuttingDown) return;
  for (auto& slot : FItems) {
    if (slot.get() != item) continue;
    held = item->InUse();
    if (!held) break;
    item->SetInUse(false);
    if (item->Broken()) FPurgeNeeded = true;
    break;
  }
  if (FPurgeNeeded) PurgeLocked();
}

int32_t TFixedPoolMgr::InUseCount() {
  std::lock_guard guard(FLock);
  int32_t count = 0;
  for (auto& item : FItems) count += item->InUse() ? 1 : 0;
  return count;
}

void TFixedPoolMgr::Shutdown() {
  std::lock_guard guard(FLock);
  while (!FItems.empty()) {
    if (FItems.back()->InUse())
      ExceptionFactory().RaiseError<EHL7PoolShutdownErorrConnectionInUse>(
          this, "Server still busy - try again later");
    FItems.pop_back();
    --FMaxSize;
  }
  FMaxSize = 0;
}

void TFixedPoolMgr::RetireIdle() {
  std::lock_guard guard(FLock);
  ++FGeneration;
  std::erase_if(FItems, [](const std::unique_ptr<TPooledItem>& item) { return !item->InUse(); });
}

void TFixedPoolMgr::FreeIdleOlderThan(int32_t seconds) {
  std::lock_guard guard(FLock);
  const TDateTime now = Now();
  std::erase_if(FItems, [&](const std::unique_ptr<TPooledItem>& item) {
    return !item->InUse() && (seconds == 0 || SecondsBetween(now, item->LastUsed()) > seconds);
  });
}

int32_t TFixedPoolMgr::MaxSize() {
  std::lock_guard guard(FLock);
  return FMaxSize;
}

int32_t TFixedPoolMgr::Count() {
  std::lock_guard guard(FLock);
  return static_cast<int32_t>(FItems.size());
}

int32_t TFixedPoolMgr::CurrentGeneration() {
  std::lock_guard guard(FLock);
  return FGeneration;
}

void TFixedPoolMgr::Describe(TStrings& lines) {
  std::lock_guard guard(FLock);
  int32_t inUse = 0;
  for (auto& item : FItems) inUse += item->InUse() ? 1 : 0;
  lines.Add(Format("Pool type = %s", {FItemClass.Name}));
  lines.Add(Format("Maximum pool size = %d", {FMaxSize}));
  lines.Add(Format("Pooled Items in Use %d/%d (current pool size).",
                   {inUse, static_cast<int>(FItems.size())}));
  lines.Add("");
  const TDateTime now = Now();
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TPooledItem& item = *FItems[i];
    std::string text = item.InUse() ? "In Use" : "Available";
    if (item.Broken()) text += ", Broken";
    text += ", Last Used: " + DateTimeToStr(item.LastUsed());
    const TDateTime lockEnd = item.InUse() ? now : item.UnlockTime();
    text += Format(", Lock Duration: %d msecs",
                   {static_cast<long long>(MilliSecondsBetween(lockEnd, item.LockTime()))});
    text += Format(", Lock counter: %d", {item.LockCounter()});
    text += std::string(sLineBreak);
    if (item.InUse()) {
      text += Format("Locking Thread Id: $%x (%d)", {item.LockingThread(), item.LockingThread()});
    } else {
      text += Format("Last locking Thread Id: $%x (%d) at %s",
                     {item.LockingThread(), item.LockingThread(), DateTimeToStr(item.LockTime())});
    }
    if (!item.LockStack().empty()) {
      text += std::string(sLineBreak) + (item.InUse() ? "  Lock stack: " : "  Last lock stack: ");
      text += StackAddressesText(item.LockStack());
    }
    text += std::string(sLineBreak);
    if (item.UnlockTime() != 0) {
      text += std::string(sLineBreak) + Format("Last unlocking Thread Id: $%x (%d) at %s",
                                               {item.UnlockingThread(), item.UnlockingThread(),
                                                DateTimeToStr(item.UnlockTime())});
      if (!item.UnlockStack().empty())
        text += std::string(sLineBreak) +
                "  Last unlock stack: " + StackAddressesText(item.UnlockStack());
    }
    lines.Add("  - - - - - - - - - - - - - - - - -");
    lines.Add(Format("Item %d: %s", {static_cast<int>(i), text}) + std::string(sLineBreak));
  }
}

// ---------------------------------------------------------------------------
// TkxSemaphore

TkxSemaphore::TkxSemaphore(int32_t size, uint32_t timeOut)
    : FSemaphore(size, size), FTimeOut(timeOut) {}

void TkxSemaphore::Acquire() {
  if (FSemaphore.WaitFor(FTimeOut) != WAIT_OBJECT_0)
    throw ESemaphoreError("The time out was reached while waiting for a semaphore resource.");
}

void TkxSemaphore::Release() {
  FSemaphore.Release(1);
}

// ---------------------------------------------------------------------------
// TSemaphoreQueue

TSemaphoreQueue::TSemaphoreQueue(TPooledItemClass itemClass, int32_t size, uint32_t timeOut,
                                 const std::string& name)
    : FSemaphore(std::make_unique<TkxSemaphore>(size, timeOut)),
      FManager(std::make_unique<TFixedPoolMgr>(std::move(itemClass), size, false)),
      FName(name) {
  if (name.empty()) return;
  try {
    FWriteLock = std::make_unique<TMclMutex>(false, name);
  } catch (const std::exception&) {
    ExceptionFactory().RaiseError<EHL7PoolError>(this, "Could not create write lock: " + name);
  }
}

TSemaphoreQueue::~TSemaphoreQueue() {
  FDestroyed = true;
}

void TSemaphoreQueue::CheckRunning() {
  if (FShutDown || FDestroyed)
    ExceptionFactory().RaiseError<EHL7PoolShutdownError>(
        this, "Server shutting down! - no new connections available");
}

TPooledItem* TSemaphoreQueue::Lock() {
  CheckRunning();
  bool placeTaken = false;
  try {
    FSemaphore->Acquire();
    placeTaken = true;
    return FManager->Lock();
  } catch (const std::exception& e) {
    if (placeTaken) FSemaphore->Release();
    ExceptionFactory().RaiseError<EHL7PoolOverflow>(this, ExceptionMessage(e));
  }
}

TPooledItem* TSemaphoreQueue::LockForWrite() {
  CheckRunning();
  if (FWriteLock) {
    const uint32_t result = FWriteLock->WaitFor(5000);
    if (result == WAIT_TIMEOUT)
      ExceptionFactory().RaiseError<EHL7PoolOverflow>(this, "Unable to get write lock");
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED_0)
      ExceptionFactory().RaiseError<EHL7PoolError>(
          this,
          "Could not acquire write lock: " + FName + " Error: " + std::to_string(GetLastError()));
  }
  try {
    return Lock();
  } catch (...) {
    if (FWriteLock) FWriteLock->Release();
    throw;
  }
}

void TSemaphoreQueue::Unlock(TPooledItem* item) {
  if (FDestroyed) return;
  bool held = false;
  try {
    FManager->Unlock(item, held);
  } catch (...) {
    // The item was given back before the failure: so is its place.
    if (held) FSemaphore->Release();
    throw;
  }
  if (held) FSemaphore->Release();
}

void TSemaphoreQueue::UnlockWrite(TPooledItem* item) {
  try {
    Unlock(item);
  } catch (...) {
    if (FWriteLock) FWriteLock->Release();
    throw;
  }
  if (FWriteLock) FWriteLock->Release();
}

void TSemaphoreQueue::Shutdown() {
  FShutDown = true;
  FManager->Shutdown();
}

void TSemaphoreQueue::RetireIdle() {
  FManager->RetireIdle();
}

}  // namespace kx
