// Fuzz entry point of the RTF rewriting converters; its corpus is
// tests/data/fuzz/rtf-rewrite/, replayed by the test binary.
#include "HL7TextFormatsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::test::FuzzRTFRewrite(data, size);
}
