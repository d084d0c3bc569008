// Replays the fuzz corpus of the SQLite stores' readers (every input that ever
// failed is kept there) through the fuzz entry point under the sanitizers.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx {
namespace {

TEST(SQLiteStoresFuzzCorpus, EveryInputRunsCleanly) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/sqlite"), LLVMFuzzerTestOneInput);
}

}  // namespace
}  // namespace kx
