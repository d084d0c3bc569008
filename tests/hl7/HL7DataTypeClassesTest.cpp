#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HL7Oracle.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7Decoder.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "support/Process.h"

namespace kx {
namespace {

// One Z segment whose field 1 holds the value under test: every data type
// can be placed there, so each case shows its own addressing alone.
struct TFieldCase {
  const char* Name;
  const char* Field;
  std::function<std::string(const THL7MessageSegmentPtr&)> Read;
  const char* Expected;
};

std::shared_ptr<THL7_Message> Parse(const std::string& text) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  return message;
}

THL7MessageSegmentPtr ZSegment(const std::string& field) {
  return HL7SegmentAt(Parse("MSH|^~\\&|A\rZZZ|" + field + "\r"), 1);
}

template <class I>
std::shared_ptr<I> At(const THL7MessageSegmentPtr& segment) {
  return HL7DataTypeAt<I>(segment, 1);
}

const std::vector<TFieldCase> kReads = {
    {"MSH9 structure", "ORU^R01^ORU_R01",
     [](auto& s) { return At<IHL7CM_MSH9>(s)->GetMessageStructureID(); }, "ORU_R01"},
    {"ERR1 code at (4,1)", "OBX^1^5^101&Required field missing&HL70357",
     [](auto& s) { return At<IHL7CM_ERR1>(s)->GetCodeIdentifyingError()->GetIdentifier(); }, "101"},
    {"ERR1 field position", "OBX^1^5^101",
     [](auto& s) { return At<IHL7CM_ERR1>(s)->GetFieldPosition(); }, "5"},
    {"OBR23 denomination at (1,2)", "12.50&AUD^CHG1&Charge",
     [](auto& s) { return At<IHL7CM_OBR23>(s)->GetDollarAmount()->GetDenomination(); }, "AUD"},
    {"OBR23 charge code", "12.50&AUD^CHG1&Charge",
     [](auto& s) { return At<IHL7CM_OBR23>(s)->GetChargeCode()->GetText(); }, "Charge"},
    {"OBR15 body site", "BLD&Blood^ADD^free^ARM&Arm",
     [](auto& s) { return At<IHL7CM_OBR15>(s)->GetBodySite()->GetText(); }, "Arm"},
    {"OBR15 source name", "BLD&Blood^ADD^free^ARM&Arm",
     [](auto& s) { return At<IHL7CM_OBR15>(s)->GetSpecimenSourceName()->GetIdentifier(); }, "BLD"},
    {"OBR26 parent observation", "GLU&Glucose^2^5.5",
     [](auto& s) { return At<IHL7CM_OBR26>(s)->GetObservationIdentifier()->GetText(); }, "Glucose"},
    {"OBR29 placer", "P1&PL^F1&FL",
     [](auto& s) {
       return At<IHL7CM_ORC8_OBR29>(s)->GetParentsPlacerOrderNumber()->GetEntityIdentifier();
     },
     "P1"},
    {"ORC8 filler", "P1&PL^F1&FL",
     [](auto& s) {
       return At<IHL7CM_ORC8>(s)->GetParentsFillerOrderNumber()->GetEntityIdentifier();
     },
     "F1"},
    {"OBR32 family name at (1,2)", "1234&Smith&John^20240101^20240202^POC^^^FAC^^AUSHICPR",
     [](auto& s) { return At<IHL7CM_OBR32_33_34_35>(s)->GetName()->GetFamilyName(); }, "Smith"},
    {"OBR32 start date at (2,1)", "1234&Smith&John^20240101^20240202^POC^^^FAC^^AUSHICPR",
     [](auto& s) { return At<IHL7CM_OBR32_33_34_35>(s)->GetStartDate(); }, "20240101"},
    {"OBR32 facility at (7,1)", "1234&Smith&John^20240101^20240202^POC^^^FAC^^AUSHICPR",
     [](auto& s) { return At<IHL7CM_OBR32_33_34_35>(s)->GetFacility()->GetNameSpaceID(); }, "FAC"},
    {"OBR32 register marker reads empty", "1234&Smith^^^^^^^^AUSHICPR",
     [](auto& s) { return At<IHL7CM_OBR32_33_34_35>(s)->GetPatientLocationType(); }, ""},
    {"OBR32 other location type", "1234&Smith^^^^^^^^aushicpr",
     [](auto& s) { return At<IHL7CM_OBR32_33_34_35>(s)->GetPatientLocationType(); }, "aushicpr"},
    {"PV137 effective date", "HOME^20240101&x",
     [](auto& s) { return At<IHL7CM_PV137>(s)->GetEffectiveDate(); }, "20240101"},
    {"BLG1 date", "CH^20240101", [](auto& s) { return At<IHL7CM_BLG1>(s)->GetDateTime(); },
     "20240101"},
    {"STF institution", "20240101^UNI&University",
     [](auto& s) { return At<IHL7CM_STF>(s)->GetInstitution_Name()->GetText(); }, "University"},
    {"TQ quantity", "1&ML^Q4H&0600^^20240101^20240102^R^^txt^S^S&1^D&Day^3",
     [](auto& s) { return At<IHL7TQ>(s)->GetQuantity()->GetQuantity(); }, "1"},
    {"TQ interval", "1&ML^Q4H&0600^^20240101^20240102^R^^txt^S^S&1^D&Day^3",
     [](auto& s) { return At<IHL7TQ>(s)->GetInterval()->GetExplicitTimeInterval(); }, "0600"},
    {"TQ end date", "1&ML^Q4H&0600^^20240101^20240102&x^R^^txt^S^S&1^D&Day^3",
     [](auto& s) { return At<IHL7TQ>(s)->GetEndDate(); }, "20240102"},
    {"TQ order sequencing", "1&ML^Q4H&0600^^20240101^20240102^R^^txt^S^S&1^D&Day^3",
     [](auto& s) { return At<IHL7TQ>(s)->GetOrderSequencing()->GetPlacer_Order_Number_2(); }, "1"},
    {"TQ occurrence duration", "1&ML^Q4H&0600^^20240101^20240102^R^^txt^S^S&1^D&Day^3",
     [](auto& s) { return At<IHL7TQ>(s)->GetOccurrenceDuration()->GetText(); }, "Day"},
    {"TQ total occurrences", "1&ML^Q4H&0600^^20240101^20240102^R^^txt^S^S&1^D&Day^3",
     [](auto& s) { return At<IHL7TQ>(s)->GetTotalOccurrences(); }, "3"},
    {"CP price denomination", "10.50&AUD^UP^1^5^KG&Kilogram^P",
     [](auto& s) { return At<IHl7CP>(s)->GetPrice()->GetDenomination(); }, "AUD"},
    {"CP range units", "10.50&AUD^UP^1^5^KG&Kilogram^P",
     [](auto& s) { return At<IHl7CP>(s)->GetRangeUnits()->GetText(); }, "Kilogram"},
    {"CP range type", "10.50&AUD^UP^1^5^KG&Kilogram^P",
     [](auto& s) { return At<IHl7CP>(s)->GetRangeType(); }, "P"},
    {"CD channel name", "1&Lead I^S1&S2^2.5&MV&millivolt^1&2&3^500^-10&10",
     [](auto& s) { return At<IHL7CD>(s)->GetChannelName(); }, "Lead I"},
    {"CD sensitivity", "1&Lead I^S1&S2^2.5&MV&millivolt^1&2&3^500^-10&10",
     [](auto& s) { return At<IHL7CD>(s)->GetChannelSensivity(); }, "2.5"},
    {"CD units after the sensitivity", "1&Lead I^S1&S2^2.5&MV&millivolt^1&2&3^500^-10&10",
     [](auto& s) { return At<IHL7CD>(s)->GetChannelSensitivityUnits()->GetIdentifier(); }, "MV"},
    {"CD units text", "1&Lead I^S1&S2^2.5&MV&millivolt^1&2&3^500^-10&10",
     [](auto& s) { return At<IHL7CD>(s)->GetChannelSensitivityUnits()->GetText(); }, "millivolt"},
    {"CD calibration 3", "1&Lead I^S1&S2^2.5&MV&millivolt^1&2&3^500^-10&10",
     [](auto& s) { return At<IHL7CD>(s)->GetCalibrationParameters3(); }, "3"},
    {"CD maximum", "1&Lead I^S1&S2^2.5&MV&millivolt^1&2&3^500^-10&10",
     [](auto& s) { return At<IHL7CD>(s)->GetMaxDataValues(); }, "10"},
    {"SCD host", "c^TCP^Disp^host.example^/p^2575^1^MLLP",
     [](auto& s) { return At<IHL7SCD>(s)->GetHost(); }, "host.example"},
    {"SCD protocol", "c^TCP^Disp^host.example^/p^2575^1^MLLP",
     [](auto& s) { return At<IHL7SCD>(s)->GetProtocol(); }, "MLLP"},
    {"EMD public key", "a@b.example^key^Y^N^PGP",
     [](auto& s) { return At<IHL7EMD>(s)->GetPublic_Key_Name(); }, "key"},
    {"EMD encryption", "a@b.example^key^Y^N^PGP",
     [](auto& s) { return At<IHL7EMD>(s)->GetEncryption_Type(); }, "PGP"},
    {"OCC low", "1^9", [](auto& s) { return At<IHL7OCC>(s)->GetLowValue(); }, "1"},
    {"OCC high", "1^9", [](auto& s) { return At<IHL7OCC>(s)->GetHighValue(); }, "9"},
    {"QSC value", "PID-3^EQ^123^AND", [](auto& s) { return At<IHL7QSC>(s)->GetValue1(); }, "123"},
    {"RCD width", "PID-5^XPN^40", [](auto& s) { return At<IHL7RCD>(s)->GetMaximumColumnWidth(); },
     "40"},
    {"PRD_ID type", "P123^MCN^x", [](auto& s) { return At<IHL7PRD_ID>(s)->GetTypeOfIDNumber(); },
     "MCN"},
    {"RP pointer", "docs/r.pdf^APP&1.2.3&ISO^AP^PDF",
     [](auto& s) { return At<IHL7RP>(s)->GetPointer(); }, "docs/r.pdf"},
    {"RP application", "docs/r.pdf^APP&1.2.3&ISO^AP^PDF",
     [](auto& s) { return At<IHL7RP>(s)->GetApplicationID()->GetUniversalID(); }, "1.2.3"},
    {"RP subtype", "docs/r.pdf^APP&1.2.3&ISO^AP^PDF",
     [](auto& s) { return At<IHL7RP>(s)->GetSubType(); }, "PDF"},
    {"QIP field name", "@PID.5.1^SMITH&JONES",
     [](auto& s) { return At<IHL7QIP>(s)->GetFieldName(); }, "@PID.5.1"},
    {"QIP second value", "@PID.5.1^SMITH&JONES",
     [](auto& s) { return At<IHL7QIP>(s)->GetAValue(1); }, "JONES"},
};

TEST(HL7DataTypeClasses, ReadEachPartAtItsPlace) {
  for (const TFieldCase& c : kReads) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Read(ZSegment(c.Field)), c.Expected);
  }
}

struct TWriteCase {
  const char* Name;
  const char* Field;
  std::function<void(const THL7MessageSegmentPtr&)> Write;
  const char* Expected;  // field 1 afterwards, as encoded
};

const std::vector<TWriteCase> kWrites = {
    {"ERR1 segment ID leaves the code", "OBX^1^5^101&Missing",
     [](auto& s) { At<IHL7CM_ERR1>(s)->SetSegmentID("PID"); }, "PID^1^5^101&Missing"},
    {"CP price type leaves the price", "10.50&AUD^UP",
     [](auto& s) { At<IHl7CP>(s)->SetPriceType("XX"); }, "10.50&AUD^XX"},
    {"OBR32 register marker is not written", "^^^^^^^^LT",
     [](auto& s) { At<IHL7CM_OBR32_33_34_35>(s)->SetPatientLocationType("AUSHICPR"); },
     "^^^^^^^^LT"},
    {"OBR32 lower-case marker is written", "^^^^^^^^LT",
     [](auto& s) { At<IHL7CM_OBR32_33_34_35>(s)->SetPatientLocationType("aushicpr"); },
     "^^^^^^^^aushicpr"},
    {"CD units leave the sensitivity", "^^2.5",
     [](auto& s) { At<IHL7CD>(s)->GetChannelSensitivityUnits()->SetText("millivolt"); },
     "^^2.5&&millivolt"},
    {"TQ occurrence duration stays in component 11", "1",
     [](auto& s) { At<IHL7TQ>(s)->GetOccurrenceDuration()->SetIdentifier("D"); }, "1^^^^^^^^^^D"},
    {"SMA mandatory stores T", "Name", [](auto& s) { At<IHL7SMA>(s)->SetMandatory(true); },
     "Name^^^^^T"},
    {"QIP value list as sub-components", "@PID.3",
     [](auto& s) {
       auto values = std::make_shared<TStringList>();
       values->Add("a^b");
       values->Add("c");
       At<IHL7QIP>(s)->SetValueList(values);
     },
     "@PID.3^a\\S\\b&c"},
};

TEST(HL7DataTypeClasses, WritesTouchOnlyTheirPart) {
  for (const TWriteCase& c : kWrites) {
    SCOPED_TRACE(c.Name);
    THL7MessageSegmentPtr segment = ZSegment(c.Field);
    c.Write(segment);
    const std::string encoded = segment->HL7Message()->GetHL7MessageString();
    EXPECT_EQ(test::OracleField(encoded, "ZZZ", 1, 0), c.Expected) << encoded;
  }
}

TEST(HL7DataTypeClasses, ClassForEveryInterfaceIsItsTableClass) {
  static_assert(std::is_same_v<THL7ClassOf<IHL7CM_ORC8>, THL7CM_ORC8>);
  static_assert(std::is_same_v<THL7ClassOf<IHL7CM_OBR32_33_34_35>, THL7CM_OBR_Common>);
  static_assert(std::is_base_of_v<IHL7MA, THL7ClassOf<IHL7NA>>);
  // One object per field and class: a segment class's sub-object and a
  // later lookup are the same.
  THL7MessageSegmentPtr segment = ZSegment("x");
  auto* made = segment->FieldObject<THL7ClassOf<IHL7ED>>(1, 0);
  EXPECT_EQ(dynamic_cast<IHL7ED*>(made), At<IHL7ED>(segment).get());
}

// ---- ED

TEST(HL7DataTypeClassesED, Base64StoreAndReadBack) {
  THL7MessageSegmentPtr segment = ZSegment("");
  IHL7EDPtr ed = At<IHL7ED>(segment);
  ed->AddString("hello", THL7ED_Type::edMimeText, THL7ED_SubType::stPDF, THL7ED_Encoding::enBase64);
  EXPECT_EQ(ed->GetMainTypeData(), "text");
  EXPECT_EQ(ed->GetDataSubType(), "pdf");
  EXPECT_EQ(ed->GetEncoding(), "Base64");
  EXPECT_EQ(ed->GetData(), test::CheckedOutput({"base64", "-w0"}, {.Input = "hello"}));
  EXPECT_EQ(ed->GetData(), "aGVsbG8=");
  EXPECT_EQ(ed->GetEncodingType(), THL7ED_Encoding::enBase64);
  EXPECT_EQ(ed->LoadDataString(), "hello");

  // Only the content is encoded anew: the stored type text stays "text"
  // even though it also reads as an HL7 type code.
  ed->ReEncode(THL7ED_Encoding::enASCII);
  EXPECT_EQ(ed->GetEncoding(), "A");
  EXPECT_EQ(ed->GetData(), "hello");
  EXPECT_EQ(ed->GetMainTypeData(), "text");
  EXPECT_EQ(ed->GetDataSubType(), "pdf");
  EXPECT_EQ(ed->GetTheHashCode(), "5d41402abc4b2a76b9719d911017c592");  // MD5 of "hello"
}

TEST(HL7DataTypeClassesED, BytesRoundTripWithTheirTypes) {
  IHL7EDPtr ed = At<IHL7ED>(ZSegment(""));
  const TBytes bytes = {0, 1, 0x7c, 0x5e, 0xff};  // separators and NUL survive
  ed->AddTBytes(bytes, THL7ED_Type::edMimeVideo, THL7ED_SubType::stXML, THL7ED_Encoding::enBase64);
  THL7ED_Type type = THL7ED_Type::edNone;
  THL7ED_SubType subType = THL7ED_SubType::stNone;
  TStringStream out("x");
  out.SetPosition(1);
  ed->LoadDataStream(out, type, subType);
  EXPECT_EQ(out.DataString(), "x" + std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(ed->LoadDataTBytes(), bytes);
  EXPECT_EQ(type, THL7ED_Type::edMimeVideo);
  EXPECT_EQ(subType, THL7ED_SubType::stXML);
  EXPECT_EQ(ed->GetDataSubType(), "xml");
  EXPECT_THROW(At<IHL7ED>(ZSegment("^XX^^A^x"))->ReEncode(THL7ED_Encoding::enBase64),
               EHL7ParameterError);
}

TEST(HL7DataTypeClassesED, DecodingFollowsTheStoredEncoding) {
  struct {
    const char* Field;
    std::string Expected;
  } cases[] = {
      {"^AP^^BASE64^aGk=", "hi"},  // encoding name in any case
      {"^AP^^^raw", "raw"},        // no encoding: byte for byte
      {"^AP^^Hex^4869", "Hi"},
      {"^AP^^hex^00ff", std::string("\x00\xff", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(At<IHL7ED>(ZSegment(c.Field))->LoadDataString(), c.Expected);
  }
}

TEST(HL7DataTypeClassesED, InvalidContentRaisesAndChangesNothing) {
  const char* invalid[] = {"^AP^^Hex^4G69", "^AP^^Hex^486", "^AP^^Base64^a*==", "^AP^^Base64^abc"};
  for (const char* field : invalid) {
    SCOPED_TRACE(field);
    THL7MessageSegmentPtr segment = ZSegment(field);
    const std::string before = segment->GetSegmentString();
    IHL7EDPtr ed = At<IHL7ED>(segment);
    TStringStream sink("");
    EXPECT_THROW(ed->LoadDataStream(sink), EHL7Exception);
    EXPECT_EQ(sink.Size(), 0);
    EXPECT_THROW(ed->ReEncode(THL7ED_Encoding::enBase64), EHL7Exception);
    EXPECT_EQ(segment->GetSegmentString(), before);
  }
}

TEST(HL7DataTypeClassesED, RefusedStoresWriteNothing) {
  THL7MessageSegmentPtr segment = ZSegment("^AP^JPEG^A^old");
  IHL7EDPtr ed = At<IHL7ED>(segment);
  const std::string before = segment->GetSegmentString();
  EXPECT_EQ(test::MessageOf<EHL7Exception>([&] {
              ed->AddString("new", THL7ED_Type::edImage, THL7ED_SubType::stGIF,
                            THL7ED_Encoding::enHex);
            }),
            "Hex encoding not implemented");
  EXPECT_EQ(test::MessageOf<EHL7ParameterError>([&] {
              ed->AddString("new", THL7ED_Type::edNone, THL7ED_SubType::stGIF,
                            THL7ED_Encoding::enASCII);
            }),
            "Unknown ED Datatype");
  EXPECT_THROW(ed->AddString("new", THL7ED_Type::edImage, THL7ED_SubType::stGIF,
                             static_cast<THL7ED_Encoding>(9)),
               EHL7Exception);
  EXPECT_EQ(segment->GetSegmentString(), before);
}

TEST(HL7DataTypeClassesED, EmptyContentReplacesTheOldData) {
  THL7MessageSegmentPtr segment = ZSegment("^AP^JPEG^A^old");
  IHL7EDPtr ed = At<IHL7ED>(segment);
  TStringStream empty("");
  ed->AddStream(empty, THL7ED_Type::edImage, THL7ED_SubType::stGIF, THL7ED_Encoding::enBase64);
  EXPECT_EQ(ed->GetData(), "");
  EXPECT_EQ(ed->GetEncoding(), "Base64");
  EXPECT_EQ(ed->GetDataSubType(), "GIF");
  EXPECT_EQ(ed->LoadDataString(), "");
}

TEST(HL7DataTypeClassesED, ClearEmptiesEveryPartAndDataIgnoresWordWrap) {
  THL7MessageSegmentPtr segment = ZSegment("APP&1.2&ISO^AP^JPEG^A^old");
  auto message = segment->HL7Message();
  message->SetReplaceOnWrite(false);
  message->SetWordWrap(true);
  IHL7EDPtr ed = At<IHL7ED>(segment);
  EXPECT_EQ(ed->GetData(), "old");
  EXPECT_TRUE(message->WordWrap());
  ed->Clear();
  EXPECT_EQ(segment->GetSegmentString(), "ZZZ|");
  EXPECT_FALSE(message->ReplaceOnWrite());
}

// ---- RP pointer check

TEST(HL7DataTypeClassesRP, PointerIsCheckedBeforeUse) {
  for (const char* good : {"docs/report.pdf", "1.2.3.4", "a..b", "report"})
    EXPECT_EQ(HL7CheckedReferencePointer(good), good);
  for (const char* bad : {"", "/etc/passwd", "../secret", "docs/../../x", "docs/..", "C:\\temp\\x",
                          "file:///etc/passwd", "http://host/x", "a\\b", "a\nb", "a\x7f"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(HL7CheckedReferencePointer(bad), EHL7ParameterError);
  }
  IHL7RPPtr rp = At<IHL7RP>(ZSegment("../../etc/passwd^^AP^PDF"));
  EXPECT_EQ(rp->GetPointer(), "../../etc/passwd");  // held as received
  EXPECT_EQ(rp->GetData_Type(), THL7ED_Type::edApplication);
  EXPECT_THROW(HL7CheckedReferencePointer(rp->GetPointer()), EHL7ParameterError);
}

// ---- QIP, SMA, MA

TEST(HL7DataTypeClassesQIP, ValueListStopsAtTheFirstEmptyValue) {
  IHL7QIPPtr qip = At<IHL7QIP>(ZSegment("@PID.5^A&B&&D"));
  auto values = qip->GetValueList();
  ASSERT_EQ(values->Count(), 2);
  EXPECT_EQ(values->Strings(1), "B");
  EXPECT_EQ(qip->GetAValue(3), "D");
  EXPECT_THROW(qip->GetAValue(-1), EHL7ParameterError);
}

TEST(HL7DataTypeClassesSMA, ValuesAndTheMandatoryFlag) {
  THL7MessageSegmentPtr segment = ZSegment("Name^AT&Attr^v1&v2&v3^VT^DT^t^inv^help");
  segment->HL7Message()->SetReplaceOnWrite(false);
  IHL7SMAPtr sma = At<IHL7SMA>(segment);
  EXPECT_EQ(sma->GetValuesCount(), 3);
  EXPECT_EQ(sma->GetValues(2), "v3");
  EXPECT_TRUE(sma->GetMandatory());
  auto list = std::make_shared<TStringList>();
  list->Add("kept");
  sma->GetValueList(list);
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Strings(0), "kept");
  EXPECT_EQ(list->Strings(3), "v3");

  sma->ClearValues();
  EXPECT_EQ(sma->GetValuesCount(), 0);
  EXPECT_EQ(segment->GetSegmentString(), "ZZZ|Name^AT&Attr^^VT^DT^t^inv^help");
  EXPECT_FALSE(segment->HL7Message()->ReplaceOnWrite());

  for (const char* flag : {"Y", "TRUE", "F", ""}) {
    SCOPED_TRACE(flag);
    EXPECT_FALSE(At<IHL7SMA>(ZSegment(std::string("^^^^^") + flag))->GetMandatory());
  }
}

TEST(HL7DataTypeClassesMA, SamplesAreRepetitions) {
  THL7MessageSegmentPtr segment = ZSegment("1^2^3~4^5^6");
  IHL7MAPtr ma = At<IHL7MA>(segment);
  ASSERT_EQ(ma->SampleCount(), 2);
  auto second = ma->GetSampleValue(1);
  ASSERT_EQ(second->Count(), 3);
  EXPECT_EQ(second->Strings(0), "4");
  EXPECT_EQ(second->Strings(2), "6");

  ma->WriteSampleValue(0, 1, "x");
  auto values = std::make_shared<TStringList>();
  values->Add("7");
  values->Add("8");
  ma->SetSampleValue(2, values);
  EXPECT_EQ(segment->GetSegmentString(), "ZZZ|1^x^3~4^5^6~7^8");

  ma->Clear();
  EXPECT_EQ(ma->SampleCount(), 0);
  EXPECT_EQ(segment->GetSegmentString(), "ZZZ|");
  EXPECT_THROW(ma->GetSampleValue(-1), EHL7ParameterError);
}

TEST(HL7DataTypeClassesMA, NAIsAnMA) {
  THL7MessageSegmentPtr segment = ZSegment("1^2~3");
  IHL7NAPtr na = At<IHL7NA>(segment);
  EXPECT_EQ(na->SampleCount(), 2);
  EXPECT_EQ(na->GetSampleValue(0)->Strings(1), "2");
}

}  // namespace
}  // namespace kx
