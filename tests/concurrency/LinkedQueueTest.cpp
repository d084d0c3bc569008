#include "core/threading/LinkedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ConcurrencyTestSupport.h"
#include "core/threading/JobThread.h"
#include "support/Wait.h"

namespace kx {
namespace {

TEST(LinkedQueue, GetWithZeroTimeOutOnAnEmptyListReturnsAtOnce) {
  TMclLinkedList<int> list;
  int item = -1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(list.Get(item, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(item, -1);
}

TEST(LinkedQueue, ItemsComeOutInArrivalOrder) {
  TMclQueue<int> queue;
  for (int i = 0; i < 5; ++i) queue.Put(i);
  EXPECT_EQ(queue.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    int item = -1;
    ASSERT_TRUE(queue.Get(item, 0));
    EXPECT_EQ(item, i);
  }
  int item = -1;
  EXPECT_FALSE(queue.Get(item, 0));
}

TEST(LinkedQueue, SignalledAbortObjectWinsOverQueuedItems) {
  TMclLinkedList<int> list;
  TMclEvent abort(true, true);
  list.Add(7);
  int item = -1;
  EXPECT_FALSE(list.Get(item, 100, &abort));
  EXPECT_EQ(list.Count(), 1);
  abort.ResetEvent();
  EXPECT_TRUE(list.Get(item, 100, &abort));
  EXPECT_EQ(item, 7);
}

TEST(LinkedQueue, AbortObjectEndsABlockedGet) {
  TMclLinkedList<int> list;
  TMclEvent abort(true, false);
  std::atomic<bool> result{true};
  std::thread consumer([&] {
    int item = 0;
    result = list.Get(item, INFINITE, &abort);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return WaitingThreadCount(abort.Handle()) == 1; }))
      << "the consumer blocks in Get";
  abort.SetEvent();
  consumer.join();
  EXPECT_FALSE(result);
}

TEST(LinkedQueue, RemoveMatchingTakesOnlyTheFirstMatch) {
  TMclLinkedList<int> list;
  int item = 0;
  auto sameParity = [](const int& value, const int& candidate) {
    return value % 2 == candidate % 2;
  };
  EXPECT_FALSE(list.RemoveMatching(2, item, sameParity));
  for (int i : {1, 4, 3, 6}) list.Add(i);
  ASSERT_TRUE(list.RemoveMatching(2, item, sameParity));
  EXPECT_EQ(item, 4);
  EXPECT_EQ(list.Count(), 3);
  std::vector<int> rest;
  while (list.Get(item, 0)) rest.push_back(item);
  EXPECT_EQ(rest, (std::vector<int>{1, 3, 6}));
}

TEST(LinkedQueue, NodesAreReusedOnceTheLargestSizeIsReached) {
  TMclLinkedList<int> list;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 8; ++i) list.Add(i);
    int item = 0;
    while (list.Get(item, 0)) {
    }
  }
  EXPECT_EQ(list.NodeCount(), 8u);
}

// Consumers that do not count items with a semaphore first: a consumer that
// finds the list emptied by another one waits again instead of failing.
TEST(LinkedQueue, StressCompetingConsumersEachItemOnce) {
  TMclLinkedList<int> list;
  constexpr int kProducers = 4;
  constexpr int kConsumers = 8;
  constexpr int kPerProducer = 2500;
  constexpr int kTotal = kProducers * kPerProducer;
  std::vector<std::atomic<int>> seen(kTotal);
  std::atomic<int> received{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (received.load() < kTotal && std::chrono::steady_clock::now() < deadline) {
        int item = -1;
        try {
          if (!list.Get(item, 20)) continue;
        } catch (const std::exception&) {
          ++failures;
          continue;
        }
        seen[item].fetch_add(1);
        ++received;
      }
    });
  }
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) list.Add(p * kPerProducer + i);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(received, kTotal);
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i;
  EXPECT_EQ(list.Count(), 0);
}

class TRecordingJob : public TMclThreadHandler {
 public:
  std::atomic<int> Runs{0};
  std::atomic<bool> Raise{false};
  TMclThread* RanOn = nullptr;
  void Execute(TMclThread& thread) override {
    RanOn = &thread;
    ++Runs;
    if (Raise) throw Exception("job failed");
  }
};

TEST(JobThread, SuspendedThreadRunsItsJobOnlyWhenStarted) {
  auto job = TkxInterfacedObject::Create<TRecordingJob>();
  auto thread = TMclThread::Create(job, true);
  // A suspended thread has no system thread yet: nothing can run the job.
  EXPECT_FALSE(thread->Started());
  EXPECT_EQ(job->Runs, 0);
  thread->Start();
  thread->WaitFor();
  EXPECT_EQ(job->Runs, 1);
  EXPECT_EQ(job->RanOn, thread.get());
  EXPECT_EQ(job->GetObjectClassName(), "TRecordingJob");
}

TEST(JobThread, AJobExceptionEndsTheThreadAndIsKeptAsItsFatalException) {
  auto job = TkxInterfacedObject::Create<TRecordingJob>();
  job->Raise = true;
  auto thread = TMclThread::Create(job, false);
  thread->WaitFor();
  ASSERT_TRUE(thread->FatalException() != nullptr);
  try {
    std::rethrow_exception(thread->FatalException());
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "job failed");
  }
}

TEST(JobThread, ThreadWithoutAHandlerFailsItsAssertion) {
  auto thread = TMclThread::Create(nullptr, false);
  thread->WaitFor();
  EXPECT_TRUE(thread->FatalException() != nullptr);
}

}  // namespace
}  // namespace kx
