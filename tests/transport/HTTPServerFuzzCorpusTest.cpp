// Replays the HTTP server's fuzz corpus (every input that ever failed is kept
// there) through its fuzz entry point under the sanitizers.
#include <gtest/gtest.h>

#include "fuzz/HTTPServerFuzzer.h"
#include "support/Corpus.h"
#include "support/Files.h"

namespace kx {
namespace {

TEST(HTTPServerFuzzCorpus, EveryInputIsAnsweredOrClosedAndTheServerStaysUp) {
  // The entry point's server would otherwise outlive the test, with sessions
  // that the tests after it count.
  struct TStopServer {
    ~TStopServer() { test::StopHTTPServerFuzzTarget(); }
  } stopServer;
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/http"), LLVMFuzzerTestOneInput);
}

}  // namespace
}  // namespace kx
