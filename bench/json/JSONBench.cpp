// JSON reading and writing throughput (bytes of JSON text per second), beside
// peers on the same documents: Python's json module (timed in its own process
// and reported through manual time) and, when its headers are installed,
// RapidJSON. Compare the medians of a run with --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "json/JSONText.h"
#include "json/JSONValues.h"
#include "json/Json.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define KX_BENCH_RAPIDJSON 1
#endif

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

// Python's json.loads and json.dumps(separators=(",", ":")) over the same
// document, timed inside one python3 process (best of its own repeats, so
// that start-up is not counted); each benchmark iteration reports one call.
double PythonSeconds(const char* statement) {
  kx::test::TTempFolder folder;
  const std::string input = folder.File("sample.json");
  std::ofstream(input, std::ios::binary) << Sample();
  const std::string script = std::string(
                                 "import json, timeit, sys\n"
                                 "text = open(sys.argv[1], encoding='utf-8').read()\n"
                                 "value = json.loads(text)\n"
                                 "n = 20\n"
                                 "print(min(timeit.repeat(lambda: ") +
                             statement + ", number=n, repeat=5)) / n)\n";
  const auto result = kx::test::RunProcess({kx::test::Python3(), "-c", script, input});
  return result.Output.empty() ? 0 : std::atof(result.Output.c_str());
}

void ReportPython(benchmark::State& state, const char* statement, size_t bytes) {
  const double seconds = PythonSeconds(statement);
  if (seconds <= 0) {
    state.SkipWithError("python3 did not run");
    return;
  }
  for (auto _ : state) state.SetIterationTime(seconds);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_PythonJSONLoads(benchmark::State& state) {
  ReportPython(state, "json.loads(text)", Sample().size());
}
BENCHMARK(BM_PythonJSONLoads)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PythonJSONDumpsCompact(benchmark::State& state) {
  ReportPython(state, "json.dumps(value, separators=(',', ':'), ensure_ascii=False)",
               kx::JSONTextFromString(Sample())->AsCompactJSON().size());
}
BENCHMARK(BM_PythonJSONDumpsCompact)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef KX_BENCH_RAPIDJSON
void BM_RapidJSONParse(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(document.IsArray());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RapidJSONParse)->Unit(benchmark::kMillisecond);

void BM_RapidJSONWriteCompact(benchmark::State& state) {
  rapidjson::Document document;
  document.Parse(Sample().data(), Sample().size());
  size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    const std::string text(buffer.GetString(), buffer.GetSize());
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RapidJSONWriteCompact)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
