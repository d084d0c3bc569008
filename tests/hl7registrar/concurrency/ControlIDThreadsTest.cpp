// Message control IDs drawn by many threads at once, across a restart of the
// framework, never repeat: the counter storage hands each block out once.
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>
#include <vector>

#include "../RegistrarFixture.h"

namespace kx::test {
namespace {

using TControlIDThreadsTest = TRegistrarFixture;

// Each of the threads draws perThread IDs; answers them all.
std::vector<std::string> DrawConcurrently(int threads, int perThread) {
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  std::vector<std::vector<std::string>> drawn(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      drawn[t].reserve(perThread);
      for (int i = 0; i < perThread; ++i) drawn[t].push_back(registrar->NewMessageControlID());
    });
  for (std::thread& worker : workers) worker.join();
  std::vector<std::string> all;
  for (auto& ids : drawn) all.insert(all.end(), ids.begin(), ids.end());
  return all;
}

TEST_F(TControlIDThreadsTest, EightThreadsAcrossARestartRepeatNoID) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  constexpr int kPerThreadAfterRestart = 1000;
  StartDefaultFramework();
  std::vector<std::string> ids = DrawConcurrently(kThreads, kPerThread);
  Restart();
  std::vector<std::string> after = DrawConcurrently(kThreads, kPerThreadAfterRestart);
  ids.insert(ids.end(), after.begin(), after.end());

  std::unordered_set<std::string> seen;
  std::unordered_set<std::string> numbers;
  for (const std::string& id : ids) {
    EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
    numbers.insert(id.substr(id.rfind('-') + 1));
  }
  EXPECT_EQ(seen.size(), ids.size());
  // The sequence numbers alone are unique too: the time part is not what
  // keeps two IDs apart.
  EXPECT_EQ(numbers.size(), ids.size());
}

}  // namespace
}  // namespace kx::test
