#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "parsers/ParserGuard.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

TEST(ParserGuard, RecursionOnOneThreadIsRefused) {
  auto guard = ParserGuard();
  EXPECT_EQ(guard, ParserGuard());
  guard->Lock();
  ASSERT_EQ(test::MessageOf<Exception>([&] { guard->Lock(); }), "Parsing recursion is not allowed");
  guard->Unlock();  // the first lock is still in place
  ASSERT_EQ(test::MessageOf<Exception>([&] { guard->Unlock(); }),
            "You do not have a lock on Parser!");
}

TEST(ParserGuard, ThreadsMayParseAtTheSameTime) {
  auto guard = ParserGuard();
  std::promise<void> locked, release;
  std::thread other([&] {
    guard->Lock();
    locked.set_value();
    release.get_future().wait_for(std::chrono::seconds(10));
    guard->Unlock();
  });
  ASSERT_EQ(locked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NO_THROW(guard->Lock());  // while the other thread holds it
  EXPECT_NO_THROW(guard->Unlock());
  release.set_value();
  other.join();
  EXPECT_THROW(guard->Unlock(), Exception);
}

}  // namespace
}  // namespace kx
