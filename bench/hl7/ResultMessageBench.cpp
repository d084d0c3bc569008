// A result message (ORU^R01) through its typed segments on one core: parsed
// into a message container, the patient's name, the request's service and
// every observation value read, then its acknowledgement built and encoded.
// Items are messages.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hl7/HL7ComboBase.h"
#include "hl7/HL7ResultSegments.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7SegmentsIntf.h"

namespace {

namespace fs = std::filesystem;

std::string ResultText() {
  std::ifstream in(fs::path(KX_TEST_DATA_DIR) / "hl7" / "oru-r01-long-obx.hl7", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class I>
std::shared_ptr<I> Typed(kx::THL7ComboBase& combo, int32_t index) {
  return kx::Supports<I>(kx::IInterfacePtr(combo.HL7Decoder().SegmentAt(index)));
}

void BM_ResultReadTypedAndAcknowledged(benchmark::State& state) {
  kx::RegisterHL7SegmentClasses();
  kx::RegisterResultSegments();
  const std::string text = ResultText();
  size_t read = 0;
  for (auto _ : state) {
    kx::THL7ComboBase combo;
    combo.SetHL7MessageString(text);
    const int32_t count = combo.HL7Decoder().SegmentCount();
    for (int32_t s = 0; s < count; ++s) {
      const std::string id = combo.HL7Decoder().SegmentName(s);
      if (id == "PID") {
        read += Typed<kx::IPID>(combo, s)->GetPatient_Name(0)->GetFamilyName().size();
      } else if (id == "OBR") {
        read += Typed<kx::IOBR>(combo, s)->GetUniversal_Service_ID()->GetIdentifier().size();
      } else if (id == "OBX") {
        auto obx = Typed<kx::IOBX>(combo, s);
        const int32_t values = obx->Observation_Value_count();
        for (int32_t v = 0; v < values; ++v)
          if (auto ce = kx::Supports<kx::IHL7CE>(obx->GetObservation_Value(v)))
            read += ce->GetIdentifier().size();
          else if (auto simple = kx::Supports<kx::IHL7SimpleTypes>(obx->GetObservation_Value(v)))
            read += simple->GetSimpleTypeValue(false).size();
      }
    }
    kx::THL7ComboBase ack;
    ack.SetHL7MessageString(
        "MSH|^~\\&|KESTRIN|EASTPRAC|PATHLAB|NORTHLAB|20240316123100||ACK^R01|A1|P|2.3.1\r");
    auto msa = kx::Supports<kx::IMSA>(kx::IInterfacePtr(ack.AddSegment("MSA")));
    msa->SetAcknowledgement_Code("AA");
    msa->SetMessage_Control_ID(combo.GetMessageControlID());
    benchmark::DoNotOptimize(ack.GetHL7MessageString());
  }
  benchmark::DoNotOptimize(read);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResultReadTypedAndAcknowledged);

}  // namespace
