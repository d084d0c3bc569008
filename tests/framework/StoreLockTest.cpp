// The store's bracket guards: each bracket is closed exactly once, also when
// the guarded work raises.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/StoreIntf.h"

namespace kx::test {
namespace {

class TRecordingSync : public TkxInterfacedObject, public virtual ISync {
 public:
  void Lock() override { Calls.push_back("Lock"); }
  void LockExclusive() override { Calls.push_back("LockExclusive"); }
  void Unlock() override { Calls.push_back("Unlock"); }
  void UnlockExclusive() override { Calls.push_back("UnlockExclusive"); }
  std::vector<std::string> Calls;
};

TEST(StoreLockTest, EachGuardClosesItsOwnBracketOnceEvenWhenTheWorkRaises) {
  auto sync = TkxInterfacedObject::Create<TRecordingSync>();
  {
    TStoreReadLock lock(sync.get());
    EXPECT_EQ(sync->Calls, std::vector<std::string>{"Lock"});
  }
  EXPECT_THROW(
      {
        TStoreWriteLock lock(sync.get());
        throw std::runtime_error("write failed");
      },
      std::runtime_error);
  EXPECT_EQ(sync->Calls,
            (std::vector<std::string>{"Lock", "Unlock", "LockExclusive", "UnlockExclusive"}));
}

}  // namespace
}  // namespace kx::test
