// Replays the XMLLite fuzz corpus (every input that ever crashed is kept
// there) through the fuzz entry point, so that the sanitizer build checks each.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx {
namespace {

TEST(XMLLiteFuzzCorpus, EveryInputRunsCleanly) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/xmllite"), LLVMFuzzerTestOneInput);
}

}  // namespace
}  // namespace kx
