// The visit, merge, query, master-file, referral, provider, allergy and batch
// segments through the classes the translator hands out: copy rules, the
// provider view of PRD, AL1 completion from the HL7 tables, and the accessors
// whose rules the checks of these segments name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "HL7Oracle.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7LookupTables.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7OtherSegments.h"
#include "hl7/HL7Validators.h"
#include "support/Files.h"
#include "support/RegistrarState.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  return test::ReadFileBytes((fs::path(KX_TEST_DATA_DIR) / "hl7" / name).string());
}

struct TMessage {
  std::shared_ptr<THL7_Message> Message = THL7_Message::Create();
  THL7MsgTranslator Translator;
  explicit TMessage(const std::string& text) {
    Message->SetHL7MessageString(text);
    Translator.SetMessage(Message);
  }
  int32_t IndexOf(const std::string& id, int32_t nth = 0) {
    for (int32_t i = 0; i < Translator.SegmentCount(); ++i)
      if (Translator.SegmentName(i) == id && nth-- == 0) return i;
    return -1;
  }
  template <class I>
  std::shared_ptr<I> Get(const std::string& id, int32_t nth = 0) {
    const int32_t index = IndexOf(id, nth);
    return index < 0 ? nullptr : Supports<I>(IInterfacePtr(Translator.SegmentAt(index)));
  }
  std::string Segment(const std::string& id, int32_t nth = 0) {
    return Message->GetHL7SegmentString(IndexOf(id, nth));
  }
  std::string Text() { return Message->GetHL7MessageString(); }
};

// What HL7Assign of one segment does with a nil source and a foreign one.
struct TCopyRule {
  const char* Segment;
  const char* Line;
  const char* NilRaises;  // nullptr: a nil source changes nothing
  const char* ForeignRaises;
};

TEST(HL7OtherSegmentCopies, NilAndForeignSourcesAsEachSegmentRules) {
  const TCopyRule rules[] = {
      {"QRD", "QRD|20240101|R|I|Q1", "Source should support IQRD", "Source should support IQRD"},
      {"QRF", "QRF|GENHOSP", nullptr, "No IQRF interface"},
      {"QAK", "QAK|T1|OK", nullptr, "No IQAK interface"},
      {"SPR", "SPR|T1||Proc^^L", nullptr, "No ISPR interface"},
      {"VTQ", "VTQ|T1||Q^^L|TAB^^L", nullptr, "No IVTQ interface"},
      {"ERQ", "ERQ|T1|E^^L", nullptr, "No IERQ interface"},
      {"EQL", "EQL|T1||Q^^L|SELECT 1", nullptr, "No IEQL interface"},
      {"URD", "URD|20240101|R", nullptr, "No IURD interface"},
      {"MFI", "MFI|CFG", nullptr, "No IMFI interface"},
      {"MFE", "MFE|MAD|C1", nullptr, "No IMFE interface"},
      {"MFA", "MFA|MAD|C1", nullptr, "No IMFA interface"},
      {"RDF", "RDF|1|A^ST^1", nullptr, "No IRDF interface"},
      {"RDT", "RDT|a|b", nullptr, "No IRDT interface"},
      {"BHS", "BHS|^~\\&|APP", nullptr, "No IBHS interface"},
      {"BTS", "BTS|2", nullptr, "No IBTS interface"},
      {"FTS", "FTS|1", nullptr, "No IFTS interface"},
      {"ADD", "ADD|more", nullptr, "No IADD interface"},
      {"PV1", "PV1|1|I", nullptr, "No IPV1 interface"},
      {"PV2", "PV2|||PAIN", nullptr, "No IPV2 interface"},
      {"NK1", "NK1|1|DOE^JANE", "Source should support INK1", "Source should support INK1"},
      {"DSC", "DSC|42|F", "Source should support IDSC", "Source should support IDSC"},
      {"RF1", "RF1|A", "Source should support IRF1", "Source should support IRF1"},
      {"AL1", "AL1|1|DA", "Source should support IAL1", "Source should support IAL1"},
      {"PRD", "PRD|RP|DOE^JOHN", "Source should support IPRD", "Source should support IPRD"},
  };
  for (const TCopyRule& rule : rules) {
    SCOPED_TRACE(rule.Segment);
    TMessage m(std::string("MSH|^~\\&|A|B|C|D|20240101||ACK|1|P|2.3.1\rNTE|1||note\r") + rule.Line +
               "\r");
    const std::string before = m.Text();
    auto target = Supports<IHL7Assign>(IInterfacePtr(m.Translator.SegmentAt(2)));
    ASSERT_TRUE(target);
    const IInterfacePtr foreign = m.Translator.SegmentAt(1);  // the NTE
    if (rule.NilRaises) {
      try {
        target->HL7Assign(nullptr, false, THL7Version::vNone);
        ADD_FAILURE() << "nil accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), rule.NilRaises);
      }
    } else {
      EXPECT_NO_THROW(target->HL7Assign(nullptr, true, THL7Version::vNone));
    }
    try {
      target->HL7Assign(foreign, false, THL7Version::vNone);
      ADD_FAILURE() << "foreign source accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), rule.ForeignRaises);
    }
    EXPECT_EQ(m.Text(), before);
  }
}

TEST(HL7OtherSegmentCopies, AMergeCopiedIntoANewMessageKeepsItsPriorIdentifiers) {
  TMessage merge(Fixture("adt-a39.hl7"));
  const IInterfacePtr source = merge.Translator.SegmentAt(merge.IndexOf("MRG"));
  TMessage fresh("MSH|^~\\&|KESTRIN|EASTPRAC|PAS|GENHOSP|20240306||ADT^A39|N1|P|2.3.1\r");
  for (bool fieldByField : {false, true}) {
    SCOPED_TRACE(fieldByField ? "field by field" : "as text");
    IInterfacePtr added;
    fresh.Translator.AddSegmentForVersion("MRG", source, added, THL7Version::v231, fieldByField);
    const auto mrg = Supports<IMRG>(added);
    ASSERT_TRUE(mrg);
    EXPECT_EQ(mrg->Prior_Patient_Identifier_count(), 2);
    EXPECT_EQ(mrg->GetPrior_Patient_Identifier(0)->GetIDNumber(), "7781234");
    EXPECT_EQ(mrg->GetPrior_Patient_Identifier(1)->GetIDNumber(), "556677");
    EXPECT_EQ(mrg->GetPrior_Patient_Name()->GetFamilyName(), "NGUYEN");
    const std::string text = fresh.Text();
    EXPECT_EQ(test::OracleField(text, "MRG", 1, 1), "7781234");
    EXPECT_EQ(test::OracleField(text, "MRG", 7, 2), "LAN");
    fresh.Translator.DeleteSegment(fresh.IndexOf("MRG"));
  }
}

TEST(HL7OtherSegmentCopies, SegmentsWithoutAFieldCopyOfOldCopyTheirFields) {
  const char* lines[] = {
      "SPR|IPOSTCODE|R|GetLocation^^L|Country^AUS~Postal_Code^3121",
      "VTQ|T1|R|VIRTUAL_TABLE_QUERY^^L|PROVIDERS^^L|SURNAME^EQ^SMITH^AND~GIVEN^CT^AN",
      "EQL|T1|R|Q^^L|SELECT * FROM HL7XPN",
      "DSP|1|2|Line of text|Y|R1",
      "NPU|W3^12^B|O",
      "DB1|1|PT|DP441^^^GENHOSP~DP442^^^GENHOSP|Y|20230101",
      "URS|W1~W2|20240101|20240201|U1",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::string id = std::string(line).substr(0, 3);
    TMessage m(std::string("MSH|^~\\&|A|B|C|D|20240101||ACK|1|P|2.3.1\r") + line + "\r" + id +
               "|old|old\r");
    auto dest = Supports<IHL7Assign>(IInterfacePtr(m.Translator.SegmentAt(2)));
    dest->HL7Assign(m.Translator.SegmentAt(1), true, THL7Version::v231);
    EXPECT_EQ(m.Segment(id, 1), line);
  }
}

// The lookup tables of the server, with the two tables the allergy segment
// completes from.
class TTestLookupTables : public TkxInterfacedObject, public IHL7LookupTables {
 public:
  std::string HL7TableDescription(const std::string& table, const std::string& code) override {
    static const std::map<std::string, std::string> rows = {
        {"0127/FA", "Food allergy"}, {"0127/DA", "Drug allergy"}, {"0128/SV", "Severe"}};
    const auto found = rows.find(table + "/" + code);
    return found == rows.end() ? std::string() : found->second;
  }
};

class HL7AllergyCompletion : public ::testing::Test {
 protected:
  void SetUp() override { RegistrarRegister<IHL7LookupTables, TTestLookupTables>("ANY"); }
  test::TScopedRegistrarState FRegistrar;
};

TEST_F(HL7AllergyCompletion, ABareCodeReadsCompletedAndTheMessageKeepsItsText) {
  TMessage m(Fixture("adt-a08.hl7"));
  const std::string before = m.Text();
  const auto al1 = m.Get<IAL1>("AL1");
  ASSERT_TRUE(al1);
  const IHL7CEPtr type = al1->GetAllergy_Type();
  EXPECT_EQ(type->GetIdentifier(), "FA");
  EXPECT_EQ(type->GetNameOfCodingSystem(), "HL70127");
  EXPECT_EQ(type->GetText(), "Food allergy");
  const IHL7CEPtr severity = al1->GetAllergy_Severity();
  EXPECT_EQ(severity->GetIdentifier(), "SV");
  EXPECT_EQ(severity->GetNameOfCodingSystem(), "HL70128");
  EXPECT_EQ(severity->GetText(), "Severe");
  EXPECT_EQ(m.Text(), before);
}

TEST_F(HL7AllergyCompletion, CodedValuesAndUnknownCodes) {
  TMessage m(
      "MSH|^~\\&|A|B|C|D|20240101||ADT^A08|1|P|2.3.1\r"
      "AL1|1|DA^Drug^L|PEN|MO\rAL1|2|ZZ|X\rAL1|3|^^HL70127\r");
  // A value with a text or a coding system is the live field, as sent.
  const auto first = m.Get<IAL1>("AL1", 0);
  EXPECT_EQ(first->GetAllergy_Type()->GetText(), "Drug");
  first->GetAllergy_Type()->SetText("Drug class");
  EXPECT_EQ(m.Segment("AL1", 0), "AL1|1|DA^Drug class^L|PEN|MO");
  // MO is not in the stand-in's table 0128: the coding system, no text.
  EXPECT_EQ(first->GetAllergy_Severity()->GetNameOfCodingSystem(), "HL70128");
  EXPECT_EQ(first->GetAllergy_Severity()->GetText(), "");
  EXPECT_EQ(m.Get<IAL1>("AL1", 1)->GetAllergy_Type()->GetNameOfCodingSystem(), "HL70127");
  // No identifier: nothing to complete.
  EXPECT_EQ(m.Get<IAL1>("AL1", 2)->GetAllergy_Type()->GetText(), "");
  EXPECT_EQ(m.Segment("AL1", 1), "AL1|2|ZZ|X");
}

TEST(HL7AllergyWithoutTables, ABareCodeStaysBare) {
  TMessage m("MSH|^~\\&|A|B|C|D|20240101||ADT^A08|1|P|2.3.1\rAL1|1|FA\r");
  const IHL7CEPtr type = m.Get<IAL1>("AL1")->GetAllergy_Type();
  EXPECT_EQ(type->GetIdentifier(), "FA");
  EXPECT_EQ(type->GetNameOfCodingSystem(), "");
  EXPECT_THROW(GetLookupTables(), ENotSupportedException);
}

TEST_F(HL7AllergyCompletion, AFieldByFieldCopyCarriesTheCompletedValue) {
  TMessage m("MSH|^~\\&|A|B|C|D|20240101||ADT^A08|1|P|2.3.1\rAL1|1|FA|PEANUT\rAL1|2\r");
  auto dest = Supports<IHL7Assign>(IInterfacePtr(m.Translator.SegmentAt(2)));
  dest->HL7Assign(m.Translator.SegmentAt(1), true, THL7Version::v231);
  EXPECT_EQ(m.Segment("AL1", 1), "AL1|1|FA^Food allergy^HL70127|PEANUT");
}

TEST(HL7ProviderView, TheFirstProviderNumberAndItsAuthority) {
  int32_t kind = 0;
  ASSERT_TRUE(GetProviderNumberKind("2049181W", kind));
  ASSERT_EQ(kind, 1);
  TMessage m(Fixture("ref-i12.hl7"));
  const auto provider = m.Get<IHL7XCN>("PRD");
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->GetIDNumber(), "2049181W");
  EXPECT_EQ(provider->GetIdentifierTypeCode(), "UPIN");
  const IHL7HDPtr authority = provider->GetAssigningAuthority();
  EXPECT_EQ(authority->GetNameSpaceID(), "AUSHICPR");
  EXPECT_EQ(authority->GetUniversalID(), "");
  EXPECT_EQ(provider->GetFamilyName(), "SMITH");
  EXPECT_EQ(provider->GetGivenName(), "ALAN");
  EXPECT_EQ(provider->GetPrefix(), "DR");
  EXPECT_EQ(provider->GetAssigningFacility()->GetNameSpaceID(), "");
  EXPECT_EQ(provider->GetSourceTable(), "");
  // Changing the detached authority changes nothing in the message.
  const std::string before = m.Text();
  authority->SetNameSpaceID("OTHER");
  provider->SetSourceTable("T");
  provider->SetAssigningFacility(authority);
  EXPECT_EQ(m.Text(), before);
}

TEST(HL7ProviderView, WithoutAProviderNumberTheFirstIdentifierAndItsQualifier) {
  TMessage m(
      "MSH|^~\\&|A|B|C|D|20240101||REF^I12|1|P|2.3.1\r"
      "PRD|RP|DOE^JOHN~ROE^RICHARD||||| L1^ID^LAB~L2^ID^CLINIC\r");
  const auto provider = m.Get<IHL7XCN>("PRD");
  EXPECT_EQ(provider->GetIDNumber(), " L1");
  EXPECT_EQ(provider->GetIdentifierTypeCode(), "");
  EXPECT_EQ(provider->GetAssigningAuthority()->GetNameSpaceID(), "LAB");
  // The family name is the first name's; the list then moves the object on.
  EXPECT_EQ(provider->GetFamilyName(), "DOE");
  const auto prd = m.Get<IPRD>("PRD");
  EXPECT_EQ(prd->GetProvider_Name(1)->GetFamilyName(), "ROE");
  EXPECT_EQ(provider->GetFamilyName(), "DOE");
}

TEST(HL7ProviderView, SetAssigningAuthorityWritesWhereTheGetterReads) {
  TMessage m(Fixture("ref-i12.hl7"));
  const auto provider = m.Get<IHL7XCN>("PRD", 1);
  ASSERT_EQ(provider->GetIDNumber(), "0447218X");
  provider->SetAssigningAuthority(std::make_shared<TDefaultHD>("X", "1.2.3", "ISO"));
  // A provider number names its own authority; the qualifier holds X.
  EXPECT_EQ(m.Get<IPRD>("PRD", 1)->GetProvider_Identifiers(0)->GetOtherQualifyingInfo(), "X");
  EXPECT_EQ(m.Segment("PRD", 1),
            "PRD|RT^Referred to provider^HL70286|JONES^KATE^^^DR|||||0447218X^^X");
  TMessage local("MSH|^~\\&|A|B|C|D|20240101||REF^I12|1|P|2.3.1\rPRD|RP|DOE^JOHN|||||L1^ID\r");
  const auto view = local.Get<IHL7XCN>("PRD");
  view->SetAssigningAuthority(std::make_shared<TDefaultHD>("X", "", ""));
  EXPECT_EQ(view->GetAssigningAuthority()->GetNameSpaceID(), "X");
  EXPECT_EQ(local.Segment("PRD"), "PRD|RP|DOE^JOHN|||||L1^ID^X");
}

TEST(HL7VisitSegments, AppendsAndNilValues) {
  TMessage m(Fixture("adt-a08.hl7"));
  const auto pv1 = m.Get<IPV1>("PV1");
  ASSERT_EQ(pv1->Attending_Doctor_count(), 2);
  const IHL7XCNPtr earlier = pv1->GetAttending_Doctor(0);
  TMessage other("MSH|^~\\&|A|B|C|D|20240101||ADT^A08|1|P|2.3.1\rPV1|1|I|||||9999^NEW^DOC\r");
  pv1->AddAttending_Doctor(other.Get<IPV1>("PV1")->GetAttending_Doctor(0));
  EXPECT_EQ(pv1->Attending_Doctor_count(), 3);
  EXPECT_EQ(earlier->GetFamilyName(), "NEW");
  EXPECT_EQ(test::OracleField(m.Text(), "PV1", 7, 0),
            "2049181W^SMITH^ALAN^^^DR~0447218K^LEE^MEI^^^DR~9999^NEW^DOC");

  const std::string before = m.Segment("PV1");
  pv1->AddFinancial_Class(nullptr);
  EXPECT_EQ(m.Segment("PV1"), before);
  pv1->SetDischarge_To_Location(nullptr);
  EXPECT_EQ(m.Segment("PV1"), before);
  EXPECT_EQ(pv1->GetAdmit_Date(), "20240303080000+1100");
}

TEST(HL7MasterFileSegments, FieldsOfTheAcknowledgement) {
  TMessage m(Fixture("mfk-z07.hl7"));
  const auto mfi = m.Get<IMFI>("MFI");
  EXPECT_EQ(mfi->GetMaster_File_Identifier()->GetIdentifier(), "CONTACT_INFO");
  const auto refused = m.Get<IMFA>("MFA", 1);
  EXPECT_EQ(refused->GetMFN_Record_Level_Error_Return()->GetIdentifier(), "U");
  EXPECT_EQ(refused->GetMFN_Record_Level_Error_Return()->GetText(), "Unknown practice");
  const auto accepted = m.Get<IMFA>("MFA", 0);
  auto key = std::make_shared<TDefaultCE>();
  key->SetIdentifier("KEY9");
  accepted->SetPrimary_Key_Value(key);
  EXPECT_EQ(test::OracleField(m.Text(), "MFA", 5, 0), "KEY9");
  EXPECT_EQ(test::OracleField(m.Text(), "MFA", 4, 0), "S");

  // An entry is not copied from an acknowledgement of it.
  TMessage entry("MSH|^~\\&|A|B|C|D|20240101||MFN^Z07|1|P|2.3.1\rMFE|MAD|C1\rMFA|MAD|C1|x\r");
  try {
    Supports<IHL7Assign>(IInterfacePtr(entry.Translator.SegmentAt(1)))
        ->HL7Assign(entry.Translator.SegmentAt(2), false, THL7Version::vNone);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No IMFE interface");
  }
  EXPECT_EQ(entry.Segment("MFE"), "MFE|MAD|C1");
}

TEST(HL7BatchSegments, HeaderFieldsFollowTheMessageHeaderRule) {
  for (const char* id : {"FHS", "BHS"}) {
    SCOPED_TRACE(id);
    TMessage m(std::string(id) +
               "|^~\\&|APP|FAC|RAPP|RFAC|20240101||NAME9|COMMENT10|CTRL11|REF12\r" +
               "MSH|^~\\&|A|B|C|D|20240101||ORU^R01|1|P|2.3.1\r");
    const auto header = Supports<IBHS>(IInterfacePtr(m.Translator.SegmentAt(0)));
    const auto file = Supports<IFHS>(IInterfacePtr(m.Translator.SegmentAt(0)));
    const auto read = [&](const char* field) -> std::string {
      const std::string name(field);
      if (header) {
        if (name == "App") return header->GetSending_App();
        if (name == "Facility") return header->GetSending_Facility();
        if (name == "RApp") return header->GetReceiving_App();
        if (name == "RFacility") return header->GetReceiving_Facility();
        if (name == "Name") return header->GetName_ID();
        if (name == "Control") return header->GetControl_ID();
        if (name == "Separator") return header->GetField_Separator();
        return header->GetEncoding_Char();
      }
      if (name == "App") return file->GetSending_App();
      if (name == "Facility") return file->GetSending_Facility();
      if (name == "RApp") return file->GetReceiving_App();
      if (name == "RFacility") return file->GetReceiving_Facility();
      if (name == "Name") return file->GetName_ID();
      if (name == "Control") return file->GetControl_ID();
      if (name == "Separator") return file->GetField_Separator();
      return file->GetEncoding_Char();
    };
    ASSERT_TRUE(header || file);
    EXPECT_EQ(read("App"), "APP");
    EXPECT_EQ(read("Facility"), "FAC");
    EXPECT_EQ(read("RApp"), "RAPP");
    EXPECT_EQ(read("RFacility"), "RFAC");
    EXPECT_EQ(read("Name"), "NAME9");
    EXPECT_EQ(read("Control"), "CTRL11");
    EXPECT_EQ(read("Separator"), "|");
    EXPECT_EQ(read("Encoding"), "^~\\&");
    const std::string before = m.Text();
    if (header) {
      header->SetField_Separator("#");
      header->SetEncoding_Char("$%!@");
      EXPECT_EQ(m.Text(), before);
      header->SetControl_ID("B0317");
      EXPECT_EQ(test::OracleField(m.Text(), "BHS", 11, 0), "B0317");
    } else {
      file->SetField_Separator("#");
      file->SetEncoding_Char("$%!@");
      EXPECT_EQ(m.Text(), before);
      file->SetControl_ID("F0317");
      EXPECT_EQ(test::OracleField(m.Text(), "FHS", 11, 0), "F0317");
    }
  }
}

}  // namespace
}  // namespace kx
