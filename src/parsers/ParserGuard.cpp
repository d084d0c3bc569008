#include "parsers/ParserGuard.h"

#include <algorithm>
#include <mutex>

#include "platform/KernelObjects.h"

namespace kx {

void TParserGuard::Lock() {
  const uint32_t self = GetCurrentThreadId();
  {
    std::lock_guard guard(FLock.Section());
    if (std::find(FThreads.begin(), FThreads.end(), self) == FThreads.end()) {
      FThreads.push_back(self);
      return;
    }
  }
  throw Exception("Parsing recursion is not allowed");
}

void TParserGuard::Unlock() {
  const uint32_t self = GetCurrentThreadId();
  {
    std::lock_guard guard(FLock.Section());
    auto it = std::find(FThreads.begin(), FThreads.end(), self);
    if (it != FThreads.end()) {
      FThreads.erase(it);
      return;
    }
  }
  throw Exception("You do not have a lock on Parser!");
}

IParserGuardPtr ParserGuard() {
  // Created once, thread safe, on first use; lives until the program ends.
  static const IParserGuardPtr guard = std::make_shared<TParserGuard>();
  return guard;
}

}  // namespace kx
