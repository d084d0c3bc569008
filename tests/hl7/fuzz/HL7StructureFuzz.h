// Fuzz entry point of the message structure maps, shared by the libFuzzer
// executable and the test binary that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::test {

// The first byte picks a template; the rest is a list of segment IDs
// separated by blanks or line ends.
int FuzzHL7Structure(const uint8_t* data, size_t size);

}  // namespace kx::test
