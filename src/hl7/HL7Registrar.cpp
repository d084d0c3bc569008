#include "hl7/HL7Registrar.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/data/CsvFile.h"
#include "core/errors/Exceptions.h"
#include "core/object/ObserverPattern.h"
#include "core/object/Registrar.h"
#include "core/system/ModuleVersion.h"
#include "core/system/SystemTexts.h"
#include "core/text/TextCase.h"
#include "core/text/TextFiles.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7Compare.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7Immutable.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7RequestExecutor.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kRegistrarUnit = "hl7/HL7Registrar";
constexpr const char* kIdentitySection = "MASTER IDENTIFIERS";
constexpr const char* kDefaultTimeZone = "+1000";
// Server schema version written into the application HD.
constexpr int kServerSchemaVersion = 109;

struct TDefaultHDName {
  const char* Key;
  const char* Value;
};
constexpr TDefaultHDName kDefaultHDNames[] = {
    {"AUSHIC^^", "Health Insurance Commission|HIC"},
    {"AUSDVA^^", "Department of Veterans Affairs|DVA"},
    {"AUSNATA^^", "Nation Assoc of Testing Authorities|NATA"},
    {"AUSHICPR^^", "HIC Provider Number|PN"},
    {"AUSLINK", "Centrelink|Centrelink"},
    {"NATA^2184^N", "Queensland Medical Laboratories|QML"},
    {"NATA^1964^N", "Sullivan & Nicolaides Pathology|S&N"},
    {"NATA^Capital Pathology^N", "Capital Pathology|Capital Path"},
};

IkxStoragePtr MainStorage() {
  return GetFramework()->Storage();
}

std::string HDKey(IHL7HD& hd) {
  return hd.GetNameSpaceID() + "^" + hd.GetUniversalID() + "^" + hd.GetUniversalIDType();
}

IHL7HDPtr NewHD(std::string nameSpaceID, std::string universalID, std::string type) {
  return TkxInterfacedObject::Create<TDefaultHD>(std::move(nameSpaceID), std::move(universalID),
                                                 std::move(type));
}

// The universal ID of a built-in default identity: a GUID made once per
// installation and kept in the configuration.
std::string InstallationGUID(IkxStorage& storage, const std::string& key) {
  std::string guid = storage.ReadString(kIdentitySection, key, "");
  if (guid.empty()) {
    guid = CreateGUIDString();
    storage.WriteString(kIdentitySection, key, guid);
    storage.UpdateFile();
  }
  return guid;
}

IHL7ConfiguredIdentityPtr ConfiguredIdentity() {
  return RegistrarGet<IHL7ConfiguredIdentity>("ANY", true);
}

IHL7ServerAccessPtr ServerAccess() {
  return RegistrarGet<IHL7ServerAccess>("ANY", true);
}

std::string ReadField(IHL7Message& message, int32_t segment, int32_t field, int32_t component) {
  message.SetSegmentIndex(segment);
  message.SetHL7Field(field);
  message.SetHL7RepeatNo(1);
  message.SetHL7Component(component);
  message.SetHL7SubComponent(0);
  return message.GetValue();
}

IHL7MessagePtr ParseMessage(const std::string& text) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  return message;
}

void LogProblem(const std::string& message, const std::string& details) {
  try {
    if (auto log = GetFramework()->Log()) log->Log(llError, message, details);
  } catch (const std::exception&) {
    // Logging must never turn a warning into a failure of the caller.
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TBlockSequence

int32_t TBlockSequence::Next() {
  std::lock_guard guard(FLock);
  if (FCache == -1) {
    IkxCounterStoragePtr counters = GetFramework()->Store()->CounterStorage();
    const int32_t value = counters->ReadInteger("GENERAL", FKey, 1);
    // Values near the top of the range (and negative ones) start again at 1.
    const int32_t room = static_cast<int32_t>(2147483647u - static_cast<uint32_t>(value));
    counters->WriteInteger("GENERAL", FKey, room < 100 ? 1 : value + 100);
    counters->UpdateFile();
    FCache = value;
  }
  const int32_t result = FCache;
  const bool blockEnds = (static_cast<int64_t>(result) + 100) % 100 == 0 || result == INT32_MAX;
  FCache = blockEnds ? -1 : result + 1;
  return result;
}

// ---------------------------------------------------------------------------
// THL7Registrar

THL7Registrar::THL7Registrar()
    : FServerApplicationHD(TkxInterfacedObject::Create<TImmutableHD>()),
      FIdentityObservers(std::make_shared<TkxObservers>()) {}

void THL7Registrar::AfterConstruction() {
  ReloadIdentity();
  if (IkxStoragePtr storage = MainStorage()) {
    storage->GetObservers()->AddObserver(
        TkxNotifyMethod::Of<&THL7Registrar::ConfigurationChanged>(this));
    FSubscribed = true;
  }
}

THL7Registrar::~THL7Registrar() {
  if (!FSubscribed) return;
  try {
    if (IkxStoragePtr storage = MainStorage())
      storage->GetObservers()->RemoveObserver(
          TkxNotifyMethod::Of<&THL7Registrar::ConfigurationChanged>(this));
  } catch (const std::exception&) {
    // The framework is already gone: nothing will call back.
  }
}

void THL7Registrar::ConfigurationChanged(TObject*) {
  if (FollowConfiguration()) ReloadIdentity();
}

std::string THL7Registrar::ApplicationNamespaceID() {
  return ApplicationHD()->GetNameSpaceID();
}

std::string THL7Registrar::ServerEntityIdentifier() {
  return AssigningFacility()->GetNameSpaceID();
}

void THL7Registrar::ServerHD(std::string& nameSpaceID, std::string& universalID,
                             std::string& universalIDType) {
  IHL7HDPtr facility = AssigningFacility();
  nameSpaceID = facility->GetNameSpaceID();
  universalID = facility->GetUniversalID();
  universalIDType = facility->GetUniversalIDType();
}

bool THL7Registrar::AcceptsSender(IHL7Message& message, const IHL7HDPtr& authenticatedPeer) {
  if (!authenticatedPeer || !IsHDSet(authenticatedPeer.get(), 10)) return false;
  int32_t msh = -1;
  for (int32_t i = 0; i < message.SegmentCount(); ++i)
    if (message.SegmentName(i) == "MSH") {
      msh = i;
      break;
    }
  if (msh < 0) return false;
  // Stored field n of the header is HL7 field n+1: MSH-4 is stored field 3.
  IHL7HDPtr facility = NewHD(ReadField(message, msh, 3, 1), ReadField(message, msh, 3, 2),
                             ReadField(message, msh, 3, 3));
  if (!IsHDSet(facility.get(), 10) || !SameHD(facility, authenticatedPeer)) return false;
  if (IsOwnFacility(facility)) return true;
  return HDListHasHD(facility.get(), KnownHDValues());
}

IHL7HDPtr THL7Registrar::AssigningAuthority() {
  std::lock_guard guard(FLock);
  return FAssigningAuthority;
}

IHL7HDPtr THL7Registrar::AssigningFacility() {
  std::lock_guard guard(FLock);
  return FAssigningFacility;
}

IHL7HDPtr THL7Registrar::ApplicationHD() {
  std::lock_guard guard(FLock);
  if (!FApplicationHD) {
    const std::string nameSpaceID =
        UpperCase(ChangeFileExt(ExtractFileName(ProgramFileName()), ""));
    std::string version;
    try {
      version = TModuleVersion::CreateForProgram().GetVersionText();
    } catch (const std::exception&) {
      version = "Unknown";
    }
    // The database version is the server helm's; this library does not see it.
    const std::string universalID =
        nameSpaceID + ":" + version + " {SVV=" + std::to_string(kServerSchemaVersion) + ";DBV=-1}";
    FApplicationHD = TkxInterfacedObject::Create<TImmutableHD>(nameSpaceID, universalID, "L");
  }
  return FApplicationHD;
}

void THL7Registrar::ClearApplicationHD() {
  std::lock_guard guard(FLock);
  FApplicationHD.reset();
}

std::string THL7Registrar::ServerTimeZone() {
  std::lock_guard guard(FTimeZoneLock);
  if (!FTimeZone.empty()) return FTimeZone;
  IkxStoragePtr storage = MainStorage();
  std::string zone = storage->ReadString("GENERAL", "TIMEZONE", kDefaultTimeZone);
  if (!storage->ValueExists("GENERAL", "TIMEZONE")) {
    storage->WriteString("GENERAL", "TIMEZONE", kDefaultTimeZone);
    storage->UpdateFile();
  }
  if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-')) zone = kDefaultTimeZone;
  FTimeZone = zone;
  return FTimeZone;
}

std::string THL7Registrar::NewMessageControlID() {
  // The whole sequence number, not a remainder: the stored counter never hands
  // a number out twice, so the ID stays unique for the life of the installation.
  const int32_t number = FMessageSequence.Next();
  const std::string text = FormatDateTime("mmddhhnnzzz", Now()) + "-" + std::to_string(number);
  return FilePrefix() + text;
}

int32_t THL7Registrar::NewCDSSequenceNumber() {
  return FCDSSequence.Next();
}

void THL7Registrar::LoadHDNames() {
  if (FHDNamesLoaded) return;
  {
    IkxStoragePtr storage = MainStorage();
    TStoreReadLock lock(GetFramework()->Sync().get());
    storage->ReadSectionValues("HDNAMES", FHDNames);
  }
  for (const TDefaultHDName& entry : kDefaultHDNames)
    if (FHDNames.IndexOfName(entry.Key) < 0)
      FHDNames.Add(std::string(entry.Key) + "=" + entry.Value);
  FUniversalIDNames.Clear();
  for (const IHL7HDPtr& hd : {FAssigningAuthority, FAssigningFacility, ApplicationHD()})
    if (hd) FUniversalIDNames.Add(hd->GetUniversalID() + "=" + hd->GetNameSpaceID());
  for (int i = 0; i < FHDNames.Count(); ++i) {
    const std::string key = FHDNames.Names(i);
    const size_t first = key.find('^');
    if (first == std::string::npos) continue;
    const size_t second = key.find('^', first + 1);
    const std::string universalID =
        key.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!universalID.empty()) FUniversalIDNames.SetValues(universalID, FHDNames.ValueFromIndex(i));
  }
  FHDNamesLoaded = true;
}

std::string THL7Registrar::HDName(const IHL7HDPtr& hd, bool fullName) {
  Assert(hd != nullptr, "HDName needs an HD", kRegistrarUnit, __LINE__);
  std::lock_guard guard(FLock);
  LoadHDNames();
  const std::string value = FHDNames.Values(HDKey(*hd));
  const size_t bar = value.find('|');
  std::string name = fullName ? value.substr(0, bar)
                              : (bar == std::string::npos ? std::string() : value.substr(bar + 1));
  if (name.empty()) name = Trim(NameSpaceIDtoName(hd->GetNameSpaceID()));
  if (name.empty()) name = hd->GetUniversalID();
  return name;
}

std::string THL7Registrar::UniversalServiceID_Name(const std::string& universalID) {
  std::lock_guard guard(FLock);
  LoadHDNames();
  const int index = FUniversalIDNames.IndexOfName(universalID);
  return index < 0 ? universalID : FUniversalIDNames.ValueFromIndex(index);
}

bool THL7Registrar::HasServerAccess() {
  IHL7ServerAccessPtr access = ServerAccess();
  return access && access->HasServerAccess();
}

bool THL7Registrar::DefaultServerUnencrypted() {
  IHL7ServerAccessPtr access = ServerAccess();
  return access && access->DefaultServerUnencrypted();
}

std::string THL7Registrar::UpstreamRequest(const std::string& segments) {
  IHL7HDPtr facility = AssigningFacility();
  const std::string now = HL7NowToTS(6, true);
  return "MSH|^~\\&|" + ApplicationNamespaceID() + "|" + facility->GetNameSpaceID() + "^" +
         facility->GetUniversalID() + "^" + facility->GetUniversalIDType() + "|||" + now + "||" +
         segments;
}

std::string THL7Registrar::ExecuteUpstream(const std::string& request) {
  return GetHL7RequestExecutor()->ExecuteRequest("DEFAULT", request, 0);
}

std::string THL7Registrar::SecurityToken() {
  std::lock_guard guard(FLock);
  if (!FSecurityToken.empty()) return FSecurityToken;
  // Without the upstream server nobody can vouch for the user: no rights, not all.
  if (!HasServerAccess()) {
    LogProblem("Security token unavailable", "The upstream server cannot be reached");
    return {};
  }
  try {
    const std::string id = NewMessageControlID();
    const std::string reply = ExecuteUpstream(
        UpstreamRequest("SPQ^Q08|" + id + "|P|2.3.1\rSPR|" + id + "|R|LOGIN^Security_Token\r"));
    IHL7MessagePtr message = ParseMessage(reply);
    for (int32_t i = 0; i < message->SegmentCount(); ++i)
      if (message->SegmentName(i) == "RDT") {
        FSecurityToken = ReadField(*message, i, 1, 1);
        break;
      }
  } catch (const std::exception& e) {
    LogProblem("Security token query failed", e.what());
  }
  return FSecurityToken;
}

std::string THL7Registrar::FilePrefix() {
  TStoreReadLock lock(GetFramework()->Sync().get());
  return MainStorage()->ReadString("SERVER", "FILE_PREFIX", "XX");
}

int32_t THL7Registrar::BatchSize() {
  TStoreReadLock lock(GetFramework()->Sync().get());
  return MainStorage()->ReadInteger("GENERAL", "BATCHSIZE", 40);
}

void THL7Registrar::UserHasLoggedOut() {
  std::lock_guard guard(FLock);
  FSecurityToken.clear();
}

void THL7Registrar::LockRegistrar() {
  FLock.lock();
}

void THL7Registrar::UnlockRegistrar() {
  FLock.unlock();
}

THL7ServerType THL7Registrar::ServerType() {
  int32_t value;
  {
    TStoreReadLock lock(GetFramework()->Sync().get());
    value = MainStorage()->ReadInteger("SERVER", "SERVER_TYPE", 0);
  }
  if (value < 0 || value > static_cast<int32_t>(THL7ServerType::stHistory)) value = 0;
  return static_cast<THL7ServerType>(value);
}

void THL7Registrar::FetchOrderBlock(IkxStorage& storage) {
  const std::string id = NewMessageControlID();
  const std::string reply =
      ExecuteUpstream(UpstreamRequest("MFQ^M01|" + id + "|P|2.3.1\rQRD|" + HL7NowToTS(6, true) +
                                      "|R|I|" + id + "|||1^RD||ORDER_NO|ACTIVE\r"));
  IHL7MessagePtr message = ParseMessage(reply);
  int32_t first = -1, count = 0;
  std::string prefix;
  for (int32_t i = 0; i < message->SegmentCount(); ++i)
    if (message->SegmentName(i) == "MFE") {
      first = StrToIntDef(ReadField(*message, i, 4, 1), -1);
      count = StrToIntDef(ReadField(*message, i, 4, 2), 0);
      prefix = ReadField(*message, i, 4, 3);
      break;
    }
  Assert(first != -1, "The order-number block has no first number", kRegistrarUnit, __LINE__);
  storage.WriteInteger("ORDER_NUMBER", "CURRENT_VALUE", first);
  storage.WriteInteger("ORDER_NUMBER", "MAX_VALUE", first + count);
  storage.WriteString("ORDER_NUMBER", "PREFIX", prefix);
  storage.UpdateFile();
}

std::string THL7Registrar::NewOrderNumber() {
  IkxStoragePtr storage = MainStorage();
  TStoreWriteLock lock(GetFramework()->Sync().get());
  int32_t current = storage->ReadInteger("ORDER_NUMBER", "CURRENT_VALUE", -1);
  int32_t maximum = storage->ReadInteger("ORDER_NUMBER", "MAX_VALUE", -1);
  std::string prefix = storage->ReadString("ORDER_NUMBER", "PREFIX", "");
  std::string result;
  auto issue = [&] {
    result = prefix + "-" + Format("%.8d", {current});
    ++current;
    storage->WriteInteger("ORDER_NUMBER", "CURRENT_VALUE", current);
  };
  if (current != -1 && maximum != -1 && !prefix.empty()) {
    issue();
    if (maximum - current < 50) {
      FetchOrderBlock(*storage);
      current = storage->ReadInteger("ORDER_NUMBER", "CURRENT_VALUE", -1);
      maximum = storage->ReadInteger("ORDER_NUMBER", "MAX_VALUE", -1);
    }
    if (current > maximum)
      HL7RaiseError<EHL7FailedMethod>(this, "Need to have server access for orderID");
  } else {
    try {
      FetchOrderBlock(*storage);
      current = storage->ReadInteger("ORDER_NUMBER", "CURRENT_VALUE", -1);
      maximum = storage->ReadInteger("ORDER_NUMBER", "MAX_VALUE", -1);
      prefix = storage->ReadString("ORDER_NUMBER", "PREFIX", "");
      issue();
    } catch (const std::exception& e) {
      result = CreateGUIDString();
      LogProblem("No order-number block: the order number is a GUID", result + "\r\n" + e.what());
      return result;
    }
  }
  storage->UpdateFile();
  return result;
}

IHL7HDPtr THL7Registrar::ServerApplicationHD() {
  std::lock_guard guard(FLock);
  return FServerApplicationHD;
}

IkxObserversPtr THL7Registrar::IdentityObservers() {
  return FIdentityObservers;
}

bool THL7Registrar::FollowConfiguration() {
  std::lock_guard guard(FLock);
  return FFollowConfiguration;
}

void THL7Registrar::SetFollowConfiguration(bool value) {
  std::lock_guard guard(FLock);
  FFollowConfiguration = value;
}

void THL7Registrar::LoadHDValues() {
  if (FHDValuesLoaded) return;
  const std::string fileName = GetFramework()->MainDirectory() + "HDValues.hl7";
  if (HasServerAccess()) {
    const std::string id = NewMessageControlID();
    const std::string reply = ExecuteUpstream(
        UpstreamRequest("MFQ^M01|" + id + "|P|2.3.1\rQRD|" + HL7NowToTS(6, true) + "|R|I|" + id +
                        "|||20000^RD||HD_LOOKUP|NAMESPACE_ID^^ROUTABLE\r"));
    FHDValues = ParseMessage(reply);
    FHDValuesLoaded = true;
    SaveStringAsFile(fileName, FHDValues->GetHL7MessageString());
  } else if ((!FHDValues || FHDValues->SegmentCount() == 0) && FileExists(fileName)) {
    FHDValues = ParseMessage(LoadFileAsString(fileName));
  }
}

THDValues THL7Registrar::KnownHDValues() {
  std::lock_guard guard(FLock);
  LoadHDValues();
  THDValues values;
  bool has2184 = false, has1964 = false;
  if (FHDValues)
    for (int32_t i = 0; i < FHDValues->SegmentCount(); ++i) {
      if (FHDValues->SegmentName(i) != "RDT") continue;
      IHL7HDPtr hd = NewHD(ReadField(*FHDValues, i, 1, 0), ReadField(*FHDValues, i, 2, 0),
                           ReadField(*FHDValues, i, 3, 0));
      if (hd->GetUniversalIDType() == "NATA") {
        has2184 = has2184 || hd->GetUniversalID() == "2184";
        has1964 = has1964 || hd->GetUniversalID() == "1964";
      }
      values.push_back(std::move(hd));
    }
  if (!has2184) values.push_back(NewHD("Queensland Medical Laboratories", "2184", "NATA"));
  if (!has1964) values.push_back(NewHD("Sullivan and Nicolaides", "1964", "NATA"));
  return values;
}

bool THL7Registrar::IsOwnFacility(const IHL7HDPtr& hd) {
  std::lock_guard guard(FLock);
  return SameHD(hd, FAssigningFacility) || HDListHasHD(hd.get(), OtherAssigningFacilities());
}

THDValues THL7Registrar::OtherAssigningFacilities() {
  std::lock_guard guard(FLock);
  if (!FOtherFacilitiesSet) {
    IHL7ConfiguredIdentityPtr identity = ConfiguredIdentity();
    FOtherFacilities = identity ? ImmutableHDs(identity->OtherAssigningFacilities()) : THDValues{};
    FOtherFacilitiesSet = true;
  }
  return FOtherFacilities;
}

void THL7Registrar::ReloadIdentity() {
  IkxStoragePtr storage = MainStorage();
  IHL7HDPtr authority =
      NewHD("Orvane", InstallationGUID(*storage, "DEFAULT_AA_UNIVERSALID"), "GUID");
  IHL7HDPtr facility =
      NewHD("Unassigned", InstallationGUID(*storage, "DEFAULT_AF_UNIVERSALID"), "GUID");
  THDValues others;
  if (IHL7ConfiguredIdentityPtr identity = ConfiguredIdentity()) {
    identity->ReadAssigningFacility(*facility);
    identity->ReadAssigningAuthority(*authority);
    others = identity->OtherAssigningFacilities();
  }
  others = ImmutableHDs(others);
  authority = ImmutableHD(authority);
  facility = ImmutableHD(facility);

  std::lock_guard guard(FLock);
  if (FAssigningAuthority && FAssigningFacility && SameHD(FAssigningAuthority, authority) &&
      SameHD(FAssigningFacility, facility) && SameHDList(OtherAssigningFacilities(), others))
    return;
  FAssigningAuthority = authority;
  FAssigningFacility = facility;
  FOtherFacilities = others;
  FOtherFacilitiesSet = true;
  FIdentityObservers->NotifyObservers();
}

void THL7Registrar::SetAssigningAuthority(const IHL7HDPtr& hd) {
  IHL7HDPtr copy = ImmutableHD(hd);
  std::lock_guard guard(FLock);
  FAssigningAuthority = copy;
}

void THL7Registrar::SetAssigningFacility(const IHL7HDPtr& hd) {
  IHL7HDPtr copy = ImmutableHD(hd);
  std::lock_guard guard(FLock);
  FAssigningFacility = copy;
}

void THL7Registrar::SetServerApplicationHD(const IHL7HDPtr& hd) {
  IHL7HDPtr copy = ImmutableHD(hd);
  std::lock_guard guard(FLock);
  FServerApplicationHD = copy;
}

// ---------------------------------------------------------------------------
// Code groups and LOINC names

namespace {

constexpr const char* kCodeListNames[] = {"LOINC_CODES", "RESULT_SERVICEID", "DISEASE_GROUPS",
                                          "GRAPHING_GROUPS", "PROVIDER_COMPOSITE"};

bool IsCodeListName(const std::string& name) {
  for (const char* known : kCodeListNames)
    if (SameText(name, known)) return true;
  return false;
}

// Display names of observations through the registrar, cached per manager.
class TLOINCNameManager : public TkxInterfacedObject, public virtual ILOINCNameManager {
 public:
  explicit TLOINCNameManager(IHL7RegistrarPtr registrar) : FRegistrar(std::move(registrar)) {}
  std::string ObservationName(IHL7CE& identifier) override {
    if (identifier.GetNameOfCodingSystem() == "LN")
      return Lookup(identifier.GetIdentifier(), identifier.GetText());
    if (identifier.GetNameOfAlternateCodingSystem() == "LN")
      return Lookup(identifier.GetAlternateIdentifier(), identifier.GetAlternateText());
    return identifier.GetText().empty() ? identifier.GetIdentifier() : identifier.GetText();
  }
  void ClearNames() override { FCache.Clear(); }

 private:
  std::string Lookup(const std::string& code, const std::string& defaultName) {
    const std::string upper = UpperCase(code);
    if (const int at = FCache.IndexOfName(upper); at >= 0) return FCache.ValueFromIndex(at);
    std::string name;
    if (!FRegistrar->IsLOINCComment(upper))
      name =
          FRegistrar->HasServerAccess() ? FRegistrar->LOINCName(upper, defaultName) : defaultName;
    FCache.Add(upper + "=" + name);
    return name;
  }

  IHL7RegistrarPtr FRegistrar;
  TStringList FCache;
};

}  // namespace

TServiceIDList& THL7Registrar::CodeList(const std::string& listName) {
  const std::string key = UpperCase(listName);
  std::unique_ptr<TServiceIDList>& list = FCodeLists[key];
  if (!list) {
    auto loaded = std::make_unique<TServiceIDList>(key);
    loaded->Load();
    list = std::move(loaded);
  }
  return *list;
}

bool THL7Registrar::IsLOINCComment(const std::string& code) {
  TStoreReadLock lock(GetFramework()->Sync().get());
  return MainStorage()->ValueExists("LOINC COMMENTS", code);
}

bool THL7Registrar::IsCommentObservation(IHL7CE* identifier) {
  Assert(identifier != nullptr, "IsCommentObservation needs an identifier", kRegistrarUnit,
         __LINE__);
  bool hasSection;
  {
    TStoreReadLock lock(GetFramework()->Sync().get());
    hasSection = MainStorage()->SectionExists("LOINC COMMENTS");
  }
  if (hasSection && identifier->GetNameOfCodingSystem() == "LN")
    return IsLOINCComment(identifier->GetIdentifier());
  if (hasSection && identifier->GetNameOfAlternateCodingSystem() == "LN")
    return IsLOINCComment(identifier->GetAlternateIdentifier());
  const std::string text = UpperCase(identifier->GetText() + identifier->GetAlternateText());
  return text.empty() || text.find("COMMENT") != std::string::npos;
}

void THL7Registrar::LoadLOINCNamesFile() {
  std::lock_guard guard(FLOINCNamesLock);
  if (FLOINCNames.Count() > 0) return;
  const std::string fileName = GetFramework()->MainDirectory() + "AUSPRPv0.1.csv";
  if (!FileExists(fileName)) return;
  std::unique_ptr<TcsFile> csv = TcsFile::CreateWithHeaderRow();
  csv->LoadFromFile(fileName);
  TStringList names;
  for (int row = 0; row < csv->Count(); ++row) {
    csv->SetItemIndex(row);
    names.Add(csv->FieldValue(1) + "=" + csv->FieldValue(0));
  }
  names.Sort();
  FLOINCNames.Assign(names);
}

std::string THL7Registrar::LOINCName(const std::string& code, const std::string& defaultName) {
  LoadLOINCNamesFile();
  std::string name = defaultName;
  {
    std::lock_guard guard(FLOINCNamesLock);
    if (const int at = FLOINCNames.IndexOfName(code); at >= 0)
      name = FLOINCNames.ValueFromIndex(at);
  }
  if (!HasServerAccess()) return name;
  std::lock_guard guard(FLock);
  std::string groupCode;
  CodeList("LOINC_CODES").LookupMember(code, name, name, groupCode);
  return name;
}

void THL7Registrar::ReloadCodeList(const std::string& listName) {
  std::lock_guard guard(FLock);
  if (IsCodeListName(listName)) FCodeLists.erase(UpperCase(listName));
}

void THL7Registrar::ServiceIDLocalName(IHL7CE& identifier, std::string& localCode,
                                       std::string& localName) {
  if (identifier.GetNameOfCodingSystem().empty()) {
    localCode = identifier.GetIdentifier();
    localName = identifier.GetText().empty() ? identifier.GetIdentifier() : identifier.GetText();
    return;
  }
  std::lock_guard guard(FLock);
  CodeList("RESULT_SERVICEID")
      .LookupMember(identifier.GetIdentifier() + "-" + identifier.GetNameOfCodingSystem(),
                    identifier.GetText(), localName, localCode);
}

void THL7Registrar::ListCodeGroups(const std::string& listName, TStrings& target, bool reload) {
  const std::string name = UpperCase(listName);
  if (name == "PROVIDER_COMPOSITE" || !IsCodeListName(name)) return;
  std::lock_guard guard(FLock);
  CodeList(name).ListGroups(&target, reload);
}

void THL7Registrar::ExpandThenLOINC(const std::string& listName, TStrings& target,
                                    const std::function<void(TServiceIDList&)>& expand) {
  const std::string name = UpperCase(listName);
  if (name == "PROVIDER_COMPOSITE" || !IsCodeListName(name)) return;
  std::lock_guard guard(FLock);
  const int before = target.Count();
  expand(CodeList(name));
  if (name != "GRAPHING_GROUPS") return;
  const int after = target.Count();
  for (int i = before; i < after; ++i)
    CodeList("LOINC_CODES").ExpandGroup(target[i], target, false);
}

void THL7Registrar::ExpandCodeGroup(const std::string& listName, const std::string& groupCode,
                                    TStrings& target) {
  ExpandThenLOINC(listName, target,
                  [&](TServiceIDList& list) { list.ExpandGroup(groupCode, target, true); });
}

void THL7Registrar::ExpandCodeGroupAt(const std::string& listName, int index, TStrings& target) {
  ExpandThenLOINC(listName, target,
                  [&](TServiceIDList& list) { list.ExpandGroupAt(index, target); });
}

void THL7Registrar::ServiceIDCodes(IHL7CE& identifier, TStrings& target) {
  std::lock_guard guard(FLock);
  CodeList("RESULT_SERVICEID")
      .GroupOfMemberWithCode(identifier.GetIdentifier() + "-" + identifier.GetNameOfCodingSystem(),
                             target);
}

ILOINCNameManagerPtr THL7Registrar::LOINCNameManager() {
  LoadLOINCNamesFile();
  return TkxInterfacedObject::Create<TLOINCNameManager>(SharedThis<IHL7Registrar>());
}

void THL7Registrar::ProviderCompositeCodes(const std::string& code, TStrings& target) {
  std::lock_guard guard(FLock);
  CodeList("PROVIDER_COMPOSITE").GroupOfMember(code, target);
}

void THL7Registrar::LOINCCode(const std::string& code, const std::string& name,
                              std::string& localName, std::string& localCode) {
  if (!HasServerAccess()) {
    localCode = UpperCase(code);
    localName = name;
    return;
  }
  std::lock_guard guard(FLock);
  CodeList("LOINC_CODES").LookupMemberKeepDefault(code, name, localName, localCode);
}

// ---------------------------------------------------------------------------
// The user and the identifier defaults

IHL7XCNPtr THL7Registrar::UserXCN() {
  if (!HasServerAccess()) HL7RaiseError<EHL7ServerNotAccessible>(this, "Unable to contact Server");
  IHL7UserLoginPtr login = RegistrarGet<IHL7UserLogin>("ANY", true);
  Assert(login != nullptr, "No login service", kRegistrarUnit, __LINE__);
  if (!login->LoggedIn()) login->LogIn();
  const std::string text = login->UserText();
  Assert(!text.empty(), "The logged-in user has no identity", kRegistrarUnit, __LINE__);
  const size_t equals = text.find('=');
  const std::string id = text.substr(0, equals);
  const std::string names = equals == std::string::npos ? std::string() : text.substr(equals + 1);
  const size_t caret = names.find('^');
  IHL7XCNPtr user = TkxInterfacedObject::Create<TImmutableXCN>(
      id, names.substr(0, caret),
      caret == std::string::npos ? std::string() : names.substr(caret + 1));
  std::lock_guard guard(FLock);
  FUserXCN = user;
  return user;
}

namespace {

constexpr size_t kCXDefaultFields = 9;
constexpr size_t kCXCodeField = 0;
constexpr size_t kCXDescriptionField = 1;

}  // namespace

void THL7Registrar::LoadCXDefaults() {
  TStringList lines;
  {
    TStoreReadLock lock(GetFramework()->Sync().get());
    MainStorage()->ReadSectionValues("CX_DEFAULTS", lines);
  }
  std::vector<std::vector<std::string>> rows;
  for (int i = lines.Count() - 1; i >= 0; --i) {
    TStringList fields;
    fields.SetCommaText(lines.ValueFromIndex(i));
    std::vector<std::string> row(kCXDefaultFields);
    for (int f = 0; f < fields.Count() && f < static_cast<int>(kCXDefaultFields); ++f)
      row[static_cast<size_t>(f)] = fields[f];
    if (row[kCXCodeField].empty()) {
      LogProblem("Identifier default without a code", lines[i]);
      continue;
    }
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return CompareText(a[kCXDescriptionField], b[kCXDescriptionField]) < 0;
  });
  FCXDefaults = std::move(rows);
  FCXDefaultsLoaded = true;
}

std::vector<std::vector<std::string>> THL7Registrar::CXDefaults() {
  std::lock_guard guard(FLock);
  if (!FCXDefaultsLoaded) LoadCXDefaults();
  return FCXDefaults;
}

void THL7Registrar::ReloadCXDefaults() {
  std::lock_guard guard(FLock);
  LoadCXDefaults();
}

std::string THL7Registrar::CXDefaultDescription(const std::string& code) {
  std::lock_guard guard(FLock);
  if (!FCXDefaultsLoaded) LoadCXDefaults();
  for (const auto& row : FCXDefaults)
    if (SameText(row[kCXCodeField], code) && !row[kCXDescriptionField].empty())
      return row[kCXDescriptionField];
  return code.empty() ? "Unspecified" : code;
}

// ---------------------------------------------------------------------------

IHL7RegistrarPtr GetHL7Registrar() {
  auto registrar = std::dynamic_pointer_cast<IHL7Registrar>(GetFramework()->HL7Registrar());
  if (!registrar) throw Exception("The framework's HL7 registrar has no full interface");
  return registrar;
}

void RegisterHL7Registrar() {
  RegistrarRegister<IHL7RegistrarView, THL7Registrar>("FULL");
}

}  // namespace kx
