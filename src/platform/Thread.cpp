#include "platform/Thread.h"

namespace kx {

TThread::TThread() : FHandle(CreateEventObject(true, false)) {}

TThread::~TThread() {
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      // The thread frees itself: nothing is left to wait for.
      FThread.detach();
    } else {
      Terminate();
      FThread.join();
    }
  }
}

void TThread::Start() {
  std::unique_lock lock(FStateLock);
  if (FStarted.load(std::memory_order_relaxed))
    throw EThread("Cannot call Start on a running or suspended thread");
  FStarted.store(true, std::memory_order_release);
  FThread = std::thread(&TThread::Run, this);
  // The id is known to callers once Start returns.
  FIdKnown.wait(lock, [this] { return FThreadID.load(std::memory_order_acquire) != 0; });
}

void TThread::Terminate() {
  FTerminated.store(true, std::memory_order_release);
}

uint32_t TThread::WaitFor() {
  if (!Started()) return ReturnValue();
  WaitForSingleObject(FHandle, INFINITE);
  return ReturnValue();
}

void TThread::TerminateAndWait() {
  Terminate();
  if (Started() && ThreadID() != GetCurrentThreadId()) WaitFor();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard lock(FStateLock);
  return FFatalException;
}

TThread* TThread::FreeOnTerminate(std::unique_ptr<TThread> thread) {
  TThread* raw = thread.get();
  if (!raw) return nullptr;
  std::lock_guard lock(raw->FStateLock);
  raw->FSelf = std::move(thread);
  return raw;
}

bool TThread::FreesOnTerminate() const {
  std::lock_guard lock(FStateLock);
  return FSelf != nullptr;
}

void TThread::DoTerminate() {
  if (OnTerminate) OnTerminate(*this);
}

void TThread::Run(TThread* self) {
  {
    std::lock_guard lock(self->FStateLock);
    self->FThreadID.store(GetCurrentThreadId(), std::memory_order_release);
  }
  self->FIdKnown.notify_all();
  try {
    self->Execute();
  } catch (...) {
    std::lock_guard lock(self->FStateLock);
    self->FFatalException = std::current_exception();
  }
  try {
    self->DoTerminate();
  } catch (...) {
    std::lock_guard lock(self->FStateLock);
    if (!self->FFatalException) self->FFatalException = std::current_exception();
  }
  // The handle outlives a self-owned object: it is signalled as the very last act.
  THandle handle = self->FHandle;
  std::unique_ptr<TThread> owned;
  {
    std::lock_guard lock(self->FStateLock);
    owned = std::move(self->FSelf);
  }
  self->FFinished.store(true, std::memory_order_release);
  owned.reset();
  SetEventObject(handle);
}

}  // namespace kx
