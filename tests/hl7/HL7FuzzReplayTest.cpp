// Replays the fuzz corpus of the HL7 codec through its fuzz entry point, and
// runs a bounded, seeded mutation loop over that corpus. Under the sanitizers
// any crash, leak or undefined behaviour fails the test; the entry point
// itself aborts when an invariant breaks.
//
// KX_HL7_FUZZ_ITERATIONS raises the number of mutations and KX_HL7_FUZZ_SEED
// changes them for a longer run during development; KX_HL7_FUZZ_SAVE names a
// file that receives each input before it runs, so that the one that crashed
// can be kept in the corpus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/Corpus.h"
#include "support/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx {
namespace {

// The corpus inputs in file-name order, as the shared corpus reader gives them.
std::vector<std::string> LoadCorpus() {
  std::vector<std::string> inputs;
  for (auto& [name, bytes] : test::ReadCorpus(test::TestDataPath("fuzz/hl7")))
    inputs.push_back(std::move(bytes));
  return inputs;
}

void RunFuzzInput(const std::string& input) {
  if (const char* save = std::getenv("KX_HL7_FUZZ_SAVE")) {
    std::ofstream out(save, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(HL7Fuzz, CorpusReplays) {
  const auto corpus = LoadCorpus();
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) RunFuzzInput(input);
}

// Mutations that reach the codec's corners: delimiter and escape characters,
// line ends, NULs, every header form, every escape kind, character-set names,
// cut and repeated runs, long runs of one short piece, spliced inputs.
std::string Mutate(const std::string& seed, const std::vector<std::string>& corpus,
                   std::mt19937& random) {
  static const std::vector<std::string> tokens = {"|",
                                                  "^",
                                                  "~",
                                                  "\\",
                                                  "&",
                                                  "\r",
                                                  "\n",
                                                  "\r\n",
                                                  std::string(1, '\0'),
                                                  "MSH|",
                                                  "FHS|",
                                                  "BHS|",
                                                  "MSH|^~\\&|",
                                                  "MSH|^~\\&#|",
                                                  "MSH|^~\\|",
                                                  "MSH|^~}|",
                                                  "MSH#^~\\&#",
                                                  "MSH^~|\\&^",
                                                  "msh|",
                                                  "~&^",
                                                  "\\P\\",
                                                  "\\Zloc\\",
                                                  "\\C2842\\",
                                                  "\\M2442\\",
                                                  "\\Q\\",
                                                  "\\XFC\\",
                                                  "8859/15",
                                                  "BIG-5",
                                                  "\\.br\\",
                                                  "\\.sp",
                                                  "\\.in-",
                                                  "\\X",
                                                  "\\Z",
                                                  "\\H\\",
                                                  "\\N\\",
                                                  "\\E\\",
                                                  "\"\"",
                                                  "\xc3",
                                                  "\xe9",
                                                  "8859/1",
                                                  "UNICODE UTF-8",
                                                  "http://"};
  std::string text = seed;
  const int steps = 1 + static_cast<int>(random() % 4);
  for (int step = 0; step < steps; ++step) {
    const size_t size = text.size();
    const size_t at = size ? random() % (size + 1) : 0;
    switch (random() % 8) {
      case 0:  // flip a byte
        if (size) text[random() % size] = static_cast<char>(random() & 0xFF);
        break;
      case 1:  // insert a token
        text.insert(at, tokens[random() % tokens.size()]);
        break;
      case 2:  // cut a run
        if (size) text.erase(random() % size, 1 + random() % 16);
        break;
      case 3: {  // repeat a run
        if (!size) break;
        const size_t from = random() % size;
        const std::string run = text.substr(from, 1 + random() % 32);
        text.insert(at, run);
        break;
      }
      case 4: {  // splice in part of another input
        const std::string& other = corpus[random() % corpus.size()];
        if (other.size() > 1)
          text.insert(at, other.substr(1 + random() % (other.size() - 1), 1 + random() % 64));
        break;
      }
      case 7: {  // a long run of one short piece: empty items, repetitions
        if (!size) break;
        const std::string piece = text.substr(random() % size, 1 + random() % 4);
        const size_t times = 1 + random() % 20000;
        std::string run;
        run.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) run += piece;
        text.insert(at, run);
        break;
      }
      case 5:  // change the options byte
        if (size) text[0] = static_cast<char>(random() & 7);
        break;
      default:  // set a digit
        if (size) text[random() % size] = static_cast<char>('0' + random() % 10);
        break;
    }
  }
  if (text.size() > 1 << 16) text.resize(1 << 16);
  return text;
}

TEST(HL7Fuzz, BoundedMutationLoop) {
  const auto corpus = LoadCorpus();
  ASSERT_FALSE(corpus.empty());
  long iterations = 400;
  if (const char* configured = std::getenv("KX_HL7_FUZZ_ITERATIONS"))
    iterations = std::atol(configured);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(iterations > 400 ? 3600 : 60);
  unsigned seed = 20240316;
  if (const char* configured = std::getenv("KX_HL7_FUZZ_SEED"))
    seed = static_cast<unsigned>(std::atol(configured));
  std::mt19937 random(seed);
  for (long i = 0; i < iterations && std::chrono::steady_clock::now() < deadline; ++i)
    RunFuzzInput(Mutate(corpus[static_cast<size_t>(i) % corpus.size()], corpus, random));
}

}  // namespace
}  // namespace kx
