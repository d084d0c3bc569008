// Fuzz entry point of the message structure maps; its corpus is
// tests/data/fuzz/hl7-structure/, replayed by the test binary.
#include "HL7StructureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::test::FuzzHL7Structure(data, size);
}
