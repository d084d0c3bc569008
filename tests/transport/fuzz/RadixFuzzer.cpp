// Fuzz entry point of the RADIX armour reader. Any text either gives a payload
// (possibly empty) or raises "Invalid RADIX encoded Message"; a payload read
// from it armours and reads back to itself, and the input itself taken as a
// payload survives armouring, with and without a comment line.
#include <cstdlib>
#include <string>

#include "TransportFuzzers.h"
#include "platform/Exception.h"
#include "transport/Radix.h"

int RadixFuzzInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string payload;
  try {
    payload = kx::RadixDeArmourString(text);
  } catch (const kx::Exception& e) {
    if (e.Message() != "Invalid RADIX encoded Message") std::abort();
  }
  if (!payload.empty() && kx::RadixDeArmourString(kx::RadixEncodeString(payload, "")) != payload)
    std::abort();
  if (kx::RadixDeArmourString(kx::RadixEncodeString(text, "comment")) != text) std::abort();
  return 0;
}

#ifdef KX_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RadixFuzzInput(data, size);
}
#endif
