// Result-message segments on real messages with a running registrar: typed
// reads of corpus results compared with python3-hl7, the acknowledgement
// built for them, and the rules of the patient, order and observation
// segments and of their lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../hl7/HL7Oracle.h"
#include "RegistrarFixture.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7CXTypeChecks.h"
#include "hl7/HL7ComboBase.h"
#include "hl7/HL7ReceivedState.h"
#include "hl7/HL7ResultSegments.h"
#include "hl7/HL7SortableList.h"
#include "support/Exceptions.h"
#include "support/Files.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

class ResultSegmentsTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    StartDefaultFramework();
  }
  template <class I>
  static std::shared_ptr<I> Typed(THL7ComboBase& combo, int32_t index) {
    auto typed = Supports<I>(IInterfacePtr(combo.HL7Decoder().SegmentAt(index)));
    EXPECT_TRUE(typed) << "segment " << index;
    return typed;
  }
  template <class I>
  static std::shared_ptr<I> Added(THL7ComboBase& combo, const std::string& id) {
    return Supports<I>(IInterfacePtr(combo.AddSegment(id)));
  }
};

// Per OBX: its value type, the first component of its first value, and the
// whole first value, as python3-hl7 reads them.
std::vector<std::string> OracleObservations(const std::string& text) {
  const std::string script =
      "import sys, hl7\n"
      "m = hl7.parse(sys.stdin.read())\n"
      "for s in m.segments('OBX'):\n"
      "    v = str(s[5]).split('~')[0] if len(s) > 5 else ''\n"
      "    t = str(s[2]) if len(s) > 2 else ''\n"
      "    sys.stdout.write(t + '\\t' + v.split('^')[0] + '\\t' + v + '\\n')\n";
  std::vector<std::string> lines;
  std::string out = CheckedOutput({Python3(), "-c", script}, {.Input = text});
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  return lines;
}

std::string Column(const std::string& line, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) start = line.find('\t', start) + 1;
  const size_t end = line.find('\t', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(ResultSegmentsTest, CorpusResultsReadTypedAsPythonReadsThemAndGetTheirAck) {
  const std::vector<fs::path> files = {
      fs::path(KX_TEST_DATA_DIR) / "hl7" / "oru-r01-long-obx.hl7",
      fs::path(KX_SHARED_DIR) / "hl7-corpus" / "messages" / "hapi-abstractgrouptest-oru-r01.hl7"};
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = ReadFileBytes(file.string());
    THL7ComboBase combo;
    combo.SetHL7MessageString(text);
    StripReceivedSignatureState(*combo.HL7Message().BoundMessage());
    const std::vector<std::string> observations = OracleObservations(text);
    size_t obx = 0;
    for (int32_t s = 0; s < combo.HL7Decoder().SegmentCount(); ++s) {
      const std::string id = combo.HL7Decoder().SegmentName(s);
      if (id == "PID") {
        auto pid = Typed<IPID>(combo, s);
        EXPECT_EQ(pid->GetPatient_Name(0)->GetFamilyName(), OracleField(text, "PID", 5, 1));
        EXPECT_EQ(pid->GetInternal_ID(0)->GetIDNumber(), OracleField(text, "PID", 3, 1));
        EXPECT_EQ(pid->GetSex(), OracleField(text, "PID", 8, 0));
      } else if (id == "OBR" && obx == 0) {
        auto obr = Typed<IOBR>(combo, s);
        EXPECT_EQ(obr->GetUniversal_Service_ID()->GetIdentifier(), OracleField(text, "OBR", 4, 1));
        EXPECT_EQ(obr->GetFiller_Order_No()->GetEntityIdentifier(), OracleField(text, "OBR", 3, 1));
      } else if (id == "OBX") {
        ASSERT_LT(obx, observations.size());
        const std::string& expected = observations[obx++];
        auto observation = Typed<IOBX>(combo, s);
        EXPECT_EQ(observation->GetValue_Type(), Column(expected, 0));
        IInterfacePtr value = observation->GetObservation_Value(0);
        if (auto ce = Supports<IHL7CE>(value)) {
          EXPECT_EQ(ce->GetIdentifier(), Column(expected, 1));
        } else if (auto simple = Supports<IHL7SimpleTypes>(value)) {
          const std::string raw = Column(expected, 2);
          if (raw.find('\\') == std::string::npos) {  // python3-hl7 leaves escapes as written
            EXPECT_EQ(simple->GetSimpleTypeValue(false), raw);
          }
        }
      }
    }
    EXPECT_EQ(obx, observations.size());

    const std::string controlID = combo.GetMessageControlID();
    THL7ComboBase ack;
    ack.AddMSHForEvent("ACK", "R01");
    auto msa = Added<IMSA>(ack, "MSA");
    msa->SetAcknowledgement_Code("AA");
    msa->SetMessage_Control_ID(controlID);
    const std::string encoded = ack.GetHL7MessageString();
    EXPECT_EQ(OracleField(encoded, "MSA", 2, 0), controlID);
    EXPECT_EQ(OracleField(encoded, "MSA", 1, 0), "AA");
    EXPECT_EQ(OracleField(encoded, "MSH", 9, 1), "ACK");
    EXPECT_TRUE(THL7ComboBase::CheckAck(encoded));
  }
}

TEST_F(ResultSegmentsTest, PatientIdentificationRules) {
  THL7ComboBase combo;
  std::vector<std::string> fields(22);
  fields[1] = "1";
  fields[3] = "77^^^NETAA^MR";
  fields[13] = "(02) 1^PRN^PH~(02) 2^WPN^PH";
  fields[18] = "9^^^X^AN";
  fields[20] = "L1^NSW^20991231";
  fields[21] = "M1^^^X^MR~M2^^^X^MR";
  std::string pidText = "PID";
  for (size_t f = 1; f < fields.size(); ++f) pidText += "|" + fields[f];
  combo.SetHL7MessageString("MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\r" + pidText + "\r");
  auto pid = Typed<IPID>(combo, 1);
  try {
    pid->GetPatient_Name(-1);
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Passed negative index to THL7PID.GetPatient_Name");
  }
  pid->SetAccount_Number(nullptr);
  EXPECT_EQ(pid->GetAccount_Number()->GetIDNumber(), "");
  pid->SetDrivers_License_Number(nullptr);
  EXPECT_EQ(pid->GetDrivers_License_Number()->GetLicenseNumber(), "L1");

  try {
    pid->GetPhone_Number_Home_List()->Swap(0, 1);
    ADD_FAILURE() << "no exception";
  } catch (const EHL7FailedMethod& e) {
    EXPECT_EQ(e.Message(), "Swap not supported for this XAD List");
  }
  EXPECT_THROW(pid->GetMothers_Identifier_List()->Delete(0), EHL7FailedMethod);
  EXPECT_EQ(pid->Mothers_Identifier_count(), 2);
  pid->GetPhone_Number_Home_List()->Delete(1);
  EXPECT_EQ(pid->Phone_Number_Home_count(), 1);
}

TEST_F(ResultSegmentsTest, ListsFindOrAppendTheirKinds) {
  THL7ComboBase combo;
  combo.SetHL7MessageString("MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\rPID|1\r");
  auto pid = Typed<IPID>(combo, 1);

  IHL7XPNListPtr names = pid->GetPatient_Name_List();
  IHL7XPNPtr legal = names->GetSpecificItem(TXPNType::xpnLegal);
  legal->SetFamilyName("CITIZEN");
  EXPECT_EQ(names->GetCount(), 1);
  EXPECT_EQ(pid->GetPatient_Name(0)->GetNameTypeCode(), "L");
  EXPECT_EQ(names->GetSpecificItem(TXPNType::xpnLegal)->GetFamilyName(), "CITIZEN");
  EXPECT_EQ(names->GetCount(), 1) << "an existing kind is not appended again";

  // Addresses: an unmarked or "M"-only list and the current address.
  IHL7XADListPtr addresses = pid->GetPatient_Address_List();
  addresses->GetSpecificItem(TXADType::xadMailing)->SetCity("POSTTOWN");
  EXPECT_EQ(addresses->GetSpecificItem(TXADType::xadCurrent)->GetCity(), "POSTTOWN");
  EXPECT_EQ(addresses->GetCount(), 1) << "the first address stands in for the current one";

  // Telecoms: only numbers or e-mail addresses are worth keeping.
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\r"
      "PID|1|||||||||||||full only~^^^^^^5550101~^NET^Internet^a@b.example~\r");
  pid = Typed<IPID>(combo, 1);
  pid->GetPhone_Number_Business_List()->Delete_Invalid_Items();
  EXPECT_EQ(pid->Phone_Number_Business_count(), 2);
  EXPECT_EQ(pid->GetPhone_Number_Business(1)->GetEmailAddress(), "a@b.example");

  // Identifiers: the first of a kind, the last of a kind, and none appended by a find.
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\r"
      "PID|1||1^^^AUSDVA^DVG~2^^^AUSHICPR^X~3^^^AUSDVA^DVG\r");
  pid = Typed<IPID>(combo, 1);
  IHL7CXListPtr ids = pid->GetInternal_ID_List();
  EXPECT_EQ(ids->GetSpecificItem(TCXType::cxDVAGold)->GetIDNumber(), "1");
  EXPECT_EQ(ids->FindCompatibleItem(TCXType::cxDVAGold)->GetIDNumber(), "3");
  EXPECT_EQ(ids->FindCompatibleItem(TCXType::cxMedicare), nullptr);
  EXPECT_EQ(ids->GetCount(), 3);
  std::string provider;
  TCXType providerKind = TCXType::cxNone;
  EXPECT_TRUE(ids->GetProviderID(provider, providerKind));
  EXPECT_EQ(provider, "2");
  EXPECT_EQ(providerKind, TCXType::cxProviderNumber);
  IHL7CXPtr medicare = ids->GetSpecificItem(TCXType::cxMedicare);
  EXPECT_EQ(ids->GetCount(), 4);
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetNameSpaceID(), "AUSHIC");
  EXPECT_EQ(medicare->GetIdentifierTypeCode(), "MC");
  ids->DeleteSpecificItem(TCXType::cxDVAGold);
  EXPECT_EQ(ids->GetCount(), 2);
}

TEST_F(ResultSegmentsTest, SortingGoesThroughTheSortableView) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\r"
      "PID|1||||smith^b~Adams^z~SMITH^a\r");
  auto pid = Typed<IPID>(combo, 1);
  IHL7XPNListPtr names = pid->GetPatient_Name_List();
  auto sortable = Supports<IHL7SortableList>(IInterfacePtr(names));
  ASSERT_TRUE(sortable);
  EXPECT_LT(sortable->Compare(1, 0, 0), 0);
  EXPECT_EQ(sortable->Compare(0, 1, 1), -sortable->Compare(0, 1, 0));
  SortRepetitions(names, false);
  EXPECT_EQ(combo.HL7Decoder().SegmentAt(1)->GetSegmentString(),
            "PID|1||||Adams^z~SMITH^a~smith^b");
  SortRepetitions(names, true);
  EXPECT_EQ(combo.HL7Decoder().SegmentAt(1)->GetSegmentString(),
            "PID|1||||smith^b~SMITH^a~Adams^z");
  EXPECT_FALSE(Supports<IHL7SortableList>(IInterfacePtr(pid->GetInternal_ID_List())));
}

TEST_F(ResultSegmentsTest, ObservationValuesFollowTheirType) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ORU^R01|C1|P|2.3.1\r"
      "OBX|1|TX|X||line one~line two\r"
      "OBX|2|ZZ|X||a~b~c\r"
      "OBX|3|ce|X||N^Normal^L~H^High^L\r");
  auto text = Typed<IOBX>(combo, 1);
  EXPECT_EQ(text->GetValue_Type(), "FT");
  EXPECT_EQ(Supports<IHL7SimpleTypes>(text->GetObservation_Value(0))->GetSimpleTypeValue(false),
            "line one");
  try {
    text->GetObservation_Value(1);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Only Check First Value");
  }
  const std::string before = combo.GetHL7MessageString();
  EXPECT_THROW(text->SetValue_Type("ST"), Exception);
  EXPECT_EQ(combo.GetHL7MessageString(), before) << "a refused type change changed the message";

  auto unknown = Typed<IOBX>(combo, 2);
  try {
    unknown->GetObservation_Value(0);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown OBX datatype: ZZ");
  }
  EXPECT_EQ(unknown->Observation_Value_count(), 3);
  EXPECT_EQ(unknown->GetSet_ID(), "2");

  auto coded = Typed<IOBX>(combo, 3);
  EXPECT_EQ(Supports<IHL7CE>(coded->GetObservation_Value(1))->GetText(), "High");
  EXPECT_EQ(Supports<IHL7CE>(coded->GetObservation_Value(0))->GetIdentifier(), "N");
  EXPECT_EQ(combo.HL7Decoder().SegmentAt(3)->GetSegmentString(), "OBX|3|ce|X||N^Normal^L~H^High^L");

  // A type change after a read clears the values through the old class.
  auto number = Added<IOBX>(combo, "OBX");
  number->SetValue_Type("NM");
  auto value = Supports<IHL7SimpleTypes>(number->GetObservation_Value(0));
  value->SetSimpleTypeValue("42");
  EXPECT_EQ(number->ValueAsString(), "42");
  number->SetValue_Type("ST");
  EXPECT_EQ(number->ValueAsString(), "");
  EXPECT_EQ(combo.GetHL7MessageString().find("42"), std::string::npos);
}

TEST_F(ResultSegmentsTest, OrderFieldsOfTheServersOwn) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ORU^R01|C1|P|2.3.1\r"
      "ORC|RE\rOBR|1" +
      std::string(19, '|') + "A&1^B&2\r");
  auto orc = Typed<IORC>(combo, 1);
  auto obr = Typed<IOBR>(combo, 2);
  EXPECT_FALSE(obr->GetPKIProcessed());
  obr->SetPKIProcessed(true);
  orc->SetPKIProcessed(true);
  orc->SetDigitalSignatureStatus("OK");
  EXPECT_TRUE(obr->GetPKIProcessed());
  EXPECT_EQ(combo.HL7Decoder().SegmentAt(1)->GetSegmentString(),
            "ORC|RE" + std::string(49, '|') + "-1|OK");
  EXPECT_EQ(obr->GetFiller_Field_1(), "A=1,B=2");
  EXPECT_NE(combo.GetHL7MessageString().find("|A&1^B&2|"), std::string::npos);
  obr->GetOrders()->SetFasting(true);
  EXPECT_TRUE(obr->GetOrders()->GetFasting());

  // What the sender said about signatures does not survive receipt.
  THL7ComboBase received;
  received.SetHL7MessageString(combo.GetHL7MessageString());
  StripReceivedSignatureState(*received.HL7Message().BoundMessage());
  EXPECT_FALSE(Typed<IOBR>(received, 2)->GetPKIProcessed());
  EXPECT_FALSE(Typed<IORC>(received, 1)->GetPKIProcessed());
  EXPECT_EQ(Typed<IORC>(received, 1)->GetDigitalSignatureStatus(), "");
  EXPECT_TRUE(Typed<IOBR>(received, 2)->GetOrders()->GetFasting());
}

TEST_F(ResultSegmentsTest, HeaderAndErrorSegments) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|APP|FAC|||20240101||ACK|C1|P|2.3.1|||||||||CONF\r"
      "ERR|PID^1^3^207&Bad id~OBR^1^4^101&Missing\r");
  auto msh = Typed<IMSH>(combo, 0);
  EXPECT_EQ(msh->GetEncoding_Characters(), "^~\\&");
  EXPECT_EQ(msh->GetSending_Application()->GetNameSpaceID(), "APP");
  EXPECT_EQ(msh->GetMessage_Control_ID(), "C1");
  auto codes = Supports<IHL7ErrorCodes>(IInterfacePtr(combo.HL7Decoder().SegmentAt(1)));
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->ErrorCodeCount(), 2);
  EXPECT_EQ(codes->ErrorCodeIdentifier(1), "101");
  EXPECT_EQ(codes->ErrorCodeText(0), "Bad id");
  THL7ComboBase other;
  other.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ACK|C2|P|2.3.1\rERR|MSH^1^9^200&Unsupported\r");
  Typed<IERR>(combo, 1)->AddError_Code(Typed<IERR>(other, 1)->GetError_Code(0));
  EXPECT_EQ(codes->ErrorCodeCount(), 3);
  EXPECT_EQ(codes->ErrorCodeText(2), "Unsupported");
}

// OBX-20 .. OBX-33: an observation's editing metadata, read and written where
// python3-hl7 finds it, and the suffix beside the identifier in OBX-3.
TEST_F(ResultSegmentsTest, ObservationEditingFieldsAndSuffix) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ORU^R01|C1|P|2.3.1\r"
      "OBX|1|ST|GLU^Glucose^LN||5\\T\\6||||||F|||||||||"
      "TPQArchetypePanel|NM~SN|Y^Yes^SCT~N^No^SCT|mmol/L^^ISO+|tlFinding|2|YYYY|YYYYMMDD|"
      "at1~at2~at3|5.6|visible=true|3|dr.who|true\r");
  auto obx = Typed<IOBX>(combo, 1);
  auto editor = Supports<IOBXEditor>(IInterfacePtr(obx));
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->getEdit_ClassName(), "TPQArchetypePanel");
  EXPECT_EQ(editor->Edit_ValueType_count(), 2);
  EXPECT_EQ(editor->getEdit_ValueType(1), "SN");
  EXPECT_EQ(editor->Edit_ValueChoices_count(), 2);
  IHL7CEPtr yes = editor->getEdit_ValueChoices(0);
  EXPECT_EQ(editor->getEdit_ValueChoices(1)->GetText(), "No");
  EXPECT_EQ(yes->GetText(), "No") << "the choices of one field share one object";
  EXPECT_EQ(editor->getEdit_UnitChoices(0)->GetNameOfCodingSystem(), "ISO+");
  EXPECT_EQ(editor->getEdit_Snomed_Options(0), "tlFinding");
  EXPECT_EQ(editor->getEdit_DecimalPlaces(), "2");
  EXPECT_EQ(editor->getEdit_MinDatemask(), "YYYY");
  EXPECT_EQ(editor->getEdit_MaxDatemask(), "YYYYMMDD");
  EXPECT_EQ(editor->Edit_ArchetypeChoices_count(), 3);
  EXPECT_EQ(editor->GetEdit_ArchetypeChoices_List()->GetItem(2), "at3");
  EXPECT_EQ(editor->getEdit_OriginalValue(), "5.6");
  EXPECT_EQ(editor->getEdit_Options(0), "visible=true");
  EXPECT_EQ(editor->getEdit_Version(), "3");
  EXPECT_EQ(editor->getEdit_LastEditor(), "dr.who");
  EXPECT_EQ(editor->GetEdit_HasDateField(), "true");

  // the raw value keeps the escape the decoded one resolves
  auto raw = Supports<IOBXRawValue>(IInterfacePtr(obx));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->GetRawValue(), "5\\T\\6");
  EXPECT_EQ(obx->ValueAsString(), "5&6");

  // writes land in their fields and repetitions
  editor->GetEdit_ArchetypeChoices_List()->Delete(0);
  editor->setEdit_ValueType(2, "ST");
  editor->GetEdit_ValueChoices_List()->Swap(0, 1);
  editor->setEdit_UnitChoices(1, editor->getEdit_ValueChoices(0));  // "No" after the swap
  editor->setEdit_Version("4");
  auto suffix = Supports<IOBXSuffix>(IInterfacePtr(obx));
  ASSERT_TRUE(suffix);
  EXPECT_EQ(suffix->GetObservationIDSuffix(), "");
  suffix->SetObservationIDSuffix("2");
  EXPECT_EQ(suffix->GetObservationIDSuffix(), "2");
  EXPECT_EQ(obx->GetObservation_Identifier()->GetIdentifier(), "GLU");
  const std::string text = combo.GetHL7MessageString();
  EXPECT_EQ(OracleField(text, "OBX", 3, 0), "GLU&2^Glucose^LN");
  EXPECT_EQ(OracleField(text, "OBX", 21, 0), "NM~SN~ST");
  EXPECT_EQ(OracleField(text, "OBX", 22, 0), "N^No^SCT~Y^Yes^SCT");
  EXPECT_EQ(OracleField(text, "OBX", 23, 0), "mmol/L^^ISO+~N^No^SCT");
  EXPECT_EQ(OracleField(text, "OBX", 28, 0), "at2~at3");
  EXPECT_EQ(OracleField(text, "OBX", 31, 0), "4");
  EXPECT_EQ(OracleField(text, "OBX", 33, 0), "true");

  // a field-by-field copy carries the metadata and the suffix
  auto copy = Added<IOBX>(combo, "OBX");
  Supports<IHL7Assign>(IInterfacePtr(copy))->HL7Assign(obx, true, THL7Version::v231);
  EXPECT_EQ(Supports<IOBXEditor>(IInterfacePtr(copy))->getEdit_LastEditor(), "dr.who");
  EXPECT_EQ(Supports<IOBXSuffix>(IInterfacePtr(copy))->GetObservationIDSuffix(), "2");
  EXPECT_EQ(Supports<IOBXEditor>(IInterfacePtr(copy))->GetEdit_ValueChoices_List()->GetCount(), 2);
}

// OBX-20 names a class; what arrives from outside is taken only when it names
// a known editor, and only known editors are written.
TEST_F(ResultSegmentsTest, ObservationEditorClassIsOnlyAKnownOne) {
  const struct {
    const char* Name;
    std::string Stored;
    std::string Reads;
  } received[] = {
      {"a known editor", "TDateArchetypePanel", "TDateArchetypePanel"},
      {"letter case ignored, table spelling read", "tsnomedarchetypepanel",
       "TSnomedArchetypePanel"},
      {"an unknown class", "TFileDeleter", ""},
      {"a known name with more after it", "TDateArchetypePanel2", ""},
      {"a known name with a component", "TDateArchetypePanel^x", "TDateArchetypePanel"},
      {"empty", "", ""},
  };
  for (const auto& c : received) {
    SCOPED_TRACE(c.Name);
    THL7ComboBase combo;
    combo.SetHL7MessageString("MSH|^~\\&|A|B|||20240101||ORU^R01|C1|P|2.3.1\rOBX|1|ST|X||v" +
                              std::string(15, '|') + c.Stored + "|NM\r");
    auto editor = Supports<IOBXEditor>(IInterfacePtr(combo.HL7Decoder().SegmentAt(1)));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getEdit_ClassName(), c.Reads);

    // A copy takes the editing data only with a known editor.
    auto copy = Added<IOBXEditor>(combo, "OBX");
    combo.HL7Decoder().SegmentAt(2)->HL7Assign(combo.HL7Decoder().SegmentAt(1), true,
                                               THL7Version::v231);
    EXPECT_EQ(copy->getEdit_ValueType(0), c.Reads.empty() ? "" : "NM");
  }

  THL7ComboBase combo;
  combo.SetHL7MessageString("MSH|^~\\&|A|B|||20240101||ORU^R01|C1|P|2.3.1\rOBX|1|ST|X||v" +
                            std::string(15, '|') + "TPQArchetypePanel\r");
  auto editor = Supports<IOBXEditor>(IInterfacePtr(combo.HL7Decoder().SegmentAt(1)));
  const std::string before = combo.GetHL7MessageString();
  EXPECT_EQ(MessageOf<EHL7Exception>([&] { editor->setEdit_ClassName("TShellRunner"); }),
            "Unknown OBX editor class: TShellRunner");
  EXPECT_EQ(combo.GetHL7MessageString(), before);
  editor->setEdit_ClassName("tbooleanarchetypepanel");
  EXPECT_EQ(OracleField(combo.GetHL7MessageString(), "OBX", 20, 0), "TBooleanArchetypePanel");
  EXPECT_EQ(KnownOBXEditorClass("TMultimediaArchetypePanel"), "TMultimediaArchetypePanel");
  EXPECT_EQ(KnownOBXEditorClass("TObject"), "");
}

// The header, acknowledgement, error and event segments ignore a nil source
// and refuse another kind by name, before anything changes.
TEST_F(ResultSegmentsTest, HeaderSegmentCopiesIgnoreNilAndRefuseOtherKinds) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\rEVN|A04|20240101\r"
      "MSA|AA|C0\rERR|PID^1^3^207&Bad\rNTE|1||note\r");
  const struct {
    int32_t Index;
    const char* Refusal;
  } cases[] = {{0, "No IMSH interface"},
               {1, "No IEVN interface"},
               {2, "No IMSA interface"},
               {3, "No IERR interface"}};
  const IInterfacePtr note = combo.HL7Decoder().SegmentAt(4);
  const std::string before = combo.GetHL7MessageString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Refusal);
    THL7MessageSegmentPtr segment = combo.HL7Decoder().SegmentAt(c.Index);
    segment->HL7Assign(nullptr, true, THL7Version::v231);
    EXPECT_EQ(MessageOf<EHL7Exception>([&] { segment->HL7Assign(note, true, THL7Version::v231); }),
              c.Refusal);
    EXPECT_EQ(combo.GetHL7MessageString(), before);
  }
  // the event copies like any segment
  auto event = Added<IEVN>(combo, "EVN");
  Supports<IHL7Assign>(IInterfacePtr(event))
      ->HL7Assign(combo.HL7Decoder().SegmentAt(1), true, THL7Version::v231);
  EXPECT_EQ(event->GetRecorded_Date(), "20240101");
  EXPECT_EQ(MessageOf<EHL7Exception>([&] {
              combo.HL7Decoder().SegmentAt(4)->HL7Assign(nullptr, true, THL7Version::v231);
            }),
            "Source should support INTE");
}

// PD1's later fields sit where HL7 puts them, for python3-hl7 as for the
// typed view.
TEST_F(ResultSegmentsTest, PatientDemographicsFieldsAreTheHL7Ones) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ADT^A08|C1|P|2.3.1\r"
      "PD1|||First Co|||||||||Y|20230101|Chapel|DNR^Do not resuscitate|A|20230202|20230303|"
      "NAVY|CPT|ACT\r");
  auto pd1 = Typed<IPD1>(combo, 1);
  EXPECT_EQ(pd1->GetPatient_Primary_Facility(0)->GetOrganisationName(), "First Co");
  EXPECT_EQ(pd1->GetProtection_Indicator(), "Y");
  EXPECT_EQ(pd1->GetProtection_Indicator_Effective_Date(), "20230101");
  EXPECT_EQ(pd1->GetPlace_of_Worship(0)->GetOrganisationName(), "Chapel");
  EXPECT_EQ(pd1->GetAdvance_Directive_Code(0)->GetIdentifier(), "DNR");
  EXPECT_EQ(pd1->GetImmunization_Registry_Status(), "A");
  EXPECT_EQ(pd1->GetImmunization_Registry_Status_Effective_Date(), "20230202");
  EXPECT_EQ(pd1->GetPublicity_Code_Effective_Date(), "20230303");
  EXPECT_EQ(pd1->GetMilitary_Branch(), "NAVY");
  EXPECT_EQ(pd1->GetMilitary_Rank_Grade(), "CPT");
  EXPECT_EQ(pd1->GetMilitary_Status(), "ACT");

  pd1->GetPlace_of_Worship(0)->SetOrganisationName("Temple");
  pd1->AddLiving_Dependency("S");
  pd1->AddLiving_Dependency("M");
  const std::string text = combo.GetHL7MessageString();
  EXPECT_EQ(OracleField(text, "PD1", 14, 0), "Temple");
  EXPECT_EQ(OracleField(text, "PD1", 3, 0), "First Co");
  EXPECT_EQ(OracleField(text, "PD1", 1, 0), "S~M");
  EXPECT_EQ(pd1->Living_Dependency_count(), 2);
}

}  // namespace
}  // namespace kx::test
