#include "core/threading/SyncObjs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "ConcurrencyTestSupport.h"
#include "platform/Thread.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

std::string UniqueName(const char* stem) {
  static std::atomic<int> counter{0};
  return std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

TEST(KernelObjects, UnnamedAndNamedCreationReportWhetherTheObjectExisted) {
  TMclEvent unnamed(true, false);
  EXPECT_EQ(unnamed.LastError(), ERROR_SUCCESS);

  const std::string name = UniqueName("kx-event");
  TMclEvent first(true, false, name);
  EXPECT_EQ(first.LastError(), ERROR_SUCCESS);
  TMclEvent second(true, false, name);  // no exception for an existing name
  EXPECT_EQ(second.LastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(second.Handle(), first.Handle());

  // Both refer to one object: setting one is seen through the other.
  ASSERT_TRUE(first.SetEvent());
  EXPECT_EQ(second.WaitFor(0), WAIT_OBJECT_0);
}

TEST(KernelObjects, OpeningAMissingNameOrAnotherKindRaisesTheOperatingSystemError) {
  EXPECT_THROW(TMclEvent::Open(UniqueName("kx-missing")), EOSError);
  const std::string name = UniqueName("kx-kind");
  TMclSemaphore semaphore(0, 1, name);
  EXPECT_THROW(TMclEvent::Open(name), EOSError);
  auto opened = TMclSemaphore::Open(name);
  EXPECT_EQ(opened->LastError(), ERROR_SUCCESS);
  ASSERT_TRUE(semaphore.Release(1));
  EXPECT_EQ(opened->WaitFor(0), WAIT_OBJECT_0);
}

TEST(KernelObjects, SemaphoreReleaseBeyondTheMaximumFailsAndChangesNothing) {
  TMclSemaphore semaphore(1, 2);
  int32_t previous = -7;
  EXPECT_FALSE(semaphore.Release(2, previous));
  EXPECT_EQ(previous, -7) << "written only on success";
  EXPECT_TRUE(semaphore.Release(1, previous));
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(semaphore.WaitFor(0), WAIT_OBJECT_0);
  EXPECT_EQ(semaphore.WaitFor(0), WAIT_OBJECT_0);
  EXPECT_EQ(semaphore.WaitFor(0), WAIT_TIMEOUT);
}

TEST(KernelObjects, AutoResetEventLetsOneWaiterThroughPerSet) {
  TMclEvent event(false, true);
  EXPECT_EQ(event.WaitFor(0), WAIT_OBJECT_0);
  EXPECT_EQ(event.WaitFor(0), WAIT_TIMEOUT);
  TMclEvent manual(true, true);
  EXPECT_EQ(manual.WaitFor(0), WAIT_OBJECT_0);
  EXPECT_EQ(manual.WaitFor(0), WAIT_OBJECT_0);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), WAIT_TIMEOUT);
}

TEST(KernelObjects, MutexIsReentrantAndAbandonedWhenItsOwnerEnds) {
  TMclMutex mutex(false);
  ASSERT_EQ(mutex.WaitFor(0), WAIT_OBJECT_0);
  ASSERT_EQ(mutex.WaitFor(0), WAIT_OBJECT_0);  // re-entry by the owner
  std::atomic<uint32_t> otherResult{0};
  std::thread([&] { otherResult = mutex.WaitFor(0); }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);
  EXPECT_TRUE(mutex.Release());
  EXPECT_TRUE(mutex.Release());
  EXPECT_FALSE(mutex.Release()) << "not owned any more";

  std::thread([&] { ASSERT_EQ(mutex.WaitFor(0), WAIT_OBJECT_0); }).join();  // ends while owning it
  EXPECT_EQ(mutex.WaitFor(1000), WAIT_ABANDONED_0);
  EXPECT_TRUE(mutex.Release());
  EXPECT_EQ(mutex.WaitFor(0), WAIT_OBJECT_0) << "abandonment is reported once";
  EXPECT_TRUE(mutex.Release());
}

TEST(KernelObjects, WaitForTwoReportsTheLowestSignalledIndexAndWaitAllTakesBoth) {
  TMclEvent abort(true, false);
  TMclSemaphore items(1, 10);
  EXPECT_EQ(abort.WaitForTwo(items, false, 0), WAIT_OBJECT_0 + 1);
  items.Release(1);
  abort.SetEvent();
  EXPECT_EQ(abort.WaitForTwo(items, false, 0), WAIT_OBJECT_0) << "the abort object comes first";
  EXPECT_EQ(abort.WaitForTwo(items, true, 0), WAIT_OBJECT_0);
  EXPECT_EQ(items.WaitFor(0), WAIT_TIMEOUT) << "the wait for all took the unit";
}

TEST(KernelObjects, AWaitThatTimesOutTakesNothing) {
  TMclEvent a(false, true);
  TMclEvent b(false, false);
  const auto start = std::chrono::steady_clock::now();
  const THandle both[2] = {a.Handle(), b.Handle()};
  EXPECT_EQ(WaitForMultipleObjects(2, both, true, 50), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(a.WaitFor(0), WAIT_OBJECT_0) << "the signalled event was left alone";
}

TEST(KernelObjects, NamedMutexExcludesAnotherProcess) {
  const std::string name = UniqueName("kx-cross-process");
  int toChild[2];
  int toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child owns the mutex until the parent tells it to go.
    THandle mutex = CreateMutexObject(true, name);
    char byte = mutex ? 'y' : 'n';
    if (write(toParent[1], &byte, 1) != 1) _exit(2);
    if (read(toChild[0], &byte, 1) != 1) _exit(3);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  TMclMutex mutex(false, name);
  EXPECT_EQ(mutex.WaitFor(100), WAIT_TIMEOUT);
  byte = 'g';
  ASSERT_EQ(write(toChild[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(mutex.WaitFor(5000), WAIT_OBJECT_0) << "a process that ends frees the mutex";
  mutex.Release();
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

struct TWaitResultCase {
  uint32_t Result;
  uint32_t Count;
  TMclWaitOutcome Outcome;
};

class WaitResultTable : public ::testing::TestWithParam<TWaitResultCase> {};

TEST_P(WaitResultTable, ClassifiesRawResults) {
  const auto& c = GetParam();
  EXPECT_EQ(WaitResult(c.Result, c.Count), c.Outcome);
  EXPECT_EQ(ClassifyWait(c.Result, c.Count) == TMclWaitOutcome::NoWait, false);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WaitResultTable,
                         ::testing::Values(TWaitResultCase{0, 1, TMclWaitOutcome::Signalled},
                                           TWaitResultCase{3, 4, TMclWaitOutcome::Signalled},
                                           TWaitResultCase{258, 1, TMclWaitOutcome::TimedOut},
                                           TWaitResultCase{128, 1, TMclWaitOutcome::Abandoned},
                                           TWaitResultCase{131, 4, TMclWaitOutcome::Abandoned},
                                           TWaitResultCase{WAIT_FAILED, 2,
                                                           TMclWaitOutcome::Failed}));

TEST(WaitResults, UnclassifiableResultsRaiseAndEmptyWaitsAreNoWait) {
  EXPECT_EQ(WaitResult(258, 0), TMclWaitOutcome::NoWait);
  ASSERT_EQ(test::MessageOf<EWaitableException>([&] { WaitResult(5, 1); }),
            "Invalid Call to GetWaitResult - no waits have occurred, WaitResult=5");
  EXPECT_EQ(ClassifyWait(5, 1), TMclWaitOutcome::Failed);
  EXPECT_TRUE(IsWaitTimeout(258));
}

TEST(CriticalSection, ScopedLockIsHeldUntilTheFunctionReturns) {
  TMclCriticalSection section;
  std::atomic<bool> heldAtLastStatement{false};
  auto work = [&] {
    auto lock = MclAutoLock(section);
    bool otherGotIt = true;
    std::thread([&] {
      otherGotIt = section.TryEnter();
      if (otherGotIt) section.Leave();
    }).join();
    heldAtLastStatement = !otherGotIt;
  };
  work();
  EXPECT_TRUE(heldAtLastStatement);
  bool freeAfterwards = false;
  std::thread([&] {
    freeAfterwards = section.TryEnter();
    if (freeAfterwards) section.Leave();
  }).join();
  EXPECT_TRUE(freeAfterwards);
}

class TFinishingThread : public TThread {
 public:
  explicit TFinishingThread(TMclEvent& go) : FGo(go) {}

 protected:
  void Execute() override {
    while (!Terminated() && FGo.WaitFor(5) != WAIT_OBJECT_0) {
    }
  }

 private:
  TMclEvent& FGo;
};

TEST(WaitableCollection, EmptyCollectionDoesNotWait) {
  TMclWaitableCollection collection;
  EXPECT_EQ(collection.WaitResult(), TMclWaitOutcome::NoWait);
  EXPECT_EQ(collection.WaitFor(false, INFINITE), WAIT_FAILED);
  EXPECT_EQ(collection.WaitResult(), TMclWaitOutcome::NoWait);
}

TEST(WaitableCollection, HoldsAtMost64HandlesAndRefusesA65thThread) {
  TMclWaitableCollection collection;
  TMclEvent event(true, false);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(collection.AddObject(event));
  EXPECT_FALSE(collection.AddHandle(event.Handle()));
  TMclEvent go(true, true);
  ASSERT_EQ(test::MessageOf<Exception>(
                [&] { collection.AddOwnedThread(std::make_unique<TFinishingThread>(go)); }),
            "Can currenly only handle 64 threads");
  EXPECT_EQ(collection.Count(), 64u);
}

TEST(WaitableCollection, ReportsTheSignalledIndexAndFreesOwnedThreadsAfterASignalledWait) {
  TMclEvent go(true, false);
  TMclWaitableCollection collection;
  auto thread = std::make_unique<TFinishingThread>(go);
  TThread* raw = thread.get();
  raw->Start();
  TMclEvent never(true, false);
  collection.AddObject(never);
  collection.AddOwnedThread(std::move(thread));
  EXPECT_EQ(collection.WaitFor(false, 20), WAIT_TIMEOUT);
  EXPECT_EQ(collection.WaitResult(), TMclWaitOutcome::TimedOut);
  go.SetEvent();
  EXPECT_EQ(collection.WaitFor(false, 5000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(collection.WaitResult(), TMclWaitOutcome::Signalled);
  EXPECT_EQ(collection.SignalledIndex(), 1u);
  collection.Clear();
  EXPECT_EQ(collection.Count(), 0u);
}

TEST(WaitableCollection, FreeingARunningOwnedThreadTerminatesAndAwaitsIt) {
  TMclEvent never(true, false);
  std::atomic<bool> ended{false};
  {
    TMclWaitableCollection collection;
    auto thread = std::make_unique<TFinishingThread>(never);
    thread->OnTerminate = [&](TThread&) { ended = true; };
    thread->Start();
    collection.AddOwnedThread(std::move(thread));
    collection.TerminateAll();
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace kx
