// The scheduling model over parsed scheduling messages: resource kinds and
// equality, the core tests, the request-to-appointment copy, the typed lists'
// duplicate rules, groups and the manager's summaries, regrouping, and one
// appointment.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HL7Oracle.h"
#include "HL7TypedMessage.h"
#include "hl7/HL7Scheduling.h"
#include "platform/Exception.h"
#include "support/Corpus.h"
#include "support/Exceptions.h"
#include "support/Files.h"

namespace kx {
namespace {

std::string Response() {
  return test::ReadFileBytes(test::TestDataPath("hl7/srr-s04.hl7"));
}

// The cursor over a schedule response that the query handler will provide:
// appointments from each SCH, their PIDs and NTEs, groups from each RGS with
// the resources that follow it.
class TResponseCursor : public IScheduleQueryResult {
 public:
  explicit TResponseCursor(const std::string& Text) : FMessage(Text) {
    for (int32_t i = 0; i < FMessage.Translator.SegmentCount(); ++i) {
      const std::string id = FMessage.Translator.SegmentName(i);
      if (id == "SCH") FAppointments.push_back({i, {}, {}, {}});
      if (FAppointments.empty()) continue;
      auto& appointment = FAppointments.back();
      if (id == "PID") appointment.PIDs.push_back(i);
      if (id == "NTE") appointment.NTEs.push_back(i);
      if (id == "RGS") appointment.Groups.push_back({i, {}});
      if (!appointment.Groups.empty() && id.rfind("AI", 0) == 0)
        appointment.Groups.back().Items[id].push_back(i);
    }
  }
  test::TTypedMessage& Message() { return FMessage; }

  int32_t AppointmentCount() override { return Size(FAppointments); }
  void SetAppointmentIndex(int32_t Index) override { FAppointment = Index; }
  ISCHPtr GetSCH() override { return At<ISCH>(Appointment().SCH); }
  int32_t PIDCount() override { return Size(Appointment().PIDs); }
  void SetPIDIndex(int32_t Index) override { FPID = Index; }
  IPIDPtr GetPID() override { return At<IPID>(Appointment().PIDs.at(Pos(FPID))); }
  int32_t NTECount() override { return Size(Appointment().NTEs); }
  INTEPtr GetNTE(int32_t Index) override { return At<INTE>(Appointment().NTEs.at(Pos(Index))); }
  int32_t RGSCount() override { return Size(Appointment().Groups); }
  void SetRGSIndex(int32_t Index) override { FRGS = Index; }
  IRGSPtr GetRGS() override { return At<IRGS>(Group().RGS); }
#define KX_TEST_CURSOR(Seg)                                      \
  int32_t Seg##Count() override {                                \
    return Size(Group().Items[#Seg]);                            \
  }                                                              \
  void Set##Seg##Index(int32_t Index) override {                 \
    FItem[#Seg] = Index;                                         \
  }                                                              \
  I##Seg##Ptr Get##Seg() override {                              \
    return At<I##Seg>(Group().Items[#Seg].at(Pos(FItem[#Seg]))); \
  }
  KX_TEST_CURSOR(AIS)
  KX_TEST_CURSOR(AIG)
  KX_TEST_CURSOR(AIP)
  KX_TEST_CURSOR(AIL)
#undef KX_TEST_CURSOR

 private:
  struct TGroup {
    int32_t RGS;
    std::map<std::string, std::vector<int32_t>> Items;
  };
  struct TAppointmentRows {
    int32_t SCH;
    std::vector<int32_t> PIDs, NTEs;
    std::vector<TGroup> Groups;
  };
  template <class V>
  static int32_t Size(const V& Items) {
    return static_cast<int32_t>(Items.size());
  }
  static size_t Pos(int32_t Index) {
    return static_cast<size_t>(Index);
  }
  template <class I>
  std::shared_ptr<I> At(int32_t Index) {
    return FMessage.At<I>(Index);
  }
  TAppointmentRows& Appointment() {
    return FAppointments.at(Pos(FAppointment));
  }
  TGroup& Group() {
    return Appointment().Groups.at(Pos(FRGS));
  }

  test::TTypedMessage FMessage;
  std::vector<TAppointmentRows> FAppointments;
  int32_t FAppointment = 0, FPID = 0, FRGS = 0;
  std::map<std::string, int32_t> FItem;
};

// A configured schedule owned by one resource, as the server's registry
// keeps it.
class TOwnedSchedule : public IAppointmentSchedule {
 public:
  TOwnedSchedule(const std::string& ID, IInterfacePtr Owner) : FOwner(std::move(Owner)) {
    FID = std::dynamic_pointer_cast<IRGS>(NewHL7Segment("RGS"))->GetResource_Group_ID();
    FID->SetIdentifier(ID);
  }
  IHL7CEPtr ScheduleID() override { return FID; }
  TAIXType ResourceKind() override {
    auto aix = std::dynamic_pointer_cast<IAIX>(FOwner);
    return aix ? aix->AIXType() : TAIXType::rNone;
  }
  IInterfacePtr Resource() override { return FOwner; }
  bool Matches(const IInterfacePtr& Resource) override {
    auto aix = std::dynamic_pointer_cast<IAIX>(FOwner);
    return Resource == FOwner || (aix && aix->Equals(Resource));
  }
  void SetResource(const IInterfacePtr& Resource) override { FOwner = Resource; }
  void SetScheduleID(const IHL7CEPtr& ID) override { FID = ID; }

 private:
  IHL7CEPtr FID;
  IInterfacePtr FOwner;
};

class TScheduleRegistry : public IAppointmentScheduleRegistry {
 public:
  std::map<std::string, IAppointmentSchedulePtr> Schedules;
  IAppointmentSchedulePtr FindSchedule(IHL7CE* ID) override {
    auto found = Schedules.find(ID ? ID->GetIdentifier() : std::string());
    return found == Schedules.end() ? nullptr : found->second;
  }
};

// A stand-alone resource segment parsed from its text.
template <class I>
std::shared_ptr<I> Segment(const std::string& Text) {
  auto segment = NewHL7Segment(Text.substr(0, 3));
  segment->SetSegmentString(Text.substr(4));
  return std::dynamic_pointer_cast<I>(segment);
}

std::vector<std::string> Names(const TSummaryList& List) {
  return {List.begin(), List.end()};
}

TEST(HL7Scheduling, ResourceSegmentsTellTheirKindAndEquality) {
  EXPECT_EQ(Segment<IAIS>("AIS|1")->AIX()->AIXType(), TAIXType::rAIS);
  EXPECT_EQ(Segment<IAIG>("AIG|1")->AIX()->AIXType(), TAIXType::rAIG);
  EXPECT_EQ(Segment<IAIL>("AIL|1")->AIX()->AIXType(), TAIXType::rAIL);
  EXPECT_EQ(Segment<IAIP>("AIP|1")->AIX()->AIXType(), TAIXType::rAIP);
  struct TCase {
    const char* Name;
    std::string A, B;
    bool Equal;
  };
  const TCase cases[] = {
      {"an AIL is never an AIG", "AIL|1||R1||G^^S", "AIG|1||R1||G^^S", false},
      {"AIG code in another case", "AIG|1||S1^a^L||CORE^^10.5.3", "AIG|2||s1^b^l||CORE^^10.5.3",
       true},
      {"AIG of another first group", "AIG|1||S1^^L||CORE^^10.5.3",
       "AIG|1||S1^^L||X^^L~CORE^^10.5.3", false},
      {"AIL point of care is case-sensitive", "AIL|1||ROOM1||G^^L", "AIL|1||room1||G^^L", false},
      {"AIL group compared loosely", "AIL|1||ROOM1||G^one^L", "AIL|1||ROOM1||g^two^l", true},
      {"AIP group compared exactly", "AIP|1||77^DOE|GP|CORE^a^10.5.3",
       "AIP|1||77^X|GP|CORE^b^10.5.3", false},
      {"AIP by ID number only", "AIP|1||77^DOE|GP|CORE^^10.5.3", "AIP|1||77^SMITH|RN|CORE^^10.5.3",
       true},
      {"AIS service compared exactly", "AIS|1||CHK^Check^L", "AIS|1||CHK^check^L", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto a = std::dynamic_pointer_cast<IAIX>(NewHL7Segment(c.A.substr(0, 3)));
    std::dynamic_pointer_cast<IHL7Segment>(a)->SetSegmentString(c.A.substr(4));
    auto b = NewHL7Segment(c.B.substr(0, 3));
    b->SetSegmentString(c.B.substr(4));
    EXPECT_EQ(a->Equals(b), c.Equal);
  }
}

TEST(HL7Scheduling, CoreGroupIsOneExactCodeAndServicesAreAlwaysCore) {
  struct TCase {
    const char* Code;
    bool Core;
  } const cases[] = {{"CORE^^10.5.3", true},  {"CORE^Core^10.5.3", true}, {"CORE", false},
                     {"core^^10.5.3", false}, {"CORE^^10.5.3x", false},   {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    auto ail = Segment<IAIL>(std::string("AIL|1||R||") + c.Code);
    EXPECT_EQ(IsCoreGroup(ail->GetLocation_Group().get()), c.Core);
    EXPECT_EQ(IsCoreResource(ail), c.Core);
  }
  EXPECT_TRUE(IsCoreResource(Segment<IAIS>("AIS|")));
  EXPECT_FALSE(IsCoreResource(NewHL7Segment("RGS")));
  EXPECT_TRUE(IsCoreResource(Segment<IAIG>("AIG|1||R||CORE^^10.5.3~X^^L")));
  EXPECT_FALSE(IsCoreResource(Segment<IAIG>("AIG|1||R||X^^L~CORE^^10.5.3")));
  EXPECT_FALSE(IsCoreResource(Segment<IAIG>("AIG|1||R")));
}

TEST(HL7Scheduling, ARequestBecomesTheAppointmentItDescribes) {
  test::TTypedMessage m(
      "MSH|^~\\&|A|B|C|D|20240101||SRM^S01|1|P|2.4\r"
      "ARQ|P1^X|F1^X|2|G1^X|DERM^Derm^L|NEW^New|RSN^Reason|NORMAL|30|MIN|"
      "202403110900^202403110930|ROUTINE|Q1W|2W|^DOE^JOHN~^ROE^RITA|^^^a@b~^^^c@d|"
      "1 Road^^Town~2 Road|CLINIC|ENT^ERED|^^^e@f~^^^g@h|DESK|PP1|PF1\r"
      "SCH|OLD||||||||||^^30^197001010000^197001010100^R~^^^199901010000|"
      "A^A~B^B~C^C||||^FILLER^F|||||||||BOOKED\r");
  auto arq = m.At<IARQ>(1);
  auto sch = m.At<ISCH>(2);
  CopyARQToSCH(*arq, *sch);
  EXPECT_EQ(sch->GetPlacer_Appointment_ID()->GetEntityIdentifier(), "P1");
  EXPECT_EQ(sch->GetSchedule_ID()->GetIdentifier(), "DERM");
  EXPECT_EQ(sch->GetEvent_Reason()->GetIdentifier(), "NEW");
  EXPECT_EQ(sch->GetAppointment_Duration(), "30");
  auto timing = sch->GetAppointment_Timing_Quantity(0);
  EXPECT_EQ(timing->GetStartDate(), "202403110900");
  EXPECT_EQ(timing->GetEndDate(), "202403110930");
  EXPECT_EQ(timing->GetDuration(), "30");  // the other components stay
  EXPECT_EQ(timing->GetPriority(), "R");
  EXPECT_EQ(sch->Appointment_Timing_Quantity_count(), 2);
  EXPECT_EQ(sch->Placer_Contact_Person_count(), 2);  // replaced, not merged
  EXPECT_EQ(sch->GetPlacer_Contact_Person(1)->GetFamilyName(), "ROE");
  EXPECT_EQ(sch->GetPlacer_Contact_Phone_Number()->GetEmailAddress(), "a@b");
  EXPECT_EQ(sch->Entered_by_Phone_Number_count(), 2);
  EXPECT_EQ(sch->GetParent_Filler_Appointment_ID()->GetEntityIdentifier(), "PF1");
  EXPECT_EQ(sch->GetFiller_Contact_Person(0)->GetFamilyName(), "FILLER");
  EXPECT_EQ(sch->GetFiller_Status_Code()->GetIdentifier(), "BOOKED");
  // What python3-hl7 reads of the written segment.
  EXPECT_EQ(test::OracleField(m.Text(), "SCH", 13, 0), "^^^a@b");
  EXPECT_EQ(test::OracleField(m.Text(), "SCH", 12, 0), "^DOE^JOHN~^ROE^RITA");
}

TEST(HL7Scheduling, ARequestWithoutRangeOrContactsEmptiesThem) {
  test::TTypedMessage m(
      "MSH|^~\\&|A|B|C|D|20240101||SRM^S01|1|P|2.4\r"
      "ARQ|P1\r"
      "SCH|OLD||||||||||^^^197001010000^197001010100^R|A^A~B^B\r");
  auto sch = m.At<ISCH>(2);
  CopyARQToSCH(*m.At<IARQ>(1), *sch);
  EXPECT_EQ(sch->GetAppointment_Timing_Quantity(0)->GetStartDate(), "");
  EXPECT_EQ(sch->GetAppointment_Timing_Quantity(0)->GetPriority(), "R");
  EXPECT_EQ(sch->Placer_Contact_Person_count(), 0);
}

TEST(HL7Scheduling, ListsKeepOneOfEachResourceByTheirOwnRule) {
  TAILList ails;
  EXPECT_EQ(ails.Add(nullptr), 0);
  EXPECT_EQ(ails.GetItem(0)->GetLocation_Resource_ID()->GetPointOfCare(), "");
  ails.SetItem(0, Segment<IAIL>("AIL|1||ROOM1||G^^L"));
  ails.Add(Segment<IAIL>("AIL|1||room1||G^^L"));
  int32_t index = 9;
  EXPECT_FALSE(ails.Find(Segment<IAIL>("AIL|1||ROOM1||G^other^L"), index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(ails.Find(Segment<IAIL>("AIL|9||room1||G^^L"), index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ails.IndexOfPointOfCare("Room1"), 0);

  TAIPList aips;
  aips.Add(Segment<IAIP>("AIP|1||77^DOE^JOHN||CORE^a^10.5.3"));
  EXPECT_TRUE(aips.Find(Segment<IAIP>("AIP|1||77^doe^john||CORE^a^10.5.3"), index));
  EXPECT_FALSE(aips.Find(Segment<IAIP>("AIP|1||77^DOE^JOHN||CORE^b^10.5.3"), index));
  EXPECT_FALSE(aips.Find(Segment<IAIL>("AIL|1||77"), index));  // another kind
  EXPECT_EQ(aips.IndexOfIDNumber("77"), 0);

  TAIGList aigs;
  aigs.Add(Segment<IAIG>("AIG|1||S1^^OV_Session_East"));
  EXPECT_EQ(aigs.IndexOfResourceID("s1", "ov_session", true), 0);
  EXPECT_EQ(aigs.IndexOfResourceID("s1", "ov_session", false), -1);

  TPIDList pids;
  pids.Add(nullptr);
  EXPECT_FALSE(pids.Find(pids.GetItem(0), index));
  EXPECT_EQ(index, -1);

  EXPECT_EQ(test::MessageOf<EListError>([&] { ails.GetItem(2); }), "List index out of bounds (2)");
  EXPECT_EQ(test::MessageOf<EListError>([&] { ails.Delete(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ails.Count(), 2);
}

TEST(HL7Scheduling, GroupsSkipHeldResourcesAndRefuseOtherSegments) {
  TResourceGroup group;
  EXPECT_EQ(group.GroupID(), "");
  EXPECT_EQ(group.AddResource(Segment<IAIG>("AIG|1||S1^^L||CORE^^10.5.3")), 0);
  EXPECT_EQ(group.AddAIG(Segment<IAIG>("AIG|2||S1^^L||CORE^^10.5.3")), 0);
  EXPECT_EQ(group.AddAIG(Segment<IAIG>("AIG|3||S2^^L||CORE^^10.5.3")), 1);
  EXPECT_EQ(group.AIGs().Count(), 2);
  EXPECT_TRUE(group.HasResource(Segment<IAIG>("AIG|9||S2^^L||CORE^^10.5.3")));
  auto rgs = NewHL7Segment("RGS");
  EXPECT_EQ(test::MessageOf<EAssertionFailed>([&] { group.AddResource(rgs); }), "Not a resource");
  EXPECT_EQ(test::MessageOf<EAssertionFailed>([&] { group.HasResource(rgs); }), "Not a resource");
  EXPECT_EQ(
      group.AIGs().Count() + group.AISs().Count() + group.AILs().Count() + group.AIPs().Count(), 2);
  group.NewAIP();
  group.AddAIS(Segment<IAIS>("AIS|1||CHK"));
  group.AddAIL(Segment<IAIL>("AIL|1||R1"));
  group.GetRGS()->GetResource_Group_ID()->SetIdentifier("G7");
  test::TTypedMessage out("MSH|^~\\&|A|B|C|D|20240101||SIU^S12|1|P|2.4\r");
  group.WriteTo(out.Translator, true);
  std::vector<std::string> written;
  for (int32_t i = 1; i < out.Translator.SegmentCount(); ++i)
    written.push_back(out.Translator.SegmentName(i));
  EXPECT_EQ(written, (std::vector<std::string>{"RGS", "AIP", "AIS", "AIL", "AIG", "AIG"}));
  EXPECT_EQ(test::OracleField(out.Text(), "RGS", 3, 0), "G7");
}

struct TLoaded {
  TResponseCursor Cursor{Response()};
  std::shared_ptr<TScheduleRegistry> Registry = std::make_shared<TScheduleRegistry>();
  TResourceManager Manager{Registry};
  TLoaded() {
    // The dermatology schedule belongs to the first appointment's ROOM1.
    Registry->Schedules["DERM"] =
        std::make_shared<TOwnedSchedule>("DERM", Cursor.Message().Segment(10));
    Manager.LoadAppointments(Cursor, false);
  }
};

TEST(HL7Scheduling, AResponseGivesItsGroupsInOrderWithSummaries) {
  TLoaded f;
  ASSERT_EQ(f.Manager.RGS_Count(), 3);
  EXPECT_EQ(f.Manager.GroupName(0), "CORE");
  EXPECT_EQ(f.Manager.GroupName(1), "XRAY");
  EXPECT_EQ(f.Manager.GroupName(2), "DAYCARE");
  f.Manager.SetRGS_Index(0);
  EXPECT_EQ(f.Manager.AIL_Count(), 3);
  EXPECT_EQ(f.Manager.AIG_Count(), 2);
  f.Manager.SetRGS_Index(1);
  EXPECT_EQ(f.Manager.GetAIP()->GetPersonnel_Resource_ID()->GetIDNumber(), "4455667B");
  EXPECT_EQ(Names(f.Manager.Dates()), (std::vector<std::string>{"20240311", "20240312"}));
  // Sessions: the coding system is matched case-sensitively.
  EXPECT_EQ(Names(f.Manager.Sessions()), (std::vector<std::string>{"S1"}));
  EXPECT_EQ(Names(f.Manager.Schedules()), (std::vector<std::string>{"DERM"}));
  // Core locations, less the one that owns the schedule (ROOM1); ROOM2 is
  // not core.
  EXPECT_EQ(Names(f.Manager.Locations()), (std::vector<std::string>{"ROOM3", "ROOM4"}));
  EXPECT_EQ(f.Manager.SpreadFlags(), 4 | 8);
  EXPECT_EQ(f.Manager.FindGroup("xray"), f.Manager.GetGroup(1));
  EXPECT_EQ(f.Manager.FindGroup("none"), nullptr);
  // The groups refer to the response's own segments.
  f.Manager.SetRGS_Index(0);
  f.Manager.SetAIL_Index(0);
  f.Manager.GetAIL()->GetLocation_Resource_ID()->SetPointOfCare("MOVED");
  EXPECT_EQ(test::OracleField(f.Cursor.Message().Text(), "AIL", 3, 1), "MOVED");
  EXPECT_EQ(test::MessageOf<EListError>([&] { f.Manager.GetGroup(3); }),
            "List index out of bounds (3)");
  f.Manager.SetRGS_Index(5);
  EXPECT_THROW(f.Manager.AIS_Count(), EListError);
}

TEST(HL7Scheduling, WithoutAKnownScheduleOnlyDatesAreSummarised) {
  TResponseCursor cursor(Response());
  TResourceManager manager;
  manager.LoadAppointments(cursor, true);
  EXPECT_EQ(manager.GroupCount(), 3);
  EXPECT_EQ(manager.LocationCount() + manager.SessionCount() + manager.ScheduleCount(), 0);
  EXPECT_EQ(manager.SpreadFlags(), 8);
  manager.Clear();
  EXPECT_EQ(manager.GroupCount() + manager.DateCount(), 0);
}

TEST(HL7Scheduling, GroupsOfOneIdentifierMergeAndAppointmentsWithoutTimingAddAnEmptyDate) {
  TResponseCursor cursor(
      "MSH|^~\\&|A|B|C|D|20240101||SRR^S04|1|P|2.4\r"
      "SCH|A1||||||||||^^^202403110900\r"
      "RGS|1|A|G1\rAIS|1|A|CHK\rRGS|2|A|G2\rAIS|1|A|XR\r"
      "SCH|A2\r"
      "RGS|1|A|G1\rAIS|1|A|CHK\rAIS|2|A|ECG\r");
  TResourceManager manager;
  manager.LoadAppointments(cursor, false);
  ASSERT_EQ(manager.GroupCount(), 2);
  EXPECT_EQ(manager.GroupName(0), "G1");
  EXPECT_EQ(manager.GetGroup(0)->AISs().Count(), 2);  // CHK held once, ECG added
  EXPECT_EQ(manager.GroupName(1), "G2");
  EXPECT_EQ(Names(manager.Dates()), (std::vector<std::string>{"", "20240311"}));
  EXPECT_EQ(manager.SpreadFlags(), 8);
}

TEST(HL7Scheduling, RegroupingSplitsCoreFromOtherResources) {
  TLoaded f;
  EXPECT_FALSE(HasCoreOtherLayout(f.Manager));  // three groups
  auto split = GroupCoreResources(f.Manager);
  ASSERT_EQ(split->GroupCount(), 2);
  EXPECT_EQ(split->GroupName(0), "CORE");
  EXPECT_EQ(split->GroupName(1), "OTHER");
  auto core = split->GetGroup(0);
  auto other = split->GetGroup(1);
  EXPECT_EQ(core->AISs().Count(), 1);  // the same service in two groups is held once
  EXPECT_EQ(core->AILs().Count(), 3);
  EXPECT_EQ(other->AILs().IndexOfPointOfCare("ROOM2"), 0);
  EXPECT_EQ(other->AIPs().Count(), 1);
  EXPECT_EQ(core->GroupID(), "");
  EXPECT_TRUE(HasCoreOtherLayout(*split));

  const std::string header = "MSH|^~\\&|A|B|C|D|20240101||SIU^S12|1|P|2.4\rSCH|A1\r";
  TResponseCursor allCore(header +
                          "RGS|1|A|G\rAIS|1|A|CHK\rAIL|1|A|R1||CORE^^10.5.3\r"
                          "RGS|2|A|H\rAIP|1|A|7|GP|CORE^^10.5.3\r");
  TResourceManager manager;
  manager.LoadAppointments(allCore, false);
  auto one = GroupCoreResources(manager);
  ASSERT_EQ(one->GroupCount(), 1);
  EXPECT_EQ(one->GroupName(0), "CORE");
  EXPECT_EQ(one->GetGroup(0)->AIPs().Count() + one->GetGroup(0)->AILs().Count(), 2);
}

TEST(HL7Scheduling, CoreOtherLayoutCases) {
  struct TCase {
    const char* Name;
    std::string Groups;
    bool Layout;
  } const cases[] = {
      {"services only, no group code", "RGS|1|A\rAIS|1|A|CHK\r", false},
      {"services only, named group", "RGS|1|A|G\rAIS|1|A|CHK\r", true},
      {"a non-core location in the core group", "RGS|1|A\rAIL|1|A|R1||X^^L\r", false},
      {"core then other", "RGS|1|A\rAIL|1|A|R1||CORE^^10.5.3\rRGS|2|A\rAIL|1|A|R2||X^^L\r", true},
      {"a service in the other group", "RGS|1|A\rAIL|1|A|R1||CORE^^10.5.3\rRGS|2|A\rAIS|1|A|CHK\r",
       false},
      {"core resources in the other group",
       "RGS|1|A\rAIL|1|A|R1||CORE^^10.5.3\rRGS|2|A\rAIP|1|A|7|GP|CORE^^10.5.3\r", false},
      {"three groups", "RGS|1|A|G1\rRGS|2|A|G2\rRGS|3|A|G3\r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TResponseCursor cursor("MSH|^~\\&|A|B|C|D|20240101||SIU^S12|1|P|2.4\rSCH|A1\r" + c.Groups);
    TResourceManager manager;
    manager.LoadAppointments(cursor, false);
    EXPECT_EQ(HasCoreOtherLayout(manager), c.Layout);
  }
}

TEST(HL7Scheduling, AnAppointmentCopiesItsSCHAndSharesItsPatients) {
  TResponseCursor cursor(Response());
  TAppointment appointment;
  auto empty = appointment.GetSCH();
  EXPECT_EQ(empty->GetPlacer_Appointment_ID()->GetEntityIdentifier(), "");
  EXPECT_EQ(appointment.GetSCH(), empty);

  appointment.SetFlag1(true);
  cursor.SetAppointmentIndex(0);
  appointment.LoadFrom(&cursor);
  EXPECT_FALSE(appointment.GetFlag1());
  EXPECT_EQ(appointment.PIDList().Count(), 2);
  EXPECT_EQ(appointment.NTEList().Count(), 1);
  EXPECT_EQ(appointment.ResourceManager().GroupCount(), 2);
  appointment.LoadFrom(&cursor);  // loading again does not accumulate
  EXPECT_EQ(appointment.PIDList().Count(), 2);

  appointment.GetSCH()->GetPlacer_Appointment_ID()->SetEntityIdentifier("CHANGED");
  EXPECT_EQ(test::OracleField(cursor.Message().Text(), "SCH", 1, 1), "A1");
  appointment.PIDList().GetItem(1)->SetSex("M");
  cursor.SetPIDIndex(0);
  EXPECT_EQ(cursor.GetPID()->GetSex(), "F");
  cursor.SetPIDIndex(1);
  EXPECT_EQ(cursor.GetPID()->GetSex(), "M");
  EXPECT_EQ(test::OracleField(cursor.Message().Text(), "PID", 8, 0), "F");

  appointment.AddPID();
  EXPECT_EQ(appointment.PIDList().Count(), 3);
  appointment.SetFlag2(true);
  appointment.LoadFrom(nullptr);
  EXPECT_FALSE(appointment.GetFlag2());
  EXPECT_EQ(appointment.PIDList().Count() + appointment.NTEList().Count() +
                appointment.ResourceManager().GroupCount(),
            0);
}

// Messages from outside: whatever the codec's fuzz corpus and the sample
// messages hold, reading their groups and regrouping them keeps every
// resource once and never fails on a missing or malformed field.
TEST(HL7Scheduling, MalformedMessagesRegroupWithoutLosingResources) {
  auto inputs = test::ReadCorpus(test::TestDataPath("fuzz/hl7"));
  for (auto& sample : test::ReadCorpus(test::TestDataPath("hl7"))) inputs.push_back(sample);
  inputs.emplace_back("no date",
                      "MSH|^~\\&|A|B|C|D|20240101||SRR^S04|1|P|2.4\rSCH|A|||||||||||^^^\rRGS\r"
                      "AIG\rAIL|1|A|^^^^\rAIP|||^");
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    std::unique_ptr<TResponseCursor> parsed;
    try {
      parsed = std::make_unique<TResponseCursor>(bytes);
    } catch (const Exception&) {
      if (name == "no date") throw;  // well-formed enough for the codec
      continue;                      // the codec refuses it before scheduling sees it
    }
    TResourceManager manager;
    manager.LoadAppointments(*parsed, false);
    int32_t held = 0;
    for (int32_t i = 0; i < manager.GroupCount(); ++i) {
      auto group = manager.GetGroup(i);
      held += group->AIGs().Count() + group->AILs().Count() + group->AIPs().Count() +
              group->AISs().Count();
    }
    auto split = GroupCoreResources(manager);
    ASSERT_GE(split->GroupCount(), 1);
    ASSERT_LE(split->GroupCount(), 2);
    int32_t regrouped = 0;
    for (int32_t i = 0; i < split->GroupCount(); ++i) {
      auto group = split->GetGroup(i);
      regrouped += group->AIGs().Count() + group->AILs().Count() + group->AIPs().Count() +
                   group->AISs().Count();
    }
    EXPECT_LE(regrouped, held);
    EXPECT_EQ(regrouped == 0, held == 0);
    EXPECT_TRUE(HasCoreOtherLayout(*split) || regrouped == 0 ||
                split->GetGroup(0)->AIGs().Count() + split->GetGroup(0)->AILs().Count() +
                        split->GetGroup(0)->AIPs().Count() ==
                    0);
  }
}

}  // namespace
}  // namespace kx
