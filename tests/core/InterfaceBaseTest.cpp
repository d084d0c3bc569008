// The interface base object, creation locks and the class map.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/object/ClassMap.h"
#include "core/object/CreationLock.h"
#include "core/object/InterfacedObject.h"
#include "support/Exceptions.h"

namespace kx::interfacebase_test {

class IGreeter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0E3C1B52-6D7F-4E0A-9C55-1B1F3A6D2E01}");
  virtual std::string Greet() = 0;
};

class TGreeter : public TkxInterfacedObject, public virtual IGreeter {
 public:
  std::string Greet() override { return "hello"; }
};

// A controller that answers IGreeter through an aggregated inner object.
class TController : public TkxInterfacedObject {
 public:
  void AfterConstruction() override {
    FInner = TkxInterfacedObject::CreateAggregated<TGreeter>(SharedThis<IInterface>());
  }
  IInterfacePtr QueryInterface(const TGUID& iid) override {
    if (iid == IGreeter::IID) return FInner->SharedThis<IGreeter>();
    return nullptr;
  }
  TGreeter& Inner() { return *FInner; }

 private:
  std::unique_ptr<TGreeter> FInner;
};

TEST(InterfacedObjectTest, CountsAreTheSharedPointersCounts) {
  auto greeter = TkxInterfacedObject::Create<TGreeter>();
  EXPECT_EQ(greeter->RefCount(), 1);
  EXPECT_EQ(greeter->GetObjectClassName(), "TGreeter");
  EXPECT_FALSE(greeter->IsAggregated());
  std::shared_ptr<IGreeter> asInterface = greeter->SharedThis<IGreeter>();
  EXPECT_EQ(greeter->RefCount(), 2);
  IkxObjectPtr asObject = Supports<IkxObject>(asInterface);
  ASSERT_TRUE(asObject);
  EXPECT_EQ(asObject->GetObjectClassName(), "TGreeter");
  // An interface the object does not implement is not answered.
  EXPECT_EQ(greeter->SharedThis<TController>(), nullptr);
}

TEST(InterfacedObjectTest, AggregatedObjectSharesTheControllersCount) {
  auto controller = TkxInterfacedObject::Create<TController>();
  std::weak_ptr<TController> watch = controller;
  EXPECT_EQ(controller->RefCount(), 1);
  EXPECT_TRUE(controller->Inner().IsAggregated());
  EXPECT_EQ(controller->Inner().GetController(), std::static_pointer_cast<IInterface>(controller));

  std::shared_ptr<IGreeter> greeter = Supports<IGreeter>(controller);
  ASSERT_TRUE(greeter);
  EXPECT_EQ(greeter->Greet(), "hello");
  // Taking the inner interface counted on the controller only.
  EXPECT_EQ(controller->RefCount(), 2);
  EXPECT_EQ(controller->Inner().RefCount(), 2);

  // The inner interface alone keeps the whole controller alive.
  controller.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(greeter->Greet(), "hello");
  greeter.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(CreationLockTest, EnterAndLeave) {
  TkxCreationLock lock;
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csFree);
  lock.Enter();
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csHeld);
  EXPECT_NE(lock.Owner.load(), 0);
  lock.Leave();
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csFree);
  EXPECT_EQ(lock.Owner.load(), 0);
}

TEST(CreationLockTest, LeaveByAnotherThreadRaisesAndKeepsTheLock) {
  TkxCreationLock lock;
  lock.Enter();
  std::string message;
  std::thread other([&] {
    try {
      lock.Leave();
    } catch (const ECreationLockLeaveWithoutEntry& e) {
      message = e.Message();
    }
  });
  other.join();
  EXPECT_EQ(message, "TkxCreationLock.Leave attempted by non owner");
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csHeld);
  lock.Leave();
}

TEST(CreationLockTest, MisuseMessages) {
  TkxCreationLock lock;
  // Not held by anyone: the caller is not the owner.
  EXPECT_THROW(lock.Leave(), ECreationLockLeaveWithoutEntry);
  EXPECT_EQ(test::MessageOf<ECreationLockError>([&] { lock.Shutdown(); }),
            "singleton is not acquired.");
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csFree);
}

TEST(CreationLockTest, ShutDownLockStaysShutDown) {
  TkxCreationLock lock;
  lock.Enter();
  EXPECT_EQ(lock.Shutdown(), TkxCreationLock::csHeld);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(test::MessageOf<ECreationLockError>([&] { lock.Enter(); }),
              "singleton is shut down.");
    EXPECT_EQ(lock.State.load(), TkxCreationLock::csShutDown);
  }
  EXPECT_EQ(test::MessageOf<ECreationLockError>([&] { lock.Leave(); }), "singleton is shut down.");
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csShutDown);
}

// The creation pattern under contention: exactly one thread creates.
TEST(CreationLockTest, OneCreatorAmongManyThreads) {
  TkxCreationLock lock;
  std::atomic<int> creations{0};
  std::shared_ptr<int> singleton;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 50; ++round) {
        TkxCreationLockGuard guard(lock);
        if (!singleton) {
          ++creations;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          singleton = std::make_shared<int>(7);
        }
      }
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(creations.load(), 1);
  EXPECT_EQ(lock.State.load(), TkxCreationLock::csFree);
}

TEST(CreationLockTest, ReentryByTheHolderEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TkxCreationLock lock;
        lock.Enter();
        lock.Enter();
      },
      ::testing::ExitedWithCode(255),
      "Unrecoverable Fatal Application error - Programmer Please "
      "Fix!(.|\n)*ECreationLockReentryError(.|\n)*"
      "TkxCreationLock.Enter reentry in same thread");
}

// A metaclass of test "classes" for the class map.
struct TTestClass {
  std::string Name;
  std::string ClassName() const { return Name; }
};

TEST(ClassMapTest, LookupDefaultsAndRemoval) {
  const TTestClass alpha{"TAlpha"}, beta{"TBeta"}, fallback{"TFallback"};
  TClassMap<const TTestClass*> map;
  map.AddClass(&alpha);
  map.AddClassAs("second", &beta);
  map.AddClassAs("talpha", &beta);  // a later entry of the same name does not win
  EXPECT_EQ(map.GetClass("talpha"), &alpha);
  EXPECT_EQ(map.GetClass("SECOND"), &beta);
  EXPECT_TRUE(map.HasClass("Second"));
  EXPECT_EQ(map.GetClass("missing"), nullptr);
  map.SetStrictLookup(true);
  EXPECT_EQ(test::MessageOf<EClassMapException>([&] { map.GetClass("missing"); }),
            "No Implementing Class or Default class");
  map.SetDefaultClass(&fallback);
  EXPECT_EQ(map.GetClass("missing"), &fallback);
  EXPECT_FALSE(map.HasClass("missing"));

  map.RemoveClass(&alpha);
  EXPECT_EQ(map.GetClass("TAlpha"), &beta);  // the second entry of that name
  map.RemoveClass(&alpha);
  EXPECT_EQ(test::MessageOf<EClassMapException>([&] { map.RemoveClass(&alpha); }),
            "Unable to remove class TAlpha");
}

}  // namespace kx::interfacebase_test
