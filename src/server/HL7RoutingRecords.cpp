#include "server/HL7RoutingRecords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "core/crypto/Encrypt.h"
#include "db/DbLog.h"
#include "db/DbSettings.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7DisplayText.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7SegmentsIntf.h"
#include "hl7/HL7Validators.h"
#include "hl7/PITFile.h"
#include "platform/SysUtils.h"
#include "server/HL7SMDManager.h"
#include "server/HL7StoreManagers.h"
#include "server/ServerSettings.h"

namespace kx {

namespace {

constexpr const char* Unit = "THL7IBX_UTIL.";

std::string Tag(const std::string& operation) {
  return Unit + operation;
}

void Log(TkxLogLevel level, const std::string& text, const std::string& value = {}) {
  if (const IkxLogPtr log = DatabaseLog()) log->Log(level, text, value);
}

// "(k1, k2)" of the keys.
std::string KeyList(const std::vector<int32_t>& keys) {
  std::string text;
  for (const int32_t key : keys) text += (text.empty() ? "(" : ", ") + std::to_string(key);
  return text.empty() ? "(NULL)" : text + ")";
}

bool ReadsTrue(const std::string& text) {
  const std::string t = UpperCase(Trim(text));
  return !t.empty() && (t[0] == '1' || t[0] == 'J' || t[0] == 'Y' || t[0] == 'T');
}

// The low 32 bits of a key ID written in hexadecimal; 0 for an empty text.
uint32_t KeyIDFromText(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return 0;
  uint64_t value = 0;
  for (const char c : t) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
    if (digit < 0) throw EConvertError("'" + t + "' is not a valid key ID");
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  return static_cast<uint32_t>(value & 0xFFFFFFFFull);
}

// The first count characters of UTF-8 text (a character is never cut).
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

int32_t EncryptionTypeFromText(const std::string& text) {
  const std::string t = UpperCase(Trim(text));
  for (int32_t i = 0; i < EncryptionTypeCount; ++i)
    if (t == UpperCase(std::string(EncryptionTypeNames[i])) ||
        t == UpperCase(std::string(EncryptionTypeDisplayNames[i])))
      return i;
  return etNone;
}

int32_t VersionFromText(const std::string& text) {
  int32_t value = 0;
  return TryStrToInt(Trim(text), value) ? value : 0;
}

// The same authority: the universal ID and its type when the first names
// one, else the namespace.
bool SameHD(IHL7HD& a, IHL7HD& b) {
  if (!Trim(a.GetUniversalID()).empty())
    return SameText(Trim(a.GetUniversalID()), Trim(b.GetUniversalID())) &&
           SameText(Trim(a.GetUniversalIDType()), Trim(b.GetUniversalIDType()));
  return !Trim(a.GetNameSpaceID()).empty() &&
         SameText(Trim(a.GetNameSpaceID()), Trim(b.GetNameSpaceID()));
}

THL7ServerType OwnServerType() {
  return GetHL7Registrar()->ServerType();
}

bool IsGateway(THL7ServerType type) {
  return type == THL7ServerType::stGateway || type == THL7ServerType::stIntermediary;
}

}  // namespace

THL7IBX_RoutingOperations::THL7IBX_RoutingOperations(const TDataManagerSite& site,
                                                     std::string datatype)
    : THL7_IBX_DM(site, std::move(datatype)) {
  SetSQL(FSelect, {"SELECT GUID_KEY FROM HL7DELIVERY_SETUP",
                   "WHERE PRACTICE_HD_KEY = :HDKEY AND ISACTIVE = 'Y'",
                   "AND VERSION >= :VERSION AND DELETE_DATE IS NULL"});
  const auto byHD = [this](bool activeOnly) -> std::vector<std::string> {
    if (DBVersion() > 101)
      return {"SELECT HL7DELIVERY_SETUP.GUID_KEY, HL7DELIVERY_SETUP.SEGMENT_STRING",
              "FROM HL7DELIVERY_SETUP INNER JOIN HL7DELIVERY_HD",
              "ON HL7DELIVERY_HD.DELIVERY_SETUP_KEY = HL7DELIVERY_SETUP.GUID_KEY",
              "WHERE HL7DELIVERY_HD.PRACTICE_HD_KEY = :PRACTICE_HD_KEY",
              "AND HL7DELIVERY_HD.DELETE_DATE IS NULL AND HL7DELIVERY_SETUP.DELETE_DATE IS NULL",
              activeOnly ? "AND HL7DELIVERY_SETUP.ISACTIVE = 'Y'" : ""};
    return {"SELECT GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
            "WHERE PRACTICE_HD_KEY = :PRACTICE_HD_KEY AND DELETE_DATE IS NULL",
            activeOnly ? "AND ISACTIVE = 'Y'" : ""};
  };
  SetSQL(InsertQuery(), byHD(true));
  SetSQL(FAllStates, byHD(false));
  SetSQL(FSMDTarget,
         {"SELECT HL7DELIVERY_SETUP.GUID_KEY, HL7DELIVERY_SETUP.SEGMENT_STRING",
          "FROM HL7DELIVERY_SETUP INNER JOIN SMD_URI",
          "ON HL7DELIVERY_SETUP.SMD_TARGET_URI = SMD_URI.GUID_KEY",
          "WHERE SMD_URI.URI = :TARGETURI", "AND HL7DELIVERY_SETUP.SMD_ACTIVE IN ('T', 'Y')",
          "AND HL7DELIVERY_SETUP.ISACTIVE = 'Y'", "AND HL7DELIVERY_SETUP.DELETE_DATE IS NULL"});
  if (DBVersion() > 101)
    SetSQL(FHDInsert, {"INSERT INTO HL7DELIVERY_HD (GUID_KEY, DELIVERY_SETUP_KEY, PRACTICE_HD_KEY)",
                       "VALUES (:GUID_KEY, :DELIVERY_SETUP_KEY, :PRACTICE_HD_KEY)"});
}

// ---------------------------------------------------------------------------
// Helpers

int32_t THL7IBX_RoutingOperations::SaveHD(const IHL7HDPtr& hd) {
  if (!hd) return 0;
  const auto manager = FindQueryInterface<IHDDataQuery>("HL7HD");
  if (!manager) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
  return manager->SaveHL7HD(*hd);
}

bool THL7IBX_RoutingOperations::KnownHDKey(IHL7HD& hd, int32_t& key) {
  const auto manager = FindQueryInterface<IHDDataQuery>("HL7HD");
  if (!manager) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
  return manager->HDKey(hd, key);
}

std::string THL7IBX_RoutingOperations::OwnHDKeys() {
  const auto manager = FindQueryInterface<IHDDataQuery>("HL7HD");
  if (!manager) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
  const std::string text = manager->FillerHDKeysText();
  // No own HD yet: a list that matches nothing.
  return text.find_first_of("0123456789") == std::string::npos ? "(NULL)" : text;
}

bool THL7IBX_RoutingOperations::IsOwnHDKey(int32_t key) {
  const auto manager = FindQueryInterface<IHDDataQuery>("HL7HD");
  if (!manager) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
  return manager->IsFillerHDKey(key);
}

void THL7IBX_RoutingOperations::AppendRecord(THL7MsgTranslator& translator, int32_t key,
                                             const std::string& segment, bool addMFE) {
  if (addMFE)
    translator.AddSegmentFromText("MFE",
                                  "MFE|||" + HL7NowToTS(5, true) + "|" + std::to_string(key));
  translator.AddSegmentFromText("ZDL", segment);
}

int32_t THL7IBX_RoutingOperations::AppendRecords(TkxSQLQuery& query, const std::string& tag,
                                                 THL7MsgTranslator& translator, bool addMFE,
                                                 int32_t maximum) {
  query.Open(tag);
  const TQueryCloser closer(query);
  int32_t count = 0;
  for (; query.NotEof() && (maximum < 0 || count < maximum); query.Next(), ++count)
    AppendRecord(translator, query.GetField(0).AsInteger(), query.GetField(1).AsText(), addMFE);
  return count;
}

std::vector<std::string> THL7IBX_RoutingOperations::FilteredProviderNumbers(IZDL& zdl) {
  std::vector<std::string> numbers;
  for (int32_t i = 0; i < zdl.Doctors_count(); ++i) {
    const IHL7XCNPtr doctor = zdl.GetDoctors(i);
    if (!doctor) continue;
    const std::string id = doctor->GetIDNumber();
    bool valid = false;
    const std::string normalised = NormaliseProviderNumber(id, valid);
    if (id == "0000000Y" || !IsProviderNumberKind(normalised)) continue;
    numbers.push_back(normalised);
  }
  return numbers;
}

// ---------------------------------------------------------------------------
// Storing

int32_t THL7IBX_RoutingOperations::CurrentZDLVersionNumberByHD(int32_t hdKey, int32_t& key) {
  SetSQL(FGeneral, {"SELECT GUID_KEY, VERSION FROM HL7DELIVERY_SETUP",
                    "WHERE PRACTICE_HD_KEY = :HDKEY AND DELETE_DATE IS NULL"});
  FGeneral.ParamByName("HDKEY")->SetAsInteger(hdKey);
  FGeneral.Open(Tag("CurrentZDLVersionNumberByHD"));
  const TQueryCloser closer(FGeneral);
  int32_t version = -1;
  for (; FGeneral.NotEof(); FGeneral.Next()) {
    if (FGeneral.GetField(1).IsNull() || FGeneral.GetField(1).AsInteger() < 0) continue;
    key = FGeneral.GetField(0).AsInteger();
    version = FGeneral.GetField(1).AsInteger();
  }
  return version;
}

void THL7IBX_RoutingOperations::CheckSender(IZDL& zdl, int32_t practiceHDKey,
                                            const TZDLSender& sender) {
  if (sender.RoutingMaster) return;
  if (sender.HD) {
    int32_t senderKey = -1;
    const bool known = KnownHDKey(*sender.HD, senderKey);
    if (known && IsOwnHDKey(senderKey)) return;
    // The live record names the managing server; without one, the record
    // itself does (a practice's first record).
    SetSQL(FGeneral, {"SELECT MANAGING_SERVER_HD FROM HL7DELIVERY_SETUP",
                      "WHERE PRACTICE_HD_KEY = :HDKEY AND DELETE_DATE IS NULL"});
    FGeneral.ParamByName("HDKEY")->SetAsInteger(practiceHDKey);
    std::vector<int32_t> managers;
    AppendKeys(FGeneral, Tag("SaveZDL-Managing Server"), managers);
    managers.erase(std::remove(managers.begin(), managers.end(), 0), managers.end());
    if (!managers.empty()) {
      if (known && std::find(managers.begin(), managers.end(), senderKey) != managers.end()) return;
    } else if (const IHL7HDPtr named = zdl.GetZDL_Managed_By_Practice_ID();
               named && SameHD(*named, *sender.HD)) {
      return;
    }
  }
  throw EZDLSenderRefused("Routing record for practice \"" + zdl.GetPractice_name() +
                          "\" refused: the sender is neither its managing server nor the "
                          "routing master");
}

int32_t THL7IBX_RoutingOperations::SaveZDL(IZDL& zdl, const std::string& segmentText,
                                           const TZDLSender& sender, bool& saved) {
  saved = false;
  int32_t result = -1;
  const uint32_t keyIDA = KeyIDFromText(zdl.GetKeyIDA());
  const uint32_t keyIDB = KeyIDFromText(zdl.GetKeyIDB());
  const IHL7EMDPtr email = zdl.GetEmail_Config();
  const std::string emailKeyName = email ? email->GetPublic_Key_Name() : std::string();
  const THL7ServerType ownType = OwnServerType();
  // The practice HD first: the sender is checked before anything is stored
  // or any key is put on the ring.
  const int32_t practiceHDKey = SaveHD(zdl.GetPractice_ID());
  CheckSender(zdl, practiceHDKey, sender);

  int32_t pgpKeyRecord = 0;
  std::string keyName = zdl.GetKey_name().empty() ? emailKeyName : zdl.GetKey_name();
  if (ownType == THL7ServerType::stRegistration || !settings::DoNotRegisterZDL()) {
    if (keyIDA != 0 && keyIDB != 0 && !RingHasKey(keyIDA, keyIDB)) {
      if (!zdl.GetPGP_Public_Key().empty()) AddArmouredKeys(zdl.GetPGP_Public_Key());
      if (!RingHasKey(keyIDA, keyIDB)) throw EHL7RoutingException("Could not Add PGP Key");
    }
    if (!zdl.GetKey_name().empty()) {
      pgpKeyRecord =
          SavePGPKeyName(zdl.GetKey_name(), EncryptionTypeFromText(zdl.GetEncryption_Type()));
      keyName = zdl.GetKey_name();
    } else {
      if (emailKeyName.empty())
        throw EHL7ConfigError("PGP Key name or Email Key name must be valued");
      pgpKeyRecord =
          SavePGPKeyName(emailKeyName, EncryptionTypeFromText(email->GetEncryption_Type()));
      keyName = emailKeyName;
    }
  }

  const int32_t managingHDKey = SaveHD(zdl.GetZDL_Managed_By_Practice_ID());
  int32_t endpointKey = -1;
  if (DBVersion() >= 64) {
    const IHL7HDPtr hpio = zdl.GetSMD_HPI_O();
    const std::string uri = hpio ? Trim(hpio->GetUniversalID()) : std::string();
    if (!uri.empty()) {
      const auto smd = FindQueryInterface<ISMDDataQuery>("SMD_OUT");
      if (!smd) throw EDatamanagerNotFound("Unknown Datamanager \"SMD_OUT\"");
      endpointKey = smd->SaveURI(uri);
    }
  }
  Log(llInfo,
      "Practice HD Key for " + zdl.GetPractice_name() + " = " + std::to_string(practiceHDKey));
  const int32_t currentVersion = CurrentZDLVersionNumberByHD(practiceHDKey, result);
  Log(llDebug, "CurrentZDLVersionNumberByHD(" + std::to_string(practiceHDKey) + ", " +
                   std::to_string(result) + ") = " + std::to_string(currentVersion));
  int32_t newVersion = VersionFromText(zdl.GetVersion_Number());
  Log(llDebug, "NewVersionNumber", std::to_string(newVersion));
  const IHL7CEPtr serverType = zdl.GetServer_Type();
  const std::string serverTypeID = serverType ? serverType->GetIdentifier() : std::string();
  std::string storedSegment = segmentText;
  if ((serverTypeID == "ZENTARO" || serverTypeID == "KESTRIN") &&
      (ownType == THL7ServerType::stRouting || ownType == THL7ServerType::stRegistration ||
       currentVersion >= newVersion)) {
    Log(llDebug, "Updating NewVersionNumber");
    newVersion = currentVersion + 1;
    zdl.SetVersion_Number(std::to_string(newVersion));
    Log(llDebug, "ZDL.Version_Number updated", std::to_string(newVersion));
    // The stored text carries the number the row is stored under, so that
    // whoever reads the record back sees the version it really has.
    if (auto* segment = dynamic_cast<THL7MessageSegment*>(&zdl)) {
      const std::string text = segment->GetSegmentString();
      storedSegment = text.compare(0, 3, "ZDL") == 0 ? text : "ZDL|" + text;
    }
  }
  if (currentVersion >= newVersion) return result;

  Log(llDebug, "OldVersionNumber < NewVersionNumber",
      std::to_string(currentVersion) + ":" + std::to_string(newVersion));
  RemovePracticeFromRoutingViaHD(*zdl.GetPractice_ID(), Now());
  result = NewDBObjectID();
  std::vector<std::string> lines = {
      "INSERT INTO HL7DELIVERY_SETUP (GUID_KEY, CREATE_DATE, VERSION, ISACTIVE, PRACTICE_HD_KEY,",
      "PRACTICE_ID, HL7PGPKEY_KEY, KEY_NAME, SEGMENT_STRING"};
  std::string values =
      "VALUES (:GUID_KEY, :CREATE_DATE, :VERSION, :ISACTIVE, :PRACTICE_HD_KEY, :PRACTICE_ID, "
      ":HL7PGPKEY_KEY, :KEY_NAME, :SEGMENT_STRING";
  if (DBVersion() >= 64) {
    lines.back() += ", MANAGING_SERVER_HD";
    values += ", :MANAGING_SERVER_HD";
  }
  if (DBVersion() >= 65) {
    lines.back() += ", SMD_ACTIVE, SMD_TARGET_URI";
    values += ", :SMD_ACTIVE, :SMD_TARGET_URI";
  }
  lines.back() += ")";
  lines.push_back(values + ")");
  SetSQL(FGeneral, lines);
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(result);
  FGeneral.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
  FGeneral.ParamByName("VERSION")->SetAsInteger(newVersion);
  FGeneral.ParamByName("ISACTIVE")->SetAsString(ReadsTrue(zdl.GetIs_Active()) ? "Y" : "N");
  FGeneral.ParamByName("PRACTICE_HD_KEY")->SetAsInteger(practiceHDKey);
  FGeneral.ParamByName("PRACTICE_ID")->SetAsString(FirstCharacters(zdl.GetPractice_name(), 59));
  FGeneral.ParamByName("HL7PGPKEY_KEY")->SetAsInteger(pgpKeyRecord);
  FGeneral.ParamByName("KEY_NAME")->SetAsString(keyName);
  FGeneral.ParamByName("SEGMENT_STRING")->SetAsBlobText(storedSegment);
  if (DBVersion() >= 64) FGeneral.ParamByName("MANAGING_SERVER_HD")->SetAsInteger(managingHDKey);
  if (DBVersion() >= 65) {
    FGeneral.ParamByName("SMD_ACTIVE")->SetAsString(ReadsTrue(zdl.GetSMD_Active()) ? "Y" : "N");
    if (endpointKey == -1)
      FGeneral.ParamByName("SMD_TARGET_URI")->SetIsNull(true);
    else
      FGeneral.ParamByName("SMD_TARGET_URI")->SetAsInteger(endpointKey);
  }
  FGeneral.ExecSQL(Tag("SaveZDL"));
  SaveXCNRecords(zdl, result);
  if (DBVersion() >= 102) SaveZDLHDRecords(zdl, result, practiceHDKey);
  Log(llDebug, "Finished Saving ZDL");
  saved = true;
  return result;
}

void THL7IBX_RoutingOperations::SaveXCNRecords(IZDL& zdl, int32_t versionKey) {
  SetSQL(FSecond, {"INSERT INTO HL7DELIVERY_XCN (GUID_KEY, CREATE_DATE, DELIVERY_SETUP_KEY,",
                   "PROVIDER_NUMBER, XCN_KEY)",
                   "VALUES (:GUID_KEY, :CREATE_DATE, :DELIVERY_SETUP_KEY, :PROVIDER_NUMBER, 0)"});
  for (const std::string& number : FilteredProviderNumbers(zdl)) {
    FSecond.ParamByName("GUID_KEY")->SetAsInteger(NewDBObjectID());
    FSecond.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FSecond.ParamByName("DELIVERY_SETUP_KEY")->SetAsInteger(versionKey);
    FSecond.ParamByName("PROVIDER_NUMBER")->SetAsString(number);
    FSecond.ExecSQL(Tag("SaveXCNRecords"));
  }
}

void THL7IBX_RoutingOperations::SaveZDLHDRecords(IZDL& zdl, int32_t versionKey,
                                                 int32_t practiceHDKey) {
  SaveZDLHD(versionKey, practiceHDKey);
  const auto saveListed = [&](int32_t count, const std::function<IHL7HDPtr(int32_t)>& at) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t key = SaveHD(at(i));
      if (key != practiceHDKey) SaveZDLHD(versionKey, key);
    }
  };
  saveListed(zdl.Alternative_Practice_IDs_count(),
             [&](int32_t i) { return zdl.GetAlternative_Practice_IDs(i); });
  saveListed(zdl.Old_Practice_IDs_count(), [&](int32_t i) { return zdl.GetOld_Practice_IDs(i); });
}

void THL7IBX_RoutingOperations::SaveZDLHD(int32_t versionKey, int32_t hdKey) {
  FHDInsert.ParamByName("GUID_KEY")->SetAsInteger(NewDBObjectID());
  FHDInsert.ParamByName("DELIVERY_SETUP_KEY")->SetAsInteger(versionKey);
  FHDInsert.ParamByName("PRACTICE_HD_KEY")->SetAsInteger(hdKey);
  FHDInsert.ExecSQL(Tag("SaveZDL.SaveZDLHDRecords.SaveZDLHD"));
}

void THL7IBX_RoutingOperations::CheckZDLForConflicts(IZDL& zdl) {
  const int32_t practiceHDKey = SaveHD(zdl.GetPractice_ID());
  CheckForDuplicateXCNRecords(zdl, practiceHDKey);
  CheckForZDLConflict(zdl);
}

void THL7IBX_RoutingOperations::CheckForDuplicateXCNRecords(IZDL& zdl, int32_t practiceHDKey) {
  SetSQL(FGeneral,
         {"SELECT LIST(HL7DELIVERY_SETUP.PRACTICE_ID) FROM HL7DELIVERY_SETUP",
          "INNER JOIN HL7DELIVERY_XCN",
          "ON HL7DELIVERY_XCN.DELIVERY_SETUP_KEY = HL7DELIVERY_SETUP.GUID_KEY",
          "WHERE HL7DELIVERY_SETUP.PRACTICE_HD_KEY <> :PRACTICE_HD_KEY",
          "AND HL7DELIVERY_SETUP.DELETE_DATE IS NULL", "AND HL7DELIVERY_XCN.DELETE_DATE IS NULL",
          "AND HL7DELIVERY_XCN.PROVIDER_NUMBER = :PROVIDER_NUMBER",
          "GROUP BY HL7DELIVERY_XCN.PROVIDER_NUMBER HAVING COUNT(1) > 0"});
  for (int32_t i = 0; i < zdl.Doctors_count(); ++i) {
    const IHL7XCNPtr doctor = zdl.GetDoctors(i);
    if (!doctor) continue;
    bool valid = false;
    const std::string number = NormaliseProviderNumber(doctor->GetIDNumber(), valid);
    if (doctor->GetIDNumber() == "0000000Y" || !IsProviderNumberKind(number)) continue;
    FGeneral.ParamByName("PRACTICE_HD_KEY")->SetAsInteger(practiceHDKey);
    FGeneral.ParamByName("PROVIDER_NUMBER")->SetAsString(number);
    FGeneral.Open(Tag("CheckForDuplicateXCNRecords - validate not already active"));
    std::string practices;
    {
      const TQueryCloser closer(FGeneral);
      if (!FGeneral.NotEof()) continue;
      practices = FGeneral.GetField(0).AsText();
    }
    throw EXCNConflictOnZDL(
        Format("Unable to save ZDL for practice \"%s\" due to duplicate provider ID conflict. "
               "\"%s\" already exists on other routing record(s) [%s]",
               {zdl.GetPractice_name(), XCNToDisplayText(doctor.get(), false, true), practices}));
  }
}

void THL7IBX_RoutingOperations::CheckForZDLConflict(IZDL& zdl) {
  const int32_t practiceHDKey = SaveHD(zdl.GetPractice_ID());
  std::vector<int32_t> keys = {practiceHDKey};
  for (int32_t i = 0; i < zdl.Alternative_Practice_IDs_count(); ++i)
    keys.push_back(SaveHD(zdl.GetAlternative_Practice_IDs(i)));
  for (int32_t i = 0; i < zdl.Old_Practice_IDs_count(); ++i)
    keys.push_back(SaveHD(zdl.GetOld_Practice_IDs(i)));
  const std::string list = KeyList(keys);
  std::vector<std::string> lines = {
      "SELECT LIST(DISTINCT HD), LIST(DISTINCT PRACTICE_ID) FROM (",
      "SELECT HL7HD.NAMESPACE_ID || '^' || HL7HD.UNIVERSAL_ID || '^' || HL7HD.UNIVERSAL_ID_TYPE "
      "AS HD, S.PRACTICE_ID",
      "FROM HL7DELIVERY_SETUP S INNER JOIN HL7HD ON HL7HD.GUID_KEY = S.PRACTICE_HD_KEY",
      "WHERE S.DELETE_DATE IS NULL AND S.PRACTICE_HD_KEY IN " + list,
      "AND S.PRACTICE_HD_KEY <> " + std::to_string(practiceHDKey)};
  if (DBVersion() >= 102)
    lines.insert(lines.end(),
                 {"UNION ALL",
                  "SELECT HL7HD.NAMESPACE_ID || '^' || HL7HD.UNIVERSAL_ID || '^' || "
                  "HL7HD.UNIVERSAL_ID_TYPE AS HD, S.PRACTICE_ID",
                  "FROM HL7DELIVERY_HD H INNER JOIN HL7DELIVERY_SETUP S ON S.GUID_KEY = "
                  "H.DELIVERY_SETUP_KEY",
                  "INNER JOIN HL7HD ON HL7HD.GUID_KEY = H.PRACTICE_HD_KEY",
                  "WHERE H.DELETE_DATE IS NULL AND S.DELETE_DATE IS NULL",
                  "AND H.PRACTICE_HD_KEY IN " + list,
                  "AND S.PRACTICE_HD_KEY <> " + std::to_string(practiceHDKey)});
  lines.push_back(") HAVING COUNT(1) > 0");
  SetSQL(FGeneral, lines);
  FGeneral.Open(Tag("CheckForZDLConflict"));
  std::string hds, practices;
  {
    const TQueryCloser closer(FGeneral);
    if (!FGeneral.NotEof()) return;
    hds = FGeneral.GetField(0).AsText();
    practices = FGeneral.GetField(1).AsText();
  }
  throw EHDConflictOnZDL(
      Format("Duplicate HD detected \"%s\" conflicts with routing record [%s]", {hds, practices}));
}

void THL7IBX_RoutingOperations::RemovePracticeFromRoutingViaKey(int32_t key, TDateTime date) {
  SetSQL(FSecond, {"UPDATE HL7DELIVERY_SETUP SET DELETE_DATE = :DELETE_DATE",
                   "WHERE GUID_KEY = :GUID_KEY AND DELETE_DATE IS NULL"});
  FSecond.ParamByName("DELETE_DATE")->SetAsDateTime(date);
  FSecond.ParamByName("GUID_KEY")->SetAsInteger(key);
  FSecond.ExecSQL(Tag("RemovePracticeFromRoutingViaKey-HL7DELIVERY_SETUP"));
  SetSQL(FSecond, {"DELETE FROM HL7DELIVERY_XCN WHERE DELIVERY_SETUP_KEY = :GUID_KEY"});
  FSecond.ParamByName("GUID_KEY")->SetAsInteger(key);
  FSecond.ExecSQL(Tag("RemovePracticeFromRoutingViaKey-HL7DELIVERY_XCN"));
  if (DBVersion() >= 102) {
    SetSQL(FSecond, {"UPDATE HL7DELIVERY_HD SET DELETE_DATE = :DELETE_DATE",
                     "WHERE DELIVERY_SETUP_KEY = :GUID_KEY AND DELETE_DATE IS NULL"});
    FSecond.ParamByName("DELETE_DATE")->SetAsDateTime(date);
    FSecond.ParamByName("GUID_KEY")->SetAsInteger(key);
    FSecond.ExecSQL(Tag("RemovePracticeFromRoutingViaKey-HL7DELIVERY_HD"));
  }
}

void THL7IBX_RoutingOperations::RemovePracticeFromRouting(const std::string& keyName,
                                                          TDateTime date) {
  SetSQL(FGeneral, {"SELECT GUID_KEY FROM HL7DELIVERY_SETUP WHERE KEY_NAME = :KEY_NAME"});
  FGeneral.ParamByName("KEY_NAME")->SetAsString(keyName);
  std::vector<int32_t> keys;
  AppendKeys(FGeneral, Tag("RemovePracticeFromRouting"), keys);
  for (const int32_t key : keys) RemovePracticeFromRoutingViaKey(key, date);
}

void THL7IBX_RoutingOperations::RemovePracticeFromRoutingViaHD(IHL7HD& hd, TDateTime date) {
  std::vector<int32_t> keys;
  GetZDLKeysForHD(hd, keys, true);
  for (const int32_t key : keys) RemovePracticeFromRoutingViaKey(key, date);
}

void THL7IBX_RoutingOperations::GetZDLKeysForHD(IHL7HD& hd, std::vector<int32_t>& keys,
                                                bool includeDeleted) {
  int32_t hdKey = -1;
  if (!KnownHDKey(hd, hdKey)) return;
  SetSQL(FGeneral, {"SELECT GUID_KEY FROM HL7DELIVERY_SETUP WHERE PRACTICE_HD_KEY = :HDKEY",
                    includeDeleted ? "" : "AND DELETE_DATE IS NULL"});
  FGeneral.ParamByName("HDKEY")->SetAsInteger(hdKey);
  AppendKeys(FGeneral, Tag("GetZDLKeysForHD"), keys);
}

void THL7IBX_RoutingOperations::ChangePracticeActive(const std::string& keyName, bool active) {
  SetSQL(FGeneral, {"UPDATE HL7DELIVERY_SETUP SET ISACTIVE = :ISACTIVE",
                    "WHERE KEY_NAME = :KEY_NAME AND DELETE_DATE IS NULL"});
  FGeneral.ParamByName("ISACTIVE")->SetAsString(active ? "Y" : "N");
  FGeneral.ParamByName("KEY_NAME")->SetAsString(keyName);
  FGeneral.ExecSQL(Tag("ChangePracticeActive"));
}

// ---------------------------------------------------------------------------
// Queries

void THL7IBX_RoutingOperations::AllDeliveryPractices(THL7MsgTranslator& translator,
                                                     bool activeOnly) {
  SetSQL(FGeneral, {"SELECT GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
                    "WHERE DELETE_DATE IS NULL AND PRACTICE_HD_KEY IS NOT NULL",
                    activeOnly ? "AND ISACTIVE = 'Y'" : "", "ORDER BY PRACTICE_ID"});
  AppendRecords(FGeneral, Tag("AllDeliveryPractices"), translator, false);
}

bool THL7IBX_RoutingOperations::DeliveryQueryRestricted() {
  if (!settings::RestrictCreateDateForDelivery()) return false;
  const IFrameworkPtr framework = GetFramework();
  TStoreReadLock lock(*framework->Store());
  const TDateTime last =
      framework->Storage()->ReadDateTime("SERVER", "LAST_COMPLETE_DELIVERY_DATE", 0);
  if (last == 0) return false;
  const double hours = std::floor((Now() - last) * 24.0);
  return hours < settings::ExecuteCompleteQueryEveryXHours();
}

void THL7IBX_RoutingOperations::DeliveryPracticesWithResults(THL7MsgTranslator& translator) {
  const bool restricted = DeliveryQueryRestricted();
  const auto recent = [&](const std::string& table) {
    return restricted ? "AND " + table + ".CREATE_DATE BETWEEN (CURRENT_TIMESTAMP-" +
                            std::to_string(settings::MaxCreateDateAgeForDelivery()) +
                            ") AND CURRENT_TIMESTAMP"
                      : std::string();
  };
  const std::string own = OwnHDKeys();
  const THL7ServerType type = OwnServerType();
  std::vector<std::string> lines;
  if (IsGateway(type)) {
    lines = {"SELECT DISTINCT HL7DELIVERY_SETUP.GUID_KEY FROM HL7DELIVERY_SETUP",
             "INNER JOIN HL7DELIVERY_XCN ON HL7DELIVERY_XCN.DELIVERY_SETUP_KEY = "
             "HL7DELIVERY_SETUP.GUID_KEY",
             "INNER JOIN HL7XCN_CX ON HL7XCN_CX.CX_ID = HL7DELIVERY_XCN.PROVIDER_NUMBER",
             "INNER JOIN DELIVERY_UNIT_ITEM ON DELIVERY_UNIT_ITEM.TARGET_XCN = HL7XCN_CX.GUID_KEY",
             "INNER JOIN DELIVERY_UNIT ON DELIVERY_UNIT.GUID_KEY = "
             "DELIVERY_UNIT_ITEM.DELIVERY_UNIT_KEY",
             "WHERE HL7DELIVERY_SETUP.DELETE_DATE IS NULL AND DELIVERY_UNIT_ITEM.TRANSPORT_ACK IS "
             "NULL",
             "AND DELIVERY_UNIT.FROM_HD IN " + own,
             recent("DELIVERY_UNIT")};
  } else if (type == THL7ServerType::stDistribution) {
    lines = {"SELECT DISTINCT HL7DELIVERY_XCN.DELIVERY_SETUP_KEY FROM HL7DELIVERY_XCN",
             "INNER JOIN HL7XCN_CX ON HL7XCN_CX.CX_ID = HL7DELIVERY_XCN.PROVIDER_NUMBER",
             "INNER JOIN HL7PV1ORU ON HL7PV1ORU.TARGET_DOCTOR_KEY = HL7XCN_CX.GUID_KEY",
             "LEFT JOIN HL7OBR ON HL7OBR.GUID_KEY = HL7PV1ORU.OBR_KEY AND HL7OBR.DELETE_DATE IS "
             "NULL AND HL7OBR.FILLER_HD IN " +
                 own,
             "WHERE HL7DELIVERY_XCN.DELETE_DATE IS NULL AND HL7PV1ORU.DELETE_DATE IS NULL",
             "AND HL7PV1ORU.ACK_TIMESTAMP IS NULL AND HL7OBR.GUID_KEY IS NOT NULL",
             recent("HL7PV1ORU")};
  } else {
    lines = {"SELECT DISTINCT HL7DELIVERY_XCN.DELIVERY_SETUP_KEY FROM HL7DELIVERY_XCN",
             "INNER JOIN HL7XCN_CX ON HL7XCN_CX.CX_ID = HL7DELIVERY_XCN.PROVIDER_NUMBER",
             "INNER JOIN HL7COPIESTO ON HL7COPIESTO.TARGET_DOCTOR_KEY = HL7XCN_CX.GUID_KEY",
             "WHERE HL7DELIVERY_XCN.DELETE_DATE IS NULL AND HL7COPIESTO.DELETE_DATE IS NULL",
             "AND HL7COPIESTO.ACK_DATE IS NULL AND HL7COPIESTO.SENDING_AUTH_KEY IN " + own,
             recent("HL7COPIESTO")};
  }
  SetSQL(FGeneral, lines);
  std::vector<int32_t> keys;
  try {
    AppendKeys(FGeneral, Tag("DeliveryPracticesWithResults"), keys);
  } catch (...) {
    if (!restricted) {
      const IFrameworkPtr framework = GetFramework();
      TStoreWriteLock lock(*framework->Store());
      framework->Storage()->WriteDateTime("SERVER", "LAST_COMPLETE_DELIVERY_DATE", Now());
    }
    throw;
  }
  if (!restricted) {
    const IFrameworkPtr framework = GetFramework();
    TStoreWriteLock lock(*framework->Store());
    framework->Storage()->WriteDateTime("SERVER", "LAST_COMPLETE_DELIVERY_DATE", Now());
  }
  if (keys.empty()) return;
  SetSQL(FGeneral, {"SELECT GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
                    "WHERE ISACTIVE = 'Y' AND DELETE_DATE IS NULL",
                    "AND PRACTICE_HD_KEY NOT IN " + own, "AND GUID_KEY IN " + KeyList(keys)});
  AppendRecords(FGeneral, Tag("DeliveryPracticesWithResults-2"), translator, false);
}

void THL7IBX_RoutingOperations::DeliveryPracticesForProviderNumbers(
    THL7MsgTranslator& translator, const std::vector<std::string>& numbers) {
  std::set<int32_t> appended;
  for (size_t first = 0; first < numbers.size(); first += 100) {
    std::string list;
    for (size_t i = first; i < std::min(numbers.size(), first + 100); ++i)
      list += (list.empty() ? "(" : ", ") + QuotedStr(numbers[i]);
    SetSQL(FGeneral, {"SELECT GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
                      "WHERE ISACTIVE = 'Y' AND GUID_KEY IN (",
                      "SELECT DELIVERY_SETUP_KEY FROM HL7DELIVERY_XCN",
                      "WHERE DELETE_DATE IS NULL AND PROVIDER_NUMBER IN " + list + "))"});
    FGeneral.Open(Tag("DeliveryPracticesForProviderNumbers"));
    const TQueryCloser closer(FGeneral);
    for (; FGeneral.NotEof(); FGeneral.Next()) {
      const int32_t key = FGeneral.GetField(0).AsInteger();
      if (appended.insert(key).second)
        AppendRecord(translator, key, FGeneral.GetField(1).AsText(), false);
    }
  }
}

void THL7IBX_RoutingOperations::DeliveryPracticesThatAreOutofDate(
    THL7MsgTranslator& translator, const std::vector<std::pair<int32_t, int32_t>>& held) {
  SetSQL(FGeneral,
         {"SELECT FIRST 1 GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
          "WHERE PRACTICE_HD_KEY = :HDKEY AND VERSION > :VERSION", "AND DELETE_DATE IS NULL"});
  for (const auto& [hdKey, version] : held) {
    FGeneral.ParamByName("HDKEY")->SetAsInteger(hdKey);
    FGeneral.ParamByName("VERSION")->SetAsInteger(version);
    AppendRecords(FGeneral, Tag("DeliveryPracticesThatAreOutofDate"), translator, true);
  }
}

void THL7IBX_RoutingOperations::CurrentDeliveryPracticesForUpdate(IQRD& qrd) {
  SetSQL(FGeneral, {"SELECT DISTINCT HL7HD.UNIVERSAL_ID, HL7HD.NAMESPACE_ID, "
                    "HL7HD.UNIVERSAL_ID_TYPE, S.VERSION",
                    "FROM HL7DELIVERY_SETUP S INNER JOIN HL7HD ON HL7HD.GUID_KEY = "
                    "S.PRACTICE_HD_KEY",
                    "WHERE S.DELETE_DATE IS NULL"});
  FGeneral.Open(Tag("CurrentDeliveryPracticesForUpdate"));
  const TQueryCloser closer(FGeneral);
  for (; FGeneral.NotEof(); FGeneral.Next()) {
    const IHL7CEPtr filter = qrd.GetWhat_Subject_Filter(qrd.What_Subject_Filter_count());
    filter->SetIdentifier(FGeneral.GetField(0).AsText());
    filter->SetText(FGeneral.GetField(1).AsText());
    filter->SetNameOfCodingSystem(FGeneral.GetField(2).AsText());
    filter->SetAlternateIdentifier(FGeneral.GetField(3).AsText());
  }
}

bool THL7IBX_RoutingOperations::DoWeHaveActiveEntryForPractice(int32_t hdKey, int32_t version) {
  FSelect.ParamByName("HDKEY")->SetAsInteger(hdKey);
  FSelect.ParamByName("VERSION")->SetAsInteger(version);
  return FirstKey(FSelect, Tag("DoWeHaveActiveEntryForPractice")) != -1;
}

bool THL7IBX_RoutingOperations::SpecificDeliveryPractice(THL7MsgTranslator& translator,
                                                         int32_t hdKey, bool addMFE,
                                                         bool includeInactive) {
  TkxSQLQuery& query = includeInactive ? FAllStates : InsertQuery();
  query.ParamByName("PRACTICE_HD_KEY")->SetAsInteger(hdKey);
  return AppendRecords(query, Tag("SpecificDeliveryPractice"), translator, addMFE, 1) > 0;
}

bool THL7IBX_RoutingOperations::InactiveZDLs(THL7MsgTranslator& translator) {
  SetSQL(FGeneral,
         {"SELECT GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
          "WHERE DELETE_DATE IS NULL AND ISACTIVE <> 'Y'", "AND SEGMENT_STRING IS NOT NULL"});
  FGeneral.Open(Tag("InactiveZDLs"));
  const TQueryCloser closer(FGeneral);
  bool any = false;
  for (; FGeneral.NotEof(); FGeneral.Next()) {
    const std::string segment = FGeneral.GetField(1).AsText();
    if (segment.empty()) continue;
    AppendRecord(translator, FGeneral.GetField(0).AsInteger(), segment, false);
    any = true;
  }
  return any;
}

bool THL7IBX_RoutingOperations::ROUTING_ZDL_For_XCN(const std::string& providerNumber,
                                                    THL7MsgTranslator& translator) {
  SetSQL(FGeneral,
         {"SELECT FIRST 1 HL7DELIVERY_SETUP.GUID_KEY, HL7DELIVERY_SETUP.SEGMENT_STRING",
          "FROM HL7DELIVERY_SETUP INNER JOIN HL7DELIVERY_XCN",
          "ON HL7DELIVERY_XCN.DELIVERY_SETUP_KEY = HL7DELIVERY_SETUP.GUID_KEY",
          "WHERE HL7DELIVERY_XCN.PROVIDER_NUMBER = :PROVIDER_NUMBER",
          "AND HL7DELIVERY_XCN.DELETE_DATE IS NULL", "AND HL7DELIVERY_SETUP.DELETE_DATE IS NULL",
          "AND HL7DELIVERY_SETUP.ISACTIVE = 'Y'"});
  FGeneral.ParamByName("PROVIDER_NUMBER")->SetAsString(UpperCase(providerNumber));
  return AppendRecords(FGeneral, Tag("ROUTING_ZDL_For_XCN"), translator, false) > 0;
}

int32_t THL7IBX_RoutingOperations::AllZDLUsingDSC(std::string& continuation,
                                                  THL7MsgTranslator& translator, int32_t maximum) {
  const int32_t after = StrToInt(continuation);
  // The page continues after the last record handed out, in (CREATE_DATE,
  // GUID_KEY) order: records stored at one instant are each handed out once
  // however the pages fall, and a page always moves on.
  SetSQL(FGeneral, {"SELECT CREATE_DATE FROM HL7DELIVERY_SETUP WHERE GUID_KEY = :GUID_KEY"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(after);
  bool found = false;
  TDateTime start = 0;
  FGeneral.Open(Tag("AllZDLUsingDSC-1"));
  {
    const TQueryCloser closer(FGeneral);
    if (FGeneral.NotEof()) {
      found = true;
      start = FGeneral.GetField(0).AsDateTime();
    }
  }
  std::vector<std::string> lines = {"SELECT FIRST " + std::to_string(std::max(maximum, 0) + 1) +
                                        " GUID_KEY, SEGMENT_STRING FROM HL7DELIVERY_SETUP",
                                    "WHERE DELETE_DATE IS NULL AND PRACTICE_HD_KEY IS NOT NULL"};
  if (found)
    lines.push_back(
        "AND (CREATE_DATE > :START_DATE OR (CREATE_DATE = :START_DATE AND GUID_KEY > :AFTER))");
  lines.push_back("ORDER BY CREATE_DATE, GUID_KEY");
  SetSQL(FGeneral, lines);
  if (found) {
    FGeneral.ParamByName("START_DATE")->SetAsDateTime(start);
    FGeneral.ParamByName("AFTER")->SetAsInteger(after);
  }
  FGeneral.Open(Tag("AllZDLUsingDSC"));
  const TQueryCloser closer(FGeneral);
  int32_t count = 0;
  for (; FGeneral.NotEof(); FGeneral.Next(), ++count) {
    const int32_t key = FGeneral.GetField(0).AsInteger();
    AppendRecord(translator, key, FGeneral.GetField(1).AsText(), false);
    continuation = std::to_string(key);
  }
  return count;
}

bool THL7IBX_RoutingOperations::ZDLForSMDTargetURI(THL7MsgTranslator& translator,
                                                   const std::string& uri, bool addMFE) {
  if (DBVersion() < 65) {
    Log(llError, "Error: ZDL request for URI " + uri + " requires DB 65 and above ");
    Log(llError, "Request for ZDL from URI requires DB 65 and above",
        "Lookup for" + uri + "requires DB version 65 and above");
    return false;
  }
  FSMDTarget.ParamByName("TARGETURI")->SetAsString(uri);
  FSMDTarget.Open("TkxSQLQuery.ZDLForSMDTargetURI");
  const TQueryCloser closer(FSMDTarget);
  if (!FSMDTarget.NotEof()) return false;
  AppendRecord(translator, FSMDTarget.GetField(0).AsInteger(), FSMDTarget.GetField(1).AsText(),
               addMFE);
  FSMDTarget.Next();
  if (FSMDTarget.NotEof()) Log(llError, "Error: Multiple ZDLs for a single URI " + uri);
  return true;
}

void THL7IBX_RoutingOperations::Doctors_with_new_Results(std::vector<int32_t>& keys,
                                                         const std::vector<int32_t>& excluded) {
  SetSQL(FGeneral, {"SELECT DISTINCT TARGET_DOCTOR_KEY FROM HL7COPIESTO",
                    "WHERE DELETE_DATE IS NULL AND ACK_DATE IS NULL",
                    "AND SENDING_AUTH_KEY IN " + OwnHDKeys(),
                    excluded.empty() ? "" : "AND TARGET_DOCTOR_KEY NOT IN " + KeyList(excluded)});
  AppendKeys(FGeneral, Tag("Doctors_with_new_Results"), keys);
}

void THL7IBX_RoutingOperations::ResultsWithoutDeliveryPractices(
    std::vector<std::string>& providerNumbers) {
  const THL7ServerType type = OwnServerType();
  if (type == THL7ServerType::stStaff || IsGateway(type))
    throw EHL7Exception(Tag("ResultsWithoutDeliveryPractices") +
                        " needs the staff and delivery-unit tables of this server type");
  SetSQL(FGeneral,
         {"SELECT DISTINCT CX.CX_ID FROM HL7XCN_CX CX INNER JOIN HL7COPIESTO C",
          "ON C.TARGET_DOCTOR_KEY = CX.GUID_KEY",
          "WHERE CX.DELETE_DATE IS NULL AND CX.CX_ID <> '0000000Y'",
          "AND CX.IDENTIFIER_TYPE_CODE = 'UPIN' AND C.DELETE_DATE IS NULL",
          "AND C.DELIVERED IS DISTINCT FROM 'Y' AND C.ACK_DATE IS NULL",
          "AND NOT EXISTS (SELECT 1 FROM HL7DELIVERY_XCN X WHERE X.PROVIDER_NUMBER = CX.CX_ID",
          "AND X.DELETE_DATE IS NULL)"});
  FGeneral.Open(Tag("ResultsWithoutDeliveryPractices"));
  const TQueryCloser closer(FGeneral);
  for (; FGeneral.NotEof(); FGeneral.Next())
    providerNumbers.push_back(FGeneral.GetField(0).AsText());
}

// ---------------------------------------------------------------------------
// Relay queue

int32_t THL7IBX_RoutingOperations::PROXY_AddMessagetoRelay(int32_t destinationHDKey,
                                                           const std::string& message,
                                                           const std::string& messageType,
                                                           const std::string& triggerEvent) {
  if (message.empty()) throw EAssertionFailed("Message to relay was blank");
  if (IsOwnHDKey(destinationHDKey)) return 0;
  const int32_t key = NewDBObjectID();
  SetSQL(FGeneral, {"INSERT INTO HL7PROXY (GUID_KEY, CREATE_DATE, DESTINATION_HD, "
                    "MESSAGE_STRING, MESSAGE_TYPE, TRIGGER_EVENT)",
                    "VALUES (:GUID_KEY, :CREATE_DATE, :DESTINATION_HD, :MESSAGE_STRING, "
                    ":MESSAGE_TYPE, :TRIGGER_EVENT)"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  FGeneral.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
  FGeneral.ParamByName("DESTINATION_HD")->SetAsInteger(destinationHDKey);
  FGeneral.ParamByName("MESSAGE_STRING")->SetAsBlobText(message);
  FGeneral.ParamByName("MESSAGE_TYPE")->SetAsString(messageType);
  FGeneral.ParamByName("TRIGGER_EVENT")->SetAsString(triggerEvent);
  FGeneral.ExecSQL(Tag("PROXY_AddMessagetoRelay"));
  return key;
}

bool THL7IBX_RoutingOperations::PROXY_PracticesToRelayTo(std::vector<int32_t>& keys) {
  SetSQL(FGeneral, {"SELECT DISTINCT DESTINATION_HD FROM HL7PROXY",
                    "WHERE FAIL_DATE IS NULL AND CLAIM_DATE IS NULL"});
  const size_t before = keys.size();
  AppendKeys(FGeneral, Tag("PROXY_PracticesToRelayTo"), keys);
  return keys.size() > before;
}

void THL7IBX_RoutingOperations::PROXY_MessagesForPractice(int32_t destinationHDKey,
                                                          std::vector<int32_t>& keys) {
  SetSQL(FGeneral, {"SELECT GUID_KEY FROM HL7PROXY WHERE DESTINATION_HD = :DESTINATION_HD",
                    "AND FAIL_DATE IS NULL AND CLAIM_DATE IS NULL"});
  FGeneral.ParamByName("DESTINATION_HD")->SetAsInteger(destinationHDKey);
  AppendKeys(FGeneral, Tag("PROXY_MessagesForPractice"), keys);
}

bool THL7IBX_RoutingOperations::PROXY_RetrieveMessageToRelay(int32_t key, std::string& message,
                                                             std::string& messageType,
                                                             std::string& triggerEvent) {
  message.clear();
  messageType.clear();
  triggerEvent.clear();
  SetSQL(FGeneral, {"SELECT MESSAGE_STRING, MESSAGE_TYPE, TRIGGER_EVENT FROM HL7PROXY",
                    "WHERE GUID_KEY = :GUID_KEY"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  FGeneral.Open(Tag("PROXY_RetrieveMessageToRelay"));
  const TQueryCloser closer(FGeneral);
  if (!FGeneral.NotEof()) return false;
  message = FGeneral.GetField(0).AsText();
  messageType = FGeneral.GetField(1).AsText();
  triggerEvent = FGeneral.GetField(2).AsText();
  return true;
}

bool THL7IBX_RoutingOperations::PROXY_ClaimMessageToRelay(int32_t key) {
  // The procedure's update takes the row's lock: a connection claiming it at
  // the same time waits for the first to end, then answers "not claimed".
  SetSQL(FGeneral, {"SELECT CLAIMED FROM HL7PROXY_CLAIM(:GUID_KEY)"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  return FirstKey(FGeneral, Tag("PROXY_ClaimMessageToRelay")) == 1;
}

void THL7IBX_RoutingOperations::PROXY_ReleaseMessageToRelay(int32_t key) {
  SetSQL(FGeneral, {"UPDATE HL7PROXY SET CLAIM_DATE = NULL WHERE GUID_KEY = :GUID_KEY"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  FGeneral.ExecSQL(Tag("PROXY_ReleaseMessageToRelay"));
}

void THL7IBX_RoutingOperations::PROXY_DeleteMessageToRelay(int32_t key) {
  SetSQL(FGeneral, {"DELETE FROM HL7PROXY WHERE GUID_KEY = :GUID_KEY"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  FGeneral.ExecSQL(Tag("PROXY_DeleteMessageToRelay"));
}

void THL7IBX_RoutingOperations::PROXY_MarkMessageFailed(int32_t key) {
  SetSQL(FGeneral,
         {"UPDATE HL7PROXY SET FAIL_DATE = CURRENT_TIMESTAMP WHERE GUID_KEY = :GUID_KEY"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  FGeneral.ExecSQL(Tag("PROXY_MarkMessageFailed"));
}

void THL7IBX_RoutingOperations::PROXY_DeleteMessageToRelayWithMsgType(
    const std::string& keyText, const std::string& messageType, const std::string& triggerEvent,
    int32_t acknowledgerHDKey) {
  int32_t key = 0;
  if (!TryStrToInt(Trim(keyText), key)) return;
  // Only the practice the message was queued for can acknowledge it away.
  SetSQL(FGeneral, {"DELETE FROM HL7PROXY WHERE GUID_KEY = :GUID_KEY",
                    "AND MESSAGE_TYPE = :MESSAGE_TYPE AND TRIGGER_EVENT = :TRIGGER_EVENT",
                    "AND DESTINATION_HD = :DESTINATION_HD"});
  FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
  FGeneral.ParamByName("MESSAGE_TYPE")->SetAsString(messageType);
  FGeneral.ParamByName("TRIGGER_EVENT")->SetAsString(triggerEvent);
  FGeneral.ParamByName("DESTINATION_HD")->SetAsInteger(acknowledgerHDKey);
  FGeneral.ExecSQL(Tag("PROXY_DeleteMessageToRelayWithMsgType"));
}

}  // namespace kx
