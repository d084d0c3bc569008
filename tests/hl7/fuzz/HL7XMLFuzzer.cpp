// Fuzz entry point of the HL7 XML reader; its corpus is tests/data/fuzz/hl7-xml/,
// replayed by the test binary.
#include "HL7TextFormatsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::test::FuzzHL7XML(data, size);
}
