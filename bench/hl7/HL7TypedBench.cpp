// Typed reads and writes on one core over the shared HL7 corpus: PID-5,
// OBR-4 and every OBX-5 of each message through the translator's segment
// objects, with the translator's cache warm (one translator per message kept
// across iterations) and cold (a new translator for every pass), and CE
// writes. Items are messages (reads) or CE values (writes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MsgTranslator.h"
#include "platform/Exception.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::shared_ptr<kx::THL7_Message>> CorpusMessages() {
  std::vector<fs::path> files;
  for (const auto& entry :
       fs::directory_iterator(fs::path(KX_SHARED_DIR) / "hl7-corpus" / "messages"))
    if (entry.path().extension() == ".hl7") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::shared_ptr<kx::THL7_Message>> messages;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    auto message = kx::THL7_Message::Create();
    // The corpus holds a few texts the codec refuses; they have no typed view.
    try {
      message->SetHL7MessageString(
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    } catch (const kx::Exception&) {
      continue;
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

size_t ReadTyped(kx::THL7MsgTranslator& translator) {
  size_t bytes = 0;
  const int32_t count = translator.SegmentCount();
  for (int32_t i = 0; i < count; ++i) {
    const std::string id = translator.SegmentName(i);
    if (id == "PID") {
      auto segment = translator.SegmentAt(i);
      bytes += kx::HL7DataTypeAt<kx::IHL7XPN>(segment, 5)->GetFamilyName().size();
    } else if (id == "OBR") {
      auto segment = translator.SegmentAt(i);
      bytes += kx::HL7DataTypeAt<kx::IHL7CE>(segment, 4)->GetIdentifier().size();
    } else if (id == "OBX") {
      bytes += translator.SegmentAt(i)->ReadValue(5, 0, 0, 0).size();
    }
  }
  return bytes;
}

void BM_TypedReads_WarmCache(benchmark::State& state) {
  auto messages = CorpusMessages();
  std::vector<std::unique_ptr<kx::THL7MsgTranslator>> translators;
  for (const auto& message : messages)
    translators.push_back(std::make_unique<kx::THL7MsgTranslator>(message));
  for (auto _ : state)
    for (auto& translator : translators) benchmark::DoNotOptimize(ReadTyped(*translator));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
  state.counters["messages"] = static_cast<double>(messages.size());
}
BENCHMARK(BM_TypedReads_WarmCache);

void BM_TypedReads_ColdCache(benchmark::State& state) {
  auto messages = CorpusMessages();
  for (auto _ : state)
    for (const auto& message : messages) {
      kx::THL7MsgTranslator translator(message);
      benchmark::DoNotOptimize(ReadTyped(translator));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
}
BENCHMARK(BM_TypedReads_ColdCache);

void BM_CEWrites(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|A|B\rOBR|1||ACC|X^Y^L\r");
  kx::THL7MsgTranslator translator(message);
  auto ce = kx::HL7DataTypeAt<kx::IHL7CE>(translator.SegmentAt(1), 4);
  int64_t n = 0;
  for (auto _ : state) {
    ce->SetIdentifier(std::to_string(n++));
    ce->SetText("Full blood count");
    ce->SetNameOfCodingSystem("LN");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CEWrites);

}  // namespace
