// Fuzz entry point of the PIT reader; its corpus is tests/data/fuzz/pit/,
// replayed by the test binary.
#include "HL7TextFormatsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::test::FuzzPITReader(data, size);
}
