#include "core/threading/GrowableThreadPool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "ConcurrencyTestSupport.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::WaitUntil;
using testing::kWaitMs;
using testing::TScopedRecorder;

// Runs until its gate opens; counts starts and ends.
class TGatedJob : public TMclThreadHandler {
 public:
  TGatedJob(TMclEvent& gate, std::atomic<int>& started, std::atomic<int>& finished)
      : FGate(gate), FStarted(started), FFinished(finished) {}
  void Execute(TMclThread&) override {
    ++FStarted;
    FGate.WaitFor(30000);
    ++FFinished;
  }

 private:
  TMclEvent& FGate;
  std::atomic<int>& FStarted;
  std::atomic<int>& FFinished;
};

class TThreadIdJob : public TMclThreadHandler {
 public:
  TThreadIdJob(std::atomic<uint32_t>& ranOn, bool raise) : FRanOn(ranOn), FRaise(raise) {}
  void Execute(TMclThread& thread) override {
    FRanOn = thread.ThreadID();
    if (FRaise) throw EConvertError("bad job");
  }

 private:
  std::atomic<uint32_t>& FRanOn;
  bool FRaise;
};

// Marks its slot each time it runs.
class TSlotJob : public TMclThreadHandler {
 public:
  TSlotJob(std::vector<std::atomic<int>>& runs, int slot) : FRuns(runs), FSlot(slot) {}
  void Execute(TMclThread&) override { FRuns[FSlot].fetch_add(1); }

 private:
  std::vector<std::atomic<int>>& FRuns;
  int FSlot;
};

struct TGate {
  TMclEvent Event{true, false};
  std::atomic<int> Started{0};
  std::atomic<int> Finished{0};
  IMclThreadHandlerPtr Job() {
    return TkxInterfacedObject::Create<TGatedJob>(Event, Started, Finished);
  }
};

// Adds jobs one at a time, each waiting until it runs: a pool with a queue
// judges from its idle threads whether to grow, and a thread that has not yet
// picked up the previous job still counts as idle.
template <class Pool>
void AddRunning(Pool& pool, TGate& gate, int count) {
  for (int i = 0; i < count; ++i) {
    const int before = gate.Started;
    ASSERT_TRUE(pool.AddJob(gate.Job()));
    ASSERT_TRUE(WaitUntil([&] { return gate.Started == before + 1; }, kWaitMs));
  }
}

template <class Pool, class... Args>
std::shared_ptr<Pool> MakeInnerPool(Args... args) {
  return TkxInterfacedObject::Create<Pool>(args..., nullptr);
}

TEST(GrowableThreadPool, ContainerRaisesTheTimeOutToTheMinimumAndIsInactiveWithoutPool) {
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPool>(1, 2, 20000, false);
  EXPECT_EQ(pool->TimeOut(), 100000u);
  EXPECT_FALSE(pool->Active());
  EXPECT_EQ(pool->QueuedJobCount(), 0);
  TGate gate;
  EXPECT_THROW((void)pool->AddJob(gate.Job()), EAssertionFailed);
}

TEST(GrowableThreadPool, InnerPoolAnswersOnlyThePoolOperations) {
  auto pool = MakeInnerPool<_TMclGrowableThreadPool>(0, 1, 1000u);
  EXPECT_THROW(pool->Restart(1, 1, 1), EMclPoolError);
  EXPECT_THROW(pool->Active(), EMclPoolError);
  pool->Shutdown();
}

TEST(GrowableThreadPool, PlainPoolRefusesWhenEveryThreadIsBusyAtTheMaximum) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPool>(1, 2, 100000, true);
  TGate gate;
  ASSERT_TRUE(pool->AddJob(gate.Job()));
  ASSERT_TRUE(pool->AddJob(gate.Job()));
  ASSERT_TRUE(WaitUntil([&] { return gate.Started == 2; }, kWaitMs));
  EXPECT_FALSE(pool->AddJob(gate.Job()));
  gate.Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return gate.Finished == 2; }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return pool->AddJob(gate.Job()); }, kWaitMs));
  pool->Shutdown();
}

TEST(GrowableThreadPool, PoolWithQueueKeepsTheJobUntilAThreadIsFree) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(1, 2, 100000, 10, true);
  TGate gate;
  AddRunning(*pool, gate, 2);
  ASSERT_TRUE(pool->AddJob(gate.Job()));
  EXPECT_EQ(pool->QueuedJobCount(), 1);
  gate.Event.SetEvent();
  EXPECT_TRUE(WaitUntil([&] { return gate.Finished == 3; }, kWaitMs));
  pool->Shutdown();
}

TEST(GrowableThreadPool, QueueRoomIsTheLargerOfMaxQueuedJobsAndMaxThreads) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(1, 20, 100000, 10, true);
  TGate gate;
  AddRunning(*pool, gate, 20);
  int accepted = 0;
  while (accepted < 100 && pool->AddJob(gate.Job())) ++accepted;
  EXPECT_EQ(accepted, 20);
  gate.Event.SetEvent();
  EXPECT_TRUE(WaitUntil([&] { return gate.Finished == 40; }, kWaitMs));
  pool->Shutdown();
}

TEST(GrowableThreadPool, FailingJobIsLoggedAndTheSameThreadRunsTheNextOne) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(1, 1, 100000, 10, true);
  std::atomic<uint32_t> first{0};
  std::atomic<uint32_t> second{0};
  ASSERT_TRUE(pool->AddJob(TkxInterfacedObject::Create<TThreadIdJob>(first, true)));
  ASSERT_TRUE(WaitUntil([&] { return first != 0; }, kWaitMs));
  ASSERT_TRUE(pool->AddJob(TkxInterfacedObject::Create<TThreadIdJob>(second, false)));
  ASSERT_TRUE(WaitUntil([&] { return second != 0; }, kWaitMs));
  EXPECT_EQ(first.load(), second.load());
  pool->Shutdown();
  auto exceptions = recorder->EntriesOf("Exception");
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0].Message, "_TMclGrowableThreadPoolWithQueue.ExecuteInThread");
  EXPECT_EQ(exceptions[0].ExceptionClass, "EConvertError");
  EXPECT_EQ(exceptions[0].Details, "bad job");
}

TEST(GrowableThreadPool, PlainPoolLogsAFailingJobAndEndsItsThread) {
  TScopedRecorder recorder;
  auto pool = MakeInnerPool<_TMclGrowableThreadPool>(0, 2, 100000u);
  std::atomic<uint32_t> ranOn{0};
  ASSERT_TRUE(pool->AddJob(TkxInterfacedObject::Create<TThreadIdJob>(ranOn, true)));
  ASSERT_TRUE(WaitUntil([&] { return pool->ThreadCount() == 0; }, kWaitMs));
  auto exceptions = recorder->EntriesOf("Exception");
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0].Message, "_TMclGrowableThreadPool.ExecuteInThread");
  pool->Shutdown();
}

TEST(GrowableThreadPool, ShutdownRefusesNewJobsAndLogsEveryQueuedJobItDrops) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(1, 1, 100000, 10, true);
  TGate gate;
  ASSERT_TRUE(pool->AddJob(gate.Job()));
  ASSERT_TRUE(WaitUntil([&] { return gate.Started == 1; }, kWaitMs));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool->AddJob(gate.Job()));
  IPoolControllerPtr inner = pool->InnerPool();
  // The gate opens once Shutdown waits for the running job.
  const uint32_t shuttingDown = GetCurrentThreadId();
  std::thread opener([&] {
    EXPECT_TRUE(test::WaitUntilBlocked(shuttingDown, kWaitMs)) << "Shutdown waits for the job";
    gate.Event.SetEvent();
  });
  pool->Shutdown();
  opener.join();
  EXPECT_FALSE(inner->AddJob(gate.Job()));
  inner.reset();  // the last reference: the queued jobs go
  EXPECT_EQ(gate.Started, 1) << "queued jobs never run after shutdown";
  auto dropped = recorder->EntriesOf("Log");
  ASSERT_EQ(dropped.size(), 3u);
  for (auto& entry : dropped) {
    EXPECT_EQ(entry.Level, 2);
    EXPECT_EQ(entry.Message, "Queued job dropped at thread pool shutdown");
    EXPECT_EQ(entry.Details, "TGatedJob");
  }
  EXPECT_FALSE(pool->Active());
}

TEST(GrowableThreadPool, EachThreadLogsHowManyJobsItHandled) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(1, 1, 100000, 10, true);
  std::vector<std::atomic<int>> runs(3);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(pool->AddJob(TkxInterfacedObject::Create<TSlotJob>(runs, i)));
  ASSERT_TRUE(WaitUntil([&] { return runs[2] == 1; }, kWaitMs));
  pool->Shutdown();
  auto values = recorder->EntriesOf("LogValue");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].Level, 3);
  EXPECT_TRUE(values[0].Message.starts_with("ThreadID: ")) << values[0].Message;
  EXPECT_TRUE(values[0].Message.ends_with(" finished - Jobs Handled")) << values[0].Message;
  EXPECT_EQ(values[0].Details, "3");
}

// A thread that survives idle time-outs at the minimum must not be counted as
// more than one idle thread: a job that arrives while it is busy gets a new
// thread instead of waiting behind the busy one.
template <class Pool>
void CheckIdleCountSurvivesTimeOutsAtTheMinimum(std::shared_ptr<Pool> pool) {
  TGate busy;
  ASSERT_TRUE(pool->AddJob(busy.Job()));
  ASSERT_TRUE(WaitUntil([&] { return busy.Started == 1; }, kWaitMs));
  busy.Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return busy.Finished == 1; }, kWaitMs));
  const int32_t timeOutsBefore = pool->IdleTimeOutCount();
  ASSERT_TRUE(WaitUntil([&] { return pool->IdleTimeOutCount() >= timeOutsBefore + 5; }, kWaitMs))
      << "several idle time-outs at the minimum";
  ASSERT_EQ(pool->ThreadCount(), 1);
  TGate blocker;
  ASSERT_TRUE(pool->AddJob(blocker.Job()));
  ASSERT_TRUE(WaitUntil([&] { return blocker.Started == 1; }, kWaitMs));
  TGate next;
  ASSERT_TRUE(pool->AddJob(next.Job()));
  EXPECT_TRUE(WaitUntil([&] { return next.Started == 1; }, 2000))
      << "the second job waited behind the first";
  EXPECT_EQ(pool->ThreadCount(), 2);
  blocker.Event.SetEvent();
  next.Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return blocker.Finished == 1 && next.Finished == 1; }, kWaitMs));
  pool->Shutdown();
}

TEST(GrowableThreadPool, PlainPoolIdleCountStaysExactAcrossTimeOutsAtTheMinimum) {
  TScopedRecorder recorder;
  CheckIdleCountSurvivesTimeOutsAtTheMinimum(MakeInnerPool<_TMclGrowableThreadPool>(1, 4, 30u));
}

// Threads that end after an idle time-out take their idle unit with them: after
// the pool shrinks, new work makes it grow again.
template <class Pool>
void CheckPoolGrowsAgainAfterShrinking(std::shared_ptr<Pool> pool) {
  TGate first;
  AddRunning(*pool, first, 3);
  EXPECT_EQ(pool->ThreadCount(), 3);
  first.Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return pool->ThreadCount() == 1; }, kWaitMs))
      << "idle threads above the minimum end";
  TGate second;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool->AddJob(second.Job()));
    ASSERT_TRUE(WaitUntil([&] { return second.Started == i + 1; }, 2000))
        << "a job waited instead of a new thread";
  }
  EXPECT_EQ(pool->ThreadCount(), 3);
  second.Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return second.Finished == 3; }, kWaitMs));
  pool->Shutdown();
}

TEST(GrowableThreadPool, PlainPoolGrowsAgainAfterShrinking) {
  TScopedRecorder recorder;
  CheckPoolGrowsAgainAfterShrinking(MakeInnerPool<_TMclGrowableThreadPool>(1, 3, 30u));
}

TEST(GrowableThreadPool, PoolWithQueueGrowsAgainAfterShrinking) {
  TScopedRecorder recorder;
  CheckPoolGrowsAgainAfterShrinking(
      MakeInnerPool<_TMclGrowableThreadPoolWithQueue>(1, 3, 30u, 100));
}

TEST(GrowableThreadPool, RestartBuildsAFreshPlainPool) {
  TScopedRecorder recorder;
  auto pool = TkxInterfacedObject::Create<TMclGrowableThreadPoolWithQueue>(1, 1, 100000, 10, true);
  IPoolControllerPtr before = pool->InnerPool();
  pool->Restart(1, 3, 5);
  EXPECT_TRUE(pool->Active());
  EXPECT_NE(pool->InnerPool(), before);
  EXPECT_EQ(pool->TimeOut(), 100000u);
  EXPECT_NE(std::dynamic_pointer_cast<_TMclGrowableThreadPool>(pool->InnerPool()), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<_TMclGrowableThreadPoolWithQueue>(pool->InnerPool()),
            nullptr);
  EXPECT_FALSE(before->AddJob(TGate().Job())) << "the old pool was shut down";
  pool->Shutdown();
}

// Many producers, bursts that make the pool grow and idle gaps that make it
// shrink, then a shutdown while jobs are still queued: every accepted job has
// either run exactly once or been reported as dropped; none ran twice. The
// first jobs of each burst are held behind a gate until the producers are done,
// so the pool must grow past its minimum whatever the scheduler does.
TEST(GrowableThreadPool, StressProducersGrowthShrinkAndShutdownWhileBusy) {
  TScopedRecorder recorder;
  constexpr int kMinThreads = 2;
  auto pool = MakeInnerPool<_TMclGrowableThreadPoolWithQueue>(kMinThreads, 12, 20u, 400);
  constexpr int kProducers = 6;
  constexpr int kBursts = 3;
  constexpr int kPerBurst = 500;  // per producer
  constexpr int kHeld = kMinThreads + 2;
  constexpr int kPerProducer = kBursts * kPerBurst;
  constexpr int kTotal = kProducers * kPerProducer;
  std::vector<std::atomic<int>> runs(kTotal);
  std::vector<std::atomic<bool>> accepted(kTotal);
  std::atomic<int> maxThreads{0};
  auto noteThreads = [&] {
    const int threads = pool->ThreadCount();
    int seen = maxThreads.load();
    while (threads > seen && !maxThreads.compare_exchange_weak(seen, threads)) {
    }
  };
  std::array<TGate, kBursts>
      gates;  // outlive the pool's threads: the last burst's jobs end in Shutdown
  for (int burst = 0; burst < kBursts; ++burst) {
    TGate& held = gates[burst];
    AddRunning(*pool, held, kHeld);
    noteThreads();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < kPerBurst; ++i) {
          const int slot = p * kPerProducer + burst * kPerBurst + i;
          accepted[slot] = pool->AddJob(TkxInterfacedObject::Create<TSlotJob>(runs, slot));
          noteThreads();
        }
      });
    }
    for (auto& t : producers) t.join();
    held.Event.SetEvent();
    if (burst + 1 == kBursts) break;  // the last burst meets the shutdown while busy
    ASSERT_TRUE(WaitUntil([&] { return held.Finished == kHeld; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return pool->ThreadCount() == kMinThreads; }, kWaitMs))
        << "the pool shrinks back to its minimum in an idle gap";
  }
  pool->Shutdown();
  const int threadsAfter = pool->ThreadCount();
  pool.reset();  // drops the queued jobs (logged)
  int ran = 0;
  int acceptedCount = 0;
  for (int i = 0; i < kTotal; ++i) {
    ASSERT_LE(runs[i].load(), 1) << "job " << i << " ran twice";
    if (runs[i] == 1) {
      ASSERT_TRUE(accepted[i]) << "a refused job ran";
      ++ran;
    }
    acceptedCount += accepted[i] ? 1 : 0;
  }
  const auto dropped = recorder->EntriesOf("Log").size();
  EXPECT_EQ(static_cast<size_t>(ran) + dropped, static_cast<size_t>(acceptedCount));
  EXPECT_GT(maxThreads.load(), 2) << "the pool never grew";
  EXPECT_EQ(threadsAfter, 0);
}

}  // namespace
}  // namespace kx
