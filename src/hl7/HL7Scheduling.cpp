#include "hl7/HL7Scheduling.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Compare.h"
#include "hl7/HL7Decoder.h"
#include "platform/Exception.h"

namespace kx {

namespace {

bool SameTextNoCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](unsigned char a, unsigned char b) {
           return std::tolower(a) == std::tolower(b);
         });
}

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && SameTextNoCase(Text.substr(0, Prefix.size()), Prefix);
}

[[noreturn]] void RaiseIndex(int32_t Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

[[noreturn]] void RaiseNotAResource() {
  throw EAssertionFailed("Not a resource");
}

std::string PointOfCare(IAIL& AIL) {
  auto pl = AIL.GetLocation_Resource_ID();
  return pl ? pl->GetPointOfCare() : std::string();
}

std::string IDNumber(IAIP& AIP) {
  auto xcn = AIP.GetPersonnel_Resource_ID();
  return xcn ? xcn->GetIDNumber() : std::string();
}

bool SameCEOf(const IHL7CEPtr& A, const IHL7CEPtr& B, bool Exact) {
  return SameCE(A.get(), B.get(), Exact);
}

}  // namespace

bool IsCoreGroup(IHL7CE* Code) {
  return Code && Code->GetIdentifier() == "CORE" && Code->GetNameOfCodingSystem() == "10.5.3";
}

bool IsCoreResource(const IInterfacePtr& Resource) {
  if (auto aip = std::dynamic_pointer_cast<IAIP>(Resource))
    return IsCoreGroup(aip->GetResource_Group().get());
  if (auto aig = std::dynamic_pointer_cast<IAIG>(Resource))
    return aig->Resource_Group_count() > 0 && IsCoreGroup(aig->GetResource_Group(0).get());
  if (auto ail = std::dynamic_pointer_cast<IAIL>(Resource))
    return IsCoreGroup(ail->GetLocation_Group().get());
  return std::dynamic_pointer_cast<IAIS>(Resource) != nullptr;
}

// ---- Equality of the segments themselves: loose on group codes where the
// senders vary the text, exact where the code is the resource.

namespace {
// The first AIG-5 repetition, empty when the field is.
IHL7CEPtr FirstGroup(IAIG& AIG) {
  return AIG.GetResource_Group(0);
}
}  // namespace

bool SameAIGResource(IAIG& A, IAIG& B) {
  return SameCEOf(FirstGroup(A), FirstGroup(B), false) &&
         SameCEOf(A.GetResource_ID(), B.GetResource_ID(), false);
}

bool SameAILResource(IAIL& A, IAIL& B) {
  return PointOfCare(A) == PointOfCare(B) &&
         SameCEOf(A.GetLocation_Group(), B.GetLocation_Group(), false);
}

bool SameAIPResource(IAIP& A, IAIP& B) {
  return IDNumber(A) == IDNumber(B) && SameCEOf(A.GetResource_Group(), B.GetResource_Group(), true);
}

bool SameAISResource(IAIS& A, IAIS& B) {
  return SameCEOf(A.GetUniversal_Service_Identifier(), B.GetUniversal_Service_Identifier(), true);
}

// ---- The lists' duplicate rules compare every component of the codes.

bool SameAIGItem(IAIG& A, IAIG& B) {
  return SameCEOf(A.GetResource_ID(), B.GetResource_ID(), true) &&
         SameCEOf(FirstGroup(A), FirstGroup(B), true);
}

bool SameAILItem(IAIL& A, IAIL& B) {
  return PointOfCare(A) == PointOfCare(B) &&
         SameCEOf(A.GetLocation_Group(), B.GetLocation_Group(), true);
}

bool SameAIPItem(IAIP& A, IAIP& B) {
  auto a = A.GetPersonnel_Resource_ID();
  auto b = B.GetPersonnel_Resource_ID();
  return SameXCN(a.get(), b.get(), false) &&
         SameCEOf(A.GetResource_Group(), B.GetResource_Group(), true);
}

bool SameAISItem(IAIS& A, IAIS& B) {
  return SameAISResource(A, B);
}

// ---- CopyARQToSCH

void CopyARQToSCH(IARQ& ARQ, ISCH& SCH) {
  SCH.SetPlacer_Appointment_ID(ARQ.GetPlacer_Appointment_ID());
  SCH.SetFiller_Appointment_ID(ARQ.GetFiller_Appointment_ID());
  SCH.SetOccurrence_Number(ARQ.GetOccurrence_Number());
  SCH.SetPlacer_Group_Number(ARQ.GetPlacer_Group_Number());
  SCH.SetSchedule_ID(ARQ.GetSchedule_ID());
  SCH.SetEvent_Reason(ARQ.GetRequest_Event_Reason());
  SCH.SetAppointment_Reason(ARQ.GetAppointment_Reason());
  SCH.SetAppointment_Type(ARQ.GetAppointment_Type());
  SCH.SetAppointment_Duration(ARQ.GetAppointment_Duration());
  SCH.SetAppointment_Duration_Units(ARQ.GetAppointment_Duration_Units());
  // Only the dates of the first timing move; its other components stay.
  auto range = ARQ.GetRequested_Start_Date_Time_Range(0);
  auto timing = SCH.GetAppointment_Timing_Quantity(0);
  timing->SetStartDate(range->GetRangeStartDate());
  timing->SetEndDate(range->GetRangeEndDate());
  HL7AssignList(ARQ.GetPlacer_Contact_Person_List(), SCH.GetPlacer_Contact_Person_List());
  SCH.SetPlacer_Contact_Phone_Number(ARQ.GetPlacer_Contact_Phone_Number(0));
  SCH.SetPlacer_Contact_Address(ARQ.GetPlacer_Contact_Address(0));
  SCH.SetPlacer_Contact_Location(ARQ.GetPlacer_Contact_Location());
  SCH.SetEntered_by_Person(ARQ.GetEntered_By_Person());
  HL7AssignList(ARQ.GetEntered_By_Phone_Number_List(), SCH.GetEntered_by_Phone_Number_List());
  SCH.SetEntered_by_Location(ARQ.GetEntered_By_Location());
  SCH.SetParent_Filler_Appointment_ID(ARQ.GetParent_Filler_Appointment_ID());
  SCH.SetParent_Placer_Appointment_ID(ARQ.GetParent_Placer_Appointment_ID());
}

THL7MessageSegmentPtr NewHL7Segment(const std::string& SegmentID, const IInterfacePtr& Source) {
  auto message = THL7_Message::Create();
  THL7MsgTranslator translator(message);
  THL7MessageSegmentPtr segment;
  if (Source) {
    IInterfacePtr added;
    translator.AddSegmentForVersion(SegmentID, Source, added, THL7Version::vNone, false);
    segment = std::dynamic_pointer_cast<THL7MessageSegment>(added);
  } else {
    segment = translator.SegmentAt(translator.AddSegment(SegmentID, THL7Version::vNone, false));
  }
  if (!segment) throw EHL7Exception("No class for segment " + SegmentID);
  return segment;
}

// ---- Lists

template <class I>
void TSegmentList<I>::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FItems.size())) RaiseIndex(Index);
}

template <class I>
int32_t TSegmentList<I>::Add(std::shared_ptr<I> Item) {
  if (!Item) Item = std::dynamic_pointer_cast<I>(NewHL7Segment(FSegmentID));
  std::lock_guard lock(FLock);
  FItems.push_back(std::move(Item));
  return static_cast<int32_t>(FItems.size()) - 1;
}

template <class I>
void TSegmentList<I>::Clear() {
  std::lock_guard lock(FLock);
  FItems.clear();
}

template <class I>
int32_t TSegmentList<I>::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int32_t>(FItems.size());
}

template <class I>
void TSegmentList<I>::Delete(int32_t Index) {
  std::lock_guard lock(FLock);
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

template <class I>
std::shared_ptr<I> TSegmentList<I>::GetItem(int32_t Index) const {
  std::lock_guard lock(FLock);
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

template <class I>
void TSegmentList<I>::SetItem(int32_t Index, std::shared_ptr<I> Item) {
  std::lock_guard lock(FLock);
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = std::move(Item);
}

template <class I>
int32_t TSegmentList<I>::IndexWhere(const std::function<bool(I&)>& Test) const {
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    auto item = GetItem(i);
    if (item && Test(*item)) return i;
  }
  return -1;
}

template <class I>
bool TSegmentList<I>::Find(const IInterfacePtr& Item, int32_t& Index) const {
  Index = -1;
  auto wanted = std::dynamic_pointer_cast<I>(Item);
  if (!wanted || !FRule) return false;
  Index = IndexWhere([&](I& held) { return FRule(held, *wanted); });
  return Index >= 0;
}

template class TSegmentList<IAIG>;
template class TSegmentList<IAIL>;
template class TSegmentList<IAIP>;
template class TSegmentList<IAIS>;
template class TSegmentList<IPID>;
template class TSegmentList<INTE>;

int32_t TAIGList::IndexOfResourceID(const std::string& Code, const std::string& CodingSystem,
                                    bool Prefix) const {
  return IndexWhere([&](IAIG& aig) {
    auto id = aig.GetResource_ID();
    const std::string system = id->GetNameOfCodingSystem();
    return SameTextNoCase(id->GetIdentifier(), Code) &&
           (Prefix ? StartsWithNoCase(system, CodingSystem) : SameTextNoCase(system, CodingSystem));
  });
}

int32_t TAILList::IndexOfPointOfCare(const std::string& Text) const {
  return IndexWhere([&](IAIL& ail) { return SameTextNoCase(PointOfCare(ail), Text); });
}

int32_t TAIPList::IndexOfIDNumber(const std::string& Text) const {
  return IndexWhere([&](IAIP& aip) { return SameTextNoCase(IDNumber(aip), Text); });
}

int32_t TAISList::IndexOfService(const std::string& Code) const {
  return IndexWhere([&](IAIS& ais) {
    return SameTextNoCase(ais.GetUniversal_Service_Identifier()->GetIdentifier(), Code);
  });
}

// ---- Resource groups

namespace {
template <class List, class Ptr>
int32_t AddUnlessHeld(List& Items, const Ptr& Item) {
  int32_t index = -1;
  if (Items.Find(Item, index)) return index;
  return Items.Add(Item);
}
}  // namespace

TResourceGroup::TResourceGroup(IRGSPtr RGS) {
  SetRGS(std::move(RGS));
}

int32_t TResourceGroup::AddAIG(const IAIGPtr& Item) {
  return AddUnlessHeld(FAIG, Item);
}
int32_t TResourceGroup::AddAIL(const IAILPtr& Item) {
  return AddUnlessHeld(FAIL, Item);
}
int32_t TResourceGroup::AddAIP(const IAIPPtr& Item) {
  return AddUnlessHeld(FAIP, Item);
}
int32_t TResourceGroup::AddAIS(const IAISPtr& Item) {
  return AddUnlessHeld(FAIS, Item);
}

int32_t TResourceGroup::AddResource(const IInterfacePtr& Resource) {
  if (auto aip = std::dynamic_pointer_cast<IAIP>(Resource)) return AddAIP(aip);
  if (auto ais = std::dynamic_pointer_cast<IAIS>(Resource)) return AddAIS(ais);
  if (auto ail = std::dynamic_pointer_cast<IAIL>(Resource)) return AddAIL(ail);
  if (auto aig = std::dynamic_pointer_cast<IAIG>(Resource)) return AddAIG(aig);
  RaiseNotAResource();
}

bool TResourceGroup::HasResource(const IInterfacePtr& Resource) {
  int32_t index = -1;
  if (std::dynamic_pointer_cast<IAIP>(Resource)) return FAIP.Find(Resource, index);
  if (std::dynamic_pointer_cast<IAIS>(Resource)) return FAIS.Find(Resource, index);
  if (std::dynamic_pointer_cast<IAIL>(Resource)) return FAIL.Find(Resource, index);
  if (std::dynamic_pointer_cast<IAIG>(Resource)) return FAIG.Find(Resource, index);
  RaiseNotAResource();
}

namespace {
template <class List>
auto AppendNew(List& Items) {
  Items.Add(nullptr);
  return Items.GetItem(Items.Count() - 1);
}
}  // namespace

IAIGPtr TResourceGroup::NewAIG() {
  return AppendNew(FAIG);
}
IAILPtr TResourceGroup::NewAIL() {
  return AppendNew(FAIL);
}
IAIPPtr TResourceGroup::NewAIP() {
  return AppendNew(FAIP);
}
IAISPtr TResourceGroup::NewAIS() {
  return AppendNew(FAIS);
}

void TResourceGroup::AddResources(const TResourceGroup& Other) {
  for (int32_t i = 0; i < Other.FAIP.Count(); ++i) AddAIP(Other.FAIP.GetItem(i));
  for (int32_t i = 0; i < Other.FAIS.Count(); ++i) AddAIS(Other.FAIS.GetItem(i));
  for (int32_t i = 0; i < Other.FAIL.Count(); ++i) AddAIL(Other.FAIL.GetItem(i));
  for (int32_t i = 0; i < Other.FAIG.Count(); ++i) AddAIG(Other.FAIG.GetItem(i));
}

void TResourceGroup::AssignGroup(const TResourceGroup& Other) {
  if (&Other == this) return;
  Clear();
  AddResources(Other);
  SetRGS(Other.FRGS);
}

void TResourceGroup::Clear() {
  FAIG.Clear();
  FAIL.Clear();
  FAIS.Clear();
  FAIP.Clear();
  SetRGS(nullptr);
}

void TResourceGroup::SetRGS(IRGSPtr RGS) {
  FRGS = RGS ? std::move(RGS) : std::dynamic_pointer_cast<IRGS>(NewHL7Segment("RGS"));
}

std::string TResourceGroup::GroupID() const {
  return FRGS->GetResource_Group_ID()->GetIdentifier();
}

void TResourceGroup::WriteTo(THL7MsgTranslator& Translator, bool WithRGS) const {
  constexpr int32_t kEveryField = 3;
  auto write = [&](const char* ID, const IInterfacePtr& Segment) {
    Translator.AddSegmentCopy(ID, Segment, kEveryField, false);
  };
  if (WithRGS) write("RGS", FRGS);
  for (int32_t i = 0; i < FAIP.Count(); ++i) write("AIP", FAIP.GetItem(i));
  for (int32_t i = 0; i < FAIS.Count(); ++i) write("AIS", FAIS.GetItem(i));
  for (int32_t i = 0; i < FAIL.Count(); ++i) write("AIL", FAIL.GetItem(i));
  for (int32_t i = 0; i < FAIG.Count(); ++i) write("AIG", FAIG.GetItem(i));
}

namespace {
template <class List>
bool FirstMatching(const List& Items, IAppointmentSchedule& Schedule, IAIXPtr& Resource) {
  for (int32_t i = 0; i < Items.Count(); ++i) {
    auto item = Items.GetItem(i);
    if (Schedule.Matches(item)) {
      Resource = item->AIX();
      return true;
    }
  }
  return false;
}
}  // namespace

bool TResourceGroup::FindScheduledResource(IAppointmentSchedule& Schedule,
                                           IAIXPtr& Resource) const {
  Resource = nullptr;
  return FirstMatching(FAIP, Schedule, Resource) || FirstMatching(FAIG, Schedule, Resource) ||
         FirstMatching(FAIL, Schedule, Resource) || FirstMatching(FAIS, Schedule, Resource);
}

void TResourceGroup::LoadCurrentRGS(IScheduleQueryResult& Result) {
  for (int32_t i = 0, n = Result.AISCount(); i < n; ++i) {
    Result.SetAISIndex(i);
    AddAIS(Result.GetAIS());
  }
  for (int32_t i = 0, n = Result.AIGCount(); i < n; ++i) {
    Result.SetAIGIndex(i);
    AddAIG(Result.GetAIG());
  }
  for (int32_t i = 0, n = Result.AIPCount(); i < n; ++i) {
    Result.SetAIPIndex(i);
    AddAIP(Result.GetAIP());
  }
  for (int32_t i = 0, n = Result.AILCount(); i < n; ++i) {
    Result.SetAILIndex(i);
    AddAIL(Result.GetAIL());
  }
}

// ---- The resource manager

bool TCaseInsensitiveLess::operator()(const std::string& A, const std::string& B) const {
  return std::lexicographical_compare(
      A.begin(), A.end(), B.begin(), B.end(),
      [](unsigned char a, unsigned char b) { return std::tolower(a) < std::tolower(b); });
}

TResourceManager::TResourceManager(IAppointmentScheduleRegistryPtr Registry)
    : FRegistry(std::move(Registry)) {}

TResourceGroup& TResourceManager::Current() const {
  return *GetGroup(FRGSIndex);
}

TResourceGroupPtr TResourceManager::FindGroup(const std::string& Name) const {
  for (const auto& [name, group] : FGroups)
    if (SameTextNoCase(name, Name)) return group;
  return nullptr;
}

void TResourceManager::Clear() {
  FGroups.clear();
  FAIGIndex = FAILIndex = FAIPIndex = FAISIndex = FRGSIndex = 0;
  FDates.clear();
  FLocations.clear();
  FSessions.clear();
  FSchedules.clear();
  FSchedule = nullptr;
}

TResourceGroupPtr TResourceManager::GetGroup(int32_t Index) const {
  if (Index < 0 || Index >= GroupCount()) RaiseIndex(Index);
  return FGroups[static_cast<size_t>(Index)].second;
}

const std::string& TResourceManager::GroupName(int32_t Index) const {
  if (Index < 0 || Index >= GroupCount()) RaiseIndex(Index);
  return FGroups[static_cast<size_t>(Index)].first;
}

TResourceGroupPtr TResourceManager::AddGroup(const std::string& Name) {
  auto group = std::make_shared<TResourceGroup>();
  FGroups.emplace_back(Name, group);
  return group;
}

void TResourceManager::DeleteGroup(int32_t Index) {
  if (Index < 0 || Index >= GroupCount()) RaiseIndex(Index);
  FGroups.erase(FGroups.begin() + Index);
}

void TResourceManager::LoadAppointments(IScheduleQueryResult& Result, bool KeepSchedule) {
  FKeepSchedule = KeepSchedule;
  Clear();
  for (int32_t i = 0, n = Result.AppointmentCount(); i < n; ++i) {
    Result.SetAppointmentIndex(i);
    AddAppointment(Result);
  }
}

void TResourceManager::AddAppointment(IScheduleQueryResult& Result) {
  auto sch = Result.GetSCH();
  std::string date;
  if (sch && sch->Appointment_Timing_Quantity_count() > 0)
    date = sch->GetAppointment_Timing_Quantity(0)->GetStartDate().substr(0, 8);
  FDates.insert(date);
  for (int32_t i = 0, n = Result.RGSCount(); i < n; ++i) {
    Result.SetRGSIndex(i);
    if ((!FSchedule || !FKeepSchedule) && sch)
      FSchedule = FRegistry ? FRegistry->FindSchedule(sch->GetSchedule_ID().get()) : nullptr;
    auto rgs = Result.GetRGS();
    const std::string id = rgs ? rgs->GetResource_Group_ID()->GetIdentifier() : std::string();
    // Groups of one identifier in a response are one group: their resources
    // are merged, the first RGS names it.
    TResourceGroupPtr group = id.empty() ? nullptr : FindGroup(id);
    if (!group) {
      group = std::make_shared<TResourceGroup>(rgs);
      FGroups.emplace_back(id, group);
    }
    group->LoadCurrentRGS(Result);
    if (i == 0 && FSchedule &&
        (Result.AISCount() + Result.AIGCount() + Result.AILCount() + Result.AIPCount()) > 0)
      SummariseFirstGroup(Result, *group);
  }
  Result.SetRGSIndex(0);
}

void TResourceManager::SummariseFirstGroup(IScheduleQueryResult& Result,
                                           const TResourceGroup& Group) {
  IAIXPtr scheduled;
  Group.FindScheduledResource(*FSchedule, scheduled);
  if (auto id = FSchedule->ScheduleID()) FSchedules.insert(id->GetIdentifier());
  for (int32_t k = 0, n = Result.AIGCount(); k < n; ++k) {
    Result.SetAIGIndex(k);
    auto resource = Result.GetAIG()->GetResource_ID();
    if (resource->GetNameOfCodingSystem() == "OV_Session")
      FSessions.insert(resource->GetIdentifier());
  }
  for (int32_t k = 0, n = Result.AILCount(); k < n; ++k) {
    Result.SetAILIndex(k);
    auto ail = Result.GetAIL();
    if (!IsCoreGroup(ail->GetLocation_Group().get())) continue;
    // The location that owns the schedule is the appointment's own, not a
    // spread over locations.
    if (scheduled && scheduled->Equals(ail)) continue;
    FLocations.insert(PointOfCare(*ail));
  }
}

int32_t TResourceManager::SpreadFlags() const {
  return (ScheduleCount() > 1 ? 1 : 0) | (SessionCount() > 1 ? 2 : 0) |
         (LocationCount() > 1 ? 4 : 0) | (DateCount() > 1 ? 8 : 0);
}

// ---- Core and other resources

namespace {
bool IsCoreAIG(IAIG& AIG) {
  return AIG.Resource_Group_count() > 0 && IsCoreGroup(AIG.GetResource_Group(0).get());
}
}  // namespace

bool HasCoreOtherLayout(IRGSResources& Resources) {
  const int32_t groups = Resources.RGS_Count();
  if (groups != 1 && groups != 2) return false;
  Resources.SetRGS_Index(0);
  if (Resources.AIP_Count() + Resources.AIG_Count() + Resources.AIL_Count() == 0 &&
      Resources.GetRGS()->GetResource_Group_ID()->GetIdentifier().empty())
    return false;
  for (int32_t j = 0, n = Resources.AIP_Count(); j < n; ++j) {
    Resources.SetAIP_Index(j);
    if (!IsCoreGroup(Resources.GetAIP()->GetResource_Group().get())) return false;
  }
  for (int32_t j = 0, n = Resources.AIG_Count(); j < n; ++j) {
    Resources.SetAIG_Index(j);
    if (!IsCoreAIG(*Resources.GetAIG())) return false;
  }
  for (int32_t j = 0, n = Resources.AIL_Count(); j < n; ++j) {
    Resources.SetAIL_Index(j);
    if (!IsCoreGroup(Resources.GetAIL()->GetLocation_Group().get())) return false;
  }
  if (groups == 1) return true;
  Resources.SetRGS_Index(1);
  if (Resources.AIS_Count() > 0) return false;
  for (int32_t j = 0, n = Resources.AIG_Count(); j < n; ++j) {
    Resources.SetAIG_Index(j);
    if (IsCoreAIG(*Resources.GetAIG())) return false;
  }
  for (int32_t j = 0, n = Resources.AIL_Count(); j < n; ++j) {
    Resources.SetAIL_Index(j);
    if (IsCoreGroup(Resources.GetAIL()->GetLocation_Group().get())) return false;
  }
  for (int32_t j = 0, n = Resources.AIP_Count(); j < n; ++j) {
    Resources.SetAIP_Index(j);
    if (IsCoreGroup(Resources.GetAIP()->GetResource_Group().get())) return false;
  }
  return true;
}

std::shared_ptr<TResourceManager> GroupCoreResources(IRGSResources& Resources) {
  auto result = std::make_shared<TResourceManager>();
  auto core = result->AddGroup("CORE");
  auto other = result->AddGroup("OTHER");
  for (int32_t i = 0, groups = Resources.RGS_Count(); i < groups; ++i) {
    Resources.SetRGS_Index(i);
    for (int32_t j = 0, n = Resources.AIG_Count(); j < n; ++j) {
      Resources.SetAIG_Index(j);
      auto aig = Resources.GetAIG();
      (IsCoreAIG(*aig) ? core : other)->AddAIG(aig);
    }
    for (int32_t j = 0, n = Resources.AIL_Count(); j < n; ++j) {
      Resources.SetAIL_Index(j);
      auto ail = Resources.GetAIL();
      (IsCoreGroup(ail->GetLocation_Group().get()) ? core : other)->AddAIL(ail);
    }
    for (int32_t j = 0, n = Resources.AIP_Count(); j < n; ++j) {
      Resources.SetAIP_Index(j);
      auto aip = Resources.GetAIP();
      (IsCoreGroup(aip->GetResource_Group().get()) ? core : other)->AddAIP(aip);
    }
    for (int32_t j = 0, n = Resources.AIS_Count(); j < n; ++j) {
      Resources.SetAIS_Index(j);
      core->AddAIS(Resources.GetAIS());
    }
  }
  if (other->AIGs().Count() + other->AILs().Count() + other->AIPs().Count() == 0)
    result->DeleteGroup(1);
  return result;
}

// ---- Appointment

TAppointment::TAppointment(IAppointmentScheduleRegistryPtr Registry)
    : FManager(std::move(Registry)) {}

void TAppointment::Clear() {
  FManager.Clear();
  FPIDs.Clear();
  FNTEs.Clear();
  FSCH = nullptr;
  FFlag1 = FFlag2 = false;
}

ISCHPtr TAppointment::GetSCH() {
  if (!FSCH) SetSCH(nullptr);
  return FSCH;
}

void TAppointment::SetSCH(const ISCHPtr& Source) {
  auto segment = NewHL7Segment("SCH", Source);
  segment->HL7Message()->SetReplaceOnWrite(true);
  FSCH = std::dynamic_pointer_cast<ISCH>(segment);
}

void TAppointment::LoadFrom(IScheduleQueryResult* Result) {
  Clear();
  if (!Result) return;
  FManager.AddAppointment(*Result);
  for (int32_t i = 0, n = Result->PIDCount(); i < n; ++i) {
    Result->SetPIDIndex(i);
    FPIDs.Add(Result->GetPID());
  }
  for (int32_t i = 0, n = Result->NTECount(); i < n; ++i) FNTEs.Add(Result->GetNTE(i));
  SetSCH(Result->GetSCH());
}

IPIDPtr TAppointment::AddPID() {
  return FPIDs.GetItem(FPIDs.Add(nullptr));
}

INTEPtr TAppointment::AddNTE() {
  const int32_t index = FNTEs.Add(nullptr);
  auto nte = FNTEs.GetItem(index);
  if (auto segment = std::dynamic_pointer_cast<IHL7Segment>(nte))
    segment->HL7Message()->SetReplaceOnWrite(true);
  return nte;
}

void RegisterHL7SchedulingSegments() {
  RegisterHL7SegmentClass<THL7AIGResource>("AIG");
  RegisterHL7SegmentClass<THL7AILResource>("AIL");
  RegisterHL7SegmentClass<THL7AIPResource>("AIP");
  RegisterHL7SegmentClass<THL7AISResource>("AIS");
}

}  // namespace kx
