// Fuzz entry point of the RTF reader for report text; its corpus is
// tests/data/fuzz/rtf-read/, replayed by the test binary.
#include "HL7TextFormatsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::test::FuzzRTFRead(data, size);
}
