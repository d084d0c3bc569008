// Throughput of the SQLite stores on real files: data repository inserts
// (each with its full-text row, one transaction per insert as the store
// writes them), searches over a table of 100,000 rows, result-index batches
// of 100 documents, and sequence keys (each a durable transaction). Items per
// second are reported as items_per_second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sqlite/DataRepository.h"
#include "sqlite/HL7Index.h"
#include "sqlite/SQLiteGenerators.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

constexpr int SearchTableRows = 100000;
const char* Words[] = {"glucose", "sodium",  "potassium", "ferritin", "lipase",
                       "albumin", "calcium", "chloride",  "urea",     "creatinine"};

std::string RowText(int64_t key) {
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(key);
  row.AddData(std::string(Words[key % 10]) + " test " + std::to_string(key));
  row.AddData("code" + std::to_string(key % 977));
  return row.AsText();
}

std::string Definition() {
  TDataRepositoryRDF rdf;
  rdf.AddColumn("Name", TDataRepositoryKind::String);
  rdf.AddColumn("Code", TDataRepositoryKind::String);
  return rdf.AsText();
}

void BM_RepositoryInsert(benchmark::State& state) {
  test::TTempFolder folder;
  TDataRepositorySQLite repository(folder.File("data_repository.db3"));
  repository.CreateTable("Bench", Definition());
  int64_t key = 0;
  for (auto _ : state) {
    ++key;
    repository.Insert("Bench", key, RowText(key));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepositoryInsert)->Unit(benchmark::kMicrosecond);

// A table of 100,000 rows, filled once in batches (each batch one transaction).
TDataRepositorySQLite& SearchRepository() {
  static test::TTempFolder folder;
  static std::unique_ptr<TDataRepositorySQLite> repository = [] {
    auto made = std::make_unique<TDataRepositorySQLite>(folder.File("data_repository.db3"));
    made->CreateTable("Bench", Definition());
    for (int64_t first = 1; first <= SearchTableRows; first += 1000) {
      TDataRepositoryDataList rows;
      for (int64_t key = first; key < first + 1000; ++key) rows.push_back({key, RowText(key)});
      made->InsertRows("Bench", rows);
    }
    return made;
  }();
  return *repository;
}

void BM_RepositorySearch(benchmark::State& state) {
  TDataRepositorySQLite& repository = SearchRepository();
  int i = 0;
  size_t found = 0;
  for (auto _ : state) {
    // A rare code (about 100 rows) with one exclusion.
    found += repository.Search("Bench", "code" + std::to_string(i++ % 977) + " -urea").size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
  state.counters["rows"] = SearchTableRows;
}
BENCHMARK(BM_RepositorySearch)->Unit(benchmark::kMicrosecond);

void BM_IndexBatch(benchmark::State& state) {
  test::TTempFolder folder;
  TSQLiteFullTextSearchHL7 index;
  index.SetFolder(folder.Path());
  int64_t key = 0;
  const std::string message =
      "MSH|^~\\&|LAB|FAC|||20240102030405||ORU^R01|1|P|2.3.1\rPID|1||123||Smith^John\r"
      "OBR|1|||GLU^Glucose\rOBX|1|NM|GLU^Glucose||5.4|mmol/L\r";
  for (auto _ : state) {
    std::vector<TSQLiteFullTextDocument> documents;
    for (int i = 0; i < TSQLiteIndexManager::BatchSize; ++i) {
      TSQLiteFullTextDocument document{message + std::to_string(++key), index.NewIdentifiers()};
      document.Identifiers.SetInteger("OBRID", key);
      document.Identifiers.SetInteger("PIDID", key % 5000);
      document.Identifiers.SetText("OBSERVATION_DATE", "20240102030405");
      documents.push_back(std::move(document));
    }
    index.AddBatch(documents, "OBRID");
  }
  state.SetItemsProcessed(state.iterations() * TSQLiteIndexManager::BatchSize);
}
BENCHMARK(BM_IndexBatch)->Unit(benchmark::kMillisecond);

void BM_GeneratorKey(benchmark::State& state) {
  test::TTempFolder folder;
  TSQLitegenerator generator(folder.Path());
  for (auto _ : state) benchmark::DoNotOptimize(generator.NextValue("LOCALID", 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeneratorKey)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx

BENCHMARK_MAIN();
