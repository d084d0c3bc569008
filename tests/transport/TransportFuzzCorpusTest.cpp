// Replays the corpora of the transport's fuzz entry points for outside input
// (every input that ever failed is kept there) under the sanitizers.
#include <gtest/gtest.h>

#include "fuzz/TransportFuzzers.h"
#include "support/Corpus.h"
#include "support/Files.h"

namespace kx {
namespace {

TEST(TransportFuzzCorpus, RadixBlocks) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/radix"), RadixFuzzInput);
}

TEST(TransportFuzzCorpus, DnsAnswers) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/dns"), DnsFuzzInput);
}

TEST(TransportFuzzCorpus, MimeBodies) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/mime"), MimeFuzzInput);
}

}  // namespace
}  // namespace kx
