// Detects re-entry of the generated parsers on one thread (a rule action that
// would start another parse). It does not serialise threads: different threads
// may parse at the same time. Callers lock before a parse and unlock when it
// ends, also when it fails.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/threading/SyncObjs.h"
#include "platform/Interface.h"

namespace kx {

class IParserGuard : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{88D56B53-DDC4-4CEB-8B04-046680E5710A}");
  // Raises "Parsing recursion is not allowed" when the calling thread holds the guard already.
  virtual void Lock() = 0;
  // Raises "You do not have a lock on Parser!" when the calling thread does not hold it.
  virtual void Unlock() = 0;
};
using IParserGuardPtr = std::shared_ptr<IParserGuard>;

// Thread safe: the list of threads inside a parse is touched only inside the critical section.
class TParserGuard : public IParserGuard {
 public:
  void Lock() override;
  void Unlock() override;

 private:
  std::vector<uint32_t> FThreads;
  TMclCriticalSection FLock;
};

// The process-wide guard, created on first use.
IParserGuardPtr ParserGuard();

}  // namespace kx
