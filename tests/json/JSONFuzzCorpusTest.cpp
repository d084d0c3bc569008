// Replays the fuzz corpus (every input that ever crashed is kept there) through
// the fuzz entry point, so that the sanitizer build checks each of them.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx {
namespace {

TEST(JSONFuzzCorpus, EveryInputRunsCleanly) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/json"), LLVMFuzzerTestOneInput);
}

}  // namespace
}  // namespace kx
