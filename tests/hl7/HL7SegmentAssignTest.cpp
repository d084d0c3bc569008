// Segment copies on stand-in segments over real messages: the text shortcut,
// the field-by-field copy read back by an outside HL7 reader, and the
// segments whose copy differs (PID, PV1, PV2, OBX, ZUA, DSC).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HL7SegmentText.h"
#include "HL7TestSegments.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7ServiceIntf.h"
#include "support/Exceptions.h"
#include "support/Process.h"

namespace kx {
namespace {

using test::TTestEditedOBX;
using test::TTestSegOBX;
using test::TTestSegPID;
using test::TTestSegPV1;
using test::TTestSegPV2;

const char* Header = "MSH|^~\\&|LAB|NORTH^1.2.36.1^ISO|GP|SOUTH|20240101||ORU^R01|42|P|2.3.1\r";

THL7_MessagePtr Message(const std::string& segments) {
  auto message = TkxInterfacedObject::Create<THL7_Message>();
  message->SetHL7MessageString(std::string(Header) + segments);
  return message;
}

// A segment line with the given fields set and the others empty.
std::string Line(const std::string& id, const std::map<int32_t, std::string>& fields) {
  return test::SegmentText(id, fields) + "\r";
}

template <class T>
std::shared_ptr<T> Segment(const THL7_MessagePtr& message, int32_t index = 1) {
  return TkxInterfacedObject::Create<T>(message, index);
}

const std::string RichPID =
    "PID|1|EXT1^^^X|A^1^M10^AUSHIC&1.2.36&ISO^MC~B^^^LAB^MR|C^^^OLD^PI|Citizen^Jane^Q^^Dr^^L|"
    "Maiden^M|19700101|F|Alias^A|2106-3^White^HL70005|1 Main St^Apt 2^Town^NSW^2000^AU^H~"
    "2 Side Rd^^City^VIC^3000^AU^M||^PRN^PH^^61^2^95551234|^WPN^PH^^^^^12|EN^English|M|CHR|"
    "ACC9^^^LAB|123-45-6789|DL1^NSW^20300101|MOM1^^^LAB|E1~E2|Sydney|Y|2|AU^Australian|V|"
    "AUS^Australian|20200101|Y|N|R1~R2|20240101|FAC^1.2^ISO|SP|BR|ST|PC\r";
const std::string RichOBX =
    "OBX|1|NM|2345-7^Glucose^LN^GLU^Glucose \\T\\ fasting^L|1|5.4~5.6~5.9|mmol/L^^UCUM|3.5-5.5|"
    "H~A|0.5|N~S|F|20231231|ACC|20240101120000|LAB^Lab^L|9999^Smith^John^^^Dr|M1~M2|E1^LAB|"
    "20240101130000\r";

TEST(HL7SegmentAssign, WithoutFieldByFieldTheTextIsCopiedByteForByte) {
  // PID-40 has no accessor; the escape stays as sent.
  const std::string pid =
      "PID|1||A^^^X||Smith\\S\\Jones^Ann||||||||||||||||||||||||||||||||||||||UNCOVERED";
  auto source = Message(pid + "\r");
  auto dest = Message("PID|9||Z^^^Y\r");
  HL7AssignPID(Segment<TTestSegPID>(source), Segment<TTestSegPID>(dest), false, THL7Version::vNone);
  EXPECT_EQ(dest->GetHL7SegmentString(1), pid);

  auto obxSource = Message(RichOBX);
  auto obxDest = Message("OBX|7|ST|X\r");
  HL7AssignOBX(Segment<TTestSegOBX>(obxSource), Segment<TTestSegOBX>(obxDest), false,
               THL7Version::vNone);
  EXPECT_EQ(obxDest->GetHL7SegmentString(1), obxSource->GetHL7SegmentString(1));
}

TEST(HL7SegmentAssign, NilOrTheSameSegmentChangesNothing) {
  auto message = Message(RichOBX);
  const std::string before = message->GetHL7MessageString();
  auto obx = Segment<TTestEditedOBX>(message);
  HL7AssignOBX(obx, obx, true, THL7Version::vNone);
  HL7AssignOBX(nullptr, obx, true, THL7Version::vNone);
  HL7AssignOBX(obx, nullptr, false, THL7Version::vNone);
  EXPECT_EQ(message->GetHL7MessageString(), before);
}

// Field n of segment ID (1 after MSH) of each message as the outside reader
// sees it, one line "n<TAB>value" per field, all fields up to Count.
std::vector<std::string> ReadFields(const THL7_MessagePtr& message, int32_t count) {
  static const char* Reader =
      "import sys, hl7\n"
      "msg = hl7.parse(sys.stdin.read())\n"
      "seg = msg[1]\n"
      "for n in range(1, int(sys.argv[1]) + 1):\n"
      "    print(n, str(seg[n]) if n < len(seg) else '', sep='\\t')\n";
  test::TProcessOptions options;
  options.Input = message->GetHL7MessageString();
  const std::string output =
      test::CheckedOutput({test::Python3(), "-c", Reader, std::to_string(count)}, options);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

TEST(HL7SegmentAssign, FieldByFieldAnOutsideReaderSeesTheSameFields) {
  struct TCase {
    const char* Name;
    std::string Source;
    std::string Dest;
    int32_t Fields;
    std::function<void(const THL7_MessagePtr&, const THL7_MessagePtr&)> Copy;
    // Fields whose copy differs on purpose (PID-3 and -4 merge).
    std::vector<int32_t> Skipped;
  };
  const TCase cases[] = {
      {"OBX",
       RichOBX,
       "OBX|9|ST|OLD^Old|||||||||||||||||||KEEP?\r",
       19,
       [](const THL7_MessagePtr& s, const THL7_MessagePtr& d) {
         HL7AssignOBX(Segment<TTestEditedOBX>(s), Segment<TTestEditedOBX>(d), true,
                      THL7Version::vNone);
       },
       {}},
      {"PID",
       RichPID,
       "PID|9|OLD|Z^^^Q~Y^^^Q~X^^^Q|W^^^Q|Old^Name||||||||||||||||||||OLD\r",
       38,
       [](const THL7_MessagePtr& s, const THL7_MessagePtr& d) {
         HL7AssignPID(Segment<TTestSegPID>(s), Segment<TTestSegPID>(d), true, THL7Version::vNone);
       },
       {3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto source = Message(c.Source);
    auto dest = Message(c.Dest);
    c.Copy(source, dest);
    auto expected = ReadFields(source, c.Fields);
    auto actual = ReadFields(dest, c.Fields);
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.Fields));
    ASSERT_EQ(actual.size(), expected.size());
    for (int32_t field : c.Skipped) expected[field - 1] = actual[field - 1] = "";
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]);
  }
}

TEST(HL7SegmentAssign, PatientIdentifiersAndAlternateIDsMerge) {
  auto source = Message("PID|1||A^^^X~B^^^X|C^^^Y\r");
  auto dest = Message("PID|1||Z^^^Q~Y^^^Q~X^^^Q~W^^^Q|V^^^Q~U^^^Q\r");
  auto to = Segment<TTestSegPID>(dest);
  HL7AssignPID(Segment<TTestSegPID>(source), to, true, THL7Version::vNone);
  ASSERT_EQ(to->Internal_ID_count(), 3);
  EXPECT_EQ(to->GetInternal_ID(0)->GetIDNumber(), "A");
  EXPECT_EQ(to->GetInternal_ID(1)->GetIDNumber(), "B");
  EXPECT_EQ(to->GetInternal_ID(2)->GetIDNumber(), "C");
  EXPECT_EQ(to->GetInternal_ID(2)->GetAssigningAuthority()->GetNameSpaceID(), "Y");
  EXPECT_EQ(to->Alternate_ID_count(), 0);
}

TEST(HL7SegmentAssign, NoDestinationRepetitionOutlivesTheSource) {
  // PV1-7 has a list; PV1-20 and PV2-5 have only count, get and set.
  auto source = Message(Line("PV1", {{1, "1"}, {2, "I"}, {20, "A"}}) + "PV2|||||ONE\r");
  auto dest = Message(Line("PV1", {{1, "1"}, {7, "D1^One~D2^Two~D3^Three"}, {20, "B~C~D"}}) +
                      "PV2|||||V1~V2~V3\r");
  auto pv1 = Segment<TTestSegPV1>(dest, 1);
  HL7AssignPV1(Segment<TTestSegPV1>(source, 1), pv1, true, THL7Version::vNone);
  EXPECT_EQ(pv1->Attending_Doctor_count(), 0);
  EXPECT_EQ(pv1->Financial_Class_count(), 1);
  EXPECT_EQ(pv1->GetFinancial_Class(0)->GetFinancialClass(), "A");

  auto doctor = Message("PV1|1|I|||||D9^Nine\r");
  HL7AssignPV1(Segment<TTestSegPV1>(doctor, 1), pv1, true, THL7Version::vNone);
  ASSERT_EQ(pv1->Attending_Doctor_count(), 1);
  EXPECT_EQ(pv1->GetAttending_Doctor(0)->GetFamilyName(), "Nine");

  auto pv2 = Segment<TTestSegPV2>(dest, 2);
  HL7AssignPV2(Segment<TTestSegPV2>(source, 2), pv2, true, THL7Version::vNone);
  ASSERT_EQ(pv2->Patient_Valuables_count(), 1);
  EXPECT_EQ(pv2->GetPatient_Valuables(0), "ONE");
}

TEST(HL7SegmentAssign, DischargeAndBillingFieldsOfPV2AreCopiedToo) {
  auto source = Message("PV2|" + std::string(26, '|') + "DISP|20240101|20230101|ADJ|Y|BM|" +
                        "20240202|MP|MN|Y|N\r");
  auto dest = Message("PV2|" + std::string(26, '|') + "OLD\r");
  auto to = Segment<TTestSegPV2>(dest);
  HL7AssignPV2(Segment<TTestSegPV2>(source), to, true, THL7Version::vNone);
  EXPECT_EQ(to->GetExpected_Discharge_Disposition(), "DISP");
  EXPECT_EQ(to->GetPatient_Charge_Adjust_Code(), "ADJ");
  EXPECT_EQ(to->GetBaby_Detained_Indicator(), "N");
}

TEST(HL7SegmentAssign, EveryObservationValueAndTheEditingMetadataArrive) {
  auto source = Message("OBX|1|NM|GLU||1~2~3\r");
  auto dest = Message("OBX|1|NM|GLU||7~8~9~10\r");
  auto from = Segment<TTestEditedOBX>(source);
  auto to = Segment<TTestEditedOBX>(dest);
  from->ClassName = "TNumericEditor";
  from->Decimals = "2";
  from->Suffix = "a";
  HL7AssignOBX(from, to, true, THL7Version::vNone);
  EXPECT_EQ(dest->GetHL7SegmentString(1), "OBX|1|NM|GLU||1~2~3");
  EXPECT_EQ(to->ClassName, "TNumericEditor");
  EXPECT_EQ(to->Decimals, "2");
  EXPECT_EQ(to->Suffix, "a");
}

TEST(HL7SegmentAssign, AnObservationWithoutEditingInterfaceFailsBeforeWriting) {
  auto source = Message("OBX|1|NM|GLU||1\r");
  auto dest = Message("OBX|2|ST|OLD||x\r");
  EXPECT_THROW(HL7AssignOBX(Segment<TTestSegOBX>(source), Segment<TTestEditedOBX>(dest), true,
                            THL7Version::vNone),
               EInvalidCast);
  EXPECT_EQ(dest->GetHL7SegmentString(1), "OBX|2|ST|OLD||x");

  auto edited = Segment<TTestEditedOBX>(source);
  edited->ClassName = "TNumericEditor";
  EXPECT_THROW(HL7AssignOBX(edited, Segment<TTestSegOBX>(dest), true, THL7Version::vNone),
               EInvalidCast);
  EXPECT_EQ(dest->GetHL7SegmentString(1), "OBX|2|ST|OLD||x");
}

// Into a real observation, an editor class the server does not know is
// refused before anything is written; a known one arrives.
TEST(HL7SegmentAssign, AnUnknownEditorClassIsRefusedBeforeWriting) {
  auto source = Message("OBX|1|NM|GLU||1\r");
  auto dest = Message("OBX|2|ST|OLD||x\r");
  THL7MsgTranslator translator(dest);
  THL7MessageSegmentPtr observation = translator.SegmentAt(1);
  auto edited = Segment<TTestEditedOBX>(source);
  edited->ClassName = "TNumericEditor";
  edited->Decimals = "2";
  EXPECT_EQ(test::MessageOf<EHL7Exception>(
                [&] { observation->HL7Assign(edited, true, THL7Version::v231); }),
            "Unknown OBX editor class: TNumericEditor");
  EXPECT_EQ(dest->GetHL7SegmentString(1), "OBX|2|ST|OLD||x");

  edited->ClassName = "TPQArchetypePanel";
  observation->HL7Assign(edited, true, THL7Version::v231);
  auto editor = std::dynamic_pointer_cast<IOBXEditor>(observation);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getEdit_ClassName(), "TPQArchetypePanel");
  EXPECT_EQ(editor->getEdit_DecimalPlaces(), "2");
  EXPECT_EQ(dest->GetHL7SegmentString(1).substr(0, 16), "OBX|1|NM|GLU||1|");
}

TEST(HL7SegmentAssign, MessageHeaderApplicationsFollowTheVersion) {
  auto source = Message("");
  auto dest = TkxInterfacedObject::Create<THL7_Message>();
  dest->SetHL7MessageString("MSH|^~\\&|OLD^9.9^DNS\r");
  auto to = Segment<test::TTestSegMSH>(dest, 0);
  HL7AssignMSH(Segment<test::TTestSegMSH>(source, 0), to, true, THL7Version::v22);
  EXPECT_EQ(to->GetSending_Facility()->GetNameSpaceID(), "NORTH");
  EXPECT_EQ(to->GetSending_Facility()->GetUniversalID(), "");
  EXPECT_EQ(to->GetSending_Application()->GetNameSpaceID(), "LAB");
  EXPECT_EQ(to->GetMessage_Control_ID(), "42");
  HL7AssignMSH(Segment<test::TTestSegMSH>(source, 0), to, true, THL7Version::v231);
  EXPECT_EQ(to->GetSending_Facility()->GetUniversalID(), "1.2.36.1");
}

TEST(HL7SegmentAssign, FieldsOutsideTheCopyKeepTheDestinations) {
  auto source = Message(Line("ORC", {{1, "NW"}, {24, "SRC"}, {25, "SIGNED"}, {26, "MOD"}}));
  auto dest = Message(Line("ORC", {{1, "XO"}, {25, "UNSIGNED"}, {26, "KEEP"}}));
  auto orc = Segment<test::TTestSegORC>(dest);
  auto from = Segment<test::TTestSegORC>(source);
  from->SetPKIProcessed(true);
  HL7AssignORC(from, orc, true, THL7Version::vNone);
  EXPECT_EQ(orc->GetOrder_Control(), "NW");
  ASSERT_EQ(orc->Ordering_Provider_Address_count(), 1);
  EXPECT_EQ(orc->GetOrdering_Provider_Address(0)->GetStreetAddress(), "SRC");
  EXPECT_EQ(orc->GetDigitalSignatureStatus(), "UNSIGNED");
  EXPECT_EQ(orc->GetOrder_Status_Modifier()->GetIdentifier(), "KEEP");
  EXPECT_FALSE(orc->GetPKIProcessed());
}

TEST(HL7SegmentAssign, UserSegmentFromNilIsEmptiedAndContinuationCopiesTwoFields) {
  auto dest = Message("ZUA|5|D1^Doc~D2^Doc|KEY|TOK|SRV||||||||a@b~c@d|X~Y|F1~F2|INI|N1~N2|D|HD1\r");
  auto zua = Segment<test::TTestSegZUA>(dest);
  HL7AssignZUA(nullptr, zua, false, THL7Version::vNone);
  EXPECT_EQ(zua->GetUserLevel(), "");
  EXPECT_EQ(zua->Practitioners_count(), 0);
  EXPECT_EQ(zua->Email_Address_count(), 0);
  EXPECT_EQ(zua->Alternative_HDs_count(), 0);
  EXPECT_EQ(zua->GetINI_File_Entries(), "");

  auto source = Message("DSC|PTR|F\r");
  auto continuation = Message("DSC|OLD|I\r");
  HL7AssignDSC(Segment<test::TTestSegDSC>(source), Segment<test::TTestSegDSC>(continuation), false,
               THL7Version::vNone);
  EXPECT_EQ(continuation->GetHL7SegmentString(1), "DSC|PTR|F");
  HL7AssignDSC(nullptr, Segment<test::TTestSegDSC>(continuation), false, THL7Version::vNone);
  EXPECT_EQ(continuation->GetHL7SegmentString(1), "DSC|PTR|F");
}

}  // namespace
}  // namespace kx
