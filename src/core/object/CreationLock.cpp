#include "core/object/CreationLock.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/StackTrace.h"

namespace kx {

namespace creationlock_detail {

int32_t CurrentThreadId() {
  static thread_local const int32_t id = static_cast<int32_t>(gettid());
  return id;
}

// The process-wide poll event: every Leave pulses it, and a waiting Enter
// sleeps on it for at most 10 ms.
class TCreationPoll {
 public:
  void Pulse() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      ++FGeneration;
    }
    FChanged.notify_all();
  }
  void Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(FMutex);
    const uint64_t seen = FGeneration;
    FChanged.wait_for(lock, timeout, [&] { return FGeneration != seen; });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  uint64_t FGeneration = 0;
};

TCreationPoll& CreationPoll() {
  static TCreationPoll poll;
  return poll;
}

}  // namespace creationlock_detail

void TkxCreationLock::Enter() {
  using creationlock_detail::CurrentThreadId;
  const int32_t self = CurrentThreadId();
  for (;;) {
    const int32_t old = State.exchange(csHeld);
    if (old == csFree) {
      Owner.store(self);
      return;
    }
    if (old == csShutDown) {
      State.store(csShutDown);
      throw ECreationLockError("singleton is shut down.");
    }
    if (Owner.load() == self)
      FatalProgrammerError(
          ECreationLockReentryError("TkxCreationLock.Enter reentry in same thread"));
    creationlock_detail::CreationPoll().Wait(std::chrono::milliseconds(10));
  }
}

void TkxCreationLock::Leave() {
  if (Owner.load() != creationlock_detail::CurrentThreadId())
    throw ECreationLockLeaveWithoutEntry("TkxCreationLock.Leave attempted by non owner");
  Owner.store(0);
  const int32_t old = State.exchange(csFree);
  if (old == csHeld) {
    creationlock_detail::CreationPoll().Pulse();
    return;
  }
  State.store(old);
  if (old == csFree) throw ECreationLockError("singleton is not acquired.");
  throw ECreationLockError("singleton is shut down.");
}

int32_t TkxCreationLock::Shutdown() {
  const int32_t old = State.exchange(csShutDown);
  if (old == csFree) {
    State.store(csFree);
    throw ECreationLockError("singleton is not acquired.");
  }
  return old;
}

std::recursive_mutex& Frame_CS() {
  static std::recursive_mutex section;
  return section;
}

void FatalProgrammerError(const std::exception& e) {
  std::string report;
  report += "Unrecoverable Fatal Application error - Programmer Please Fix!\n";
  report +=
      "An error which is deemed unacceptable by the programmers has occured. Please fix this "
      "error. See "
      "report attached.\n";
  report += "Exception class: " + ExceptionClassName(e) + "\n";
  report += "Message: " + ExceptionMessage(e) + "\n";
  report += "Process: " + std::to_string(getpid()) +
            ", thread: " + std::to_string(creationlock_detail::CurrentThreadId()) + "\n";
  report += "Call stack:\n";
  try {
    report += CurrentStackText(1);
  } catch (...) {
    report += "(not available)\n";
  }
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  // No exit handlers: the process is in a state its own code declared
  // unrecoverable, and static destructors could block on the locks it holds.
  std::_Exit(255);
}

}  // namespace kx
