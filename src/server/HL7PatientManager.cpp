#include "server/HL7PatientManager.h"

#include <algorithm>

#include "core/data/IntegerList.h"
#include "core/digests/Digests.h"
#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "db/DBUtil.h"
#include "db/DbLog.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MessageIntf.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"
#include "users/HL7Security.h"

namespace kx {

namespace {

// The HL7 explicit null: a source clears a value with it.
constexpr const char* ExplicitNull = "\"\"";

void SetValueAt(IHL7Message& message, int32_t segment, int32_t field, int32_t component,
                int32_t subComponent, const std::string& value) {
  message.SetSegmentIndex(segment);
  message.SetHL7Field(field);
  message.SetHL7RepeatNo(1);
  message.SetHL7Component(component);
  message.SetHL7SubComponent(subComponent);
  message.SetValue(value);
}

// Writes the HD into the sub-components of one CX component.
void SetHDAt(IHL7Message& message, int32_t segment, int32_t field, int32_t component,
             const IHL7HDPtr& hd) {
  if (!hd) return;
  SetValueAt(message, segment, field, component, 1, hd->GetNameSpaceID());
  SetValueAt(message, segment, field, component, 2, hd->GetUniversalID());
  SetValueAt(message, segment, field, component, 3, hd->GetUniversalIDType());
}

// PID-2: the patient's key as this server's number for it.
void StampPatientNumber(IHL7Message& message, int32_t segment, int32_t pidKey) {
  SetValueAt(message, segment, 2, 1, 0, std::to_string(pidKey));
  SetHDAt(message, segment, 2, 4, GetHL7Registrar()->AssigningFacility());
  SetValueAt(message, segment, 2, 5, 0, "FI");
}

class THL7IBX_PIDMan : public THL7_IBX_DM, public virtual IPIDDataQuery {
 public:
  explicit THL7IBX_PIDMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7PID") {
    SetSQL(FLookupQuery,
           {"SELECT SEGMENT_STRING", "FROM HL7PID_LOOKUP", "WHERE (PID_KEY = :PID_KEY)"});
    SetSQL(FLookupDeleteQuery, {"DELETE FROM HL7PID_LOOKUP WHERE ", "PID_KEY = :PID_KEY"});
    SetSQL(FLookupInsertQuery,
           {"INSERT INTO HL7PID_LOOKUP ", "(PID_KEY, CREATE_DATE, SEGMENT_STRING)", "VALUES ",
            "(:PID_KEY, :CREATE_DATE, :SEGMENT_STRING)"});
    SetSQL(FSingleQuery, {"SELECT * FROM HL7PID_SINGLE(:ObjectID, :TS, null)"});
    SetSQL(FOriginalFindQuery,
           {"SELECT HL7PID_ORIGINAL.GUID_KEY, SEGMENT_STRING FROM HL7PID_ORIGINAL", "WHERE",
            "HL7PID_ORIGINAL.ZDL_HD_KEY = :ZDL_HD", "AND HL7PID_ORIGINAL.PID_HASH = :PIDHash"});
    SetSQL(FOriginalInsertQuery,
           {"INSERT INTO HL7PID_ORIGINAL",
            "(GUID_KEY, CREATE_DATE, ZDL_HD_KEY, PID_HASH, SEGMENT_STRING)", "VALUES",
            "(:GUID_KEY, :CREATE_DATE, :ZDL_HD_KEY, :PID_HASH, :SEGMENT_STRING)"});
    // A procedure that returns its count is read as a row.
    SetSQL(
        FStoreQuery,
        {"SELECT COLUMNSAFFECTED FROM HL7PID_STOREIT(", ":DATE_TIME ,", ":ASSIGNING_FACILITY ,",
         ":PID_KEY ,", ":XPN_KEY ,", ":ASSIGNING_FACILITY2 ,", ":SEX ,", "NULL,", "NULL,", "NULL,",
         ":MEDICARE_NUMBER,", "NULL,", ":DOB ,", ":BIRTH_PLACE ,", ":MULTIPLE_BIRTH_INDICATOR ,",
         ":BIRTH_ORDER ,", ":PATIENT_DEATH_DATE ,", ":PATIENT_DEATH_INDICATOR )"});
    SetSQL(DeleteQuery(), {"SELECT DELETED FROM HL7PID_DELETEIT(:DELETE_DATE, :PID_KEY)"});
  }

  bool CurrentPIDKeyForOldValue(int32_t oldKey, int32_t& newKey) override {
    SetSQL(FWorkQuery,
           {"SELECT CHANGELOG.NEWVALUE FROM CHANGELOG", "WHERE", "CHANGELOG.OLDVALUE = :OLD_VALUE",
            "AND", "CHANGELOG.COLUMNNAME = 'PID_KEY'", "ORDER BY CHANGELOG.LOGID DESC"});
    FWorkQuery.ParamByName("OLD_VALUE")->SetAsString(std::to_string(oldKey));
    FWorkQuery.Open("THL7IBX_PIDMan.CurrentPIDKeyForOldValue");
    const TQueryCloser closer(FWorkQuery);
    if (!FWorkQuery.NotEof()) return false;
    newKey = StrToInt(Trim(FWorkQuery.GetField(0).AsString()));
    return true;
  }

  bool IsActivePID_Key(int32_t pidKey) override {
    SetSQL(FWorkQuery, {"SELECT GUID_KEY from HL7XPN WHERE", "PID_KEY = :PID_KEY"});
    FWorkQuery.ParamByName("PID_KEY")->SetAsInteger(pidKey);
    FWorkQuery.Open("THL7IBX_PIDMan.IsActivePID_Key");
    const TQueryCloser closer(FWorkQuery);
    return FWorkQuery.NotEof();
  }

  void RetrieveOriginalPIDSegment(IHL7Message& message, int32_t originalKey,
                                  int32_t pidKey) override {
    if (originalKey < 1)
      ExceptionFactory().RaiseError<EHL7DataManagerError>(
          this, "Invalid Original PID key:" + std::to_string(originalKey));
    SetSQL(FExtraQuery,
           {"SELECT SEGMENT_STRING FROM HL7PID_ORIGINAL WHERE", "GUID_KEY = :GUID_KEY"});
    FExtraQuery.ParamByName("GUID_KEY")->SetAsInteger(originalKey);
    {
      FExtraQuery.Open("THL7IBX_PIDMan.RetrieveOriginalPIDSegment");
      const TQueryCloser closer(FExtraQuery);
      if (FExtraQuery.NotEof()) {
        message.AddSegmentWithText("PID", FExtraQuery.GetField(0).AsText());
        return;
      }
    }
    RetrievePIDSegment(message, pidKey);
  }

  bool RetrievePIDSegmentNoException(IHL7Message* message, int32_t pidKey) override {
    std::string text;
    if (!ReadLookup(pidKey, "THL7IBX_PIDMan.RetrievePIDSegmentNoException", text)) return false;
    if (message) StampPatientNumber(*message, message->AddSegmentWithText("PID", text), pidKey);
    return true;
  }

  bool RetrievePIDSegmentNoException(int32_t pidKey, std::string& pidSegment) override {
    pidSegment.clear();
    std::string text;
    if (!ReadLookup(pidKey, "THL7IBX_PIDMan.RetrievePIDSegmentNoException", text)) return false;
    pidSegment = Stamped(text, pidKey);
    return true;
  }

  bool RetrievePIDSegment(IHL7Message& message, int32_t pidKey) override {
    if (pidKey <= 0)
      ExceptionFactory().RaiseError<EHL7DataManagerError>(
          this, "Invalid PID key:" + std::to_string(pidKey));
    if (!RetrievePIDSegmentNoException(&message, pidKey))
      throw EHL7Exception("Failed to Find an expected PID Value");
    return true;
  }

  void RetrievePID(int32_t pidKey, std::string& pidSegment) override {
    pidSegment.clear();
    if (pidKey <= 0)
      ExceptionFactory().RaiseError<EHL7DataManagerError>(
          this, "Invalid PID key: " + std::to_string(pidKey));
    std::string text;
    if (!ReadLookup(pidKey, "THL7IBX_PIDMan.RetrievePID", text))
      throw EHL7Exception("Failed to find an expected PID value.");
    pidSegment = Stamped(text, pidKey);
  }

  void RetrievePIDChecked(int32_t pidKey, std::string& pidSegment) override {
    pidSegment.clear();
    RequireAccess(UserHasAccessToPatient(pidKey));
    RetrievePID(pidKey, pidSegment);
  }

  int32_t RetrievePIDSegments(const std::vector<int32_t>& nameKeys, IHL7Message& message) override {
    if (nameKeys.empty()) return 0;
    TIntegerList keys;
    for (const int32_t key : nameKeys) keys.Add(key);
    SetSQL(FExtraQuery,
           {"SELECT DISTINCT HL7PID_LOOKUP.PID_KEY, HL7PID_LOOKUP.SEGMENT_STRING, HL7XPN.SURNAME,",
            "HL7XPN.FIRSTNAME FROM HL7PID_LOOKUP",
            "JOIN HL7XPN ON HL7XPN.PID_KEY = HL7PID_LOOKUP.PID_KEY", "     AND",
            "     " + SQLInBatches("HL7XPN.GUID_KEY", &keys, 1000),
            "ORDER BY HL7XPN.SURNAME, HL7XPN.FIRSTNAME"});
    FExtraQuery.Open("THL7IBX_PIDMan.RetrievePIDSegments");
    const TQueryCloser closer(FExtraQuery);
    const IHL7RegistrarPtr registrar = GetHL7Registrar();
    int32_t count = 0;
    std::vector<int32_t> added;
    for (; FExtraQuery.NotEof(); FExtraQuery.Next()) {
      const int32_t pidKey = FExtraQuery.GetField(0).AsInteger();
      // A patient with two names in the list comes once.
      if (std::find(added.begin(), added.end(), pidKey) != added.end()) continue;
      added.push_back(pidKey);
      const int32_t segment = message.AddSegmentWithText("PID", FExtraQuery.GetField(1).AsText());
      StampPatientNumber(message, segment, pidKey);
      message.SetSegmentIndex(segment);
      message.SetHL7Field(3);
      message.SetHL7RepeatNo(1);
      message.SetHL7Component(0);
      message.SetHL7SubComponent(0);
      if (message.GetValue().empty()) {
        SetValueAt(message, segment, 3, 1, 0, std::to_string(pidKey));
        SetHDAt(message, segment, 3, 4, registrar->AssigningAuthority());
        SetValueAt(message, segment, 3, 5, 0, "FI");
        SetHDAt(message, segment, 3, 6, registrar->AssigningFacility());
      }
      ++count;
    }
    return count;
  }

  void SaveLookupValue(int32_t pidKey, const std::string& segmentText) override {
    FLookupDeleteQuery.ParamByName("PID_KEY")->SetAsInteger(pidKey);
    FLookupDeleteQuery.ExecSQL("THL7IBX_PIDMan.SaveLookupValue");
    FLookupInsertQuery.ParamByName("PID_KEY")->SetAsInteger(pidKey);
    FLookupInsertQuery.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FLookupInsertQuery.ParamByName("SEGMENT_STRING")->SetAsBlobText(segmentText);
    FLookupInsertQuery.ExecSQL("THL7IBX_PIDMan.SaveLookupValue");
  }

  void UpdateHL7String(THL7SrvDataSet* dataset, int32_t pidKey) override {
    if (dataset == nullptr) throw EAssertionFailed("UpdateHL7String-PID dataset is nil");
    RebuildLookup(pidKey);
  }

  void MergePIDValues(THL7SrvDataSet& dataset, int32_t newKey, int32_t oldKey,
                      bool markDeleted) override {
    if (dynamic_cast<TServerPID*>(&dataset) == nullptr)
      throw EAssertionFailed("MergePIDValues-Wrong cds dataset type");
    if (newKey == oldKey) throw EAssertionFailed("Cannot change PID Key to same value");
    // The trigger on HL7XPN logs each moved name row in CHANGELOG.
    SetSQL(FWorkQuery,
           {"UPDATE HL7XPN",
            std::string("SET PID_KEY = :NEW_KEY") + (markDeleted ? ", DELETE_DATE = :DDate" : ""),
            "WHERE", "PID_KEY = :OLD_KEY"});
    FWorkQuery.ParamByName("NEW_KEY")->SetAsInteger(newKey);
    FWorkQuery.ParamByName("OLD_KEY")->SetAsInteger(oldKey);
    if (markDeleted) FWorkQuery.ParamByName("DDate")->SetAsDateTime(Now());
    FWorkQuery.ExecSQL("THL7IBX_PIDMan.MergePIDValues");
    if (const IkxLogPtr log = DatabaseLog())
      log->Log(llError, "PID Merge rows affected for: " + std::to_string(oldKey),
               std::to_string(FWorkQuery.GetRowsAffected()));
    RebuildLookup(newKey, oldKey);
  }

  void UnMergePIDValues(THL7SrvDataSet& dataset, int32_t pidKey,
                        std::vector<int32_t>& touchedKeys) override {
    if (dynamic_cast<TServerPID*>(&dataset) == nullptr)
      throw EAssertionFailed("UnMergePIDValues-1");
    if (pidKey < 1) throw EAssertionFailed("No PID Keys found!");
    // Per name row, its first logged change: the patient it had before and when it moved.
    struct TFirstChange {
      int32_t NameKey;
      int32_t OriginalPIDKey;
      TDateTime ChangedAt;
    };
    std::vector<TFirstChange> changes;
    SetSQL(FWorkQuery, {"SELECT LOGID, KEYID, OLDVALUE, CREATEDATE FROM CHANGELOG", "WHERE",
                        "OLDVALUE = :KEY", "OR", "NEWVALUE = :KEY", "ORDER BY", "LOGID"});
    FWorkQuery.ParamByName("KEY")->SetAsString(std::to_string(pidKey));
    {
      FWorkQuery.Open("THL7IBX_PIDMan.UnMergePIDValues");
      const TQueryCloser closer(FWorkQuery);
      for (; FWorkQuery.NotEof(); FWorkQuery.Next()) {
        const int32_t nameKey = FWorkQuery.GetField(1).AsInteger();
        if (std::any_of(changes.begin(), changes.end(),
                        [&](const TFirstChange& c) { return c.NameKey == nameKey; }))
          continue;
        changes.push_back({nameKey, StrToInt(Trim(FWorkQuery.GetField(2).AsString())),
                           FWorkQuery.GetField(3).AsDateTime()});
      }
    }
    std::vector<int32_t> patients = {pidKey};
    for (const TFirstChange& change : changes) {
      SetSQL(FWorkQuery, {"UPDATE HL7XPN", "SET PID_KEY = :PID_KEY, DELETE_DATE = NULL", "WHERE",
                          "GUID_KEY = :GUID_KEY"});
      FWorkQuery.ParamByName("PID_KEY")->SetAsInteger(change.OriginalPIDKey);
      FWorkQuery.ParamByName("GUID_KEY")->SetAsInteger(change.NameKey);
      FWorkQuery.ExecSQL("THL7IBX_PIDMan.UnMergePIDValues-2");
      if (std::find(patients.begin(), patients.end(), change.OriginalPIDKey) == patients.end())
        patients.push_back(change.OriginalPIDKey);
    }
    // Links made before the merge become visible again.
    for (const TFirstChange& change : changes) {
      SetSQL(FWorkQuery,
             {"UPDATE HL7LINK SET HL7LINK.DELETE_DATE = NULL", "WHERE HL7LINK.XPN_KEY = :XPN_KEY",
              "AND HL7LINK.CREATE_DATE < :CREATEDATE"});
      FWorkQuery.ParamByName("XPN_KEY")->SetAsInteger(change.NameKey);
      FWorkQuery.ParamByName("CREATEDATE")->SetAsDateTime(change.ChangedAt);
      if (const IkxLogPtr log = DatabaseLog())
        log->Log(llDebug, "LINK UPDDATE", FWorkQuery.SQLText());
      FWorkQuery.ExecSQL("THL7IBX_PIDMan.UnMergePIDValues-3");
    }
    for (const int32_t key : patients) {
      touchedKeys.push_back(key);
      RebuildLookup(key);
    }
  }

  int32_t SaveOriginalPID(const std::string& segmentText, int32_t organisationHDKey,
                          bool& isNew) override {
    isNew = false;
    const std::string text = Trim(segmentText);
    const std::string hash = UpperCase(MD5Hex(text));
    FOriginalFindQuery.ParamByName("ZDL_HD")->SetAsInteger(organisationHDKey);
    FOriginalFindQuery.ParamByName("PIDHash")->SetAsString(hash);
    {
      FOriginalFindQuery.Open("THL7IBX_PIDMan.SaveOriginalPID-Find");
      const TQueryCloser closer(FOriginalFindQuery);
      for (; FOriginalFindQuery.NotEof(); FOriginalFindQuery.Next())
        if (FOriginalFindQuery.GetField(1).AsText() == text)
          return FOriginalFindQuery.GetField(0).AsInteger();
    }
    const int32_t key = NewDBObjectID();
    FOriginalInsertQuery.ParamByName("GUID_KEY")->SetAsInteger(key);
    FOriginalInsertQuery.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FOriginalInsertQuery.ParamByName("ZDL_HD_KEY")->SetAsInteger(organisationHDKey);
    FOriginalInsertQuery.ParamByName("PID_HASH")->SetAsString(hash);
    FOriginalInsertQuery.ParamByName("SEGMENT_STRING")->SetAsBlobText(text);
    FOriginalInsertQuery.ExecSQL("THL7IBX_PIDMan.SaveOriginalPID-Save");
    isNew = true;
    return key;
  }

  bool UserHasAccessToPatient(int32_t pidKey) override {
    const THL7Security& security = Security();
    if (security.ViewAllResults() || security.ViewAllUnrestrictedResults()) return true;
    if (security.ProviderXCNKeys().empty()) return false;
    TIntegerList providers;
    for (const int32_t key : security.ProviderXCNKeys()) providers.Add(key);
    SetSQL(FAccessQuery,
           {"SELECT 1",
            "FROM HL7XPN",
            "WHERE HL7XPN.PID_KEY = :PID_KEY",
            "AND (",
            "  EXISTS (",
            "    SELECT 1",
            "    FROM HL7OBR",
            "    WHERE HL7OBR.XPN_KEY = HL7XPN.GUID_KEY",
            "    AND " + SQLInBatches("HL7OBR.RESULT_INTERPRETER_KEY", &providers, 1000),
            "    ROWS 1",
            "  )",
            "  OR",
            "  EXISTS (",
            "    SELECT 1",
            "    FROM HL7COPIESTO",
            "    WHERE HL7COPIESTO.XPN_KEY = HL7XPN.GUID_KEY",
            "    AND " + SQLInBatches("HL7COPIESTO.TARGET_DOCTOR_KEY", &providers, 1000),
            "    ROWS 1",
            "  )",
            ")",
            "ROWS 1"});
    FAccessQuery.ParamByName("PID_KEY")->SetAsInteger(pidKey);
    FAccessQuery.Open("THL7IBX_PIDMan.UserHasAccessToPatient");
    const TQueryCloser closer(FAccessQuery);
    return FAccessQuery.NotEof();
  }

  // Hides the patient from the date on; "now" (0) hides it at once.
  void DeleteObject(int32_t key, TDateTime deleteDate) override {
    const TDateTime date = CheckedDeleteDate(deleteDate);
    DeleteQuery().ParamByName("DELETE_DATE")->SetAsDateTime(date);
    DeleteQuery().ParamByName("PID_KEY")->SetAsInteger(key);
    DeleteQuery().Open("THL7IBX_PIDMan.DeleteObject");
    DeleteQuery().Close();
  }

 protected:
  void PrepareQueries() override {
    THL7_IBX_DM::PrepareQueries();
    FLookupDeleteQuery.InternalPrepare();
    FLookupInsertQuery.InternalPrepare();
  }

  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    auto& pid = dynamic_cast<TServerPID&>(dataset);
    TkxSQLQuery& q = FStoreQuery;
    q.ParamByName("DATE_TIME")->SetAsDateTime(Now());
    q.ParamByName("ASSIGNING_FACILITY")->SetAsInteger(pid.FieldInteger("ASSIGNING_FACILITY"));
    q.ParamByName("ASSIGNING_FACILITY2")->SetAsInteger(pid.FieldInteger("ASSIGNING_FACILITY"));
    q.ParamByName("PID_KEY")->SetAsInteger(pid.FieldInteger("PID_KEY"));
    q.ParamByName("XPN_KEY")->SetAsInteger(pid.FieldInteger("XPN_KEY"));
    SetStated(q, "SEX", pid.FieldText("SEX"));
    SetStated(q, "MEDICARE_NUMBER", pid.FieldText("MEDICARE_NUMBER"));
    SetStated(q, "DOB", pid.FieldText("DOB"));
    SetStated(q, "BIRTH_PLACE", pid.FieldText("BIRTH_PLACE"));
    SetStated(q, "MULTIPLE_BIRTH_INDICATOR", pid.FieldText("MULT_BIRTH_INDIC"));
    SetPresent(q, "BIRTH_ORDER", pid.FieldText("BIRTH_ORDER"));
    SetPresent(q, "PATIENT_DEATH_DATE", pid.FieldText("PATIENT_DEATH_DATE"));
    SetPresent(q, "PATIENT_DEATH_INDICATOR", pid.FieldText("PATIENT_DEATH_INDICATOR"));
    int32_t affected = 0;
    {
      q.Open("THL7IBX_PIDMan.SaveObject");
      const TQueryCloser closer(q);
      if (q.NotEof()) affected = q.GetField(0).AsInteger();
    }
    if (affected > 0) CountDataChange();
    return 0;
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    FSingleQuery.ParamByName("ObjectID")->SetAsInteger(key);
    FSingleQuery.ParamByName("TS")->SetAsDateTime(Now() + 1.0 / (24 * 60));
    FSingleQuery.Open("THL7IBX_PIDMan.RetrieveObject");
    const TQueryCloser closer(FSingleQuery);
    if (FSingleQuery.NotEof()) dataset.LoadFromQuery(FSingleQuery, false);
  }

 private:
  // The explicit null clears (empty text); an empty value says nothing (NULL).
  static void SetStated(TkxSQLQuery& query, const char* name, const std::string& value) {
    if (value == ExplicitNull)
      query.ParamByName(name)->SetAsString("");
    else if (value.empty())
      query.ParamByName(name)->SetIsNull(true);
    else
      query.ParamByName(name)->SetAsString(value);
  }
  // "0" and empty say nothing.
  static void SetPresent(TkxSQLQuery& query, const char* name, const std::string& value) {
    if (value.empty() || value == "0")
      query.ParamByName(name)->SetIsNull(true);
    else
      query.ParamByName(name)->SetAsString(value);
  }

  bool ReadLookup(int32_t pidKey, const std::string& tag, std::string& text) {
    if (pidKey <= 0) return false;
    FLookupQuery.ParamByName("PID_KEY")->SetAsInteger(pidKey);
    FLookupQuery.Open(tag);
    const TQueryCloser closer(FLookupQuery);
    if (!FLookupQuery.NotEof()) return false;
    text = FLookupQuery.GetField(0).AsText();
    return true;
  }

  // Stores the patient's ready segment again, stamped with its key. The
  // segment is read from the patient's own ready row, else from the row of
  // the patient it came from (a merge target that had none).
  void RebuildLookup(int32_t pidKey, int32_t fallbackKey = 0) {
    std::string text;
    if (!ReadLookup(pidKey, "THL7IBX_PIDMan.UpdateHL7String", text) &&
        !ReadLookup(fallbackKey, "THL7IBX_PIDMan.UpdateHL7String", text))
      return;
    SaveLookupValue(pidKey, Stamped(text, pidKey));
  }

  static std::string Stamped(const std::string& text, int32_t pidKey) {
    const auto message = THL7_Message::Create();
    const int32_t segment = message->AddSegmentWithText("PID", text);
    StampPatientNumber(*message, segment, pidKey);
    return message->GetHL7SegmentString(segment);
  }

  TkxSQLQuery& FLookupQuery = NewQuery();
  TkxSQLQuery& FWorkQuery = NewQuery();
  TkxSQLQuery& FExtraQuery = NewQuery();
  TkxSQLQuery& FLookupDeleteQuery = NewQuery();
  TkxSQLQuery& FLookupInsertQuery = NewQuery();
  TkxSQLQuery& FSingleQuery = NewQuery();
  TkxSQLQuery& FOriginalFindQuery = NewQuery();
  TkxSQLQuery& FOriginalInsertQuery = NewQuery();
  TkxSQLQuery& FStoreQuery = NewQuery();
  TkxSQLQuery& FAccessQuery = NewQuery();
};

}  // namespace

void RegisterPatientManager() {
  RegisterDataManagerClasses({{"HL7PID",
                               IPIDDataQuery::IID,
                               {"HL7PID_LOOKUP", "HL7PID_ORIGINAL", "HL7XPN", "CHANGELOG"},
                               DataManagerMaker<THL7IBX_PIDMan>()}});
}

}  // namespace kx
