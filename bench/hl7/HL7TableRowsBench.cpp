// Tabular answers on one core: a 10,000-row drug answer (one RDF, RDT rows
// in the field layout, every tenth in the repetition layout) read column by
// column through the typed row, and through the drug-table row view. Items
// are rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7Decoder.h"
#include "hl7/HL7DrugRows.h"
#include "hl7/HL7TableRows.h"

namespace {

constexpr int32_t kRows = 10000;

std::shared_ptr<kx::THL7_Message> DrugAnswer() {
  std::string text =
      "MSH|^~\\&|KESTRIN|HQ|KESTRIN|EASTPRAC|20240310100000+1100||TBR^R08|TBR-55|P|2.3.1\r"
      "MSA|AA|SPQ-990\rQAK|DRUGS|OK\r"
      "RDF|6|TABLE^ST^30~PRODCODE^NM^10~FORMCODE^NM^10~PACKCODE^NM^10~ITEMCODE^NM^10~SORT^NM^4\r";
  for (int32_t i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    const char sep = i % 10 == 9 ? '~' : '|';
    text += std::string("RDT") + '|' + "ACTIVECOMPOSITION" + sep + "P" + n + sep + "F" + n + sep +
            "K" + n + sep + n + sep + "1\r";
  }
  auto message = kx::THL7_Message::Create();
  message->SetHL7MessageString(text);
  return message;
}

std::vector<std::shared_ptr<kx::THL7RDTRow>> Rows(const std::shared_ptr<kx::THL7_Message>& message) {
  std::vector<std::shared_ptr<kx::THL7RDTRow>> rows;
  rows.reserve(kRows);
  for (int32_t i = 0; i < kRows; ++i) rows.push_back(kx::HL7SegmentAt<kx::THL7RDTRow>(message, i + 4));
  return rows;
}

void BM_RDTColumnReads(benchmark::State& state) {
  const auto message = DrugAnswer();
  const auto rows = Rows(message);
  for (auto _ : state) {
    size_t bytes = 0;
    for (const auto& row : rows) {
      const int32_t columns = row->GetColumnCount();
      for (int32_t c = 0; c < columns; ++c) bytes += row->GetColumn(c).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RDTColumnReads)->Unit(benchmark::kMillisecond);

void BM_DrugRowViews(benchmark::State& state) {
  kx::RegisterHL7DrugRows();
  const auto message = DrugAnswer();
  const auto rows = Rows(message);
  for (auto _ : state) {
    size_t bytes = 0;
    for (const auto& row : rows) {
      const kx::IInterfacePtr asked = row;
      const auto view = kx::Supports<kx::IMims_AB_ACTIVECOMPOSITION>(asked);
      bytes += view->prodcode().size() + view->formcode().size() + view->packcode().size() +
               view->ItemCode().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DrugRowViews)->Unit(benchmark::kMillisecond);

}  // namespace
