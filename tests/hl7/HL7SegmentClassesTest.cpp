// The generated segment classes over real messages: accessors by kind of
// field, list views, copies, registration, and python3-hl7 reading back what
// they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HL7Oracle.h"
#include "HL7TypedMessage.h"
#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "core/object/Registrar.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7STFSegment.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7ZDLSegment.h"
#include "platform/SysUtils.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/RegistrarState.h"

namespace kx {
namespace {

const std::string kMessage =
    "MSH|^~\\&|LAB|NORTH|GP|SOUTH|20240316101500||ORU^R01|CTRL42|P|2.3.1\r"
    "PID|1||111^^^NORTH^MR~222^^^SOUTH^PI||Citizen^Jane^Q~Smith^Janet||19700101|F|||"
    "1 Long St^^Town||||||||||||||||||||||||||||||||extra^x\r"
    "OBR|1||ACC9|FBC^Full blood count^LN\r"
    "STF|K1|S1^^^L~S2^^^L|Doe^John|A~B|M\r"
    "ZZZ|unknown|segment\r";

// The sample message unless a test gives its own.
struct TFixture : test::TTypedMessage {
  explicit TFixture(const std::string& Text = kMessage) : TTypedMessage(Text) {}
};

TEST(HL7SegmentClasses, TheTranslatorHandsOutTheClassOfEachSegment) {
  TFixture f;
  EXPECT_NE(f.At<IMSH>(0), nullptr);
  EXPECT_NE(f.At<IPID>(1), nullptr);
  EXPECT_NE(f.At<IOBR>(2), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<THL7STFStaff>(f.Translator.SegmentAt(3)), nullptr);
  EXPECT_EQ(f.At<IPID>(2), nullptr);
  auto unknown = f.Translator.SegmentAt(4);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(typeid(*unknown), typeid(THL7MessageSegment));
}

TEST(HL7SegmentClasses, SimpleFieldsReadTheirFirstComponentOnTheHL7Numbering) {
  TFixture f;
  auto msh = f.At<IMSH>(0);
  auto pid = f.At<IPID>(1);
  auto obr = f.At<IOBR>(2);
  EXPECT_EQ(msh->GetMessage_Control_ID(), "CTRL42");  // MSH-10: the separator is MSH-1
  EXPECT_EQ(msh->GetField_Separator(), "|");
  EXPECT_EQ(pid->GetSex(), "F");
  EXPECT_EQ(obr->GetFiller_Order_No()->GetEntityIdentifier(), "ACC9");
  // PID-11 is a composite; PID-7 a simple field read whole or by first component
  pid->SetDate_Of_Birth("19800202^ignored");
  EXPECT_EQ(pid->GetDate_Of_Birth(), "19800202^ignored");
  EXPECT_EQ(pid->GetCounty_Code(), "");
  msh->SetMessage_Control_ID("CTRL43");
  EXPECT_EQ(test::OracleField(f.Text(), "MSH", 10, 0), "CTRL43");
  EXPECT_EQ(test::OracleField(f.Text(), "MSH", 9, 0), "ORU^R01");
}

TEST(HL7SegmentClasses, ASimpleFieldHoldingComponentsReadsAsItsFirst) {
  TFixture f(
      "MSH|^~\\&|A|B|C|D|20240101||ORU^R01|1|P|2.3.1\rPID|1|||||||||||||||||||||||||||||"
      "Y^N\r");
  EXPECT_EQ(f.At<IPID>(1)->GetPatient_Death_Indicator(), "Y");
}

TEST(HL7SegmentClasses, IndexedCompositeGettersShareOneObjectPerField) {
  TFixture f;
  auto pid = f.At<IPID>(1);
  ASSERT_EQ(pid->Patient_Name_count(), 2);
  IHL7XPNPtr first = pid->GetPatient_Name(0);
  EXPECT_EQ(first->GetGivenName(), "Jane");
  IHL7XPNPtr second = pid->GetPatient_Name(1);
  EXPECT_EQ(second->GetGivenName(), "Janet");
  EXPECT_EQ(first->GetGivenName(), "Janet");  // the same object, moved
  EXPECT_EQ(first.get(), second.get());
  // the identifiers of PID-3 have an object of their own
  EXPECT_EQ(pid->GetInternal_ID(1)->GetIDNumber(), "222");
  EXPECT_EQ(first->GetGivenName(), "Janet");
}

TEST(HL7SegmentClasses, AbsentFieldsCountZeroAndReadEmpty) {
  TFixture f;
  auto pid = f.At<IPID>(1);
  EXPECT_EQ(pid->Race_count(), 0);
  EXPECT_EQ(pid->GetRace(0)->GetIdentifier(), "");
  EXPECT_EQ(pid->GetIdentity_Reliability_Code(5), "");
  EXPECT_EQ(pid->Race_count(), 0);  // reading created nothing
  auto stf = f.At<ISTF>(3);
  EXPECT_EQ(stf->GetE_mail_Address_List()->GetCount(), 0);
}

TEST(HL7SegmentClasses, WritingBeyondTheLastRepetitionFillsTheGap) {
  TFixture f;
  auto pid = f.At<IPID>(1);
  auto stf = f.At<ISTF>(3);
  pid->SetIdentity_Reliability_Code(3, "US");
  EXPECT_EQ(pid->Identity_Reliability_Code_count(), 4);
  EXPECT_EQ(pid->GetIdentity_Reliability_Code(3), "US");
  EXPECT_EQ(pid->GetIdentity_Reliability_Code(1), "");
  auto extra = pid->GetInternal_ID(0);  // a value of the segment itself
  stf->SetStaff_ID_Code(3, extra);
  EXPECT_EQ(stf->Staff_ID_Code_count(), 4);
  EXPECT_EQ(stf->GetStaff_ID_Code(3)->GetIDNumber(), "111");
  EXPECT_EQ(stf->GetStaff_ID_Code(2)->GetIDNumber(), "");
  EXPECT_EQ(test::OracleField(f.Text(), "STF", 2, 0), "S1^^^L~S2^^^L~~111^^^NORTH^MR");
}

TEST(HL7SegmentClasses, NegativeIndexesAreRefused) {
  TFixture f;
  auto pid = f.At<IPID>(1);
  EXPECT_THROW(pid->GetPatient_Name(-1), EListError);
  EXPECT_THROW(pid->SetIdentity_Reliability_Code(-1, "x"), EListError);
  EXPECT_THROW(pid->GetPatient_Name_List()->GetItem(-1), EListError);
}

TEST(HL7SegmentClasses, ListViewsWorkOnTheRepetitions) {
  TFixture f;
  auto stf = f.At<ISTF>(3);
  IHL7StringListPtr types = stf->GetStaff_Type_List();
  ASSERT_EQ(types->GetCount(), 2);
  types->Swap(0, 1);
  EXPECT_EQ(stf->GetStaff_Type(0), "B");
  types->SetItem(2, "C");
  EXPECT_EQ(stf->Staff_Type_count(), 3);
  types->Delete(0);
  EXPECT_EQ(types->GetCount(), 2);
  EXPECT_EQ(types->GetItem(0), "A");
  EXPECT_EQ(types->GetItem(1), "C");
  EXPECT_THROW(types->Delete(2), EListError);
  EXPECT_THROW(types->Swap(0, 5), EListError);

  IHL7CXListPtr ids = stf->GetStaff_ID_Code_List();
  ASSERT_EQ(ids->GetCount(), 2);
  EXPECT_EQ(ids->Add(f.At<IPID>(1)->GetInternal_ID(1)), 2);
  EXPECT_EQ(stf->GetStaff_ID_Code(2)->GetIDNumber(), "222");
  ids->Delete(0);
  EXPECT_EQ(ids->GetCount(), 2);
  EXPECT_EQ(ids->GetItem(0)->GetIDNumber(), "S2");
  EXPECT_EQ(test::OracleField(f.Text(), "STF", 2, 0), "S2^^^L~222^^^SOUTH^PI");
  EXPECT_EQ(test::OracleField(f.Text(), "STF", 4, 0), "A~C");

  // the list keeps the segment alive
  IHL7CEListPtr departments = stf->GetDepartment_List();
  stf.reset();
  departments->Add(f.At<IOBR>(2)->GetUniversal_Service_ID());
  EXPECT_EQ(test::OracleField(f.Text(), "STF", 8, 0), "FBC^Full blood count^LN");
  departments->Clear();
  EXPECT_EQ(departments->GetCount(), 0);
}

TEST(HL7SegmentClasses, CopyFromASegmentOfAnotherKindChangesNothing) {
  TFixture f;
  auto stf = f.Translator.SegmentAt(3);
  const std::string before = f.Text();
  for (const IInterfacePtr& source :
       {IInterfacePtr(f.Translator.SegmentAt(2)), IInterfacePtr(), IInterfacePtr(f.Message)}) {
    EXPECT_EQ(
        test::MessageOf<EHL7Exception>([&] { stf->HL7Assign(source, false, THL7Version::v231); }),
        "Source should support ISTF");
    EXPECT_EQ(f.Text(), before);
  }
  EXPECT_EQ(test::MessageOf<EHL7Exception>([&] {
              f.Translator.SegmentAt(1)->HL7Assign(f.Translator.SegmentAt(3), true,
                                                   THL7Version::v231);
            }),
            "Source should support IPID");
}

TEST(HL7SegmentClasses, CopiesBetweenSegmentsKeepFieldsNoAccessorCovers) {
  TFixture f;
  IInterfacePtr added;
  f.Translator.AddSegmentForVersion("PID", f.Translator.SegmentAt(1), added, THL7Version::v231,
                                    false);
  auto copy = std::dynamic_pointer_cast<IHL7Segment>(added);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetSegmentString(), f.Translator.SegmentAt(1)->GetSegmentString());
  EXPECT_EQ(copy->ReadValue(43, 0, 1, 0), "extra");  // PID-43: beyond the table
}

TEST(HL7SegmentClasses, FieldByFieldCopiesLeaveNoRepetitionOfTheDestination) {
  // PD1-3 is an indexed field without a list.
  TFixture f(
      "MSH|^~\\&|A|B|C|D|20240101||ADT^A08|1|P|2.3.1\r"
      "PD1|L|H|First Co\r"
      "PD1|||One~Two~Three|DR^Who||||||||||Church\r");
  auto source = f.Translator.SegmentAt(1);
  auto dest = f.At<IPD1>(2);
  ASSERT_EQ(dest->Patient_Primary_Facility_count(), 3);
  dest->GetPatient_Primary_Facility(2);  // move the field's object away from 0
  f.Translator.SegmentAt(2)->HL7Assign(source, true, THL7Version::v231);
  EXPECT_EQ(dest->Patient_Primary_Facility_count(), 1);
  EXPECT_EQ(dest->GetPatient_Primary_Facility(0)->GetOrganisationName(), "First Co");
  EXPECT_EQ(f.Message->GetHL7SegmentString(2), "PD1|L|H|First Co");
  EXPECT_EQ(test::OracleField(f.Text(), "PD1", 3, 0), "First Co");
}

TEST(HL7SegmentClasses, AStaffActivationCopiedFieldByFieldReplacesAllThree) {
  TFixture f(
      "MSH|^~\\&|A|B|C|D|20240101||MFN^M02|1|P|2.3.1\r"
      "STF|K1||Doe|||||||||20200101^North\r"
      "STF|K2||Roe|||||||||20190101^A~20190202^B~20190303^C|20210101^Z\r");
  auto dest = f.At<ISTF>(2);
  ASSERT_EQ(dest->Activation_Date_count(), 3);
  f.Translator.SegmentAt(2)->HL7Assign(f.Translator.SegmentAt(1), true, THL7Version::v231);
  EXPECT_EQ(dest->Activation_Date_count(), 1);
  EXPECT_EQ(dest->GetActivation_Date(0)->GetInstitution_Name()->GetIdentifier(), "North");
  EXPECT_EQ(dest->Inactivation_Date_STF_count(), 0);
  EXPECT_EQ(f.Message->GetHL7SegmentString(2), "STF|K1||Doe|||||||||20200101^North");
}

TEST(HL7SegmentClasses, RowsWithoutAFieldNeedTheSegmentsOwnClass) {
  TFixture f;
  // The generated class itself: the registered OBR class is a hand-written one.
  std::shared_ptr<IOBR> obr = HL7SegmentAt<THL7OBR>(f.Message, 2);
  EXPECT_THROW(obr->GetOrders(), EHL7NotImplemented);
  EXPECT_FALSE(obr->GetPKIProcessed());
  obr->SetPKIProcessed(true);
  EXPECT_TRUE(obr->GetPKIProcessed());
  EXPECT_EQ(f.Message->GetHL7SegmentString(2), "OBR|1||ACC9|FBC^Full blood count^LN");
}

// A hand-written class: derives from the generated one, overrides one
// accessor; the list view sees the override.
class TUpperStaffTypes : public THL7STF {
 public:
  using THL7STF::THL7STF;
  std::string GetStaff_Type(int32_t Index) override {
    return UpperCase(THL7STF::GetStaff_Type(Index));
  }
};

TEST(HL7SegmentClasses, AHandWrittenClassReplacesTheGeneratedOne) {
  test::TScopedRegistrarState registrations;
  RegisterHL7SegmentClass<TUpperStaffTypes>("STF");
  RegisterHL7SegmentClasses();  // a second run keeps the hand-written class
  TFixture f("MSH|^~\\&|A|B|C|D|20240101||MFN^M02|1|P|2.3.1\rSTF|K1||Doe|a~b\r");
  auto stf = f.At<ISTF>(1);
  const bool replaced = stf && dynamic_cast<TUpperStaffTypes*>(stf.get()) != nullptr;
  const std::string item = stf ? stf->GetStaff_Type_List()->GetItem(1) : std::string();
  EXPECT_TRUE(replaced);
  EXPECT_EQ(item, "B");
}

TEST(HL7SegmentClasses, WrittenSegmentsReadBackOutside) {
  TFixture f("MSH|^~\\&|A|B|C|D|20240101||ADT^A08|1|P|2.3.1\rPID|1\r");
  auto pid = f.At<IPID>(1);
  pid->GetPatient_Name(0)->SetGivenName("Ann|e");
  pid->GetPatient_Name(1)->SetGivenName("Second");
  pid->SetSex("F");
  pid->GetLast_Update_Facility()->SetNameSpaceID("HOSP");
  pid->GetIdentity_Reliability_Code_List()->SetItem(1, "AL");
  const std::string text = f.Text();
  EXPECT_EQ(test::OracleField(text, "PID", 5, 0), "^Ann\\F\\e~^Second");
  EXPECT_EQ(test::OracleField(text, "PID", 8, 0), "F");
  EXPECT_EQ(test::OracleField(text, "PID", 32, 0), "~AL");
  EXPECT_EQ(test::OracleField(text, "PID", 34, 0), "HOSP");
  // and the typed view reads its own writes back unescaped
  EXPECT_EQ(pid->GetPatient_Name(0)->GetGivenName(), "Ann|e");
}

const std::string kRouting =
    "MSH|^~\\&|A|B|C|D|20240101||ZDL^Z01|1|P|2.3.1\r"
    "ZDL|North Lab|NORTH^1.2.36^ISO|PGP|key|3||||||||one~two~three\r"
    "ZDL|South GP|SOUTH||||||||1^Who^Dr~2^Jones^Amy|||||||||||||||||||||||||||||||||||extra\r";

TEST(HL7SegmentClasses, RoutingRecordsReadCopyAndSwapTheirEndpoints) {
  TFixture f(kRouting);
  auto north = f.At<IZDL>(1);
  auto south = f.At<IZDL>(2);
  ASSERT_NE(std::dynamic_pointer_cast<THL7ZDLRecord>(f.Translator.SegmentAt(1)), nullptr);
  EXPECT_EQ(north->GetPractice_ID()->GetUniversalIDType(), "ISO");
  // the interface taken first follows the later index
  IHL7XCNPtr first = south->GetDoctors(0);
  IHL7XCNPtr second = south->GetDoctors(1);
  EXPECT_EQ(first->GetFamilyName(), "Jones");
  EXPECT_EQ(second->GetIDNumber(), "2");

  north->SwapServer_Config(0, 2);
  EXPECT_EQ(test::OracleField(f.Text(), "ZDL", 13, 0), "three~two~one");
  EXPECT_THROW(north->SwapServer_Config(0, 3), EListError);
  north->DeleteServer_Config(1);
  EXPECT_EQ(north->Server_Config_count(), 2);

  // a copy between segment objects keeps what lies beyond ZDL-44
  f.Translator.SegmentAt(1)->HL7Assign(f.Translator.SegmentAt(2), false, THL7Version::v231);
  EXPECT_EQ(f.Message->GetHL7SegmentString(1), f.Message->GetHL7SegmentString(2));
  EXPECT_EQ(f.Translator.SegmentAt(1)->ReadValue(45, 0, 1, 0), "extra");
  EXPECT_EQ(north->Server_Config_count(), 0);
}

TEST(HL7SegmentClasses, SettingAnHDWritesAllItsComponents) {
  TFixture f(kRouting);
  auto north = f.At<IZDL>(1);
  auto south = f.At<IZDL>(2);
  south->SetPractice_ID(north->GetPractice_ID());
  EXPECT_EQ(test::OracleField(f.Text(), "ZDL", 2, 0), "NORTH^1.2.36^ISO");
  EXPECT_EQ(f.Message->GetHL7SegmentString(2).substr(0, 30), "ZDL|South GP|NORTH^1.2.36^ISO|");
}

// How routing reads a record: the encryption kind named in ZDL-3, the key of
// ZDL-4 or else of the e-mail settings, and the identities that name it.
TEST(HL7SegmentClasses, RoutingRecordRules) {
  TFixture f(
      "MSH|^~\\&|A|B|C|D|20240101||ZDL^Z01|1|P|2.3.1\r"
      "ZDL|North Lab|NORTH^1.2.36^ISO||||||||||||a@north.example^NorthKey|||||||||||||"
      "OLD1~OLD2^9.9^ISO|||||||||||||ALT\r");
  auto zdl = f.At<IZDL>(1);
  const struct {
    const char* Stored;
    TEncryptionType Kind;
  } kinds[] = {{"PGP", etPGP}, {"gnupg", etGNUPG}, {"None", etNone},
               {"PKI", etPKI}, {"PKICA", etPKICA}, {"LockBox", etLockBox},
               {"", etPGP},    {"Plain", etPGP},   {"etNone", etPGP}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Stored);
    zdl->SetEncryption_Type(k.Stored);
    EXPECT_EQ(ZDLEncryptionType(*zdl), k.Kind);
  }
  SetZDLEncryptionType(*zdl, etGNUPG);
  EXPECT_EQ(test::OracleField(f.Text(), "ZDL", 3, 0), "GNUPG");
  SetZDLEncryptionType(*zdl, etNone);
  EXPECT_EQ(ZDLEncryptionType(*zdl), etNone);

  EXPECT_EQ(ZDLKeyName(*zdl), "NorthKey");
  zdl->SetKey_name("OwnKey");
  EXPECT_EQ(ZDLKeyName(*zdl), "OwnKey");

  const struct {
    const char* Name;
    std::string HD;
    bool Names;
  } identities[] = {
      {"its identity", "NORTH^1.2.36^ISO", true},
      {"the namespace alone is another HD", "NORTH", false},
      {"an earlier identity", "OLD2^9.9^ISO", true},
      {"the first earlier identity", "OLD1", true},
      {"a further identity", "ALT", true},
      {"letter case counts", "alt", false},
      {"another destination", "SOUTH", false},
      {"an empty HD", "", false},
  };
  for (const auto& c : identities) {
    SCOPED_TRACE(c.Name);
    TFixture other("MSH|^~\\&|A|B|C|D|20240101||ZDL^Z01|1|P|2.3.1\rZDL|Other|" + c.HD + "\r");
    EXPECT_EQ(ZDLNamesDestination(*zdl, *other.At<IZDL>(1)->GetPractice_ID()), c.Names);
  }
  // one of the record's own shared objects, moved by the search itself
  EXPECT_TRUE(ZDLNamesDestination(*zdl, *zdl->GetOld_Practice_IDs(1)));
}

// A status record that is no segment: it forwards every field to one.
#define KX_FORWARD_Single(Name, Kind)              \
  KX_HL7_OUT(Kind) Get##Name() override {          \
    return FStatus->Get##Name();                   \
  }                                                \
  void Set##Name(KX_HL7_IN(Kind) Value) override { \
    FStatus->Set##Name(Value);                     \
  }
#define KX_FORWARD_GSCL(Name, Kind)                               \
  KX_HL7_OUT(Kind) Get##Name(int32_t Index) override {            \
    return FStatus->Get##Name(Index);                             \
  }                                                               \
  void Set##Name(int32_t Index, KX_HL7_IN(Kind) Value) override { \
    FStatus->Set##Name(Index, Value);                             \
  }                                                               \
  int32_t Name##_count() override {                               \
    return FStatus->Name##_count();                               \
  }                                                               \
  KX_HL7_LIST_TYPE(Kind) Get##Name##_List() override {            \
    return FStatus->Get##Name##_List();                           \
  }
#define KX_FORWARD_F(Field, Name, Kind, Acc, Copy) KX_FORWARD_##Acc(Name, Kind)
#define KX_FORWARD_O(Result, Name, Parameters)
class TDetachedStatus : public TkxInterfacedObject, public IZSS {
 public:
  explicit TDetachedStatus(IZSSPtr Status) : FStatus(std::move(Status)) {}
  KX_HL7_FIELDS_ZSS(KX_FORWARD_F, KX_FORWARD_O)

 private:
  IZSSPtr FStatus;
};
#undef KX_FORWARD_Single
#undef KX_FORWARD_GSCL
#undef KX_FORWARD_F
#undef KX_FORWARD_O

// The status record copies as a whole between segments and never keeps what
// the destination held; a wrong source changes nothing.
TEST(HL7SegmentClasses, StatusRecordsCopyWhole) {
  TFixture f(
      "MSH|^~\\&|A|B|C|D|20240101||ZSS^Z01|1|P|2.3.1\r"
      "ZSS|North|NORTH^1.2.36^ISO||10.0.0.1^eth0|4000|99.5||||||||a~b~c|t1~t2~t3||own\r"
      "ZSS|South|SOUTH|UP|10.0.0.2|4001|||||||||a~b~c~d~e|t1~t2~t3~t4~t5|20240101|old\r");
  THL7MessageSegmentPtr north = f.Translator.SegmentAt(1);
  THL7MessageSegmentPtr south = f.Translator.SegmentAt(2);
  ASSERT_NE(std::dynamic_pointer_cast<THL7ZSSStatus>(south), nullptr);
  for (bool fieldByField : {false, true}) {
    SCOPED_TRACE(fieldByField);
    south->SetSegmentString(
        "ZSS|South|SOUTH|UP|10.0.0.2|4001|||||||||a~b~c~d~e|t1~t2~t3~t4~t5|20240101|old");
    south->HL7Assign(north, fieldByField, THL7Version::v231);
    EXPECT_EQ(south->GetSegmentString(), north->GetSegmentString());
    auto status = f.At<IZSS>(2);
    EXPECT_EQ(status->GetServer_Status(), "");
    EXPECT_EQ(status->TasksRun_count(), 3);
    EXPECT_EQ(test::OracleField(f.Text(), "ZSS", 4, 0), "10.0.0.1^eth0");
  }
  // From a record that is no segment the destination is emptied, then filled
  // field by field: nothing of its own stays, ZSS-4 keeps its first component.
  south->SetSegmentString(
      "ZSS|South|SOUTH|UP|10.0.0.2|4001|||||||||a~b~c~d~e|t1~t2~t3~t4~t5|20240101|old");
  south->HL7Assign(TkxInterfacedObject::Create<TDetachedStatus>(f.At<IZSS>(1)), true,
                   THL7Version::v231);
  EXPECT_EQ(south->GetSegmentString(),
            "ZSS|North|NORTH^1.2.36^ISO||10.0.0.1|4000|99.5||||||||a~b~c|t1~t2~t3");

  const std::string before = f.Text();
  north->HL7Assign(north, true, THL7Version::v231);
  EXPECT_EQ(f.Text(), before);
  EXPECT_EQ(test::MessageOf<EHL7Exception>(
                [&] { north->HL7Assign(f.Translator.SegmentAt(0), true, THL7Version::v231); }),
            "Source should support IZSS");
  EXPECT_EQ(f.Text(), before);
}

// Every segment of the corpus copied field by field through its class into a
// new message: the copy of the copy is the copy (the accessors read what they
// wrote), and python3-hl7 reads the copy's segments in the same order.
TEST(HL7SegmentClasses, CorpusSegmentsCopyFieldByFieldStably) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(KX_TEST_DATA_DIR) / "hl7"))
    if (entry.path().extension() == ".hl7") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  auto copyAll = [](test::TTypedMessage& From) {
    auto to = THL7_Message::Create();
    THL7MsgTranslator translator(to);
    const int32_t count = From.Translator.SegmentCount();
    for (int32_t i = 0; i < count; ++i) {
      IInterfacePtr added;
      // An OBX copied field by field needs the editing interface of the
      // observation's own class; the generated one copies its text.
      const std::string id = From.Translator.SegmentName(i);
      translator.AddSegmentForVersion(id, From.Segment(i), added, THL7Version::v231, id != "OBX");
    }
    return to->GetHL7MessageString();
  };
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string wire = test::ReadFileBytes(file.string());
    if (wire.rfind("MSH|^~\\&|", 0) != 0) continue;  // own delimiters, batches
    test::TTypedMessage original(wire);
    const std::string copy = copyAll(original);
    std::string again;
    try {
      test::TTypedMessage copied(copy);
      again = copyAll(copied);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message() << "\n" << copy;
      continue;
    }
    EXPECT_EQ(again, copy);
    const std::string ids =
        test::CheckedOutput({test::Python3(), "-c",
                             "import sys, hl7\n"
                             "m = hl7.parse(sys.stdin.read())\n"
                             "sys.stdout.write(' '.join(str(s[0]) for s in m))\n"},
                            {.Input = copy});
    std::string expected;
    for (int32_t i = 0; i < original.Translator.SegmentCount(); ++i)
      expected += (i ? " " : "") + original.Translator.SegmentName(i);
    EXPECT_EQ(ids, expected);
  }
}

}  // namespace
}  // namespace kx
