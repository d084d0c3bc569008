// The HTTP server's fuzz entry point, as the test binary that replays its
// corpus sees it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx::test {

// Stops the server the entry point started on first use and waits for its
// sessions to end; the next call starts a new one.
void StopHTTPServerFuzzTarget();

}  // namespace kx::test
