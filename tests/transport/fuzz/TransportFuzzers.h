// The fuzz entry points of the transport's readers of outside input (RADIX
// armour, DNS answers, MIME multipart bodies), as the test binary that replays
// their corpora sees them. Each file defines LLVMFuzzerTestOneInput only in its
// own fuzzer build (KX_FUZZ_ENTRY), so that all of them fit in one test binary.
#pragma once

#include <cstddef>
#include <cstdint>

int RadixFuzzInput(const uint8_t* data, size_t size);
int DnsFuzzInput(const uint8_t* data, size_t size);
int MimeFuzzInput(const uint8_t* data, size_t size);
