// Replays the corpus of the structure maps' fuzz entry point, then feeds it a
// bounded, seeded series of random segment lists drawn from the segment IDs
// the templates name, with a few foreign ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fuzz/HL7StructureFuzz.h"
#include "support/Corpus.h"
#include "support/Files.h"

namespace kx {
namespace {

TEST(HL7StructureFuzz, CorpusReplays) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/hl7-structure"), test::FuzzHL7Structure);
}

TEST(HL7StructureFuzz, RandomSegmentListsKeepTheInvariants) {
  static const std::vector<std::string> vocabulary = {
      "MSH", "MSA", "ERR", "EVN", "PID", "PD1", "NK1", "PV1", "PV2", "OBR", "OBX", "NTE",
      "ORC", "CTI", "DSC", "AL1", "DG1", "DRG", "PR1", "ROL", "GT1", "IN1", "IN2", "IN3",
      "QRD", "QRF", "MFI", "MFE", "RDT", "MFA", "RF1", "PRD", "RXO", "RXR", "RXC", "PRB",
      "VAR", "TXA", "SCH", "RGS", "AIS", "APR", "ARQ", "ZZZ", "obx", "*"};
  std::mt19937 random(20261217);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < deadline; ++i) {
    std::string input(1, static_cast<char>(random() & 0xFF));
    input += "MSH";
    const int length = static_cast<int>(random() % 40);
    for (int s = 0; s < length; ++s) input += " " + vocabulary[random() % vocabulary.size()];
    SCOPED_TRACE(input);
    ASSERT_EQ(test::FuzzHL7Structure(reinterpret_cast<const uint8_t*>(input.data()), input.size()),
              0);
  }
}

}  // namespace
}  // namespace kx
