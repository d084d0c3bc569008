#include "core/threading/ThreadSafeContainers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ConcurrencyTestSupport.h"
#include "support/Exceptions.h"
#include "support/Wait.h"

namespace kx {
namespace {

class TItem : public TkxInterfacedObject {
 public:
  explicit TItem(int value) : Value(value) {}
  int Value;
};

int ValueOf(const IInterfacePtr& item) {
  return std::dynamic_pointer_cast<TItem>(item)->Value;
}

IInterfacePtr NewItem(int value) {
  return TkxInterfacedObject::Create<TItem>(value);
}

TEST(InterfaceQueue, PopWithZeroTimeOutOnEmptyReturnsAtOnceAndPopResetsTheEvent) {
  IInterfacedQueuePtr queue = GetStructureFactory()->NewInterfaceQueue();
  IInterfacePtr item;
  EXPECT_FALSE(queue->Pop(item, 0));
  EXPECT_FALSE(queue->Append(nullptr));
  ASSERT_TRUE(queue->Append(NewItem(1)));
  ASSERT_TRUE(queue->Pop(item, 0));
  EXPECT_EQ(ValueOf(item), 1);
  EXPECT_TRUE(queue->IsEmpty());
  EXPECT_FALSE(queue->Pop(item, 0)) << "the event was reset with the last item";
}

TEST(InterfaceQueue, ReferencesPassExactlyOnceInAndOut) {
  IInterfacedQueuePtr queue = GetStructureFactory()->NewInterfaceQueue();
  IInterfacePtr item = NewItem(5);
  ASSERT_TRUE(queue->Append(item));
  EXPECT_EQ(item.use_count(), 2) << "the queue holds one reference";
  IInterfacePtr examined;
  ASSERT_TRUE(queue->Examine(examined, 0));
  EXPECT_EQ(item.use_count(), 3) << "Examine gives the caller its own reference";
  examined.reset();
  IInterfacePtr popped;
  ASSERT_TRUE(queue->Pop(popped, 0));
  EXPECT_EQ(item.use_count(), 2) << "Pop hands the queue's reference over";
  popped.reset();

  std::weak_ptr<IInterface> a = NewItem(1);
  {
    IInterfacePtr held1 = NewItem(1), held2 = NewItem(2);
    a = held1;
    queue->Append(held1);
    queue->Append(held2);
  }
  EXPECT_FALSE(a.expired());
  queue->Clear();
  EXPECT_TRUE(a.expired()) << "Clear releases every queued item once";
}

TEST(InterfaceQueue, SignalledAbortObjectWinsOverQueuedItems) {
  IInterfacedQueuePtr queue = GetStructureFactory()->NewInterfaceQueue();
  TMclEvent abort(true, true);
  queue->Append(NewItem(1));
  IInterfacePtr item;
  EXPECT_FALSE(queue->Pop(item, 50, &abort));
  EXPECT_EQ(queue->Count(), 1);
  abort.ResetEvent();
  EXPECT_TRUE(queue->Pop(item, 50, &abort));
}

TEST(InterfaceQueue, TwoConsumersOneItemTheOtherTimesOut) {
  IInterfacedQueuePtr queue = GetStructureFactory()->NewInterfaceQueue();
  std::atomic<int> got{0};
  std::atomic<int> timedOut{0};
  std::vector<std::thread> consumers;
  std::atomic<uint32_t> consumerIds[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    consumers.emplace_back([&, i] {
      consumerIds[i] = GetCurrentThreadId();
      IInterfacePtr item;
      if (queue->Pop(item, 300)) {
        ++got;
      } else {
        ++timedOut;
      }
    });
  }
  for (auto& id : consumerIds) {
    ASSERT_TRUE(test::WaitUntil([&] { return id != 0; }));
    ASSERT_TRUE(test::WaitUntilBlocked(id)) << "both consumers wait before the item comes";
  }
  queue->Append(NewItem(1));
  for (auto& t : consumers) t.join();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(timedOut, 1);
}

TEST(InterfaceQueue, DequeuePushPutsAtTheHead) {
  IInterfacedDeQueuePtr queue = GetStructureFactory()->NewInterfaceDeQueue();
  queue->Append(NewItem(1));
  queue->Push(NewItem(0));
  IInterfacePtr item;
  ASSERT_TRUE(queue->Pop(item, 0));
  EXPECT_EQ(ValueOf(item), 0);
}

TEST(InterfaceQueue, StressProducersAndConsumersEveryItemOnce) {
  IInterfacedQueuePtr queue = GetStructureFactory()->NewInterfaceQueue();
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr int kPerProducer = 2000;
  constexpr int kTotal = kProducers * kPerProducer;
  std::vector<std::atomic<int>> seen(kTotal);
  std::atomic<int> received{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (received < kTotal && std::chrono::steady_clock::now() < deadline) {
        IInterfacePtr item;
        if (!queue->Pop(item, 20)) continue;
        seen[ValueOf(item)].fetch_add(1);
        ++received;
      }
    });
  }
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) queue->Append(NewItem(p * kPerProducer + i));
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(received, kTotal);
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(seen[i].load(), 1);
}

TEST(RawQueues, OwningQueueNeedsADisposeRoutineAndDisposesWhatItHolds) {
  auto factory = GetStructureFactory();
  ASSERT_EQ(test::MessageOf<EQueueError>([&] { factory->NewQueue(true, nullptr); }),
            "You must have a dispose data procedure");
  int disposed = 0;
  int a = 1, b = 2;
  {
    IThreadSafeQueuePtr queue = factory->NewQueue(true, [&](void*) { ++disposed; });
    queue->Append(&a);
    queue->Append(&b);
    void* item = nullptr;
    ASSERT_TRUE(queue->Pop(item, 0));
    EXPECT_EQ(item, &a);
  }
  EXPECT_EQ(disposed, 1) << "only the item still held";
}

TEST(RawQueues, PriorityQueueTakesTheLowestItemFirst) {
  IThreadSafeQueuePtr queue = GetStructureFactory()->NewPriorityQueue(false, nullptr);
  auto& container = dynamic_cast<TkxDList<void*>&>(
      std::dynamic_pointer_cast<IThreadSafeContainer>(queue)->Container());
  container.SetCompare(
      [](void* const& x, void* const& y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  int values[] = {5, 1, 3};
  for (int& v : values) queue->Append(&v);
  std::vector<int> order;
  void* item = nullptr;
  while (queue->Pop(item, 0)) order.push_back(*static_cast<int*>(item));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 5}));
}

TEST(Lists, FactoryChecksItsArguments) {
  auto factory = GetStructureFactory();
  EXPECT_THROW(factory->NewList(true, nullptr), ELinkedListError);
  EXPECT_THROW(factory->NewSortedList(nullptr, false, nullptr), EAssertionFailed);
  ASSERT_EQ(test::MessageOf<ELinkedListError>([&] {
              factory->NewSortedList([](void* const&, void* const&) { return 0; }, true, nullptr);
            }),
            "You must define a dispose proc if you are a dataowner");
  EXPECT_THROW(TThreadSafeQueue<void*>(false, 3), Exception);
}

TEST(Lists, InsertSortedPlacesAnEqualItemAfterTheOthers) {
  auto list = GetStructureFactory()->NewSortedInterfaceList(
      [](const IInterfacePtr& a, const IInterfacePtr& b) {
        return ValueOf(a) / 10 - ValueOf(b) / 10;
      });
  for (int v : {10, 20, 11, 30}) list->InsertSorted(NewItem(v));
  list->InsertSorted(NewItem(12));  // equal (tens) to 10 and 11
  std::vector<int> order;
  auto it = list->Iterator();
  while (!it->Eof()) {
    order.push_back(ValueOf(it->Current()));
    it->Next();
  }
  it->Finish();
  EXPECT_EQ(order, (std::vector<int>{10, 11, 12, 20, 30}));
  EXPECT_THROW(list->Append(NewItem(1)), ELinkedListError);
}

TEST(Lists, FindRemoveTakesTheFirstEqualItem) {
  auto list = GetStructureFactory()->NewInterfaceList();
  IInterfacePtr found;
  EXPECT_FALSE(list->FindRemove(NewItem(1), found));
  IInterfacePtr a = NewItem(1), b = NewItem(2);
  list->Append(a);
  list->Append(b);
  list->Append(a);
  ASSERT_TRUE(list->FindRemove(a, found));
  EXPECT_EQ(found, a);
  EXPECT_EQ(list->Count(), 2);
}

TEST(Lists, IteratorsWalkBothWaysAndEditInTheirDirection) {
  auto list = GetStructureFactory()->NewInterfaceList();
  for (int v : {1, 2, 3}) list->Append(NewItem(v));
  {
    auto back = list->Iterator(true);
    EXPECT_EQ(ValueOf(back->Current()), 3);
    back->Next();
    back->InsertBefore(NewItem(25));  // before 2 going backwards: between 2 and 3
    back->InsertAfter(NewItem(15));   // after 2 going backwards: between 1 and 2
    back->Delete();                   // removes 2, moves on to 15
    EXPECT_EQ(ValueOf(back->Current()), 15);
  }
  std::vector<int> order;
  auto it = list->Iterator();
  for (; !it->Eof(); it->Next()) order.push_back(ValueOf(it->Current()));
  EXPECT_THROW(it->Delete(), Exception) << "No Item Selected past the end";
  it->Finish();
  EXPECT_EQ(order, (std::vector<int>{1, 15, 25, 3}));
  EXPECT_THROW(it->Next(), EIteratorError);
}

TEST(Lists, IteratorHoldsTheListLockUntilItIsFinished) {
  auto list = GetStructureFactory()->NewInterfaceList();
  list->Append(NewItem(1));
  auto it = list->Iterator();
  std::atomic<bool> appended{false};
  std::atomic<uint32_t> writerId{0};
  auto item = NewItem(2);
  std::thread writer([&] {
    writerId = GetCurrentThreadId();
    list->Append(item);
    appended = true;
  });
  ASSERT_TRUE(test::WaitUntil([&] { return writerId != 0; }));
  // The writer has nothing to wait for but the list's lock.
  EXPECT_TRUE(test::WaitUntilBlocked(writerId)) << "the append waits for the iterator";
  EXPECT_FALSE(appended);
  it.reset();  // releasing the iterator finishes it
  writer.join();
  EXPECT_EQ(list->Count(), 2);
}

TEST(Lists, IteratorOfADestroyedListRaisesDataNoLongerExists) {
  auto list = GetStructureFactory()->NewInterfaceList();
  list->Append(NewItem(1));
  auto it = list->Iterator();
  list.reset();
  ASSERT_EQ(test::MessageOf<EIteratorError>([&] { it->Current(); }), "Data No Longer Exists");
}

TEST(Lists, OwningObjectListFreesItsObjects) {
  struct TTracked : TObject {
    explicit TTracked(std::atomic<int>& alive) : Alive(alive) { ++Alive; }
    ~TTracked() override { --Alive; }
    std::atomic<int>& Alive;
  };
  std::atomic<int> alive{0};
  {
    auto list = GetStructureFactory()->NewObjectList(true);
    for (int i = 0; i < 3; ++i) list->Append(std::make_unique<TTracked>(alive).release());
    auto it = list->Iterator();
    it->Delete();
    it->Finish();
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace kx
