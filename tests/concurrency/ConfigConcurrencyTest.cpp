// The configuration root under contention, on a real store: areas made on
// first use are made once, and the STF refresh flag has one winner.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

class TConfigConcurrency : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterConfig();
    StartDefaultFramework();
  }
  void TearDown() override {
    TFrameworkFixture::TearDown();
    ReleaseDefaultFrameworkConfig();
  }
};

TEST_F(TConfigConcurrency, AFirstUseAreaAskedForByEightThreadsIsMadeOnce) {
  IFrameworkConfigPtr root = GetFrameworkConfig();
  constexpr int Threads = 8;
  std::latch start(Threads);
  std::vector<IELSConfigPtr> seen(Threads);
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = root->GetELSConfig();
    });
  for (std::thread& t : threads) t.join();
  for (const IELSConfigPtr& area : seen) EXPECT_EQ(area, seen[0]);
}

TEST_F(TConfigConcurrency, OneOfEightRacingThreadsStartsTheSTFRefresh) {
  IServerParametersPtr server = GetFrameworkConfig()->GetServerParameters();
  constexpr int Threads = 8;
  std::latch start(Threads);
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      if (!server->ExchangeUpdatingSTF(true)) ++winners;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_TRUE(server->UpdatingSTF());
  server->SetUpdatingSTF(false);
  EXPECT_FALSE(GetFrameworkConfig()->GetServerParameters()->UpdatingSTF())
      << "one flag for every user";
}

}  // namespace
}  // namespace kx::test
