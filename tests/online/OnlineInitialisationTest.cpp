// The online initialisation job on the global thread pool.
#include <gtest/gtest.h>

#include <atomic>

#include "framework/FrameworkTestSupport.h"
#include "online/OnlineInitialisation.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

std::atomic<int> Initialised{0};

class TCountingPart : public TkxInterfacedObject, public virtual IOnlineInitialisation {
 public:
  void InitialiseOnline() override { ++Initialised; }
};

class TFailingPart : public TkxInterfacedObject, public virtual IOnlineInitialisation {
 public:
  void InitialiseOnline() override { throw Exception("web folder missing"); }
};

using TOnlineInitialisationTest = TFrameworkFixture;

TEST_F(TOnlineInitialisationTest, EveryRegisteredPartRunsOnThePoolAndAFailureIsLogged) {
  Initialised = 0;  // also when the test runs again in the same process
  RegistrarRegister<IOnlineInitialisation, TFailingPart>("ANY");
  RegistrarRegister<IOnlineInitialisation, TCountingPart>("ANY");
  StartDefaultFramework();
  ASSERT_TRUE(QueueOnlineInitialisation());
  bool logged = false;
  WaitUntil([&] {
    for (const TLogEntry& e : TRecordingLog::Snapshot())
      logged |= e.Text == "TOnlineInitialisationDatabaseThread.Execute|web folder missing";
    return Initialised.load() == 1 && logged;
  });
  EXPECT_EQ(Initialised.load(), 1) << "a failing part does not stop the next one";
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace kx::test
