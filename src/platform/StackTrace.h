// Call stacks of the current thread: return addresses captured by walking the
// stack, and their text (one line per address, with the symbol where known).
// Stands in for the crash-report library of the original platform.
#pragma once

#include <string>
#include <vector>

namespace kx {

// Up to depth return addresses of the calling thread, after passing over the
// skip innermost frames (this function's own frame is never included).
std::vector<void*> CaptureStackAddresses(int skip, int depth);
// One line per address: "[$<address>] <symbol>+<offset> (<module>)" or the bare
// address when nothing is known of it. Empty for no addresses.
std::string StackAddressesText(const std::vector<void*>& addresses);
// The current call stack as text (at most 64 frames).
std::string CurrentStackText(int skip = 0);

}  // namespace kx
