// Replays the MLLP framer's fuzz corpus through its fuzz entry point, so that
// the sanitizer build checks each input.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx {
namespace {

TEST(MLLPFramerFuzzCorpus, EveryInputRunsCleanly) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/mllp"), LLVMFuzzerTestOneInput);
}

}  // namespace
}  // namespace kx
