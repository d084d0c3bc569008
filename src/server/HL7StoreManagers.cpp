#include "server/HL7StoreManagers.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "core/object/ObserverPattern.h"
#include "db/DbLog.h"
#include "db/DbSettings.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/NeighbourServicesIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/SysUtils.h"
#include "server/HL7CodedElements.h"
#include "server/HL7DataManager.h"
#include "server/HL7MasterTableManager.h"
#include "server/HL7ParamObj.h"
#include "server/HL7PatientManager.h"
#include "server/HL7ProviderManager.h"
#include "server/HL7SMDManager.h"
#include "server/HL7ServerReportManager.h"
#include "server/HL7StatsManager.h"
#include "users/HL7Security.h"

namespace kx {

namespace {

// A LIKE pattern matching text that begins with the value, its wildcards
// taken literally (used with ESCAPE '\').
std::string PrefixPattern(const std::string& value) {
  std::string pattern;
  for (const char c : value) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// "( k1 , k2 )" of the keys; "()" for none.
std::string IntegerListText(const std::vector<int32_t>& keys) {
  if (keys.empty()) return "()";
  std::string text;
  for (const int32_t key : keys) text += (text.empty() ? "( " : " , ") + std::to_string(key);
  return text + " )";
}

// The live HD statement shared by the authority and entity-identifier managers.
constexpr const char* LiveHDFind =
    "SELECT GUID_KEY FROM HL7HD\nWHERE\nDELETE_DATE IS NULL\n"
    "AND (NAMESPACE_ID = :NAMESPACE_ID)\nAND (UNIVERSAL_ID = :UNIVERSAL_ID)\n"
    "AND (UNIVERSAL_ID_TYPE = :UNIVERSAL_ID_TYPE)\n";

// The key of the live HD with exactly these parts, -1 when none.
int32_t FindLiveHD(TkxSQLQuery& find, const std::string& nameSpace, const std::string& universalID,
                   const std::string& universalIDType, const std::string& tag) {
  find.ParamByName("NAMESPACE_ID")->SetAsString(nameSpace);
  find.ParamByName("UNIVERSAL_ID")->SetAsString(universalID);
  find.ParamByName("UNIVERSAL_ID_TYPE")->SetAsString(universalIDType);
  return FirstKey(find, tag);
}

// ---------------------------------------------------------------------------
// Assigning authorities

// The registrar of the running framework; none while it has no full one.
IHL7RegistrarPtr RegistrarOrNone() {
  try {
    return GetHL7Registrar();
  } catch (const Exception&) {
    return nullptr;
  }
}

class THL7IBX_HDMan : public THL7_IBX_DM, public virtual IHDDataQuery {
 public:
  explicit THL7IBX_HDMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7HD") {
    if (const IHL7RegistrarPtr registrar = RegistrarOrNone()) {
      FIdentityObservers = registrar->IdentityObservers();
      if (FIdentityObservers)
        FIdentityObservers->AddObserver(TkxNotifyMethod::Of<&THL7IBX_HDMan::IdentityChanged>(this));
    }
    SetSQL(RetrieveQuery(), {"SELECT * ", "FROM HL7HD", "WHERE ( GUID_KEY = :GUID_KEY)"});
    SetSQL(InsertQuery(),
           {"insert into HL7HD ", "(GUID_KEY, CREATE_DATE, NAMESPACE_ID, UNIVERSAL_ID,",
            "UNIVERSAL_ID_TYPE) ", "VALUES ",
            "(:GUID_KEY, :CREATE_DATE, :NAMESPACE_ID, :UNIVERSAL_ID,", ":UNIVERSAL_ID_TYPE) "});
    SetSQL(DeleteQuery(),
           {"update HL7HD", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
    FindQuery().SQL().SetText(LiveHDFind);
    SetSQL(FAssignerFind, {"SELECT AssignerID FROM ASSIGNER WHERE AssignerID = :ASSIGNER_ID"});
    SetSQL(FAssignerInsert, {"INSERT INTO ASSIGNER (AssignerID, AssignerName, Priority) Values (",
                             ":ASSIGNER_ID, :ASSIGNER_NAME, :PRIORITY)"});
  }

  void SaveAssignerFacility(int32_t assignerID, int32_t priority,
                            const std::string& name) override {
    FAssignerFind.ParamByName("ASSIGNER_ID")->SetAsInteger(assignerID);
    {
      FAssignerFind.Open("THL7IBX_HDMan.SaveAssignerFacility-1");
      const TQueryCloser closer(FAssignerFind);
      if (FAssignerFind.NotEof()) return;
    }
    FAssignerInsert.ParamByName("ASSIGNER_ID")->SetAsInteger(assignerID);
    FAssignerInsert.ParamByName("ASSIGNER_NAME")->SetAsString(name);
    FAssignerInsert.ParamByName("PRIORITY")->SetAsInteger(priority);
    FAssignerInsert.ExecSQL("THL7IBX_HDMan.SaveAssignerFacility-2");
  }

  bool HDKey(IHL7HD& hd, int32_t& key) override {
    key = -1;
    return Find(hd.GetNameSpaceID(), hd.GetUniversalID(), hd.GetUniversalIDType(),
                "THL7IBX_HDMan.HDKey", key);
  }

  int32_t SaveHL7HD(IHL7HD& hd) override {
    int32_t key = -1;
    if (HDKey(hd, key)) return key;
    key = NewDBObjectID();
    Insert(key, hd.GetNameSpaceID(), hd.GetUniversalID(), hd.GetUniversalIDType(),
           "THL7IBX_HDMan.SaveHL7HD");
    SaveAssignerFacility(key, 10, hd.GetNameSpaceID());
    return key;
  }

  IHL7HDPtr RetrieveHD(int32_t key) override {
    auto hd = TkxInterfacedObject::Create<TDefaultHD>();
    RetrieveQuery().ParamByName("GUID_KEY")->SetAsInteger(key);
    RetrieveQuery().Open("THL7IBX_HDMan.RetrieveHD");
    const TQueryCloser closer(RetrieveQuery());
    if (RetrieveQuery().NotEof()) {
      hd->SetNameSpaceID(RetrieveQuery().FieldByName("NAMESPACE_ID")->AsString());
      hd->SetUniversalID(RetrieveQuery().FieldByName("UNIVERSAL_ID")->AsString());
      hd->SetUniversalIDType(RetrieveQuery().FieldByName("UNIVERSAL_ID_TYPE")->AsString());
    }
    return hd;
  }

  bool HDExistsWithSameUniversalID(IHL7HD& hd, std::string& nameSpaceID) override {
    SetSQL(FWorkQuery,
           {"SELECT NAMESPACE_ID FROM HL7HD", "WHERE", "DELETE_DATE IS NULL",
            "AND (UNIVERSAL_ID = :UNIVERSAL_ID)", "AND (UNIVERSAL_ID_TYPE = :UNIVERSAL_ID_TYPE)"});
    FWorkQuery.ParamByName("UNIVERSAL_ID")->SetAsString(hd.GetUniversalID());
    FWorkQuery.ParamByName("UNIVERSAL_ID_TYPE")->SetAsString(hd.GetUniversalIDType());
    FWorkQuery.Open("THL7IBX_HDMan.HDExistsWithSameUniversalID");
    const TQueryCloser closer(FWorkQuery);
    if (!FWorkQuery.NotEof()) return false;
    nameSpaceID = FWorkQuery.GetField(0).AsString();
    return true;
  }

  std::string HDDisplayName(int32_t key) override {
    if (const auto cached = FDisplayNames.find(key); cached != FDisplayNames.end())
      return cached->second;
    const IHL7HDPtr hd = RetrieveHD(key);
    std::string name;
    if (const IHL7RegistrarPtr registrar = RegistrarOrNone()) name = registrar->HDName(hd, true);
    if (name.empty()) name = Trim(hd->GetNameSpaceID());
    if (name.empty()) name = Trim(hd->GetUniversalID());
    if (name.empty()) name = "Unspecified";
    FDisplayNames[key] = name;
    return name;
  }

  std::string HDAuthorityText(int32_t key) override {
    if (const auto cached = FAuthorityTexts.find(key); cached != FAuthorityTexts.end())
      return cached->second;
    const IHL7HDPtr hd = RetrieveHD(key);
    std::string text = Trim(hd->GetUniversalID());
    if (text.empty()) text = Trim(hd->GetNameSpaceID());
    if (text.empty()) text = "Unspecified";
    FAuthorityTexts[key] = text;
    return text;
  }

  ~THL7IBX_HDMan() override {
    if (FIdentityObservers)
      FIdentityObservers->RemoveObserver(
          TkxNotifyMethod::Of<&THL7IBX_HDMan::IdentityChanged>(this));
  }

  bool IsFillerHDKey(int32_t key) override {
    LoadServerDefaults();
    return std::find(FFillerHDKeys.begin(), FFillerHDKeys.end(), key) != FFillerHDKeys.end();
  }

  int32_t FirstFillerHDKey() override {
    LoadServerDefaults();
    if (FFillerHDKeys.empty()) throw EAssertionFailed("No Filler HD Keys in list");
    return FFillerHDKeys.front();
  }

  std::string FillerHDKeysText() override {
    LoadServerDefaults();
    return FFillerHDKeysText;
  }

  std::string DownloadExclude(const std::string& name) override {
    if (!FExcludesLoaded) {
      LoadDownloadExcludes();
      FExcludesLoaded = true;
    }
    const auto found = FDownloadExcludes.find(name);
    return found == FDownloadExcludes.end() ? std::string() : found->second;
  }

  void InactiveZDLHDList(ITabularResponse& response, int32_t mode) override {
    std::vector<std::string> lines = {
        "SELECT DISTINCT HL7HD.NAMESPACE_ID, HL7HD.UNIVERSAL_ID, HL7HD.UNIVERSAL_ID_TYPE, "
        "HL7DELIVERY_SETUP.PRACTICE_ID, HL7DELIVERY_SETUP.ISACTIVE",
        "FROM HL7HD",
        "INNER JOIN HL7DELIVERY_SETUP",
        "ON HL7DELIVERY_SETUP.PRACTICE_HD_KEY = HL7HD.GUID_KEY",
        "AND HL7DELIVERY_SETUP.DELETE_DATE IS NULL",
        "WHERE NOT (NAMESPACE_ID = '' AND UNIVERSAL_ID = '')",
        "AND NOT (NAMESPACE_ID IS NULL AND UNIVERSAL_ID IS NULL)"};
    if (mode == 1) lines.push_back("AND HL7DELIVERY_SETUP.ISACTIVE = 'Y'");
    if (mode == 2) lines.push_back("AND HL7DELIVERY_SETUP.ISACTIVE != 'Y'");
    SetSQL(FWorkQuery, lines);
    FWorkQuery.Open("THL7IBX_HDMan.InactiveZDLHDList");
    const TQueryCloser closer(FWorkQuery);
    for (; FWorkQuery.NotEof(); FWorkQuery.Next()) {
      std::vector<std::string> row;
      for (int32_t i = 0; i < 5; ++i) row.push_back(FWorkQuery.GetField(i).AsString());
      response.AddRdtRow(row);
    }
  }

  void HDList(const std::string& filter, int32_t field, ITabularResponse& response, int32_t maxRows,
              bool joinDelivery) override {
    THL7Security& security = Security();
    RequireAccess(security.ViewOwnRestrictedResults() || security.ViewOwnResults() ||
                  security.ViewAllUnrestrictedResults() || security.ViewAllResults() ||
                  security.ReadRoutingConfiguration());
    static const char* const columns[] = {"NAMESPACE_ID", "UNIVERSAL_ID", "UNIVERSAL_ID_TYPE"};
    if (!filter.empty() && (field < 0 || field > 2))
      ExceptionFactory().RaiseError<EHL7ParameterError>(this, "Unknown HD Lookup Field");
    TkxSQLQuery& query = FWorkQuery;
    std::vector<std::string> lines = {
        "SELECT DISTINCT NAMESPACE_ID, UNIVERSAL_ID, UNIVERSAL_ID_TYPE", "FROM HL7HD"};
    if (joinDelivery) {
      lines.insert(lines.end(), {"INNER JOIN HL7DELIVERY_SETUP",
                                 "  ON HL7DELIVERY_SETUP.PRACTICE_HD_KEY = HL7HD.GUID_KEY",
                                 "     AND HL7DELIVERY_SETUP.DELETE_DATE IS NULL"});
    }
    lines.insert(lines.end(), {"WHERE NOT (NAMESPACE_ID = '' and UNIVERSAL_ID = '')",
                               "AND NOT (NAMESPACE_ID IS NULL and UNIVERSAL_ID IS NULL)"});
    if (!filter.empty())
      lines.push_back(std::string("AND UPPER(") + columns[field] +
                      ") LIKE UPPER(:FILTER) ESCAPE '\\'");
    lines.push_back("ORDER BY NAMESPACE_ID");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    query.SQL().SetText(text);
    if (!filter.empty()) query.ParamByName("FILTER")->SetAsString(PrefixPattern(filter));
    query.Open("THL7IBX_HDMan.HDList");
    const TQueryCloser closer(query);
    std::vector<std::vector<std::string>> rows;
    int32_t widths[3] = {0, 0, 0};
    for (; query.NotEof() && static_cast<int32_t>(rows.size()) < maxRows; query.Next()) {
      std::vector<std::string> row;
      for (int32_t i = 0; i < 3; ++i) {
        row.push_back(query.GetField(i).AsString());
        widths[i] = std::max(widths[i], static_cast<int32_t>(row.back().size()));
      }
      rows.push_back(std::move(row));
    }
    response.SetColumns({{"Namespace ID", "", widths[0]},
                         {"Universal ID", "", widths[1]},
                         {"Universal ID Type", "", widths[2]}});
    for (const auto& row : rows) response.AddRdtRow(row);
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FindQuery().InternalPrepare();
  }

  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    auto& hd = dynamic_cast<TServerHD&>(dataset);
    const std::string nameSpace = hd.FieldText("NAMESPACE_ID");
    int32_t key = -1;
    if (Find(nameSpace, hd.FieldText("UNIVERSAL_ID"), hd.FieldText("UNIVERSAL_ID_TYPE"),
             "THL7IBX_HDMan.FindHD", key))
      return key;
    CountDataChange();
    // The server's own HDs take reserved keys and the strongest priority.
    key = GetOption() ? NewReservedID() : NewDBObjectID();
    Insert(key, nameSpace, hd.FieldText("UNIVERSAL_ID"), hd.FieldText("UNIVERSAL_ID_TYPE"),
           "THL7IBX_HDMan.SaveHD");
    SaveAssignerFacility(key, GetOption() ? 1 : 10, nameSpace);
    return key;
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    RetrieveByKey(dataset, key, "THL7IBX_HDMan.RetrieveObject", true);
  }

 private:
  bool Find(const std::string& nameSpace, const std::string& universalID,
            const std::string& universalIDType, const std::string& tag, int32_t& key) {
    const int32_t found = FindLiveHD(FindQuery(), nameSpace, universalID, universalIDType, tag);
    if (found == -1) return false;
    key = found;
    return true;
  }

  void Insert(int32_t key, const std::string& nameSpace, const std::string& universalID,
              const std::string& universalIDType, const std::string& tag) {
    InsertQuery().ParamByName("GUID_KEY")->SetAsInteger(key);
    InsertQuery().ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    InsertQuery().ParamByName("NAMESPACE_ID")->SetAsString(nameSpace);
    InsertQuery().ParamByName("UNIVERSAL_ID")->SetAsString(universalID);
    InsertQuery().ParamByName("UNIVERSAL_ID_TYPE")->SetAsString(universalIDType);
    InsertQuery().ExecSQL(tag);
  }

  // Each configured exclusion as "( k1, k2 )" of its HDs' keys, storing HDs
  // not yet known; an empty list gives an empty text.
  void LoadDownloadExcludes() {
    TStringList pairs;
    {
      IkxStoragePtr storage = GetFramework()->Storage();
      TStoreReadLock lock(GetFramework()->Sync().get());
      storage->ReadSectionValues("DOWNLOAD_EXCLUDES", pairs);
    }
    const IHL7ValueTextsPtr texts = pairs.Count() > 0 ? HL7ValueTexts() : nullptr;
    std::map<std::string, std::string> excludes;
    for (int i = 0; i < pairs.Count(); ++i) {
      const auto list = texts->HDListFromText(pairs.ValueFromIndex(i));
      std::string keys;
      for (int j = 0; j < texts->HDListCount(list); ++j)
        if (const IHL7HDPtr hd = texts->HDListItem(list, j))
          keys += (keys.empty() ? "" : ", ") + std::to_string(SaveHL7HD(*hd));
      excludes[pairs.Names(i)] = keys.empty() ? std::string() : "(" + keys + ")";
    }
    FDownloadExcludes = std::move(excludes);
  }

  // The registrar's identity changed: the filler HDs are stored again on
  // next use (in the thread that holds the connection then).
  void IdentityChanged(TObject*) { FReloadNeeded = true; }

  void LoadServerDefaults() {
    if (!FReloadNeeded.exchange(false)) return;
    try {
      SaveServerDefaults();
    } catch (...) {
      FReloadNeeded = true;
      throw;
    }
  }

  void SaveServerDefaults() {
    {
      RetrieveQuery().ParamByName("GUID_KEY")->SetAsInteger(0);
      RetrieveQuery().Open("THL7IBX_HDMan.SaveServerDefaults-1");
      const TQueryCloser closer(RetrieveQuery());
      if (!RetrieveQuery().NotEof()) Insert(0, "", "", "", "THL7IBX_HDMan.SaveServerDefaults-2");
    }
    FFillerHDKeys.clear();
    const bool option = GetOption();
    SetOption(true);
    try {
      for (const IHL7HDPtr& hd : ServerHDs()) {
        TServerHD dataset;
        dataset.SetField("NAMESPACE_ID", hd->GetNameSpaceID());
        dataset.SetField("UNIVERSAL_ID", hd->GetUniversalID());
        dataset.SetField("UNIVERSAL_ID_TYPE", hd->GetUniversalIDType());
        const int32_t key = SaveDataset(dataset);
        if (std::find(FFillerHDKeys.begin(), FFillerHDKeys.end(), key) == FFillerHDKeys.end())
          FFillerHDKeys.push_back(key);
      }
    } catch (...) {
      SetOption(option);
      throw;
    }
    SetOption(option);
    if (const IkxLogPtr log = DatabaseLog())
      log->Log(llInfo,
               "Completed HD startup Save: HD Key count is:", std::to_string(FFillerHDKeys.size()));
    CheckAssigners();
    FFillerHDKeysText = IntegerListText(FFillerHDKeys);
  }

  // The server's own authority and facilities as the registrar holds them.
  static std::vector<IHL7HDPtr> ServerHDs() {
    std::vector<IHL7HDPtr> hds;
    const IHL7RegistrarPtr registrar = RegistrarOrNone();
    if (!registrar) return hds;
    for (const IHL7HDPtr& hd : {registrar->AssigningAuthority(), registrar->AssigningFacility()})
      if (hd) hds.push_back(hd);
    for (const IHL7HDPtr& hd : registrar->OtherAssigningFacilities())
      if (hd) hds.push_back(hd);
    return hds;
  }

  // Every HD is an assigner of the patients' attribute store.
  void CheckAssigners() {
    try {
      SetSQL(FWorkQuery, {"SELECT GUID_KEY, NAMESPACE_ID FROM HL7HD WHERE",
                          "NOT (EXISTS (Select ASSIGNER.ASSIGNERID FROM ASSIGNER WHERE "
                          "ASSIGNER.ASSIGNERID = HL7HD.GUID_KEY))"});
      std::vector<std::pair<int32_t, std::string>> missing;
      {
        FWorkQuery.Open("THL7IBX_HDMan.CheckAssigners");
        const TQueryCloser closer(FWorkQuery);
        for (; FWorkQuery.NotEof(); FWorkQuery.Next())
          if (const int32_t key = FWorkQuery.GetField(0).AsInteger(); key != 0)
            missing.emplace_back(key, FWorkQuery.GetField(1).AsString());
      }
      for (const auto& [key, name] : missing) SaveAssignerFacility(key, 10, name);
      if (const IkxLogPtr log = DatabaseLog()) log->Log(llDebug, "Assigners checked", "OK");
    } catch (const Exception& e) {
      // Start-up goes on: a missing assigner only weakens that source.
      if (const IkxLogPtr log = DatabaseLog())
        log->Log(llError, "THL7IBX_HDMan.HDObjectID", e.ClassName() + ":" + e.Message());
    }
  }

  TkxSQLQuery& FAssignerFind = NewQuery();
  TkxSQLQuery& FAssignerInsert = NewQuery();
  TkxSQLQuery& FWorkQuery = NewQuery();
  IkxObserversPtr FIdentityObservers;
  // Set by the registrar's notification, which may come from any thread.
  std::atomic<bool> FReloadNeeded{true};
  std::vector<int32_t> FFillerHDKeys;
  std::string FFillerHDKeysText;
  // Never invalidated: a renamed HD keeps its text until the connection goes.
  std::map<int32_t, std::string> FAuthorityTexts;
  std::map<int32_t, std::string> FDisplayNames;
  bool FExcludesLoaded = false;
  std::map<std::string, std::string> FDownloadExcludes;
};

// ---------------------------------------------------------------------------
// Patient identifiers

class THL7IBX_CXMan : public THL7_IBX_DM, public virtual ICXDataQuery {
 public:
  explicit THL7IBX_CXMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7CX") {
    SetSQL(RetrieveQuery(), {"SELECT * ", "FROM HL7CX", "WHERE ( GUID_KEY = :GUID_KEY)"});
    SetSQL(InsertQuery(),
           {"insert into HL7CX ",
            "(GUID_KEY, CREATE_DATE, PID_KEY, XPN_KEY, CX_ID, ASSIGNING_AUTHORITY,",
            "ASSIGNING_FACILITY, IDENTIFIER_TYPE_CODE) ", "VALUES ",
            "(:GUID_KEY, :CREATE_DATE, :PID_KEY, :XPN_KEY, :CX_ID, :ASSIGNING_AUTHORITY,",
            ":ASSIGNING_FACILITY, :IDENTIFIER_TYPE_CODE) "});
    SetSQL(DeleteQuery(),
           {"update HL7CX", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
    SetSQL(FindQuery(), {"SELECT GUID_KEY FROM HL7CX", "WHERE", "DELETE_DATE IS NULL",
                         "AND (PID_KEY = :PID_KEY)", "AND (CX_ID = :CX_ID)",
                         "AND (ASSIGNING_AUTHORITY = :AA)", "AND (ASSIGNING_FACILITY = :AF)",
                         "AND (IDENTIFIER_TYPE_CODE = :IDENTIFIER_TYPE_CODE)"});
    SetSQL(FKeysQuery,
           {"SELECT GUID_KEY FROM HL7CX", "WHERE", "DELETE_DATE IS NULL", "AND (CX_ID = :CX_ID)",
            "AND (IDENTIFIER_TYPE_CODE = :IDENTIFIER_TYPE_CODE)"});
    SetSQL(FPatientKeysQuery,
           {"SELECT GUID_KEY FROM HL7CX", "WHERE", "DELETE_DATE IS NULL", "AND (CX_ID = :CX_ID)",
            "AND (IDENTIFIER_TYPE_CODE = :IDENTIFIER_TYPE_CODE)", "AND (PID_KEY = :PID_KEY)"});
  }

  void AllCXKeys(const std::vector<std::string>& xpnKeys, std::vector<std::string>& keys) override {
    // No name rows, no identifiers: an empty list never widens to every row.
    if (xpnKeys.empty()) return;
    std::string list;
    for (const std::string& key : xpnKeys) {
      int32_t value = 0;
      if (!TryStrToInt(Trim(key), value))
        ExceptionFactory().RaiseError<EHL7ParameterError>(this, "Invalid XPN key: " + key);
      list += (list.empty() ? "" : ", ") + std::to_string(value);
    }
    SetSQL(FWorkQuery, {"SELECT GUID_KEY FROM HL7CX", "WHERE", "DELETE_DATE IS NULL",
                        "AND XPN_KEY IN (" + list + ")"});
    FWorkQuery.Open("THL7IBX_CXMan.AllCXKeys");
    const TQueryCloser closer(FWorkQuery);
    for (; FWorkQuery.NotEof(); FWorkQuery.Next())
      keys.push_back(FWorkQuery.GetField(0).AsString());
  }

  void CXKeysForID(const std::string& cxID, const std::string& typeCode,
                   std::vector<int32_t>& keys) override {
    FKeysQuery.ParamByName("CX_ID")->SetAsString(cxID);
    FKeysQuery.ParamByName("IDENTIFIER_TYPE_CODE")->SetAsString(typeCode);
    AppendKeys(FKeysQuery, "THL7IBX_CXMan.CXKeysForID", keys);
  }

  void CXKeysForPIDKey(int32_t pidKey, const std::string& cxID, const std::string& typeCode,
                       std::vector<int32_t>& keys) override {
    FPatientKeysQuery.ParamByName("CX_ID")->SetAsString(cxID);
    FPatientKeysQuery.ParamByName("IDENTIFIER_TYPE_CODE")->SetAsString(typeCode);
    FPatientKeysQuery.ParamByName("PID_KEY")->SetAsInteger(pidKey);
    AppendKeys(FPatientKeysQuery, "THL7IBX_CXMan.CXKeysForPIDKey", keys);
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FindQuery().InternalPrepare();
    FKeysQuery.InternalPrepare();
  }

  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    auto& cx = dynamic_cast<TServerCX&>(dataset);
    BindIntegers(FindQuery(), cx, {"PID_KEY"});
    BindTexts(FindQuery(), cx, {"CX_ID", "IDENTIFIER_TYPE_CODE"});
    FindQuery().ParamByName("AA")->SetAsInteger(cx.FieldInteger("ASSIGNING_AUTHORITY"));
    FindQuery().ParamByName("AF")->SetAsInteger(cx.FieldInteger("ASSIGNING_FACILITY"));
    if (const int32_t found = FirstKey(FindQuery(), "THL7IBX_CXMan.FindExactCXMatch"); found != -1)
      return found;
    CountDataChange();
    const int32_t key = NewDBObjectID();
    InsertQuery().ParamByName("GUID_KEY")->SetAsInteger(key);
    InsertQuery().ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    BindIntegers(InsertQuery(), cx,
                 {"PID_KEY", "XPN_KEY", "ASSIGNING_AUTHORITY", "ASSIGNING_FACILITY"});
    BindTexts(InsertQuery(), cx, {"CX_ID", "IDENTIFIER_TYPE_CODE"});
    InsertQuery().ExecSQL("THL7IBX_CXMan.SaveCX");
    return key;
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    RetrieveByKey(dataset, key, "THL7IBX_CXMan.RetrieveObject", true);
  }

 private:
  TkxSQLQuery& FKeysQuery = NewQuery();
  TkxSQLQuery& FPatientKeysQuery = NewQuery();
  TkxSQLQuery& FWorkQuery = NewQuery();
};

// ---------------------------------------------------------------------------
// Message headers

class THL7IBX_MSHMan : public THL7_IBX_DM, public virtual IMSHDataQuery {
 public:
  explicit THL7IBX_MSHMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7MSH") {
    const bool receiving = DBVersion() > 76;
    SetSQL(
        InsertQuery(),
        {"insert into HL7MSH ", "(GUID_KEY, CREATE_DATE, XPN_KEY, PGP_KEY, ARCHIVE_FILENAME,",
         "SENDING_FACILITY, MESSAGE_DATE, MESSAGE_TYPE, TRIGGER_EVENT,",
         receiving ? "VERSION_ID, SEQUENCE_NUMBER, MSG_CONTROL_ID, MSG_PARENT_ID, ACK_CODE, "
                     "RECEIVING_FACILITY)"
                   : "VERSION_ID, SEQUENCE_NUMBER, MSG_CONTROL_ID, MSG_PARENT_ID, ACK_CODE)",
         "VALUES", "(:GUID_KEY, :CREATE_DATE, :XPN_KEY, :PGP_KEY, :ARCHIVE_FILENAME,",
         ":SENDING_FACILITY, :MESSAGE_DATE, :MESSAGE_TYPE, :TRIGGER_EVENT,",
         receiving ? ":VERSION_ID, :SEQUENCE_NUMBER, :MSG_CONTROL_ID, :MSG_PARENT_ID, "
                     ":ACK_CODE, :RECEIVING_FACILITY)"
                   : ":VERSION_ID, :SEQUENCE_NUMBER, :MSG_CONTROL_ID, :MSG_PARENT_ID, :ACK_CODE)"});
    SetSQL(RetrieveQuery(), {"SELECT * ", "FROM HL7MSH", "WHERE ( GUID_KEY = :GUID_KEY)"});
    SetSQL(DeleteQuery(),
           {"update HL7MSH", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
    SetSQL(
        FHitsInsert,
        {"INSERT INTO HL7HITS ",
         "(CREATE_DATE, USERNAME_KEY, APPLICATION_HD_KEY, MESSAGE_TYPE, TRIGGER_EVENT)", "VALUES",
         "(:CREATE_DATE, :USERNAME_KEY, :APPLICATION_HD_KEY, :MESSAGE_TYPE, :TRIGGER_EVENT)"});
  }

  int32_t CreateReleaseMSHRecord(int32_t sourceKey, int32_t keyNameKey,
                                 const std::string& messageDate) override {
    SetSQL(FWorkQuery, {"SELECT HL7MSH.XPN_KEY, HL7MSH.ARCHIVE_FILENAME, HL7MSH.SENDING_FACILITY,",
                        "       HL7MSH.MESSAGE_TYPE, HL7MSH.TRIGGER_EVENT,",
                        "       HL7MSH.VERSION_ID, HL7MSH.SEQUENCE_NUMBER, HL7MSH.MSG_CONTROL_ID,",
                        "       HL7MSH.MSG_PARENT_ID, HL7MSH.ACK_CODE", "       FROM HL7MSH",
                        "WHERE HL7MSH.GUID_KEY = :SOURCE_KEY"});
    FWorkQuery.ParamByName("SOURCE_KEY")->SetAsInteger(sourceKey);
    FWorkQuery.Open("THL7IBX_MSHMan.CreateReleaseMSHRecord");
    const TQueryCloser closer(FWorkQuery);
    // A copy of nothing would hand out a key that names no header.
    if (!FWorkQuery.NotEof())
      ExceptionFactory().RaiseError<EHL7ParameterError>(
          this, "No message header " + std::to_string(sourceKey) + " to release");
    const int32_t key = NewDBObjectID();
    auto text = [this](const char* name) { return FWorkQuery.FieldByName(name)->AsTrimmedText(); };
    SetInsert(key, FWorkQuery.FieldByName("XPN_KEY")->AsInteger(), keyNameKey,
              text("ARCHIVE_FILENAME"), FWorkQuery.FieldByName("SENDING_FACILITY")->AsInteger(),
              messageDate, text("MESSAGE_TYPE"), text("TRIGGER_EVENT"), text("VERSION_ID"),
              FWorkQuery.FieldByName("SEQUENCE_NUMBER")->AsInteger(), text("MSG_CONTROL_ID"),
              text("MSG_PARENT_ID"), text("ACK_CODE"));
    if (DBVersion() > 76) InsertQuery().ParamByName("RECEIVING_FACILITY")->SetIsNull(true);
    InsertQuery().ExecSQL("THL7IBX_MSHMan.CreateReleaseMSHRecord");
    return key;
  }

  void LogHits(const THitHeader& header) override {
    if (!settings::SaveHL7Hits()) return;
    if (!header.SendingApplication) throw EAssertionFailed("LogHits needs the sending application");
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    if (!hd) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    FHitsInsert.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FHitsInsert.ParamByName("USERNAME_KEY")->SetAsInteger(SenderKeyNameKey());
    FHitsInsert.ParamByName("APPLICATION_HD_KEY")
        ->SetAsInteger(hd->SaveHL7HD(*header.SendingApplication));
    FHitsInsert.ParamByName("MESSAGE_TYPE")->SetAsString(header.MessageType);
    FHitsInsert.ParamByName("TRIGGER_EVENT")->SetAsString(header.TriggerEvent);
    FHitsInsert.ExecSQL("THL7IBX_MSHMan.LogHits");
  }

  int32_t FindMSHForACKByControl_ID(const std::string& controlID, IHL7HD& acknowledgingFacility,
                                    bool& found) override {
    found = false;
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    int32_t facilityKey = -1;
    // An acknowledgement from a facility the store never saw answers nothing of ours.
    if (!hd || !hd->HDKey(acknowledgingFacility, facilityKey)) return 0;
    SetSQL(
        FWorkQuery,
        {"SELECT HL7MSH.GUID_KEY FROM HL7MSH", "WHERE", "HL7MSH.MSG_CONTROL_ID = :CONTROL_ID",
         "AND", "HL7MSH.SENDING_FACILITY IN (SELECT AssignerID FROM ASSIGNER WHERE Priority = 1)",
         "AND", "HL7MSH.RECEIVING_FACILITY = :DESTINATION"});
    FWorkQuery.ParamByName("CONTROL_ID")->SetAsString(controlID);
    FWorkQuery.ParamByName("DESTINATION")->SetAsInteger(facilityKey);
    FWorkQuery.Open("THL7IBX_MSHMan.FindMSHForACKByControl_ID");
    const TQueryCloser closer(FWorkQuery);
    found = FWorkQuery.NotEof();
    return found ? FWorkQuery.GetField(0).AsInteger() : 0;
  }

  bool MSH_Key_From_ControlID(const std::string& controlID, const std::string& messageType,
                              std::vector<int32_t>& keys,
                              const std::string& triggerEvent) override {
    std::vector<std::string> lines = {"SELECT HL7MSH.GUID_KEY", "FROM HL7MSH", "WHERE",
                                      "HL7MSH.MSG_CONTROL_ID = :CONTROL_ID", "AND"};
    if (!messageType.empty())
      lines.insert(lines.end(), {"HL7MSH.MESSAGE_TYPE = :MESSAGE_TYPE", "AND"});
    if (!triggerEvent.empty())
      lines.insert(lines.end(), {"HL7MSH.TRIGGER_EVENT = :TRIGGER_EVENT", "AND"});
    lines.push_back("HL7MSH.DELETE_DATE IS NULL");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    FWorkQuery.SQL().SetText(text);
    FWorkQuery.ParamByName("CONTROL_ID")->SetAsString(controlID);
    if (!messageType.empty()) FWorkQuery.ParamByName("MESSAGE_TYPE")->SetAsString(messageType);
    if (!triggerEvent.empty()) FWorkQuery.ParamByName("TRIGGER_EVENT")->SetAsString(triggerEvent);
    FWorkQuery.Open("THL7IBX_MSHMan.MSH_Key_From_ControlID");
    const TQueryCloser closer(FWorkQuery);
    bool any = false;
    for (; FWorkQuery.NotEof(); FWorkQuery.Next()) {
      keys.push_back(FWorkQuery.GetField(0).AsInteger());
      any = true;
    }
    return any;
  }

  void GetHitStats(const std::string& from, const std::string& to, ITabularResponse& response,
                   int32_t maxRows, const std::string& triggerEvent, const std::string& messageType,
                   const std::string& keyNamePrefix) override {
    RequireAccess(Security().EditServerConfiguration());
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    if (!hd) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    std::vector<std::string> lines = {"SELECT DISTINCT",
                                      "  HL7PGPKEY.PGP_KEY_NAME as PGP_Key_name,",
                                      "  HL7HITS.CREATE_DATE as Message_date,",
                                      "  HL7HD.GUID_KEY as Application_KEY,",
                                      "  HL7HITS.MESSAGE_TYPE as Message_Type,",
                                      "  HL7HITS.TRIGGER_EVENT as Trigger_Event",
                                      "From",
                                      "  HL7HITS",
                                      "  inner join HL7PGPKEY",
                                      "  ON HL7HITS.USERNAME_KEY = HL7PGPKEY.GUID_KEY",
                                      "  inner join HL7HD",
                                      "  ON HL7HITS.APPLICATION_HD_KEY = HL7HD.GUID_KEY",
                                      "WHERE",
                                      "HL7HITS.GUID_KEY <> 0"};
    if (!keyNamePrefix.empty())
      lines.push_back("AND HL7PGPKEY.PGP_KEY_NAME LIKE :KEY_NAME ESCAPE '\\'");
    if (!messageType.empty()) lines.push_back("AND HL7HITS.MESSAGE_TYPE = :MESSAGE_TYPE");
    if (!triggerEvent.empty()) lines.push_back("AND HL7HITS.TRIGGER_EVENT = :TRIGGER_EVENT");
    AddPeriod(lines, from, to);
    lines.insert(lines.end(), {"Order By", "  HL7HITS.CREATE_DATE"});
    SetSQL(FWorkQuery, lines);
    if (!keyNamePrefix.empty())
      FWorkQuery.ParamByName("KEY_NAME")->SetAsString(PrefixPattern(keyNamePrefix));
    if (!messageType.empty()) FWorkQuery.ParamByName("MESSAGE_TYPE")->SetAsString(messageType);
    if (!triggerEvent.empty()) FWorkQuery.ParamByName("TRIGGER_EVENT")->SetAsString(triggerEvent);
    BindPeriod(from, to);
    response.SetColumns({{"PGP Key name", "", 0},
                         {"Message date/time", "TS", 0},
                         {"Application", "", 0},
                         {"Message Type", "", 0},
                         {"Trigger Event", "", 0}});
    FWorkQuery.Open("THL7IBX_MSHMan.GetHitStats");
    const TQueryCloser closer(FWorkQuery);
    for (int32_t rows = 0; FWorkQuery.NotEof() && rows < maxRows; FWorkQuery.Next(), ++rows)
      response.AddRdtRow({FWorkQuery.GetField(0).AsTrimmedText(),
                          DateTimeToHL7TS(5, false, FWorkQuery.GetField(1).AsDateTime()),
                          hd->HDDisplayName(FWorkQuery.GetField(2).AsInteger()),
                          FWorkQuery.GetField(3).AsTrimmedText(),
                          FWorkQuery.GetField(4).AsTrimmedText()});
  }

  void GetHitSummary(const std::string& from, const std::string& to,
                     ITabularResponse& response) override {
    // Who sent how much is the same knowledge as the hit list: the same right.
    RequireAccess(Security().EditServerConfiguration());
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    const auto util = FindQueryInterface<IUtilDataQuery>("HL7UTIL");
    if (!hd) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    if (!util) throw EDatamanagerNotFound("Unknown Datamanager \"HL7UTIL\"");
    std::vector<std::string> lines = {
        "SELECT HL7HITS.USERNAME_KEY, count(HL7HITS.USERNAME_KEY),",
        "APPLICATION_HD_KEY, MESSAGE_TYPE, TRIGGER_EVENT FROM HL7HITS", "WHERE ",
        "HL7HITS.GUID_KEY <> 0 "};
    AddPeriod(lines, from, to);
    lines.push_back("GROUP BY USERNAME_KEY, APPLICATION_HD_KEY, MESSAGE_TYPE, TRIGGER_EVENT");
    SetSQL(FWorkQuery, lines);
    BindPeriod(from, to);
    response.SetColumns({{"PGP Key name", "", 0},
                         {"Hit Count", "NM", 0},
                         {"Application", "", 0},
                         {"Message Type", "", 0},
                         {"Trigger Event", "", 0}});
    FWorkQuery.Open("THL7IBX_MSHMan.GetHitSummary");
    const TQueryCloser closer(FWorkQuery);
    for (; FWorkQuery.NotEof(); FWorkQuery.Next()) {
      std::string keyName;
      util->PGPKeyNameFromDBKey(FWorkQuery.GetField(0).AsInteger(), keyName);
      response.AddRdtRow({keyName, FWorkQuery.GetField(1).AsTrimmedText(),
                          hd->HDDisplayName(FWorkQuery.GetField(2).AsInteger()),
                          FWorkQuery.GetField(3).AsTrimmedText(),
                          FWorkQuery.GetField(4).AsTrimmedText()});
    }
  }

  std::string GetLastHitTS(const std::string& keyName, const std::string& messageType,
                           const std::string& triggerEvent) override {
    const auto util = FindQueryInterface<IUtilDataQuery>("HL7UTIL");
    if (!util) throw EDatamanagerNotFound("Unknown Datamanager \"HL7UTIL\"");
    int32_t key = 0;
    if (!util->FindEncryptionKey(keyName, key)) return {};
    std::vector<std::string> lines = {"SELECT MAX (CREATE_DATE)",
                                      "From",
                                      "  HL7HITS",
                                      "WHERE",
                                      "HL7HITS.GUID_KEY <> 0",
                                      "AND HL7HITS.USERNAME_KEY = :USERNAME_KEY"};
    if (!messageType.empty()) lines.push_back("AND HL7HITS.MESSAGE_TYPE = :MESSAGE_TYPE");
    if (!triggerEvent.empty()) lines.push_back("AND HL7HITS.TRIGGER_EVENT = :TRIGGER_EVENT");
    SetSQL(FWorkQuery, lines);
    FWorkQuery.ParamByName("USERNAME_KEY")->SetAsInteger(key);
    if (!messageType.empty()) FWorkQuery.ParamByName("MESSAGE_TYPE")->SetAsString(messageType);
    if (!triggerEvent.empty()) FWorkQuery.ParamByName("TRIGGER_EVENT")->SetAsString(triggerEvent);
    FWorkQuery.Open("THL7IBX_MSHMan.GetLastHitTS");
    const TQueryCloser closer(FWorkQuery);
    // No hit yet is no time at all, not the date scale's day zero.
    if (!FWorkQuery.NotEof() || FWorkQuery.GetField(0).IsNull()) return {};
    return DateTimeToHL7TS(5, false, FWorkQuery.GetField(0).AsDateTime());
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FHitsInsert.InternalPrepare();
  }

  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    auto& msh = dynamic_cast<TServerMSH&>(dataset);
    const int32_t keyNameKey = SenderKeyNameKey();
    CountDataChange();
    const int32_t key = NewDBObjectID();
    int32_t sequence = 0;
    if (!TryStrToInt(msh.FieldText("SEQUENCE_NUMBER"), sequence)) sequence = 0;
    SetInsert(key, msh.FieldInteger("XPN_KEY"), keyNameKey, msh.FieldText("ARCHIVE_FILENAME"),
              msh.FieldInteger("SENDING_FACILITY_KEY"), msh.FieldText("MESSAGE_DATE"),
              msh.FieldText("MESSAGE_TYPE"), msh.FieldText("TRIGGER_EVENT"),
              msh.FieldText("VERSION_ID"), sequence, msh.FieldText("MSG_CONTROL_ID"),
              msh.FieldText("MSA_CONTROL_ID"), msh.FieldText("MSA_ACK_CODE"));
    if (DBVersion() > 76)
      InsertQuery()
          .ParamByName("RECEIVING_FACILITY")
          ->SetAsInteger(msh.FieldInteger("RECEIVING_FACILITY_KEY"));
    InsertQuery().ExecSQL("THL7IBX_MSHMan.SaveObject");
    return key;
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    RetrieveByKey(dataset, key, "THL7IBX_MSHMan.RetrieveObject", false);
  }

 private:
  // The HL7PGPKEY key of the user or server the message came from.
  int32_t SenderKeyNameKey() {
    THL7Security& security = Security();
    const auto util = FindQueryInterface<IUtilDataQuery>("HL7UTIL");
    if (!util) throw EDatamanagerNotFound("Unknown Datamanager \"HL7UTIL\"");
    return util->SavePGPKeyName(security.UserName(), security.KeyType());
  }

  void SetInsert(int32_t key, int32_t xpnKey, int32_t keyNameKey, const std::string& archive,
                 int32_t sendingFacility, const std::string& messageDate,
                 const std::string& messageType, const std::string& triggerEvent,
                 const std::string& versionID, int32_t sequence, const std::string& controlID,
                 const std::string& parentID, const std::string& ackCode) {
    TkxSQLQuery& q = InsertQuery();
    q.ParamByName("GUID_KEY")->SetAsInteger(key);
    q.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    q.ParamByName("XPN_KEY")->SetAsInteger(xpnKey);
    q.ParamByName("PGP_KEY")->SetAsInteger(keyNameKey);
    q.ParamByName("ARCHIVE_FILENAME")->SetAsString(archive);
    q.ParamByName("SENDING_FACILITY")->SetAsInteger(sendingFacility);
    q.ParamByName("MESSAGE_DATE")->SetAsString(messageDate);
    q.ParamByName("MESSAGE_TYPE")->SetAsString(messageType);
    q.ParamByName("TRIGGER_EVENT")->SetAsString(triggerEvent);
    q.ParamByName("VERSION_ID")->SetAsString(versionID);
    q.ParamByName("SEQUENCE_NUMBER")->SetAsInteger(sequence);
    q.ParamByName("MSG_CONTROL_ID")->SetAsString(controlID);
    q.ParamByName("MSG_PARENT_ID")->SetAsString(parentID);
    q.ParamByName("ACK_CODE")->SetAsString(ackCode);
  }

  // The period of a report as bound times; an HL7 time that cannot be read
  // is refused rather than ignored.
  static void AddPeriod(std::vector<std::string>& lines, const std::string& from,
                        const std::string& to) {
    if (!from.empty()) lines.push_back("AND HL7HITS.CREATE_DATE >= :FROM_DATE");
    if (!to.empty()) lines.push_back("AND HL7HITS.CREATE_DATE <= :TO_DATE");
  }
  void BindPeriod(const std::string& from, const std::string& to) {
    auto bind = [this](const char* name, const std::string& text) {
      if (text.empty()) return;
      TDateTime value = 0;
      if (!TryHL7TSToDateTime(text, value))
        ExceptionFactory().RaiseError<EHL7ParameterError>(this,
                                                          "Invalid HL7 time \"" + text + "\"");
      FWorkQuery.ParamByName(name)->SetAsDateTime(value);
    };
    bind("FROM_DATE", from);
    bind("TO_DATE", to);
  }

  TkxSQLQuery& FHitsInsert = NewQuery();
  TkxSQLQuery& FWorkQuery = NewQuery();
};

// "(k1, k2, ...)" of the keys, each once; the caller makes sure there is one.
std::string IntegerList(const std::vector<int32_t>& keys) {
  std::string text;
  std::vector<int32_t> seen;
  for (const int32_t key : keys) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    text += (text.empty() ? "(" : ", ") + std::to_string(key);
  }
  return text + ")";
}

// ---------------------------------------------------------------------------
// Coded values of stored rows

class THL7IBX_ISMan : public THL7_IBX_DM, public virtual IISDataQuery {
 public:
  explicit THL7IBX_ISMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7IS") {
    SetSQL(
        InsertQuery(),
        {"insert into HL7IS ", "(GUID_KEY, LINK_KEY,", "LINK_SECTION, ASSIGNING_FACILITY, IS_CODE)",
         "VALUES (:GUID_KEY, :LINK_KEY, ", ":LINK_SECTION, :ASSIGNING_FACILITY, :IS_CODE)"});
    SetSQL(FindQuery(),
           {"SELECT GUID_KEY FROM HL7IS", "WHERE ", "(DELETE_DATE IS NULL) ",
            "AND (LINK_KEY = :LINK_KEY)", "AND (LINK_SECTION = :LINK_SECTION)",
            "AND (ASSIGNING_FACILITY = :ASSIGNING_FACILITY)", "AND (IS_CODE = :IS_CODE)"});
    SetSQL(DeleteQuery(),
           {"update HL7IS", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
  }

  int32_t RetrieveIS(THL7SrvDataSet& dataset, const std::vector<int32_t>& linkKeys, bool distinct,
                     const std::string& section) override {
    if (linkKeys.empty()) return 0;
    TkxSQLQuery& query = RetrieveQuery();
    SetSQL(query,
           {"SELECT * FROM HL7IS WHERE", "DELETE_DATE IS NULL", "AND LINK_SECTION = :LINK_SECTION",
            "AND LINK_KEY IN " + IntegerList(linkKeys), "ORDER BY ASSIGNING_FACILITY"});
    query.ParamByName("LINK_SECTION")->SetAsString(section);
    query.Open("THL7IBX_ISMan.RetrieveIS");
    const TQueryCloser closer(query);
    if (!query.NotEof()) return 0;
    if (!distinct) {
      dataset.LoadFromQuery(query, false);
      return 1;
    }
    std::vector<std::string> codes;
    for (; query.NotEof(); query.Next()) {
      const std::string code = UpperCase(query.FieldByName("IS_CODE")->AsString());
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
      codes.push_back(code);
      dataset.LoadFromQuery(query, false);
    }
    return static_cast<int32_t>(codes.size());
  }

  void Delete_Other_IS_Values(const std::vector<int32_t>& keep, int32_t linkKey,
                              int32_t facilityKey) override {
    if (keep.empty()) return;
    DeleteOthers("AND LINK_KEY = " + std::to_string(linkKey), keep, facilityKey);
  }

  void Delete_Other_IS_Values(const std::vector<int32_t>& keep,
                              const std::vector<int32_t>& linkKeys, int32_t facilityKey,
                              bool deleteAll) override {
    // No owners, or nothing said about what stays: nothing goes.
    if (linkKeys.empty() || (keep.empty() && !deleteAll)) return;
    DeleteOthers("AND LINK_KEY IN " + IntegerList(linkKeys), keep, facilityKey);
  }

 protected:
  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    BindIS(FindQuery(), dataset);
    if (const int32_t found = FirstKey(FindQuery(), "THL7IBX_ISMan.FindIS"); found != -1)
      return found;
    CountDataChange();
    const int32_t key = NewDBObjectID();
    InsertQuery().ParamByName("GUID_KEY")->SetAsInteger(key);
    BindIS(InsertQuery(), dataset);
    InsertQuery().ExecSQL("THL7IBX_ISMan.SaveIS");
    return key;
  }

  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EHL7Exception("Should not access via this ISMan.RetrieveObject");
  }

 private:
  static void BindIS(TkxSQLQuery& query, const THL7SrvDataSet& dataset) {
    BindIntegers(query, dataset, {"LINK_KEY", "ASSIGNING_FACILITY"});
    BindTexts(query, dataset, {"LINK_SECTION", "IS_CODE"});
  }

  void DeleteOthers(const std::string& owners, const std::vector<int32_t>& keep,
                    int32_t facilityKey) {
    std::string text =
        "UPDATE HL7IS\nSET DELETE_DATE = :DELETE_DATE\nWHERE\nDELETE_DATE IS NULL\n" + owners +
        "\n";
    if (!keep.empty()) text += "AND NOT (GUID_KEY IN " + IntegerList(keep) + ")\n";
    if (facilityKey != 0) text += "AND ASSIGNING_FACILITY = " + std::to_string(facilityKey) + "\n";
    FWorkQuery.SQL().SetText(text);
    FWorkQuery.ParamByName("DELETE_DATE")->SetAsDateTime(Now());
    FWorkQuery.ExecSQL("THL7IBX_ISMan.Delete_Other_IS_Values");
  }

  TkxSQLQuery& FWorkQuery = NewQuery();
};

// ---------------------------------------------------------------------------
// Entity identifiers: the authority part lives in HL7HD

class THL7IBX_EIMan : public THL7_IBX_DM, public virtual IEIDataQuery {
 public:
  explicit THL7IBX_EIMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7EI") {
    SetSQL(RetrieveQuery(), {"SELECT * ", "FROM HL7HD", "WHERE ( GUID_KEY = :GUID_KEY)"});
    SetSQL(DeleteQuery(),
           {"update HL7HD", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
    FindQuery().SQL().SetText(LiveHDFind);
    SetSQL(FEIByParts,
           {"SELECT HL7EI.GUID_KEY", "FROM HL7HD", "  JOIN HL7EI",
            "    ON HL7EI.ENTITYIDENTIFIER = :ENTITYIDENTIFIER",
            "    AND HL7EI.HD_KEY = HL7HD.GUID_KEY", "    AND HL7HD.NAMESPACE_ID = :NAMESPACE_ID",
            "    AND HL7HD.UNIVERSAL_ID = :UNIVERSAL_ID",
            "    AND HL7HD.UNIVERSAL_ID_TYPE = :UNIVERSAL_ID_TYPE",
            "    AND HL7HD.DELETE_DATE IS NULL"});
    SetSQL(FEIFind, {"SELECT GUID_KEY", "FROM HL7EI", "WHERE ENTITYIDENTIFIER = :EntityIdentifier",
                     "  AND HD_KEY = :HDKey"});
    SetSQL(FEIInsert, {"INSERT INTO HL7EI", "(GUID_KEY, ENTITYIDENTIFIER, HD_KEY)", "VALUES",
                       "(:GUID_KEY, :EntityIdentifier, :HD_KEY)"});
  }

  int32_t FindEIKeyFromValues(const std::string& universalID, const std::string& universalIDType,
                              const std::string& nameSpaceID) override {
    return FindHD(nameSpaceID, universalID, universalIDType, "THL7IBX_EIMan.FindEIKeyFromValues");
  }

  int32_t FindEIKeyFromEI(IHL7HD& hd) override {
    return FindHD(hd.GetNameSpaceID(), hd.GetUniversalID(), hd.GetUniversalIDType(),
                  "THL7IBX_EIMan.FindEIKeyFromEI");
  }

  int32_t FindHDKeyFromCE(IHL7CE& ce) override {
    return FindHD(ce.GetAlternateText(), ce.GetAlternateIdentifier(),
                  ce.GetNameOfAlternateCodingSystem(), "THL7IBX_EIMan.FindHDKeyFromCE");
  }

  int32_t FindEIKey(const std::string& entityIdentifier, IHL7HD& hd) override {
    FEIByParts.ParamByName("ENTITYIDENTIFIER")->SetAsString(entityIdentifier);
    FEIByParts.ParamByName("NAMESPACE_ID")->SetAsString(hd.GetNameSpaceID());
    FEIByParts.ParamByName("UNIVERSAL_ID")->SetAsString(hd.GetUniversalID());
    FEIByParts.ParamByName("UNIVERSAL_ID_TYPE")->SetAsString(hd.GetUniversalIDType());
    return FirstKey(FEIByParts, "THL7IBX_EIMan.FindEIKeyFromEI");
  }

  int32_t SaveEIInHL7EI(const std::string& entityIdentifier, IHL7HD& hd) override {
    const auto hdManager = FindQueryInterface<IHDDataQuery>("HL7HD");
    if (!hdManager) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    const int32_t hdKey = hdManager->SaveHL7HD(hd);
    FEIFind.ParamByName("EntityIdentifier")->SetAsString(entityIdentifier);
    FEIFind.ParamByName("HDKey")->SetAsInteger(hdKey);
    if (const int32_t found = FirstKey(FEIFind, "THL7IBX_EIMan.SaveEIInHL7EI-1"); found != -1)
      return found;
    CountDataChange();
    const int32_t key = NewDBObjectID();
    FEIInsert.ParamByName("GUID_KEY")->SetAsInteger(key);
    FEIInsert.ParamByName("EntityIdentifier")->SetAsString(entityIdentifier);
    FEIInsert.ParamByName("HD_KEY")->SetAsInteger(hdKey);
    FEIInsert.ExecSQL("THL7IBX_EIMan.SaveEIInHL7EI-2");
    return key;
  }

  bool EIFromPrimaryKey(int32_t key, std::string& entityIdentifier, IHL7HDPtr& hd) override {
    entityIdentifier.clear();
    hd = TkxInterfacedObject::Create<TDefaultHD>();
    SetSQL(FWorkQuery, {"SELECT HL7EI.ENTITYIDENTIFIER, HL7HD.NAMESPACE_ID, HL7HD.UNIVERSAL_ID, "
                        "HL7HD.UNIVERSAL_ID_TYPE",
                        "FROM HL7EI", "JOIN HL7HD ON HL7EI.HD_KEY = HL7HD.GUID_KEY",
                        "WHERE HL7EI.GUID_KEY = :GUID_KEY"});
    FWorkQuery.ParamByName("GUID_KEY")->SetAsInteger(key);
    FWorkQuery.Open("THL7IBX_EIMan.EIFromPrimaryKey");
    const TQueryCloser closer(FWorkQuery);
    if (!FWorkQuery.NotEof()) return false;
    entityIdentifier = FWorkQuery.GetField(0).AsString();
    hd->SetNameSpaceID(FWorkQuery.GetField(1).AsString());
    hd->SetUniversalID(FWorkQuery.GetField(2).AsString());
    hd->SetUniversalIDType(FWorkQuery.GetField(3).AsString());
    return true;
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FindQuery().InternalPrepare();
    FEIByParts.InternalPrepare();
  }

  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    const int32_t key = FindHD(dataset.FieldText("NAMESPACE_ID"), dataset.FieldText("UNIVERSAL_ID"),
                               dataset.FieldText("UNIVERSAL_ID_TYPE"), "THL7IBX_EIMan.FindHD");
    if (key != -1) return key;
    const auto hd = FindQueryInterface<IHDDataQuery>("HL7HD");
    if (!hd) throw EDatamanagerNotFound("Unknown Datamanager \"HL7HD\"");
    TDefaultHD value(dataset.FieldText("NAMESPACE_ID"), dataset.FieldText("UNIVERSAL_ID"),
                     dataset.FieldText("UNIVERSAL_ID_TYPE"));
    return hd->SaveHL7HD(value);
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    RetrieveByKey(dataset, key, "THL7IBX_EIMan.RetrieveObject", false);
  }

 private:
  int32_t FindHD(const std::string& nameSpace, const std::string& universalID,
                 const std::string& universalIDType, const std::string& tag) {
    return FindLiveHD(FindQuery(), nameSpace, universalID, universalIDType, tag);
  }

  TkxSQLQuery& FEIByParts = NewQuery();
  TkxSQLQuery& FEIFind = NewQuery();
  TkxSQLQuery& FEIInsert = NewQuery();
  TkxSQLQuery& FWorkQuery = NewQuery();
};

// ---------------------------------------------------------------------------
// Stored visit and common-order segments of results

// The segment text of the first row of the opened read; false for none.
bool FirstSegment(TkxSQLQuery& read, int32_t obrKey, const std::string& tag,
                  std::string& segmentText) {
  segmentText.clear();
  if (obrKey <= 0) return false;
  read.ParamByName("OBR_KEY")->SetAsInteger(obrKey);
  read.Open(tag);
  const TQueryCloser closer(read);
  if (!read.NotEof()) return false;
  segmentText = Trim(read.GetField(0).AsText());
  return true;
}

class THL7IBX_PV1Man : public THL7_IBX_DM, public virtual IPV1DataQuery {
 public:
  explicit THL7IBX_PV1Man(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7PV1") {
    SetSQL(FRead, {"SELECT SEGMENT_STRING", "FROM HL7PV1ORU", "WHERE (OBR_KEY = :OBR_KEY) ",
                   "AND DELETE_DATE IS NULL", "ORDER BY GUID_KEY DESC"});
    SetSQL(FInsert, {"insert into HL7PV1ORU ",
                     "(GUID_KEY, CREATE_DATE, MSH_KEY, XPN_KEY, OBR_KEY, SEGMENT_STRING,",
                     "TARGET_DOCTOR_KEY)", " VALUES ",
                     "(:GUID_KEY, :CREATE_DATE, :MSH_KEY, :XPN_KEY, :OBR_KEY, :SEGMENT_STRING,",
                     ":TARGET_DOCTOR_KEY)"});
    SetSQL(FFind, {"SELECT GUID_KEY FROM HL7PV1ORU", "WHERE ", "DELETE_DATE IS NULL",
                   "AND (OBR_KEY = :OBR_KEY)", "AND (TARGET_DOCTOR_KEY = :TARGET_DOCTOR_KEY)"});
    SetSQL(FCopyFind, {"SELECT GUID_KEY FROM HL7COPIESTO", "WHERE", "DELETE_DATE IS NULL",
                       "AND (OBR_KEY = :OBR_KEY)", "AND (TARGET_DOCTOR_KEY = :TARGET_DOCTOR_KEY)"});
    SetSQL(FCopyInsert, {"insert into HL7COPIESTO ",
                         "(GUID_KEY, CREATE_DATE, OBR_KEY, XPN_KEY, TARGET_DOCTOR_KEY,",
                         "SENDING_AUTH_KEY, DELIVERED)", " VALUES ",
                         "(:GUID_KEY, :CREATE_DATE, :OBR_KEY, :XPN_KEY, :TARGET_DOCTOR_KEY,",
                         ":SENDING_AUTH_KEY, :DELIVERED)"});
  }

  int32_t StorePV1ORU(THL7SrvDataSet& dataset) override {
    auto& pv1 = dynamic_cast<TServerPV1&>(dataset);
    FFind.ParamByName("OBR_KEY")->SetAsInteger(pv1.FieldInteger("OBR_KEY"));
    FFind.ParamByName("TARGET_DOCTOR_KEY")->SetAsInteger(pv1.FieldInteger("CONSULT_DOCTOR_KEY"));
    if (const int32_t found = FirstKey(FFind, "THL7IBX_PV1Man.FindPV1ORUMatch"); found != -1)
      return found;
    CountDataChange();
    return InsertVisitCopy(pv1.FieldInteger("MSH_KEY"), pv1.FieldInteger("XPN_KEY"),
                           pv1.FieldText("SEGMENT_TEXT"), pv1.FieldInteger("CONSULT_DOCTOR_KEY"),
                           pv1.FieldInteger("OBR_KEY"), "THL7IBX_PV1Man.SavePV1ORU");
  }

  bool Retrieve_PV1_For_OBR(int32_t obrKey, std::string& segmentText) override {
    return FirstSegment(FRead, obrKey, "THL7IBX_PV1Man.Retrieve_PV1_For_OBR", segmentText);
  }

  int32_t FindCopyRecord(int32_t obrKey, int32_t targetDoctorKey) override {
    FCopyFind.ParamByName("OBR_KEY")->SetAsInteger(obrKey);
    FCopyFind.ParamByName("TARGET_DOCTOR_KEY")->SetAsInteger(targetDoctorKey);
    return FirstKey(FCopyFind, "THL7IBX_PV1Man.FindCopyRecord");
  }

  int32_t SaveCopyRecord(const TCopyRecord& copy) override {
    if (const int32_t found = FindCopyRecord(copy.OBRKey, copy.TargetDoctorKey); found != -1)
      return found;
    CountDataChange();
    const int32_t key = NewDBObjectID();
    FCopyInsert.ParamByName("GUID_KEY")->SetAsInteger(key);
    FCopyInsert.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FCopyInsert.ParamByName("OBR_KEY")->SetAsInteger(copy.OBRKey);
    FCopyInsert.ParamByName("XPN_KEY")->SetAsInteger(copy.XPNKey);
    FCopyInsert.ParamByName("TARGET_DOCTOR_KEY")->SetAsInteger(copy.TargetDoctorKey);
    FCopyInsert.ParamByName("SENDING_AUTH_KEY")->SetAsInteger(copy.SendingAuthorityKey);
    FCopyInsert.ParamByName("DELIVERED")->SetAsString(copy.Delivered ? "Y" : "N");
    FCopyInsert.ExecSQL("THL7IBX_PV1Man.SaveCopyRecord");
    return key;
  }

  int32_t SaveNewPV1CopyRecord(int32_t mshKey, int32_t xpnKey, const std::string& segmentText,
                               int32_t targetDoctorKey, int32_t obrKey) override {
    return InsertVisitCopy(mshKey, xpnKey, segmentText, targetDoctorKey, obrKey,
                           "THL7IBX_PV1Man.SaveNewPV1CopyRecord");
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FRead.InternalPrepare();
    FInsert.InternalPrepare();
    FFind.InternalPrepare();
    FCopyFind.InternalPrepare();
    FCopyInsert.InternalPrepare();
  }
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EAssertionFailed("These methods have not been implemented properly yet");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EAssertionFailed("THL7IBX_PV1Man.RetrieveObject should not be used");
  }

 private:
  int32_t InsertVisitCopy(int32_t mshKey, int32_t xpnKey, const std::string& segmentText,
                          int32_t targetDoctorKey, int32_t obrKey, const std::string& tag) {
    const int32_t key = NewDBObjectID();
    FInsert.ParamByName("GUID_KEY")->SetAsInteger(key);
    FInsert.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FInsert.ParamByName("MSH_KEY")->SetAsInteger(mshKey);
    FInsert.ParamByName("XPN_KEY")->SetAsInteger(xpnKey);
    FInsert.ParamByName("OBR_KEY")->SetAsInteger(obrKey);
    FInsert.ParamByName("SEGMENT_STRING")->SetAsBlobText(segmentText);
    FInsert.ParamByName("TARGET_DOCTOR_KEY")->SetAsInteger(targetDoctorKey);
    FInsert.ExecSQL(tag);
    return key;
  }

  TkxSQLQuery& FRead = NewQuery();
  TkxSQLQuery& FInsert = NewQuery();
  TkxSQLQuery& FFind = NewQuery();
  TkxSQLQuery& FCopyFind = NewQuery();
  TkxSQLQuery& FCopyInsert = NewQuery();
};

class THL7IBX_ORCMan : public THL7_IBX_DM, public virtual IORCDataQuery {
 public:
  explicit THL7IBX_ORCMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7ORC") {
    // A deleted common order is no longer part of its result.
    SetSQL(FRead, {"SELECT SEGMENT_STRING", "FROM HL7ORCORU", "WHERE (OBR_KEY = :OBR_KEY) ",
                   "AND DELETE_DATE IS NULL", "ORDER BY GUID_KEY"});
    SetSQL(FInsert, {"INSERT INTO HL7ORCORU ", "(GUID_KEY, CREATE_DATE, OBR_KEY, SEGMENT_STRING)",
                     "VALUES", "(:GUID_KEY, :CREATE_DATE, :OBR_KEY, :SEGMENT_STRING)"});
    SetSQL(FFind, {"SELECT GUID_KEY FROM HL7ORCORU", "WHERE ", "DELETE_DATE IS NULL",
                   "AND (OBR_KEY = :OBR_KEY)"});
    SetSQL(DeleteQuery(),
           {"update HL7ORCORU", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
  }

  int32_t StoreORCORU(THL7SrvDataSet& dataset) override {
    auto& orc = dynamic_cast<TServerORC&>(dataset);
    FFind.ParamByName("OBR_KEY")->SetAsInteger(orc.FieldInteger("OBR_KEY"));
    if (const int32_t found = FirstKey(FFind, "THL7IBX_ORCMan.FindORCORUMatch"); found != -1)
      return found;
    CountDataChange();
    const int32_t key = NewDBObjectID();
    FInsert.ParamByName("GUID_KEY")->SetAsInteger(key);
    FInsert.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FInsert.ParamByName("OBR_KEY")->SetAsInteger(orc.FieldInteger("OBR_KEY"));
    FInsert.ParamByName("SEGMENT_STRING")->SetAsBlobText(orc.FieldText("SEGMENT_TEXT"));
    FInsert.ExecSQL("THL7IBX_ORCMan.SaveORCORU");
    return key;
  }

  bool Retrieve_ORC_For_OBR(int32_t obrKey, std::string& segmentText) override {
    return FirstSegment(FRead, obrKey, "THL7IBX_ORCMan.Retrieve_ORC_For_OBR", segmentText);
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FInsert.InternalPrepare();
    FFind.InternalPrepare();
  }
  int32_t SaveDataset(THL7SrvDataSet&) override {
    ExceptionFactory().RaiseError<EHL7ParameterError>(this,
                                                      "ORC segments are not saved this way now");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EAssertionFailed("THL7IBX_ORCMan.RetrieveObject should not be used");
  }

 private:
  TkxSQLQuery& FRead = NewQuery();
  TkxSQLQuery& FInsert = NewQuery();
  TkxSQLQuery& FFind = NewQuery();
};

}  // namespace

void RegisterMessageStoreManagers() {
  RegisterPatientManager();
  RegisterProviderManager();
  RegisterMasterTableManager();
  RegisterCodedElementManager();
  RegisterUtilManager();
  RegisterSecureMessageManagers();
  RegisterServerReportManager();
  RegisterStatsManager();
  RegisterDataManagerClasses({
      {"HL7HD",
       IHDDataQuery::IID,
       {"HL7HD", "ASSIGNER", "HL7DELIVERY_SETUP"},
       DataManagerMaker<THL7IBX_HDMan>()},
      {"HL7CX", ICXDataQuery::IID, {"HL7CX"}, DataManagerMaker<THL7IBX_CXMan>()},
      {"HL7IS", IISDataQuery::IID, {"HL7IS"}, DataManagerMaker<THL7IBX_ISMan>()},
      {"HL7EI", IEIDataQuery::IID, {"HL7EI", "HL7HD"}, DataManagerMaker<THL7IBX_EIMan>()},
      {"HL7PV1",
       IPV1DataQuery::IID,
       {"HL7PV1ORU", "HL7COPIESTO"},
       DataManagerMaker<THL7IBX_PV1Man>()},
      {"HL7ORC", IORCDataQuery::IID, {"HL7ORCORU"}, DataManagerMaker<THL7IBX_ORCMan>()},
      {"HL7MSH",
       IMSHDataQuery::IID,
       {"HL7MSH", "HL7HITS", "HL7PGPKEY"},
       DataManagerMaker<THL7IBX_MSHMan>()},
      // Named by the scheduling code; the scheduling managers supply it.
      {"HL7SCH", TGUID::Parse("{FAE29099-D919-4431-A084-55656E6F36C8}"), {}, nullptr},
  });
}

}  // namespace kx
