// The pharmacy, insurance, diagnosis, clinical-trial, billing and user
// registration segments over a real order (tests/data/hl7/pharmacy-billing.hl7):
// the classes the translator makes, copies byte for byte and refused copies,
// the deliver-to location, the repeating codes of FT1, ZUA's copy range and
// file names, BLG's nil copy, and what python3-hl7 reads back of values
// written through the classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7RegistrationBillingSegments.h"
#include "platform/Exception.h"
#include "support/Files.h"
#include "support/Process.h"

namespace kx {
namespace {

std::string Fixture() {
  return test::ReadFileBytes(std::string(KX_TEST_DATA_DIR) + "/hl7/pharmacy-billing.hl7");
}

class THL7PharmacyBillingSegmentsTest : public testing::Test {
 protected:
  void SetUp() override {
    FMessage = THL7_Message::Create();
    FMessage->SetHL7MessageString(Fixture());
    FTranslator.SetMessage(FMessage);
  }
  THL7MessageSegmentPtr Segment(const std::string& id) {
    const int32_t index = FTranslator.IndexOfSegment(id);
    EXPECT_GE(index, 0) << id;
    return FTranslator.SegmentAt(index);
  }
  template <class I>
  std::shared_ptr<I> As(const std::string& id) {
    auto segment = Supports<I>(std::shared_ptr<IHL7Segment>(Segment(id)));
    EXPECT_NE(segment, nullptr) << id;
    return segment;
  }
  // A new message holding one empty segment of the identifier.
  static THL7MessageSegmentPtr EmptySegment(const std::string& id, THL7MsgTranslator& translator) {
    auto message = THL7_Message::Create();
    message->AddSegment(id);
    translator.SetMessage(message);
    return translator.SegmentAt(0);
  }
  std::string SegmentText(const std::string& id) {
    return FMessage->GetHL7SegmentString(FTranslator.IndexOfSegment(id));
  }

  THL7_MessagePtr FMessage;
  THL7MsgTranslator FTranslator;
};

TEST_F(THL7PharmacyBillingSegmentsTest, EverySegmentGetsItsClassAndAnUnforcedCopyKeepsItsText) {
  const std::vector<std::pair<std::string, std::function<bool(const IInterfacePtr&)>>> cases = {
      {"RXO", [](auto s) { return Supports<IRXO>(s) != nullptr; }},
      {"RXR", [](auto s) { return Supports<IRXR>(s) != nullptr; }},
      {"RXC", [](auto s) { return Supports<IRXC>(s) != nullptr; }},
      {"IN1", [](auto s) { return Supports<IIN1>(s) != nullptr; }},
      {"IN2", [](auto s) { return Supports<IIN2>(s) != nullptr; }},
      {"IN3", [](auto s) { return Supports<IIN3>(s) != nullptr; }},
      {"DG1", [](auto s) { return Supports<IDG1>(s) != nullptr; }},
      {"CTI", [](auto s) { return Supports<ICTI>(s) != nullptr; }},
      {"CTD", [](auto s) { return Supports<ICTD>(s) != nullptr; }},
      {"FT1", [](auto s) { return Supports<IFT1>(s) != nullptr; }},
      {"BLG", [](auto s) { return Supports<IBLG>(s) != nullptr; }},
      {"ZUS", [](auto s) { return Supports<IZUS>(s) != nullptr; }},
  };
  for (const auto& [id, offers] : cases) {
    SCOPED_TRACE(id);
    const THL7MessageSegmentPtr source = Segment(id);
    ASSERT_TRUE(offers(std::shared_ptr<IHL7Segment>(source)));
    THL7MsgTranslator translator;
    const THL7MessageSegmentPtr copy = EmptySegment(id, translator);
    copy->HL7Assign(std::shared_ptr<IHL7Segment>(source), false, THL7Version::vNone);
    EXPECT_EQ(copy->GetSegmentString(), SegmentText(id));
  }
  // The fields past the standard's last ones travel with the text.
  EXPECT_NE(SegmentText("IN1").find("|X50|X51|X52"), std::string::npos);
  EXPECT_NE(SegmentText("IN2").find("|Race1^White^HL70005|X72"), std::string::npos);
}

TEST_F(THL7PharmacyBillingSegmentsTest, CopiesFromAnotherSegmentKindAreRefusedAndChangeNothing) {
  struct TCase {
    std::string Source, Dest, Message;
  };
  const std::vector<TCase> cases = {
      {"IN2", "IN1", "Source should support IIN1"}, {"CTI", "DG1", "Source should support IDG1"},
      {"ZUS", "ZUA", "Source should support IZUA"}, {"RXR", "RXO", "Source should support IRXO"},
      {"DG1", "FT1", "Source should support IFT1"}, {"ZUA", "ZUS", "Source should support IZUS"},
      {"FT1", "BLG", "No IBLG interface"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dest);
    const std::string before = SegmentText(c.Dest);
    try {
      Segment(c.Dest)->HL7Assign(std::shared_ptr<IHL7Segment>(Segment(c.Source)), false,
                                 THL7Version::vNone);
      ADD_FAILURE() << "copied";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(SegmentText(c.Dest), before);
  }
  const std::string blg = SegmentText("BLG");
  Segment("BLG")->HL7Assign(nullptr, false, THL7Version::vNone);
  EXPECT_EQ(SegmentText("BLG"), blg);
}

TEST_F(THL7PharmacyBillingSegmentsTest,
       DeliverToLocationKeepsThePointOfCareWhenTheAddressIsWritten) {
  const auto rxo = As<IRXO>("RXO");
  const IHL7CM_RXO8Ptr location = rxo->GetDeliver_to_Location();
  EXPECT_EQ(location->GetPointOfCare(), "W1");
  EXPECT_EQ(location->GetFacility()->GetNameSpaceID(), "HOSP");
  EXPECT_EQ(location->GetFacility()->GetUniversalID(), "1.2.3");
  EXPECT_EQ(location->GetFacility()->GetUniversalIDType(), "ISO");
  location->SetAddress(TextToXAD("1 Main St^^Town"));
  EXPECT_EQ(location->GetPointOfCare(), "W1");
  EXPECT_EQ(location->GetAddress()->GetCity(), "Town");
  EXPECT_EQ(rxo->GetRequested_Dispense_Amount(), "20");
  EXPECT_EQ(rxo->Indication_count(), 2);
  EXPECT_EQ(rxo->GetTotal_Daily_Dose()->GetQuantity(), "1500");
}

TEST_F(THL7PharmacyBillingSegmentsTest, RepeatingCodesOfFT1CountAndDelete) {
  const auto ft1 = As<IFT1>("FT1");
  EXPECT_EQ(ft1->Diagnosis_Code_count(), 3);
  const IHL7CEPtr first = ft1->GetDiagnosis_Code(0);
  EXPECT_EQ(ft1->GetDiagnosis_Code(2)->GetIdentifier(), "R50");
  EXPECT_EQ(first->GetIdentifier(), "R50");  // one object per field
  ft1->GetDiagnosis_Code_List()->Delete(0);
  EXPECT_EQ(ft1->Diagnosis_Code_count(), 2);
  EXPECT_EQ(ft1->GetDiagnosis_Code(0)->GetIdentifier(), "R05");
  EXPECT_EQ(ft1->GetTransaction_Date(), "20261217");
  EXPECT_EQ(ft1->Procedure_Code_Modifier_count(), 2);
}

TEST_F(THL7PharmacyBillingSegmentsTest, ZUACopiesItsNineteenFieldsAndRefusesUnsafeFileNames) {
  THL7MsgTranslator translator;
  const THL7MessageSegmentPtr copy = EmptySegment("ZUA", translator);
  copy->HL7Assign(std::shared_ptr<IHL7Segment>(Segment("ZUA")), false, THL7Version::vNone);
  const std::string source = SegmentText("ZUA");
  const std::string copied = copy->GetSegmentString();
  EXPECT_EQ(source.substr(0, source.rfind("|EXTRA20")), copied);

  const auto zua = As<IZUA>("ZUA");
  EXPECT_EQ(zua->GetAuxillary_Config_Filename(0), "custom.ini");
  for (const std::string name : {"../x", "/etc/passwd", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(zua->SetAuxillary_Config_Filename(0, name), EHL7ParameterError);
    EXPECT_THROW(zua->GetAuxillary_Config_Filename_List()->SetItem(0, name), EHL7ParameterError);
  }
  EXPECT_EQ(zua->GetAuxillary_Config_Filename(0), "custom.ini");

  FMessage->SetHL7SegmentString(FTranslator.IndexOfSegment("ZUA"), "ZUA|1||||||||||||||||../x");
  EXPECT_THROW(As<IZUA>("ZUA")->GetAuxillary_Config_Filename(0), EHL7ParameterError);
}

TEST_F(THL7PharmacyBillingSegmentsTest, InsuranceAndDiagnosisFieldsReadTheirPlaces) {
  const auto in1 = As<IIN1>("IN1");
  EXPECT_EQ(in1->GetInsurance_Company_ID(0)->GetAssigningAuthority()->GetNameSpaceID(), "AUSHIC");
  EXPECT_EQ(in1->GetInsureds_ID_Number(0)->GetIDNumber(), "M123");
  EXPECT_EQ(As<IIN2>("IN2")->GetRace(0)->GetText(), "White");
  EXPECT_EQ(As<IIN3>("IN3")->GetCertified_By(0)->GetFamilyName(), "Dee");
  EXPECT_EQ(As<IDG1>("DG1")->GetDiagnosis_Code()->GetIdentifier(), "J06.9");
  EXPECT_EQ(As<ICTI>("CTI")->GetSponsor_Study_Identifier()->GetEntityIdentifier(), "STUDY1");
  EXPECT_EQ(As<ICTD>("CTD")->GetContact_Name(0)->GetFamilyName(), "Contact");
  EXPECT_EQ(As<IBLG>("BLG")->GetAccount_Type()->GetIDNumber(), "ACC1");
  EXPECT_EQ(As<IZUS>("ZUS")->Applications_count(), 2);
}

// Values written through the classes into new segments, read back by an
// outside HL7 parser.
TEST_F(THL7PharmacyBillingSegmentsTest, WrittenSegmentsReadBackWithPython) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|A|B|C|D|20261217||ORM^O01|1|P|2.3.1\r");
  THL7MsgTranslator translator(message);
  auto add = [&](const std::string& id) {
    HL7AddSegment(translator, id);
    return std::shared_ptr<IHL7Segment>(translator.SegmentAt(translator.SegmentCount() - 1));
  };
  const auto rxo = Supports<IRXO>(add("RXO"));
  rxo->SetRequested_Give_Code(TextToCE("AMOX^Amoxicillin^L"));
  rxo->GetDeliver_to_Location()->SetPointOfCare("W1");
  rxo->GetDeliver_to_Location()->SetFacility(TextToHD("HOSP^1.2.3^ISO"));
  Supports<IRXR>(add("RXR"))->SetRoute(TextToCE("PO^Oral"));
  Supports<IRXC>(add("RXC"))->SetComponent_Amount("500");
  const auto in1 = Supports<IIN1>(add("IN1"));
  in1->SetInsureds_ID_Number(0, TextToCX("M1^^^HF^MB"));
  in1->SetInsureds_ID_Number(1, TextToCX("M2"));
  Supports<IIN2>(add("IN2"))->SetRace(0, TextToCE("R^White"));
  Supports<IIN3>(add("IN3"))->SetSet_ID_IN3("1");
  Supports<IDG1>(add("DG1"))->SetDiagnosis_Description("Sore | throat");
  Supports<ICTI>(add("CTI"))->SetStudy_Phase_Identifier(TextToCE("P1^Phase"));
  Supports<ICTD>(add("CTD"))
      ->SetContact_Name(0, TkxInterfacedObject::Create<TXPNDecoder>("Carl^Cee")->GetItem(0));
  const auto ft1 = Supports<IFT1>(add("FT1"));
  for (const std::string code : {"A", "B", "C"}) ft1->GetDiagnosis_Code_List()->Add(TextToCE(code));
  Supports<IBLG>(add("BLG"))->SetChange_Type("CH");
  Supports<IZUA>(add("ZUA"))->SetEmail_Address(1, "b@example.org");
  Supports<IZUS>(add("ZUS"))->SetUserlevel("2");

  const std::string script = R"(
import sys, hl7
m = hl7.parse(sys.stdin.buffer.read().decode())
def f(seg, n): return str(m.segment(seg)[n])
print(f('RXO', 1)); print(f('RXO', 8)); print(f('RXR', 1)); print(f('RXC', 3))
print(f('IN1', 49)); print(f('IN2', 71)); print(f('IN3', 1)); print(f('DG1', 4))
print(f('CTI', 2)); print(f('CTD', 2)); print(f('FT1', 19)); print(f('BLG', 2))
print(f('ZUA', 13)); print(f('ZUS', 8))
)";
  const std::string output = test::CheckedOutput({test::Python3(), "-c", script},
                                                 {.Input = message->GetHL7MessageString()});
  EXPECT_EQ(output,
            "AMOX^Amoxicillin^L\nW1^^^HOSP&1.2.3&ISO\nPO^Oral\n500\nM1^^^HF^MB~M2\nR^White\n1\n"
            "Sore \\F\\ throat\nP1^Phase\nCarl^Cee\nA~B~C\nCH\n~b@example.org\n2\n");
}

}  // namespace
}  // namespace kx
