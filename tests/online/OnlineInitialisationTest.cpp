// The online initialisation job on the global thread pool.
#include <gtest/gtest.h>

#include <atomic>

#include "framework/FrameworkTestSupport.h"
#include "online/OnlineInitialisation.h"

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
  RegistrarRegister<IOnlineInitialisation, TFailingPart>("ANY");
  RegistrarRegister<IOnlineInitialisation, TCountingPart>("ANY");
  StartDefaultFramework();
  ASSERT_TRUE(QueueOnlineInitialisation());
  bool logged = false;
  for (int i = 0; i < 500 && !(Initialised.load() == 1 && logged); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const TLogEntry& e : TRecordingLog::Snapshot())
      logged |= e.Text == "TOnlineInitialisationDatabaseThread.Execute|web folder missing";
  }
  EXPECT_EQ(Initialised.load(), 1) << "a failing part does not stop the next one";
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace kx::test
