#include "core/data/PoolManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ConcurrencyTestSupport.h"
#include "core/errors/Exceptions.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

class TConnectionItem : public TPooledItem {
 public:
  explicit TConnectionItem(int32_t index) : TPooledItem(index) { ++Made; }
  static inline std::atomic<int> Made{0};
};

class TFailingItem : public TPooledItem {
 public:
  explicit TFailingItem(int32_t index) : TPooledItem(index) { throw Exception("cannot connect"); }
};

TEST(FixedPool, AThirdLockWaitsForTheTimeOutThenSucceedsAfterAnUnlock) {
  TSemaphoreQueue pool(PooledItemClass<TConnectionItem>(), 2, 100);
  TPooledItem* a = pool.Lock();
  TPooledItem* b = pool.Lock();
  EXPECT_NE(a, b);
  try {
    pool.Lock();
    FAIL() << "no exception";
  } catch (const EHL7PoolOverflow& e) {
    EXPECT_EQ(e.Message(), "The time out was reached while waiting for a semaphore resource.");
    EXPECT_EQ(e.RaisedBy(), "TSemaphoreQueue");
  }
  pool.Unlock(a);
  TPooledItem* c = pool.Lock();
  EXPECT_EQ(c, a) << "the idle item is reused";
  pool.Unlock(b);
  pool.Unlock(c);
}

TEST(FixedPool, UnlockingAnItemNotHeldGivesNoPlaceAway) {
  TSemaphoreQueue pool(PooledItemClass<TConnectionItem>(), 1, 50);
  TPooledItem* a = pool.Lock();
  pool.Unlock(a);
  pool.Unlock(a);  // a second unlock of the same item
  TConnectionItem stranger(0);
  pool.Unlock(&stranger);  // an item of no pool
  TPooledItem* b = pool.Lock();
  EXPECT_THROW(pool.Lock(), EHL7PoolOverflow) << "still only one place";
  pool.Unlock(b);
}

TEST(FixedPool, AFailedLockGivesItsPlaceBack) {
  TSemaphoreQueue pool(PooledItemClass<TFailingItem>(), 1, 50);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_EQ(test::MessageOf<EHL7PoolOverflow>([&] { pool.Lock(); }), "cannot connect")
        << "the creation error, not a time-out";
  }
}

TEST(FixedPool, AFailedLockForWriteGivesTheWriteLockBack) {
  const std::string name = "OV_MUTEX_test" + std::to_string(getpid());
  TSemaphoreQueue failing(PooledItemClass<TFailingItem>(), 1, 50, name);
  EXPECT_THROW(failing.LockForWrite(), EHL7PoolOverflow);
  // Another thread (another pool of the same name) gets the write lock at once.
  TSemaphoreQueue other(PooledItemClass<TConnectionItem>(), 1, 50, name);
  std::atomic<bool> got{false};
  std::thread([&] {
    TPooledItem* item = other.LockForWrite();
    got = true;
    other.UnlockWrite(item);
  }).join();
  EXPECT_TRUE(got);
}

TEST(FixedPool, WriteLockSerialisesWritersOfPoolsWithTheSameName) {
  const std::string name = "OV_MUTEX_serial" + std::to_string(getpid());
  TSemaphoreQueue first(PooledItemClass<TConnectionItem>(), 2, 50, name);
  TSemaphoreQueue second(PooledItemClass<TConnectionItem>(), 2, 50, name);
  TPooledItem* item = first.LockForWrite();
  std::atomic<int> outcome{0};
  std::thread([&] {
    try {
      second.LockForWrite();
      outcome = 1;
    } catch (const EHL7PoolOverflow& e) {
      outcome = e.Message() == "Unable to get write lock" ? 2 : 3;
    }
  }).join();
  EXPECT_EQ(outcome, 2);
  first.UnlockWrite(item);
}

TEST(FixedPool, BrokenItemRetiresTheIdleItemsAndRaisesTheGeneration) {
  TFixedPoolMgr manager(PooledItemClass<TConnectionItem>(), 3, true);
  EXPECT_EQ(manager.Count(), 3);
  TPooledItem* a = manager.Lock();
  TPooledItem* b = manager.Lock();
  const int32_t generation = manager.CurrentGeneration();
  a->SetBroken(true);
  EXPECT_TRUE(manager.Unlock(a));
  EXPECT_EQ(manager.CurrentGeneration(), generation + 1);
  EXPECT_EQ(manager.Count(), 1) << "only the item in use is left";
  const int made = TConnectionItem::Made;
  TPooledItem* fresh = manager.Lock();
  EXPECT_EQ(TConnectionItem::Made, made + 1);
  EXPECT_EQ(fresh->Generation(), generation + 1);
  manager.Unlock(fresh);
  manager.Unlock(b);
}

TEST(FixedPool, AfterRetireIdleAnItemInUseIsReplacedWhenNextTaken) {
  TFixedPoolMgr manager(PooledItemClass<TConnectionItem>(), 2, false);
  TPooledItem* a = manager.Lock();
  const int32_t index = a->Index();
  manager.RetireIdle();
  manager.Unlock(a);
  TPooledItem* again = manager.Lock();
  EXPECT_EQ(again->Index(), index);
  EXPECT_EQ(again->Generation(), manager.CurrentGeneration());
  EXPECT_TRUE(again->InUse());
  EXPECT_EQ(manager.InUseCount(), 1);
  manager.Unlock(again);
}

TEST(FixedPool, FreeIdleOlderThanZeroKeepsItemsInUse) {
  TFixedPoolMgr manager(PooledItemClass<TConnectionItem>(), 4, true);
  TPooledItem* a = manager.Lock();
  manager.FreeIdleOlderThan(0);
  EXPECT_EQ(manager.Count(), 1);
  EXPECT_EQ(manager.InUseCount(), 1);
  manager.Unlock(a);
}

TEST(FixedPool, ShutdownRefusesWhileAnItemIsInUse) {
  TSemaphoreQueue pool(PooledItemClass<TConnectionItem>(), 2, 50);
  TPooledItem* a = pool.Lock();
  ASSERT_EQ(test::MessageOf<EHL7PoolShutdownErorrConnectionInUse>([&] { pool.Shutdown(); }),
            "Server still busy - try again later");
  ASSERT_EQ(test::MessageOf<EHL7PoolShutdownError>([&] { pool.Lock(); }),
            "Server shutting down! - no new connections available");
  pool.Unlock(a);
  pool.Shutdown();
  EXPECT_EQ(pool.Manager().MaxSize(), 0);
}

TEST(FixedPool, DescribeReportsEachItem) {
  TFixedPoolMgr manager(PooledItemClass<TConnectionItem>(), 3, false);
  TPooledItem* a = manager.Lock();
  TPooledItem* b = manager.Lock();
  manager.Unlock(b);
  TStringList lines;
  manager.Describe(lines);
  ASSERT_GE(lines.Count(), 8);
  EXPECT_EQ(lines[0], "Pool type = TConnectionItem");
  EXPECT_EQ(lines[1], "Maximum pool size = 3");
  EXPECT_EQ(lines[2], "Pooled Items in Use 1/2 (current pool size).");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "  - - - - - - - - - - - - - - - - -");
  EXPECT_TRUE(lines[5].starts_with("Item 0: In Use, Last Used: ")) << lines[5];
  EXPECT_NE(lines[5].find("Locking Thread Id: $"), std::string::npos);
  EXPECT_NE(lines[5].find("  Lock stack: "), std::string::npos);
  EXPECT_TRUE(lines[7].starts_with("Item 1: Available, Last Used: ")) << lines[7];
  EXPECT_NE(lines[7].find("Last unlocking Thread Id: $"), std::string::npos);
  manager.Unlock(a);
}

TEST(FixedPool, StressManyThreadsNeverHoldMoreItemsThanThePoolSize) {
  TSemaphoreQueue pool(PooledItemClass<TConnectionItem>(), 3, 10000);
  std::atomic<int> holding{0};
  std::atomic<int> worst{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        try {
          TPooledItem* item = pool.Lock();
          const int now = ++holding;
          int seen = worst;
          while (now > seen && !worst.compare_exchange_weak(seen, now)) {
          }
          if (item->InUse() == false) ++failures;
          --holding;
          pool.Unlock(item);
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_LE(worst, 3);
  EXPECT_EQ(pool.Manager().InUseCount(), 0);
}

}  // namespace
}  // namespace kx
