// Replays the HTTP server's fuzz corpus (every input that ever failed is kept
// there) through its fuzz entry point under the sanitizers.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx {
namespace {

TEST(HTTPServerFuzzCorpus, EveryInputIsAnsweredOrClosedAndTheServerStaysUp) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/http"), LLVMFuzzerTestOneInput);
}

}  // namespace
}  // namespace kx
