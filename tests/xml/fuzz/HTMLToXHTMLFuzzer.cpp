// Fuzz entry point of the HTML to XHTML conversion; its corpus is
// tests/data/fuzz/html/, replayed by the test binary.
#include "HTMLToXHTMLFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::test::FuzzHTMLToXHTML(data, size);
}
