// The checks and repairs of received result segments, and typed reads of a
// routing record, on one core.
//   BM_ResultSegmentsValidatedAndRepaired: every ORU^R01 of the own and the
//     shared corpus that the codec reads, parsed into a container, every segment through
//     ValidateSegment (numeric observations checked), every OBR through FixOBR
//     and every OBX through FixOBX. Items are messages.
//   BM_RoutingRecordTypedReads: the fields routing reads of a ZDL (identity,
//     encryption kind, key, endpoints, doctors, flags). Items are field reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "core/object/Registrar.h"
#include "hl7/HL7ComboBase.h"
#include "hl7/HL7ResultSegments.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7SegmentValidate.h"
#include "hl7/HL7ZDLSegment.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ResultCorpus() {
  std::vector<std::string> texts = {
      FileText(fs::path(KX_TEST_DATA_DIR) / "hl7" / "oru-r01-long-obx.hl7")};
  std::vector<fs::path> shared;
  const fs::path folder = fs::path(KX_SHARED_DIR) / "hl7-corpus" / "messages";
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().find("oru-r01") != std::string::npos)
        shared.push_back(entry.path());
  std::sort(shared.begin(), shared.end());
  // Only what the codec reads: a text it refuses never reaches the checks.
  for (const fs::path& file : shared) {
    std::string text = FileText(file);
    try {
      kx::THL7ComboBase probe;
      probe.SetHL7MessageString(text);
      texts.push_back(std::move(text));
    } catch (const kx::Exception&) {
    }
  }
  return texts;
}

class TNumericChecks : public kx::TkxInterfacedObject, public kx::IHL7ValidationSettings {
 public:
  bool ValidateNumericOBX() override { return true; }
  bool ValidateMessageAddressing() override { return true; }
};

void RegisterSegmentClasses() {
  kx::RegisterHL7SegmentClasses();
  kx::RegisterResultSegments();
  kx::RegisterHL7RoutingSegments();
}

void BM_ResultSegmentsValidatedAndRepaired(benchmark::State& state) {
  RegisterSegmentClasses();
  kx::Registrar().RegisterClassFactory("TNumericChecks", [] {
    return kx::IInterfacePtr(kx::TkxInterfacedObject::Create<TNumericChecks>());
  });
  kx::Registrar().RegisterObject(std::string(kx::IHL7ValidationSettings::RegistryName),
                                 "TNumericChecks", kx::okInterfacedObject, "ANY");
  const std::vector<std::string> corpus = ResultCorpus();
  size_t refused = 0;
  size_t messages = 0;
  for (auto _ : state) {
    for (const std::string& text : corpus) {
      kx::THL7ComboBase combo;
      combo.SetHL7MessageString(text);
      kx::THL7MsgTranslator& decoder = combo.HL7Decoder();
      const int32_t count = decoder.SegmentCount();
      for (int32_t s = 0; s < count; ++s) {
        const std::string id = decoder.SegmentName(s);
        const kx::IInterfacePtr segment = decoder.SegmentAt(s);
        try {
          kx::ValidateSegment(id, segment);
        } catch (const kx::Exception&) {
          ++refused;  // corpus values that are not numbers
        }
        if (id == "OBR") {
          kx::FixOBR(kx::Supports<kx::IOBR>(segment));
        } else if (id == "OBX") {
          try {
            kx::FixOBX(kx::Supports<kx::IOBX>(segment));
          } catch (const kx::Exception&) {
            ++refused;
          }
        }
      }
      ++messages;
    }
  }
  benchmark::DoNotOptimize(refused);
  state.SetItemsProcessed(static_cast<int64_t>(messages));
  state.counters["refused_per_pass"] =
      static_cast<double>(refused) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ResultSegmentsValidatedAndRepaired);

void BM_RoutingRecordTypedReads(benchmark::State& state) {
  RegisterSegmentClasses();
  kx::THL7ComboBase combo;
  combo.SetHL7MessageString(FileText(fs::path(KX_TEST_DATA_DIR) / "hl7" / "zdl-routing.hl7"));
  auto zdl = kx::Supports<kx::IZDL>(kx::IInterfacePtr(combo.HL7Decoder().SegmentAt(1)));
  if (!zdl) {
    state.SkipWithError("no ZDL in the routing sample");
    return;
  }
  constexpr int64_t kReadsPerPass = 10;
  size_t read = 0;
  for (auto _ : state) {
    read += zdl->GetPractice_name().size();
    read += zdl->GetPractice_ID()->GetUniversalID().size();
    read += static_cast<size_t>(kx::ZDLEncryptionType(*zdl));
    read += kx::ZDLKeyName(*zdl).size();
    read += zdl->GetServer_Type()->GetIdentifier().size();
    read += zdl->GetServer_Config(0)->GetHost().size();
    read += zdl->GetDoctors(0)->GetFamilyName().size();
    read += zdl->GetEmail_Address(0).size();
    read += zdl->GetTunnel_Messages().size();
    read += zdl->GetSMD_Active().size();
  }
  benchmark::DoNotOptimize(read);
  state.SetItemsProcessed(state.iterations() * kReadsPerPass);
}
BENCHMARK(BM_RoutingRecordTypedReads);

}  // namespace
