#include "support/Wait.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kx::test {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

namespace {

// Whether the thread sleeps in the kernel now: its state in /proc is "S"
// (interruptible sleep), not running and not waiting to run.
bool SleepsInTheKernel(const std::string& task) {
  std::ifstream stat(task + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto nameEnd = line.rfind(')');  // the thread's name may hold spaces and parentheses
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
}

}  // namespace

bool WaitUntilBlocked(uint32_t threadId, int timeoutMs) {
  const std::string task = "/proc/self/task/" + std::to_string(threadId);
  return WaitUntil([&] { return SleepsInTheKernel(task); }, timeoutMs);
}

}  // namespace kx::test
