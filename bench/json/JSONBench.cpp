// JSON reading and writing throughput (bytes of JSON text per second).
#include <benchmark/benchmark.h>

#include <string>

#include "json/JSONText.h"
#include "json/JSONValues.h"
#include "json/Json.h"

namespace {

// A document shaped like the REST replies: an array of records with strings,
// numbers, booleans, nulls and a nested list.
std::string SampleDocument(int records) {
  std::string text = "[";
  for (int i = 0; i < records; ++i) {
    if (i) text += ",";
    text += "{\"id\":" + std::to_string(100000 + i) + ",\"name\":\"Patient " + std::to_string(i) +
            "\",\"family\":\"Smith-Jones\",\"given\":[\"Peter\",\"James\"],\"weight\":" +
            std::to_string(60 + i % 40) + ".25,\"active\":" + (i % 2 ? "true" : "false") +
            ",\"note\":\"line one\\nline \\\"two\\\" caf\\u00e9\",\"deceased\":null,"
            "\"address\":{\"line\":\"534 Erewhon "
            "St\",\"city\":\"PleasantVille\",\"postalCode\":\"3999\"}}";
  }
  return text + "]";
}

const std::string& Sample() {
  static const std::string text = [] {
    kx::RegisterJson();
    return SampleDocument(2000);
  }();
  return text;
}

void BM_JSONParse(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    auto document = kx::JSONTextFromString(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);

// Writing the sample document as compact or as formatted text.
void BM_JSONWrite(benchmark::State& state, bool formatted) {
  auto document = kx::JSONTextFromString(Sample());
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = formatted ? document->AsJSON() : document->AsCompactJSON();
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK_CAPTURE(BM_JSONWrite, Compact, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JSONWrite, Formatted, true)->Unit(benchmark::kMillisecond);

}  // namespace
