// Bounded waiting for something another thread or process does.
#pragma once

#include <functional>

namespace kx::test {

// Polls the condition every few milliseconds until it holds or timeoutMs has
// passed; answers whether it held (it is asked once more at the end).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace kx::test
