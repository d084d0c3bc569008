// Throughput of the message structure maps on one core: per ORU^R01 of the
// shared corpus, the structure check of its segment IDs (read through a
// translator from the parsed message) and ten path look-ups. Items are
// messages. Messages that do not fit the map count too: their check ends in
// the rule error, as it would in the server.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hl7/HL7Decoder.h"
#include "hl7/HL7Library.h"
#include "hl7/HL7MessageMap.h"

namespace {

namespace fs = std::filesystem;

// Reads the segment IDs of the string-level message, as the typed
// translator does for the maps.
class TIDTranslator : public kx::THL7Translator {
 public:
  explicit TIDTranslator(kx::THL7_MessagePtr message) : FMessage(std::move(message)) {}
  int32_t SegmentCount() override { return FMessage->SegmentCount(); }
  std::string SegmentName(int32_t Index) override { return FMessage->SegmentName(Index); }

 private:
  kx::THL7_MessagePtr FMessage;
};

const std::vector<kx::THL7_MessagePtr>& Results() {
  static const std::vector<kx::THL7_MessagePtr> messages = [] {
    const fs::path corpus = fs::path(KX_SHARED_DIR) / "hl7-corpus";
    std::ifstream index(corpus / "INDEX.tsv");
    std::vector<kx::THL7_MessagePtr> result;
    for (std::string line; std::getline(index, line);) {
      std::istringstream fields(line);
      std::string file, type;
      std::getline(fields, file, '\t');
      std::getline(fields, type, '\t');
      if (type.rfind("ORU^R01", 0) != 0 || file.rfind("messages/", 0) != 0) continue;
      auto message = kx::THL7_Message::Create();
      message->SetReadDelimitors(true);
      message->LoadFromFile((corpus / file).string());
      result.push_back(message);
    }
    return result;
  }();
  return messages;
}

kx::THL7Map& LoadedMap() {
  static kx::THL7Map* const map = [] {
    kx::RegisterHL7();
    static kx::THL7Map loaded;
    kx::TStringList lines;
    kx::LoadMessageMapResource(lines);
    loaded.SetAllTemplates(lines);
    return &loaded;
  }();
  return *map;
}

// fittingOnly leaves out the messages that the map refuses.
void CheckAll(benchmark::State& state, const std::string& name,
              const std::vector<std::string>& countPaths,
              const std::vector<std::string>& indexPaths, bool fittingOnly = false) {
  kx::THL7Map& map = LoadedMap();
  std::vector<TIDTranslator> translators;
  for (const auto& message : Results()) {
    TIDTranslator translator(message);
    try {
      map.ParseMessage(name, translator);
    } catch (const kx::Exception&) {
      if (fittingOnly) continue;
    }
    translators.push_back(translator);
  }
  int64_t refused = 0;
  for (auto _ : state) {
    for (auto& translator : translators) {
      try {
        map.ParseMessage(name, translator);
      } catch (const kx::Exception&) {
        ++refused;
      }
      int sum = 0;
      for (const auto& path : countPaths) sum += map.HL7SegmentCount(path);
      for (const auto& path : indexPaths) sum += map.HL7SegmentIndex(path);
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(translators.size()));
  state.counters["refused/iteration"] =
      static_cast<double>(refused) / static_cast<double>(state.iterations());
}

const std::vector<std::string> kCounts = {"REPEAT1", "REPEAT1,REPEAT2", "REPEAT1,REPEAT2,OBR,OBX",
                                          "REPEAT1,REPEAT2=1,OBR,OBX"};
const std::vector<std::string> kIndexes = {"REPEAT1,PID",
                                           "REPEAT1,PV1",
                                           "REPEAT1,REPEAT2,OBR",
                                           "REPEAT1,REPEAT2,OBR,OBX=0",
                                           "REPEAT1,REPEAT2,OBR,OBX=1",
                                           "REPEAT1,REPEAT2=1,OBR"};

void BM_ORU_R01_CheckAndTenLookUps(benchmark::State& state) {
  CheckAll(state, "ORU_R01", kCounts, kIndexes);
}
BENCHMARK(BM_ORU_R01_CheckAndTenLookUps);

// Only the messages that fit: no rule error is raised.
void BM_ORU_R01_FittingCheckAndTenLookUps(benchmark::State& state) {
  CheckAll(state, "ORU_R01", kCounts, kIndexes, true);
}
BENCHMARK(BM_ORU_R01_FittingCheckAndTenLookUps);

// The same messages against the version 2.1 template of the structure grammar.
void BM_ORU_v21_CheckAndTenLookUps(benchmark::State& state) {
  CheckAll(state, "ORU__v2.1",
           {"REPEAT1", "REPEAT1,REPEAT2", "REPEAT1,REPEAT2,REPEAT3", "REPEAT1,REPEAT2=1,REPEAT3"},
           {"REPEAT1,PID", "REPEAT1,PV1", "REPEAT1,REPEAT2,OBR", "REPEAT1,REPEAT2,REPEAT3,OBX",
            "REPEAT1,REPEAT2,REPEAT3=1,OBX", "REPEAT1,REPEAT2=1,OBR"});
}
BENCHMARK(BM_ORU_v21_CheckAndTenLookUps);

}  // namespace
