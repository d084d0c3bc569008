#include "core/threading/StringLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ConcurrencyTestSupport.h"
#include "support/Exceptions.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::WaitUntil;
using testing::kWaitMs;

std::shared_ptr<TkxStringMonitor> NewMonitor() {
  return TkxInterfacedObject::Create<TkxStringMonitor>();
}

TEST(StringLock, ASecondThreadWaitsUntilTheOwnerUnlocksAndCaseDoesNotMatter) {
  auto monitor = NewMonitor();
  monitor->Lock("C:/Data/File.txt");
  monitor->Lock("c:/data/file.TXT");  // the owner locks again
  std::atomic<bool> locked{false};
  std::thread other([&] {
    monitor->Lock("C:/DATA/FILE.TXT");
    locked = true;
    monitor->Unlock("C:/DATA/FILE.TXT");
  });
  ASSERT_TRUE(WaitUntil([&] { return monitor->WaiterCount() == 1; }, kWaitMs));
  monitor->Unlock("C:/Data/File.txt");
  // The hand-over happens inside Unlock: a waiter still queued after it was not woken.
  EXPECT_EQ(monitor->WaiterCount(), 1u) << "one unlock of two leaves it locked";
  EXPECT_FALSE(locked) << "one unlock of two leaves it locked";
  monitor->Unlock("C:/Data/File.txt");
  other.join();
  EXPECT_TRUE(locked);
  TStringList names;
  monitor->GetLockedResources(names);
  EXPECT_EQ(names.Count(), 0);
}

TEST(StringLock, UsageErrorsRaiseTheirOwnClasses) {
  auto monitor = NewMonitor();
  ASSERT_EQ(
      test::MessageOf<EStringMonitor_StringResourceDoesNotExist>([&] { monitor->Unlock("Y"); }),
      "StringLock usage error: \"Y\" attempt to unlock resource that has not been locked");
  monitor->Lock("X");
  std::thread([&] {
    EXPECT_EQ(test::MessageOf<EStringMonitor_RemoveResourceFromWrongThread>(
                  [&] { monitor->Unlock("X"); }),
              "StringLock usage error: Attempt to releasing resource \"X\" from another thread");
  }).join();
  monitor->Unlock("X");
}

TEST(StringLock, ShutdownWakesWaitersWithAnErrorAndRefusesLaterLocks) {
  auto monitor = NewMonitor();
  monitor->Lock("X");
  std::atomic<int> shutDownErrors{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      try {
        monitor->Lock("X");
      } catch (const EStringMonitor_Shutdown& e) {
        if (e.Message() == "Resource not locked, shutting down.") ++shutDownErrors;
      }
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return monitor->WaiterCount() == 3; }, kWaitMs))
      << "the shutdown must meet waiting threads";
  monitor->Shutdown();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(shutDownErrors, 3);
  EXPECT_THROW(monitor->Lock("Z"), EStringMonitor_Shutdown);
}

TEST(StringLock, ScopedLockIsHeldWhileTheCallerKeepsIt) {
  auto stringMonitor = NewMonitor();
  IResourceLockPtr monitor = stringMonitor;
  std::atomic<bool> locked{false};
  std::thread other;
  {
    IInterfacePtr held = monitor->LockResource("name");
    other = std::thread([&] {
      IInterfacePtr mine = monitor->LockResource("NAME");
      locked = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return stringMonitor->WaiterCount() == 1; }, kWaitMs));
    EXPECT_FALSE(locked);
  }
  other.join();
  EXPECT_TRUE(locked);
}

TEST(StringLock, StressDistinctNamesRunInParallelEqualNamesExclusively) {
  IResourceLockPtr monitor = GetResourceLock();
  EXPECT_EQ(monitor, GetResourceLock());
  std::atomic<int> inside[3] = {0, 0, 0};
  std::atomic<int> violations{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 9; ++t) {
    threads.emplace_back([&, t] {
      const int name = t % 3;
      for (int i = 0; i < 200; ++i) {
        IInterfacePtr held = monitor->LockResource("resource-" + std::to_string(name));
        if (++inside[name] != 1) ++violations;
        --inside[name];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(violations, 0);
}

}  // namespace
}  // namespace kx
