#include "core/threading/ConditionMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ConcurrencyTestSupport.h"
#include "support/Exceptions.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::WaitUntil;
using testing::kWaitMs;

// A derived monitor as its users write them: state read by its own conditions,
// a shut-down flag that makes every condition true.
class TCounterMonitor : public TMclConditionMonitor {
 public:
  // Inside the monitor.
  int Value = 0;
  int Waiting = 0;
  bool ShutDown = false;
  std::vector<std::string> WakeOrder;

  // Waits (with priority) until Value >= threshold; records who woke.
  void WaitForAtLeast(int threshold, int32_t priority, const std::string& who);
  void Set(int value) {
    TMclMonitorGuard guard(*this);
    Value = value;
  }
  void SetShutDown() {
    TMclMonitorGuard guard(*this);
    ShutDown = true;
  }
  int WaitingCount() {
    TMclMonitorGuard guard(*this);
    return Waiting;
  }
};

class TAtLeast : public TMclCondition {
 public:
  TAtLeast(TCounterMonitor& monitor, int threshold) : FMonitor(monitor), FThreshold(threshold) {}
  bool Condition() override { return FMonitor.ShutDown || FMonitor.Value >= FThreshold; }

 private:
  TCounterMonitor& FMonitor;
  int FThreshold;
};

void TCounterMonitor::WaitForAtLeast(int threshold, int32_t priority, const std::string& who) {
  TMclMonitorGuard guard(*this);
  auto condition = TkxInterfacedObject::Create<TAtLeast>(*this, threshold);
  condition->SetPriority(priority);
  ++Waiting;
  WaitFor(condition);
  --Waiting;
  WakeOrder.push_back(who);
}

TEST(ConditionMonitor, LeaveWithoutWaitersReleasesTheLock) {
  TCounterMonitor monitor;
  monitor.Enter();
  monitor.Leave();
  std::atomic<bool> entered{false};
  std::thread([&] {
    monitor.Enter();
    entered = true;
    monitor.Leave();
  }).join();
  EXPECT_TRUE(entered);
}

TEST(ConditionMonitor, ATrueConditionReturnsAtOnceWithoutQueuing) {
  TCounterMonitor monitor;
  monitor.Set(5);
  monitor.WaitForAtLeast(1, 0, "self");
  EXPECT_EQ(monitor.NodeCount(), 0u);
  EXPECT_EQ(monitor.WakeOrder, std::vector<std::string>{"self"});
}

TEST(ConditionMonitor, HigherPriorityFirstThenArrivalOrder) {
  auto monitor = std::make_shared<TCounterMonitor>();
  std::vector<std::thread> threads;
  const std::vector<std::pair<std::string, int32_t>> waiters = {
      {"A", 0}, {"B", 0}, {"C", 5}, {"D", -1}};
  for (size_t i = 0; i < waiters.size(); ++i) {
    threads.emplace_back(
        [&, i] { monitor->WaitForAtLeast(1, waiters[i].second, waiters[i].first); });
    // Each waiter is queued before the next one starts.
    ASSERT_TRUE(
        WaitUntil([&] { return monitor->WaitingCount() == static_cast<int>(i + 1); }, kWaitMs));
  }
  monitor->Set(1);
  for (auto& t : threads) t.join();
  EXPECT_EQ(monitor->WakeOrder, (std::vector<std::string>{"C", "A", "B", "D"}));
}

TEST(ConditionMonitor, AFalseWaiterStaysQueuedWhileALaterTrueOneIsHandedTheLock) {
  auto monitor = std::make_shared<TCounterMonitor>();
  std::thread high([&] { monitor->WaitForAtLeast(10, 0, "needs10"); });
  ASSERT_TRUE(WaitUntil([&] { return monitor->WaitingCount() == 1; }, kWaitMs));
  std::thread low([&] { monitor->WaitForAtLeast(1, 0, "needs1"); });
  ASSERT_TRUE(WaitUntil([&] { return monitor->WaitingCount() == 2; }, kWaitMs));
  monitor->Set(1);
  low.join();
  EXPECT_EQ(monitor->WaitingCount(), 1);
  monitor->Set(10);
  high.join();
  EXPECT_EQ(monitor->WakeOrder, (std::vector<std::string>{"needs1", "needs10"}));
}

TEST(ConditionMonitor, ShutDownFlagWakesEveryWaiterInTurn) {
  auto monitor = std::make_shared<TCounterMonitor>();
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i)
    threads.emplace_back([&, i] { monitor->WaitForAtLeast(1000, 0, std::to_string(i)); });
  ASSERT_TRUE(WaitUntil([&] { return monitor->WaitingCount() == 5; }, kWaitMs));
  monitor->SetShutDown();
  for (auto& t : threads) t.join();
  EXPECT_EQ(monitor->WakeOrder.size(), 5u);
}

TEST(ConditionMonitor, SpareNodesAreReused) {
  auto monitor = std::make_shared<TCounterMonitor>();
  for (int round = 1; round <= 50; ++round) {
    std::thread waiter([&, round] { monitor->WaitForAtLeast(round, 0, "w"); });
    ASSERT_TRUE(WaitUntil([&] { return monitor->WaitingCount() == 1; }, kWaitMs));
    monitor->Set(round);
    waiter.join();
  }
  EXPECT_EQ(monitor->NodeCount(), 1u);
}

TEST(ConditionMonitor, BaseConditionMustBeOverridden) {
  auto condition = TkxInterfacedObject::Create<TMclCondition>();
  ASSERT_EQ(test::MessageOf<Exception>([&] { condition->Condition(); }),
            "You must override Condition.Condition and not call inherited");
}

// The lock passes straight to the woken waiter, so a consumer always finds the
// item its condition saw: with many producers and consumers no consumer ever
// finds the store empty after its wait, and every item is taken exactly once.
class TStoreMonitor : public TMclConditionMonitor {
 public:
  std::vector<int> Items;
  int Violations = 0;
  std::vector<int> Taken;
};

class THasItem : public TMclCondition {
 public:
  explicit THasItem(TStoreMonitor& monitor) : FMonitor(monitor) {}
  bool Condition() override { return !FMonitor.Items.empty(); }

 private:
  TStoreMonitor& FMonitor;
};

TEST(ConditionMonitor, StressHandOverGivesEachConsumerTheStateItsConditionSaw) {
  auto monitor = std::make_shared<TStoreMonitor>();
  constexpr int kProducers = 4;
  constexpr int kConsumers = 6;
  constexpr int kPerProducer = 600;
  constexpr int kTotal = kProducers * kPerProducer;
  std::atomic<int> remaining{kTotal};
  std::vector<std::thread> threads;
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      while (remaining.fetch_sub(1) > 0) {
        TMclMonitorGuard guard(*monitor);
        monitor->WaitFor(TkxInterfacedObject::Create<THasItem>(*monitor));
        if (monitor->Items.empty()) {
          ++monitor->Violations;
          continue;
        }
        monitor->Taken.push_back(monitor->Items.back());
        monitor->Items.pop_back();
      }
    });
  }
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        TMclMonitorGuard guard(*monitor);
        monitor->Items.push_back(p * kPerProducer + i);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(monitor->Violations, 0);
  ASSERT_EQ(monitor->Taken.size(), static_cast<size_t>(kTotal));
  std::sort(monitor->Taken.begin(), monitor->Taken.end());
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(monitor->Taken[i], i);
  EXPECT_LE(monitor->NodeCount(), static_cast<size_t>(kConsumers));
}

}  // namespace
}  // namespace kx
