// Bounded waiting for something another thread or process does.
#pragma once

#include <cstdint>
#include <functional>

namespace kx::test {

// Polls the condition every few milliseconds until it holds or timeoutMs has
// passed; answers whether it held (it is asked once more at the end).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Waits until the thread of this process with the kernel id threadId
// (GetCurrentThreadId on that thread) sleeps in the kernel: stopped by a mutex,
// a condition variable, a kernel object of this system or a pause of its own.
// False when the thread ends first or timeoutMs passes. It shows that the other
// thread has really reached the point where it waits, instead of hoping that a
// pause was long enough for it to get there; the caller knows from the
// thread's code which wait that is.
bool WaitUntilBlocked(uint32_t threadId, int timeoutMs = 5000);

}  // namespace kx::test
