// The scheduling model: the resource segments AIG, AIL, AIP and AIS with
// their common view IAIX (kind and equality), the core-group tests, the copy
// of an appointment request into an appointment, typed segment lists with
// their duplicate rules, resource groups, the resource manager that reads and
// regroups the groups of a schedule response, and one appointment.
//
// Segment objects are held by shared_ptr and never copied by the lists and
// groups: a group built from a response refers to the response's segments.
// The lists lock each single operation; a sequence of operations is not
// atomic. Groups, managers and appointments have no lock: they are used by the
// thread that owns the message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7ServiceIntf.h"

namespace kx {

// True when Code is the core group: identifier "CORE" in coding system
// "10.5.3", both case-sensitive.
bool IsCoreGroup(IHL7CE* Code);
// An AIP, AIG or AIL whose group code is core; any AIS; nothing else.
bool IsCoreResource(const IInterfacePtr& Resource);

// Copies an appointment request into the appointment segment: IDs, reasons,
// type and duration, the requested range into the dates of SCH-11
// repetition 1, the contacts and the entered-by person.
void CopyARQToSCH(IARQ& ARQ, ISCH& SCH);

// A new segment SegmentID in a message of its own (so writing it changes no
// other message), a copy of Source when one is given.
THL7MessageSegmentPtr NewHL7Segment(const std::string& SegmentID,
                                    const IInterfacePtr& Source = nullptr);

// A resource segment: the generated class with its kind and its equality
// rule. Rule receives the other segment first and this one second.
template <class Base, class Intf, TAIXType Kind, bool (*Rule)(Intf&, Intf&)>
class THL7ResourceSegment : public Base, public IAIX {
 public:
  using Base::Base;
  IAIXPtr AIX() override { return std::dynamic_pointer_cast<IAIX>(this->Self()); }
  TAIXType AIXType() override { return Kind; }
  bool Equals(const IInterfacePtr& Other) override {
    auto other = std::dynamic_pointer_cast<Intf>(Other);
    return other && Rule(*other, *this);
  }
};

bool SameAIGResource(IAIG& A, IAIG& B);
bool SameAILResource(IAIL& A, IAIL& B);
bool SameAIPResource(IAIP& A, IAIP& B);
bool SameAISResource(IAIS& A, IAIS& B);
using THL7AIGResource = THL7ResourceSegment<THL7AIG, IAIG, TAIXType::rAIG, SameAIGResource>;
using THL7AILResource = THL7ResourceSegment<THL7AIL, IAIL, TAIXType::rAIL, SameAILResource>;
using THL7AIPResource = THL7ResourceSegment<THL7AIP, IAIP, TAIXType::rAIP, SameAIPResource>;
using THL7AISResource = THL7ResourceSegment<THL7AIS, IAIS, TAIXType::rAIS, SameAISResource>;

// A list of segments of one ID. Find gives the first item that names the same
// resource by the list's duplicate rule (none for lists without one).
template <class I>
class TSegmentList {
 public:
  using TRule = bool (*)(I&, I&);
  explicit TSegmentList(std::string SegmentID, TRule Rule = nullptr)
      : FSegmentID(std::move(SegmentID)), FRule(Rule) {}
  TSegmentList(const TSegmentList&) = delete;
  TSegmentList& operator=(const TSegmentList&) = delete;

  const std::string& SegmentID() const { return FSegmentID; }
  // Appends Item (not a copy); nil appends a new empty segment.
  int32_t Add(std::shared_ptr<I> Item);
  void Clear();
  int32_t Count() const;
  void Delete(int32_t Index);
  std::shared_ptr<I> GetItem(int32_t Index) const;
  void SetItem(int32_t Index, std::shared_ptr<I> Item);
  // Index is -1 and the result false when nothing matches or Item is no I.
  bool Find(const IInterfacePtr& Item, int32_t& Index) const;
  // The first item for which Test holds, or -1.
  int32_t IndexWhere(const std::function<bool(I&)>& Test) const;

 private:
  void CheckIndex(int32_t Index) const;
  std::string FSegmentID;
  TRule FRule;
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<I>> FItems;
};

bool SameAIGItem(IAIG& A, IAIG& B);
bool SameAILItem(IAIL& A, IAIL& B);
bool SameAIPItem(IAIP& A, IAIP& B);
bool SameAISItem(IAIS& A, IAIS& B);

class TAIGList : public TSegmentList<IAIG> {
 public:
  TAIGList() : TSegmentList("AIG", SameAIGItem) {}
  // AIG-3 identifier equal without regard to case; its coding system equal,
  // or beginning with CodingSystem when Prefix is set.
  int32_t IndexOfResourceID(const std::string& Code, const std::string& CodingSystem,
                            bool Prefix) const;
};
class TAILList : public TSegmentList<IAIL> {
 public:
  TAILList() : TSegmentList("AIL", SameAILItem) {}
  int32_t IndexOfPointOfCare(const std::string& Text) const;
};
class TAIPList : public TSegmentList<IAIP> {
 public:
  TAIPList() : TSegmentList("AIP", SameAIPItem) {}
  int32_t IndexOfIDNumber(const std::string& Text) const;
};
class TAISList : public TSegmentList<IAIS> {
 public:
  TAISList() : TSegmentList("AIS", SameAISItem) {}
  int32_t IndexOfService(const std::string& Code) const;
};
class TPIDList : public TSegmentList<IPID> {
 public:
  TPIDList() : TSegmentList("PID") {}
};
class TNTEList : public TSegmentList<INTE> {
 public:
  TNTEList() : TSegmentList("NTE") {}
};

// A configured appointment schedule, owned by one resource. The schedule
// registry of the server implements it.
class IAppointmentSchedule {
 public:
  virtual ~IAppointmentSchedule() = default;
  virtual IHL7CEPtr ScheduleID() = 0;
  virtual TAIXType ResourceKind() = 0;
  virtual IInterfacePtr Resource() = 0;
  // True for the owning resource itself or one its Equals accepts.
  virtual bool Matches(const IInterfacePtr& Resource) = 0;
  virtual void SetResource(const IInterfacePtr& Resource) = 0;
  virtual void SetScheduleID(const IHL7CEPtr& ScheduleID) = 0;
};
using IAppointmentSchedulePtr = std::shared_ptr<IAppointmentSchedule>;

// The schedules configured on the server, found by SCH-5.
class IAppointmentScheduleRegistry {
 public:
  virtual ~IAppointmentScheduleRegistry() = default;
  // Nil when no schedule has that ID.
  virtual IAppointmentSchedulePtr FindSchedule(IHL7CE* ScheduleID) = 0;
};
using IAppointmentScheduleRegistryPtr = std::shared_ptr<IAppointmentScheduleRegistry>;

// The cursor over a schedule query response: appointments (one per SCH), and
// within the selected appointment its PIDs, NTEs and groups, and within the
// selected group its resources.
class IScheduleQueryResult {
 public:
  virtual ~IScheduleQueryResult() = default;
  virtual int32_t AppointmentCount() = 0;
  virtual void SetAppointmentIndex(int32_t Index) = 0;
  virtual ISCHPtr GetSCH() = 0;
  virtual int32_t PIDCount() = 0;
  virtual void SetPIDIndex(int32_t Index) = 0;
  virtual IPIDPtr GetPID() = 0;
  virtual int32_t NTECount() = 0;
  virtual INTEPtr GetNTE(int32_t Index) = 0;
  virtual int32_t RGSCount() = 0;
  virtual void SetRGSIndex(int32_t Index) = 0;
  virtual IRGSPtr GetRGS() = 0;
#define KX_HL7_QUERY_RESOURCE_CURSOR(Seg)          \
  virtual int32_t Seg##Count() = 0;                \
  virtual void Set##Seg##Index(int32_t Index) = 0; \
  virtual I##Seg##Ptr Get##Seg() = 0;
  KX_HL7_QUERY_RESOURCE_CURSOR(AIS)
  KX_HL7_QUERY_RESOURCE_CURSOR(AIG)
  KX_HL7_QUERY_RESOURCE_CURSOR(AIP)
  KX_HL7_QUERY_RESOURCE_CURSOR(AIL)
#undef KX_HL7_QUERY_RESOURCE_CURSOR
};

// The cursor view of resource groups: a selected group and, within it, a
// selected item of each kind. Indexes are zero-based and independent.
class IRGSResources {
 public:
  virtual ~IRGSResources() = default;
  virtual int32_t RGS_Count() = 0;
  virtual int32_t GetRGS_Index() = 0;
  virtual void SetRGS_Index(int32_t Index) = 0;
  virtual IRGSPtr GetRGS() = 0;
#define KX_HL7_RGS_RESOURCE_CURSOR(Seg)             \
  virtual int32_t Seg##_Count() = 0;                \
  virtual int32_t Get##Seg##_Index() = 0;           \
  virtual void Set##Seg##_Index(int32_t Index) = 0; \
  virtual I##Seg##Ptr Get##Seg() = 0;
  KX_HL7_RGS_RESOURCE_CURSOR(AIG)
  KX_HL7_RGS_RESOURCE_CURSOR(AIL)
  KX_HL7_RGS_RESOURCE_CURSOR(AIP)
  KX_HL7_RGS_RESOURCE_CURSOR(AIS)
#undef KX_HL7_RGS_RESOURCE_CURSOR
};

// One resource group in memory: its RGS (never nil) and a list per kind.
// Adding a resource the group already holds (by the list's rule) adds nothing
// and gives the index of the one held.
class TResourceGroup {
 public:
  explicit TResourceGroup(IRGSPtr RGS = nullptr);

  int32_t AddAIG(const IAIGPtr& Item);
  int32_t AddAIL(const IAILPtr& Item);
  int32_t AddAIP(const IAIPPtr& Item);
  int32_t AddAIS(const IAISPtr& Item);
  // Dispatches on the first of IAIP, IAIS, IAIL, IAIG that Resource offers;
  // raises EAssertionFailed "Not a resource" for anything else.
  int32_t AddResource(const IInterfacePtr& Resource);
  bool HasResource(const IInterfacePtr& Resource);
  IAIGPtr NewAIG();
  IAILPtr NewAIL();
  IAIPPtr NewAIP();
  IAISPtr NewAIS();
  // Every AIP of Other, then AIS, AIL and AIG.
  void AddResources(const TResourceGroup& Other);
  void AssignGroup(const TResourceGroup& Other);
  void Clear();
  void ClearAIP() { FAIP.Clear(); }
  // Appends RGS (when WithRGS), AIPs, AISs, AILs, AIGs to the message.
  void WriteTo(THL7MsgTranslator& Translator, bool WithRGS) const;
  // The first AIP, AIG, AIL or AIS (in that order) that Schedule matches.
  bool FindScheduledResource(IAppointmentSchedule& Schedule, IAIXPtr& Resource) const;
  // Adds the AISs, AIGs, AIPs and AILs of the result's selected group.
  void LoadCurrentRGS(IScheduleQueryResult& Result);

  IRGSPtr GetRGS() const { return FRGS; }
  void SetRGS(IRGSPtr RGS);
  std::string GroupID() const;

  const TAIGList& AIGs() const { return FAIG; }
  const TAILList& AILs() const { return FAIL; }
  const TAIPList& AIPs() const { return FAIP; }
  const TAISList& AISs() const { return FAIS; }
  TAIGList& AIGs() { return FAIG; }
  TAILList& AILs() { return FAIL; }
  TAIPList& AIPs() { return FAIP; }
  TAISList& AISs() { return FAIS; }

 private:
  TAIGList FAIG;
  TAILList FAIL;
  TAIPList FAIP;
  TAISList FAIS;
  IRGSPtr FRGS;
};
using TResourceGroupPtr = std::shared_ptr<TResourceGroup>;

// Case-insensitive ordering for the summary lists.
struct TCaseInsensitiveLess {
  bool operator()(const std::string& A, const std::string& B) const;
};
using TSummaryList = std::set<std::string, TCaseInsensitiveLess>;

// Named resource groups with the summaries of the appointments they came
// from: distinct dates, core locations, sessions and schedules.
class TResourceManager : public IRGSResources {
 public:
  // Schedules are looked up in Registry while loading; without one no
  // schedule is known.
  explicit TResourceManager(IAppointmentScheduleRegistryPtr Registry = nullptr);

  // IRGSResources over the held groups.
  int32_t RGS_Count() override { return GroupCount(); }
  int32_t GetRGS_Index() override { return FRGSIndex; }
  void SetRGS_Index(int32_t Index) override { FRGSIndex = Index; }
  IRGSPtr GetRGS() override { return Current().GetRGS(); }
#define KX_HL7_MANAGER_CURSOR(Seg)                    \
  int32_t Seg##_Count() override {                    \
    return Current().Seg##s().Count();                \
  }                                                   \
  int32_t Get##Seg##_Index() override {               \
    return F##Seg##Index;                             \
  }                                                   \
  void Set##Seg##_Index(int32_t Index) override {     \
    F##Seg##Index = Index;                            \
  }                                                   \
  I##Seg##Ptr Get##Seg() override {                   \
    return Current().Seg##s().GetItem(F##Seg##Index); \
  }
  KX_HL7_MANAGER_CURSOR(AIG)
  KX_HL7_MANAGER_CURSOR(AIL)
  KX_HL7_MANAGER_CURSOR(AIP)
  KX_HL7_MANAGER_CURSOR(AIS)
#undef KX_HL7_MANAGER_CURSOR

  // The group whose name equals Name without regard to case; nil when none.
  TResourceGroupPtr FindGroup(const std::string& Name) const;
  void Clear();
  int32_t GroupCount() const {
    return static_cast<int32_t>(FGroups.size());
  }
  TResourceGroupPtr GetGroup(int32_t Index) const;
  const std::string& GroupName(int32_t Index) const;
  // Appends a new empty group under Name.
  TResourceGroupPtr AddGroup(const std::string& Name = std::string());
  void DeleteGroup(int32_t Index);

  // Clears, then adds the groups of every appointment of Result.
  void LoadAppointments(IScheduleQueryResult& Result, bool KeepSchedule);
  // Adds the groups of the result's selected appointment. An RGS whose
  // RGS-3 identifier names a group already held adds its resources to that
  // group.
  void AddAppointment(IScheduleQueryResult& Result);

  const TSummaryList& Dates() const {
    return FDates;
  }
  const TSummaryList& Locations() const {
    return FLocations;
  }
  const TSummaryList& Sessions() const {
    return FSessions;
  }
  const TSummaryList& Schedules() const {
    return FSchedules;
  }
  int32_t DateCount() const {
    return static_cast<int32_t>(FDates.size());
  }
  int32_t LocationCount() const {
    return static_cast<int32_t>(FLocations.size());
  }
  int32_t SessionCount() const {
    return static_cast<int32_t>(FSessions.size());
  }
  int32_t ScheduleCount() const {
    return static_cast<int32_t>(FSchedules.size());
  }
  // Bit 0: several schedules; 1: several sessions; 2: several locations;
  // 3: several dates.
  int32_t SpreadFlags() const;

  bool GetUserFlag() const {
    return FUserFlag;
  }
  void SetUserFlag(bool Value) {
    FUserFlag = Value;
  }

 private:
  TResourceGroup& Current() const;
  void SummariseFirstGroup(IScheduleQueryResult& Result, const TResourceGroup& Group);

  int32_t FAIGIndex = 0, FAILIndex = 0, FAIPIndex = 0, FAISIndex = 0, FRGSIndex = 0;
  std::vector<std::pair<std::string, TResourceGroupPtr>> FGroups;
  TSummaryList FDates, FLocations, FSessions, FSchedules;
  IAppointmentScheduleRegistryPtr FRegistry;
  IAppointmentSchedulePtr FSchedule;
  bool FKeepSchedule = false;
  bool FUserFlag = false;
};

// True when Resources holds one core group, or a core group then a group
// with no service and only non-core resources.
bool HasCoreOtherLayout(IRGSResources& Resources);
// The resources of every group of Resources split into "CORE" and "OTHER"
// (dropped when it would be empty).
std::shared_ptr<TResourceManager> GroupCoreResources(IRGSResources& Resources);

// One appointment of a schedule response: a stand-alone copy of its SCH, the
// response's own PIDs and NTEs, and its resource groups.
class TAppointment {
 public:
  explicit TAppointment(IAppointmentScheduleRegistryPtr Registry = nullptr);

  TPIDList& PIDList() { return FPIDs; }
  TNTEList& NTEList() { return FNTEs; }
  TResourceManager& ResourceManager() { return FManager; }
  bool GetFlag1() const { return FFlag1; }
  void SetFlag1(bool Value) { FFlag1 = Value; }
  bool GetFlag2() const { return FFlag2; }
  void SetFlag2(bool Value) { FFlag2 = Value; }
  void Clear();
  // A new empty SCH on first call when none is set.
  ISCHPtr GetSCH();
  // A stand-alone copy of Source; a new empty SCH for nil.
  void SetSCH(const ISCHPtr& Source);
  void LoadFrom(IScheduleQueryResult* Result);
  IPIDPtr AddPID();
  INTEPtr AddNTE();

 private:
  TPIDList FPIDs;
  TNTEList FNTEs;
  TResourceManager FManager;
  ISCHPtr FSCH;
  bool FFlag1 = false;
  bool FFlag2 = false;
};

// Registers the scheduling segment classes.
void RegisterHL7SchedulingSegments();

}  // namespace kx
