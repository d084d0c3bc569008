// Throughput of the HL7 v2 codec on one core: parsing, encoding, both, and
// reading values, over the project's own corpus (tests/data/hl7). Items are
// messages; bytes are wire bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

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

// Hostile shapes: a field of N runs of empty nested items ("~&^" each), and a
// field of N repetitions read one by one through the cursor.
std::string EmptyItemsMessage(int64_t runs) {
  std::string text = "MSH|^~\\&|APP|FAC|||20240316||ORU^R01|1|P|2.5\rOBX|1|ST|";
  text.reserve(text.size() + 3 * static_cast<size_t>(runs) + 8);
  for (int64_t i = 0; i < runs; ++i) text += "~&^";
  text += "|x\r";
  return text;
}

void BM_Hostile_EncodeEmptyItems(benchmark::State& state) {
  const std::string text = EmptyItemsMessage(state.range(0));
  auto message = kx::THL7_Message::Create();
  message->SetHL7MessageString(text);
  for (auto _ : state) {
    std::string encoded = message->GetHL7MessageString();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Hostile_EncodeEmptyItems)
    ->Arg(1'000'000)
    ->Arg(3'500'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Bytes held by the allocator, mapped blocks included.
size_t AllocatedBytes() {
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Splitting those runs into the segment's tree: time, and the tree's memory
// against the input's size.
void BM_Hostile_TreeOfEmptyItems(benchmark::State& state) {
  const std::string text = EmptyItemsMessage(state.range(0));
  double treeBytes = 0;
  for (auto _ : state) {
    auto message = kx::THL7_Message::Create();
    message->SetHL7MessageString(text);
    const size_t before = AllocatedBytes();
    for (int i = 0; i < message->SegmentCount(); ++i)
      benchmark::DoNotOptimize(message->SegmentFields(i));
    treeBytes = static_cast<double>(AllocatedBytes() - before);
  }
  state.counters["tree/input"] = treeBytes / static_cast<double>(text.size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Hostile_TreeOfEmptyItems)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Hostile_CursorReadsOfRepetitions(benchmark::State& state) {
  const int repetitions = static_cast<int>(state.range(0));
  std::string text = "MSH|^~\\&|APP|FAC|||20240316||ORU^R01|1|P|2.5\rPID|1|";
  for (int i = 0; i < repetitions; ++i) {
    if (i) text += '~';
    text += "ID" + std::to_string(i) + "^^^AUTH";
  }
  text += '\r';
  for (auto _ : state) {
    auto message = kx::THL7_Message::Create();
    message->SetHL7MessageString(text);
    size_t total = 0;
    for (int r = 1; r <= repetitions; ++r) total += Read(*message, 1, 2, r, 1).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * repetitions);
}
BENCHMARK(BM_Hostile_CursorReadsOfRepetitions)
    ->Arg(80'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The cost of splitting a whole message into its items, against one pass that
// records the offset of every delimiter (the least any split must do).
void BM_ORU_SplitEverySegment(benchmark::State& state) {
  auto message = kx::THL7_Message::Create();
  for (auto _ : state) {
    message->SetHL7MessageString(Oru());
    for (int i = 0; i < message->SegmentCount(); ++i)
      benchmark::DoNotOptimize(message->SegmentFields(i));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Oru().size()));
}
BENCHMARK(BM_ORU_SplitEverySegment);

void BM_ORU_IndexDelimiters(benchmark::State& state) {
  std::vector<uint32_t> offsets;
  const std::string& text = Oru();
  for (auto _ : state) {
    offsets.clear();
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '|' || c == '^' || c == '~' || c == '&' || c == '\r')
        offsets.push_back(static_cast<uint32_t>(i));
    }
    benchmark::DoNotOptimize(offsets.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ORU_IndexDelimiters);

}  // namespace
