// Field-by-field copies of a full PID and a full OBX per second on one core,
// between segments of two real messages (the table-expanded stand-ins of the
// HL7 tests, until the typed segment classes exist). Items are segment copies.
#include <benchmark/benchmark.h>

#include <string>

#include "HL7TestSegments.h"

namespace {

using kx::THL7Version;
using kx::TkxInterfacedObject;

const char* Header = "MSH|^~\\&|LAB|NORTH^1.2.36.1^ISO|GP|SOUTH|20240101||ORU^R01|42|P|2.3.1\r";

kx::THL7_MessagePtr Message(const std::string& segment) {
  auto message = kx::THL7_Message::Create();
  message->SetHL7MessageString(std::string(Header) + segment);
  return message;
}

const std::string PID =
    "PID|1|EXT1^^^X|A^1^M10^AUSHIC&1.2.36&ISO^MC~B^^^LAB^MR|C^^^OLD^PI|Citizen^Jane^Q^^Dr^^L|"
    "Maiden^M|19700101|F|Alias^A|2106-3^White^HL70005|1 Main St^Apt 2^Town^NSW^2000^AU^H~"
    "2 Side Rd^^City^VIC^3000^AU^M||^PRN^PH^^61^2^95551234|^WPN^PH^^^^^12|EN^English|M|CHR|"
    "ACC9^^^LAB|123-45-6789|DL1^NSW^20300101|MOM1^^^LAB|E1~E2|Sydney|Y|2|AU^Australian|V|"
    "AUS^Australian|20200101|Y|N|R1~R2|20240101|FAC^1.2^ISO|SP|BR|ST|PC\r";
const std::string OBX =
    "OBX|1|NM|2345-7^Glucose^LN^GLU^Glucose fasting^L|1|5.4~5.6~5.9|mmol/L^^UCUM|3.5-5.5|"
    "H~A|0.5|N~S|F|20231231|ACC|20240101120000|LAB^Lab^L|9999^Smith^John^^^Dr|M1~M2|E1^LAB|"
    "20240101130000\r";

void BM_PID_FieldByField(benchmark::State& state) {
  auto source = TkxInterfacedObject::Create<kx::test::TTestSegPID>(Message(PID), 1);
  auto dest = TkxInterfacedObject::Create<kx::test::TTestSegPID>(Message("PID|1\r"), 1);
  for (auto _ : state) {
    kx::HL7AssignPID(source, dest, true, THL7Version::vNone);
    benchmark::DoNotOptimize(dest.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PID_FieldByField);

void BM_OBX_FieldByField(benchmark::State& state) {
  auto source = TkxInterfacedObject::Create<kx::test::TTestEditedOBX>(Message(OBX), 1);
  auto dest = TkxInterfacedObject::Create<kx::test::TTestEditedOBX>(Message("OBX|1\r"), 1);
  for (auto _ : state) {
    kx::HL7AssignOBX(source, dest, true, THL7Version::vNone);
    benchmark::DoNotOptimize(dest.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OBX_FieldByField);

}  // namespace
