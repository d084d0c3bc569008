// Replays the fuzz corpora of the XML reader and the RTF rewriting converters
// through their fuzz entry points, and runs a bounded, seeded mutation loop
// over each corpus. The entry points trap when an invariant breaks; the
// sanitizers catch crashes, leaks and undefined behaviour.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "fuzz/HL7TextFormatsFuzz.h"
#include "support/Corpus.h"
#include "support/Files.h"

namespace kx {
namespace {

using TEntryPoint = int (*)(const uint8_t*, size_t);

// Cuts, repeats, splices and inserts the format's own tokens.
void MutateCorpus(const std::string& folder, const std::vector<std::string>& tokens,
                  TEntryPoint entryPoint, unsigned seed) {
  std::vector<std::string> corpus;
  for (auto& [name, bytes] : test::ReadCorpus(test::TestDataPath(folder)))
    corpus.push_back(std::move(bytes));
  ASSERT_FALSE(corpus.empty());
  std::mt19937 random(seed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < deadline; ++i) {
    std::string input = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
      switch (random() % 4) {
        case 0:
          input.insert(at, tokens[random() % tokens.size()]);
          break;
        case 1:
          input.erase(at, random() % 16);
          break;
        case 2:
          input.insert(at, input.substr(at, random() % 32));
          break;
        default: {
          const std::string& other = corpus[random() % corpus.size()];
          input = input.substr(0, at) + other.substr(random() % (other.size() + 1));
        }
      }
    }
    SCOPED_TRACE(input);
    ASSERT_EQ(entryPoint(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
  }
}

TEST(HL7TextFormatsFuzz, XMLCorpusReplays) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/hl7-xml"), test::FuzzHL7XML);
}

// The codec's HL7 fuzz corpus as input to the HL7 side of the XML codec.
TEST(HL7TextFormatsFuzz, HL7CorpusThroughXML) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/hl7"), test::FuzzHL7XML);
}

TEST(HL7TextFormatsFuzz, HL7MutationsThroughXMLKeepTheInvariants) {
  MutateCorpus("fuzz/hl7", {"|",    "^",     "~",          "\\",        "&",
                            "\r",   "\n",    "MSH|^~\\&|", "MSH#*@!%#", "FHS|^~\\&",
                            "msh|", "\\H\\", "\\F\\",      "\\X0A\\",   "\\.br\\",
                            "\t",   "<&>\"", "\\",         "\xC3\xA9",  std::string(1, '\x01')},
               test::FuzzHL7XML, 20261221u);
}

TEST(HL7TextFormatsFuzz, XMLMutationsKeepTheInvariants) {
  MutateCorpus("fuzz/hl7-xml",
               {"<NTE>",
                "</NTE>",
                "<NTE.3>",
                "</NTE.3>",
                "<NTE.3.1>",
                "<NTE.3.1.2/>",
                "<NTE.1/>",
                "<escape V=\"H\"/>",
                "<escape V=\"\t\"/>",
                "|",
                "^",
                "~",
                "\\",
                "&amp;",
                "&#9;",
                " ",
                "\n",
                "<![CDATA[|^&]]>",
                "<!-- c -->",
                "<MSH.1>#</MSH.1>",
                "<MSH.2>*@!</MSH.2>",
                "<msh>",
                "</msh>",
                "&#x1F600;",
                "\xC3\xA9"},
               test::FuzzHL7XML, 20261217u);
}

TEST(HL7TextFormatsFuzz, RTFRewriteCorpusReplays) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/rtf-rewrite"), test::FuzzRTFRewrite);
}

TEST(HL7TextFormatsFuzz, RTFRewriteMutationsKeepTheInvariants) {
  MutateCorpus("fuzz/rtf-rewrite",
               {"{",        "}",           "\\",        "\\bin",        "\\bin3 ",
                "\\bin-1 ", "\\*",         "\\pict",    "\\nonshppict", "\\ffl ",
                "\\ffres0", "\\formfield", "\\'e9",     "\\par",        "\r\n",
                "\\b0",     "\\plain",     "\\fonttbl", "-12",          "99999999999999999999"},
               test::FuzzRTFRewrite, 20261218u);
}

TEST(HL7TextFormatsFuzz, RTFReadCorpusReplays) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/rtf-read"), test::FuzzRTFRead);
}

TEST(HL7TextFormatsFuzz, RTFReadMutationsKeepTheInvariants) {
  MutateCorpus(
      "fuzz/rtf-read",
      {"{",      "}",    "\\",      "\\bin",     "\\bin3 ", "\\bin-1 ",      "\\*",
       "\\pict", "\\'",  "\\'e9",   "\\tab",     "\\par",   "\\tab\\bullet", "u8226 ?",
       "\r\n",   "\\b0", "\\plain", "\\fonttbl", "\\field", "-12",           "99999999999999999999",
       "\\'x"},
      test::FuzzRTFRead, 20261220u);
}

TEST(HL7TextFormatsFuzz, PITReaderCorpusReplays) {
  test::ReplayFuzzCorpus(test::TestDataPath("fuzz/pit"), test::FuzzPITReader);
}

TEST(HL7TextFormatsFuzz, PITReaderMutationsKeepTheInvariants) {
  MutateCorpus("fuzz/pit",
               {"\r\n", "\n", "\r", "100 ", "390 ", "399 ", "999 ", "021 ", "009 ", "019 ", "050 ",
                "~SBLD~", "~EBLD~", "~", ",", "/", "-", "99/99/9999", "ABC "},
               test::FuzzPITReader, 20261219u);
}

}  // namespace
}  // namespace kx
