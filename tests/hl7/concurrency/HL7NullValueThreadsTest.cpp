// The shared null value asked for by many threads at once; also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hl7/HL7NullValues.h"

namespace kx {
namespace {

TEST(HL7NullType, ManyThreadsGetOneObject) {
  constexpr int kThreads = 8;
  std::vector<IHL7CE*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&seen, i] { seen[static_cast<size_t>(i)] = HL7NullCE().get(); });
  for (std::thread& t : threads) t.join();
  for (IHL7CE* ce : seen) EXPECT_EQ(ce, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

}  // namespace
}  // namespace kx
