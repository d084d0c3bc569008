// Throughput of the text formats on one core: a result message to HL7 XML and
// back, the RTF rewrite of a report with picture data, reading a PIT listing,
// an RTF report to FT report text, and a result message to a PIT listing
// and back. Items are messages, documents or listings.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hl7/HL72PIT.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7XMLConverter.h"
#include "hl7/PITFile.h"
#include "hl7/PITToHL7.h"
#include "hl7/RTF2HL7.h"
#include "hl7/RTFRewriter.h"

namespace {

namespace fs = std::filesystem;

std::string FormatsReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The corpus result message in the codec's own canonical form.
const std::string& CanonicalOru() {
  static const std::string text = [] {
    auto message = kx::THL7_Message::Create();
    message->SetHL7MessageString(
        FormatsReadFile(fs::path(KX_TEST_DATA_DIR) / "hl7" / "oru-r01-long-obx.hl7"));
    return message->GetHL7MessageString();
  }();
  return text;
}

void BM_ORU_ToXMLAndBack(benchmark::State& state) {
  const auto converter = kx::GetHL7XMLConverter();
  std::string xml;
  std::string back;
  for (auto _ : state) {
    converter->HL7ToXML(CanonicalOru(), xml);
    converter->XMLToHL7(xml, back);
    benchmark::DoNotOptimize(back.data());
  }
  if (back != CanonicalOru()) state.SkipWithError("round trip changed the message");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CanonicalOru().size()));
}
BENCHMARK(BM_ORU_ToXMLAndBack);

// A two-page report: paragraphs of formatted text and an 8 KB "\bin" picture.
const std::string& RTFReport() {
  static const std::string text = [] {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n";
    for (int i = 0; i < 60; ++i)
      rtf += "{\\b Result " + std::to_string(i) +
             "}\\tab Haemoglobin 140 g/L within the reference range.\\par\r\n";
    rtf += "{\\pict\\wmetafile8\\picw100\\pich100\\bin8192 " + std::string(8192, '\x7F') + "}";
    rtf += "\\par}\r\n";
    return rtf;
  }();
  return text;
}

void BM_RTF_BinaryToHex(benchmark::State& state) {
  for (auto _ : state) {
    kx::rtf_rewrite::TkxRTF_Bin2Ascii converter;
    std::string out = converter.Convert(RTFReport());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(RTFReport().size()));
}
BENCHMARK(BM_RTF_BinaryToHex);

// The report with a table of ten results behind it, to FT report text as it
// goes into an observation; an item is one document.
void BM_RTF_ReportToFT(benchmark::State& state) {
  std::string rtf = RTFReport();
  rtf.erase(rtf.rfind('}'));
  for (int row = 0; row < 10; ++row)
    rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000 \\intbl Test " + std::to_string(row) +
           "\\cell \\qr " + std::to_string(100 + row) + "\\cell g/L (120-160)\\cell\\row\r\n";
  rtf += "\\pard Reported by the laboratory.\\par}";
  std::string text;
  std::string ft;
  for (auto _ : state) {
    kx::rtf_read::RTFToHL7FT(rtf, true, text);
    ft = kx::EncodeFT(text);
    benchmark::DoNotOptimize(ft.data());
  }
  if (ft.find("Haemoglobin") == std::string::npos || ft.find("Test 9") == std::string::npos)
    state.SkipWithError("the report text is incomplete");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_RTF_ReportToFT);

void BM_PIT_ReadListing(benchmark::State& state) {
  const std::string listing =
      FormatsReadFile(fs::path(KX_TEST_DATA_DIR) / "pit" / "three-reports.pit");
  for (auto _ : state) {
    kx::TPITFile file;
    file.LoadFromText(listing);
    benchmark::DoNotOptimize(file.RecordCount());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listing.size()));
}
BENCHMARK(BM_PIT_ReadListing);

// The corpus result message to a PIT listing, and the listing back to an HL7
// batch; an item is one message there and back.
void BM_ORU_ToPITAndBack(benchmark::State& state) {
  const auto toPIT = kx::HL72PITIntf("Sunrise Pathology", -1);
  kx::TPITtoHL7 toHL7;
  std::string name;
  std::string pit;
  std::string hl7;
  for (auto _ : state) {
    toPIT->ConvertMessage(CanonicalOru(), name, pit, nullptr);
    hl7 = toHL7.Convert(pit, {});
    benchmark::DoNotOptimize(hl7.data());
  }
  if (hl7.find("OBX|1|FT|") == std::string::npos) state.SkipWithError("no report came back");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CanonicalOru().size()));
}
BENCHMARK(BM_ORU_ToPITAndBack);

}  // namespace
