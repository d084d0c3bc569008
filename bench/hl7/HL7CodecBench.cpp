// Throughput of the HL7 v2 codec on one core: parsing, encoding, both, and
// reading values, over the project's own corpus (tests/data/hl7). Items are
// messages; bytes are wire bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hl7/HL7Decoder.h"

namespace {

namespace fs = std::filesystem;

std::string BenchReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 1.7 KB ORU^R01 with a long formatted OBX-5 and an embedded PDF.
const std::string& Oru() {
  static const std::string text =
      BenchReadFile(fs::path(KX_TEST_DATA_DIR) / "hl7" / "oru-r01-long-obx.hl7");
  return text;
}

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> texts = [] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(KX_TEST_DATA_DIR) / "hl7"))
      if (entry.path().extension() == ".hl7" && entry.path().filename() != "custom-delims.hl7")
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(BenchReadFile(file));
    return result;
  }();
  return texts;
}

void BM_ORU_ParseAndEncode(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  for (auto _ : state) {
    message->SetHL7MessageString(Oru());
    std::string encoded = message->GetHL7MessageString();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
}
BENCHMARK(BM_ORU_ParseAndEncode);

void BM_ORU_ParseAndEncodeNewMessage(benchmark::State& state) {
  for (auto _ : state) {
    auto message = kx::THL7_Message::Create();
    message->SetHL7MessageString(Oru());
    std::string encoded = message->GetHL7MessageString();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
}
BENCHMARK(BM_ORU_ParseAndEncodeNewMessage);

void BM_ORU_Parse(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  for (auto _ : state) {
    message->SetHL7MessageString(Oru());
    benchmark::DoNotOptimize(message->SegmentCount());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
}
BENCHMARK(BM_ORU_Parse);

void BM_ORU_Encode(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  message->SetHL7MessageString(Oru());
  for (auto _ : state) {
    std::string encoded = message->GetHL7MessageString();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
}
BENCHMARK(BM_ORU_Encode);

// Encoding once every segment has been split into its tree.
void BM_ORU_EncodeTrees(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  message->SetHL7MessageString(Oru());
  for (int i = 0; i < message->SegmentCount(); ++i) (void)message->SegmentFields(i);
  for (auto _ : state) {
    std::string encoded = message->GetHL7MessageString();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
}
BENCHMARK(BM_ORU_EncodeTrees);

std::string Read(kx::THL7_Message& m, int seg, int field, int rep = 0, int comp = 0) {
  m.SetSegmentIndex(seg);
  m.SetHL7Field(field);
  m.SetHL7RepeatNo(rep);
  m.SetHL7Component(comp);
  m.SetHL7SubComponent(0);
  return m.GetValue();
}

// Parse, then read what a router and a result handler read: message type and
// control ID, patient identifiers and name, every observation's identifier,
// value and units (the formatted report decoded).
void BM_ORU_ParseAndReadFields(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  int64_t values = 0;
  for (auto _ : state) {
    message->SetHL7MessageString(Oru());
    size_t total = 0;
    total += Read(*message, 0, 8, 0, 1).size() + Read(*message, 0, 9).size();
    total += Read(*message, 1, 3, 1, 1).size() + Read(*message, 1, 3, 2, 1).size();
    total += Read(*message, 1, 5, 0, 1).size() + Read(*message, 1, 5, 0, 2).size();
    for (int obx = 5; obx <= 8; ++obx)
      total += Read(*message, obx, 3, 0, 1).size() + Read(*message, obx, 5).size() +
               Read(*message, obx, 6).size();
    values += 18;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ORU_ParseAndReadFields);

void BM_Corpus_ParseAndEncode(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  const auto& corpus = Corpus();
  int64_t bytes = 0;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = corpus[next++ % corpus.size()];
    message->SetHL7MessageRawString(text, nullptr);
    std::string encoded = message->GetHL7MessageRawString(nullptr);
    benchmark::DoNotOptimize(encoded.data());
    bytes += static_cast<int64_t>(text.size());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Corpus_ParseAndEncode);

}  // namespace
