#include "core/threading/SyncObjs.h"

#include "platform/Thread.h"

namespace kx {

namespace {

constexpr const char* kSyncObjsUnit = "lib\\core\\kxSyncObjs";

std::string SystemErrorText(uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified.";
    case 5:
      return "Access is denied.";
    case ERROR_INVALID_HANDLE:
      return "The handle is invalid.";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect.";
    case ERROR_NOT_OWNER:
      return "Attempt to release mutex not owned by caller.";
    case ERROR_TOO_MANY_POSTS:
      return "Too many posts were made to a semaphore.";
    default:
      return "Unknown error " + std::to_string(code);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TMclKernel

uint32_t TMclKernel::WaitFor(uint32_t timeOut) {
  return WaitForSingleObject(FHandle, timeOut);
}

uint32_t TMclKernel::WaitForTwo(const TMclWaitableObject& other, bool waitAll, uint32_t timeOut) {
  const THandle pair[2] = {FHandle, other.Handle()};
  return WaitForMultipleObjects(2, pair, waitAll, timeOut);
}

void TMclKernel::CheckError() const {
  if (FLastError == ERROR_SUCCESS || FLastError == ERROR_ALREADY_EXISTS) return;
  throw EOSError(
      "System Error.  Code: " + std::to_string(FLastError) + ".\n" + SystemErrorText(FLastError),
      static_cast<int>(FLastError));
}

void TMclKernel::CheckHandle() const {
  Assert(FHandle != nullptr, "Invalid handle", kSyncObjsUnit, __LINE__);
}

void TMclKernel::Created(THandle handle) {
  FHandle = std::move(handle);
  // Unnamed objects report success; named ones report whether they already existed.
  FLastError = GetLastError();
  if (!FHandle && FLastError == ERROR_SUCCESS) FLastError = ERROR_INVALID_HANDLE;
  CheckError();
}

void TMclKernel::Opened(THandle handle) {
  FHandle = std::move(handle);
  FLastError = FHandle ? ERROR_SUCCESS : GetLastError();
  if (!FHandle && FLastError == ERROR_SUCCESS) FLastError = ERROR_INVALID_HANDLE;
  CheckError();
}

// ---------------------------------------------------------------------------
// Mutex, semaphore, event

TMclMutex::TMclMutex(bool initialOwner, const std::string& name) {
  Created(CreateMutexObject(initialOwner, name));
}

std::unique_ptr<TMclMutex> TMclMutex::Open(const std::string& name) {
  auto mutex = std::make_unique<TMclMutex>(TOpening());
  mutex->Opened(OpenMutexObject(name));
  return mutex;
}

bool TMclMutex::Release() {
  CheckHandle();
  return ReleaseMutexObject(FHandle);
}

TMclSemaphore::TMclSemaphore(int32_t initialCount, int32_t maximumCount, const std::string& name) {
  Created(CreateSemaphoreObject(initialCount, maximumCount, name));
}

std::unique_ptr<TMclSemaphore> TMclSemaphore::Open(const std::string& name) {
  auto semaphore = std::make_unique<TMclSemaphore>(TOpening());
  semaphore->Opened(OpenSemaphoreObject(name));
  return semaphore;
}

bool TMclSemaphore::Release(int32_t count) {
  CheckHandle();
  return ReleaseSemaphoreObject(FHandle, count, nullptr);
}

bool TMclSemaphore::Release(int32_t count, int32_t& previousCount) {
  CheckHandle();
  int32_t previous = 0;
  if (!ReleaseSemaphoreObject(FHandle, count, &previous)) return false;
  previousCount = previous;
  return true;
}

TMclEvent::TMclEvent(bool manualReset, bool initialState, const std::string& name) {
  Created(CreateEventObject(manualReset, initialState, name));
}

std::unique_ptr<TMclEvent> TMclEvent::Open(const std::string& name) {
  auto event = std::make_unique<TMclEvent>(TOpening());
  event->Opened(OpenEventObject(name));
  return event;
}

bool TMclEvent::SetEvent() {
  CheckHandle();
  return SetEventObject(FHandle);
}

bool TMclEvent::ResetEvent() {
  CheckHandle();
  return ResetEventObject(FHandle);
}

// ---------------------------------------------------------------------------
// Scoped locks

TMclAutoLock::TMclAutoLock(std::recursive_mutex& section)
    : FKind(TKind::CriticalSection), FSection(&section) {
  section.lock();
}

TMclAutoLock::TMclAutoLock(const TMclWaitableObject& waitable)
    : FKind(TKind::Waitable), FHandle(waitable.Handle()) {
  const uint32_t result = WaitForSingleObject(FHandle, INFINITE);
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED_0)
    throw EWaitableException("Scoped lock could not be taken, WaitResult=" +
                             std::to_string(result));
}

TMclAutoLock::TMclAutoLock(TKind kind, THandle handle) : FKind(kind), FHandle(std::move(handle)) {}

TMclAutoLock::~TMclAutoLock() {
  switch (FKind) {
    case TKind::CriticalSection:
      FSection->unlock();
      break;
    case TKind::Waitable:
    case TKind::Mutex:
      ReleaseMutexObject(FHandle);
      break;
    case TKind::Semaphore:
      ReleaseSemaphoreObject(FHandle, 1);
      break;
  }
}

IInterfacePtr MclAutoLock(TMclCriticalSection& section) {
  return std::make_shared<TMclAutoLock>(section.Section());
}

IInterfacePtr MclAutoLock(std::recursive_mutex& section) {
  return std::make_shared<TMclAutoLock>(section);
}

// ---------------------------------------------------------------------------
// Wait outcomes

TMclWaitOutcome WaitResult(uint32_t result, uint32_t count) {
  if (count == 0 || result == WAIT_NONE_YET) return TMclWaitOutcome::NoWait;
  if (result < count) return TMclWaitOutcome::Signalled;
  if (result == WAIT_TIMEOUT) return TMclWaitOutcome::TimedOut;
  if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count)
    return TMclWaitOutcome::Abandoned;
  if (result == WAIT_FAILED) return TMclWaitOutcome::Failed;
  throw EWaitableException("Invalid Call to GetWaitResult - no waits have occurred, WaitResult=" +
                           std::to_string(static_cast<int32_t>(result)));
}

TMclWaitOutcome ClassifyWait(uint32_t result, uint32_t count) {
  if (result < count) return TMclWaitOutcome::Signalled;
  if (result == WAIT_TIMEOUT) return TMclWaitOutcome::TimedOut;
  if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count)
    return TMclWaitOutcome::Abandoned;
  return TMclWaitOutcome::Failed;
}

// ---------------------------------------------------------------------------
// TMclWaitableCollection

TMclWaitableCollection::TMclWaitableCollection() = default;

TMclWaitableCollection::~TMclWaitableCollection() {
  FreeOwnedThreads();
}

void TMclWaitableCollection::Assign(const TMclWaitableCollection& source) {
  FCount = source.FCount;
  for (uint32_t i = 0; i < MAXIMUM_WAIT_OBJECTS; ++i) FHandles[i] = source.FHandles[i];
}

bool TMclWaitableCollection::AddHandle(const THandle& handle) {
  if (FCount >= MAXIMUM_WAIT_OBJECTS) return false;
  FHandles[FCount++] = handle;
  return true;
}

bool TMclWaitableCollection::AddObject(const TMclWaitableObject& waitable) {
  return AddHandle(waitable.Handle());
}

bool TMclWaitableCollection::AddThread(const TThread& thread) {
  return AddHandle(thread.Handle());
}

void TMclWaitableCollection::AddOwnedThread(std::unique_ptr<TThread> thread) {
  if (FCount >= MAXIMUM_WAIT_OBJECTS) throw Exception("Can currenly only handle 64 threads");
  Assert(thread != nullptr, "Thread must be assigned", kSyncObjsUnit, __LINE__);
  Assert(!thread->FreesOnTerminate(), "Thread must not free itself on termination", kSyncObjsUnit,
         __LINE__);
  AddHandle(thread->Handle());
  FOwnedThreads.push_back(std::move(thread));
}

uint32_t TMclWaitableCollection::WaitFor(bool waitAll, uint32_t timeOut) {
  if (FCount == 0) return WAIT_FAILED;
  FLastResult = WaitForMultipleObjects(FCount, FHandles, waitAll, timeOut);
  if (!FOwnedThreads.empty() && ClassifyWait(FLastResult, FCount) == TMclWaitOutcome::Signalled)
    FreeOwnedThreads();
  return FLastResult;
}

TMclWaitOutcome TMclWaitableCollection::WaitResult() const {
  if (FCount == 0 || FLastResult == WAIT_NONE_YET) return TMclWaitOutcome::NoWait;
  try {
    return kx::WaitResult(FLastResult, FCount);
  } catch (const EWaitableException&) {
    throw EWaitableException("Invalid Call to Collection WaitResult - no waits have occurred");
  }
}

uint32_t TMclWaitableCollection::SignalledIndex() const {
  Assert(WaitResult() == TMclWaitOutcome::Signalled, "No object was signalled", kSyncObjsUnit,
         __LINE__);
  return FLastResult;
}

void TMclWaitableCollection::Clear() {
  FCount = 0;
  for (auto& handle : FHandles) handle.reset();
  FreeOwnedThreads();
}

void TMclWaitableCollection::TerminateAll() {
  for (auto& thread : FOwnedThreads) thread->Terminate();
}

void TMclWaitableCollection::FreeOwnedThreads() {
  for (auto& thread : FOwnedThreads) thread->TerminateAndWait();
  FOwnedThreads.clear();
}

}  // namespace kx
