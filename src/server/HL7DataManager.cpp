#include "server/HL7DataManager.h"

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "db/DbLog.h"
#include "db/UIBSQLQuery.h"
#include "platform/SysUtils.h"
#include "server/HL7ParamObj.h"
#include "users/HL7Security.h"

namespace kx {

// ---------------------------------------------------------------------------
// THL7SrvDataSet

std::string THL7SrvDataSet::FieldText(const std::string& name) const {
  const auto found = FFields.find(UpperCase(name));
  return found == FFields.end() ? std::string() : found->second;
}

int32_t THL7SrvDataSet::FieldInteger(const std::string& name) const {
  const std::string text = Trim(FieldText(name));
  return text.empty() ? 0 : StrToInt(text);
}

void THL7SrvDataSet::SetField(const std::string& name, const std::string& value) {
  FFields[UpperCase(name)] = value;
}

void THL7SrvDataSet::SetField(const std::string& name, int32_t value) {
  SetField(name, std::to_string(value));
}

void THL7SrvDataSet::LoadFromQuery(TkxSQLQuery& query, bool allRows) {
  do {
    std::map<std::string, std::string> row;
    for (int32_t i = 0; i < query.FieldCount(); ++i) {
      TkxField& field = query.GetField(i);
      row[UpperCase(field.FieldName())] = field.IsNull() ? std::string() : field.AsString();
    }
    FFields = row;
    FRows.push_back(std::move(row));
    if (!allRows) return;
    query.Next();
  } while (query.NotEof());
}

void THL7SrvDataSet::Empty() {
  FFields.clear();
  FRows.clear();
}

// ---------------------------------------------------------------------------
// THL7_IBX_DM

THL7_IBX_DM::THL7_IBX_DM(const TDataManagerSite& site, std::string datatype)
    : FQueryClass(site.QueryClass),
      FDBVersion(site.DBVersion),
      FDatatype(std::move(datatype)),
      FSite(site),
      FInsertQuery(&NewQuery()),
      FRetrieveQuery(&NewQuery()),
      FFindQuery(&NewQuery()),
      FDeleteQuery(&NewQuery()) {
  if (const IkxLogPtr log = DatabaseLog()) log->Log(llCreation, "Creating:", FDatatype);
}

THL7_IBX_DM::~THL7_IBX_DM() = default;

const std::string& THL7_IBX_DM::Datatype() const {
  if (FDatatype.empty())
    throw EAssertionFailed("You must set Datatype when create new datamanager");
  return FDatatype;
}

TkxSQLQuery& THL7_IBX_DM::NewQuery() {
  FQueries.push_back(FQueryClass.Create());
  if (FDatabase) FQueries.back()->SetDatabase(FDatabase);
  return *FQueries.back();
}

void THL7_IBX_DM::SetSQL(TkxSQLQuery& query, std::initializer_list<std::string> lines) {
  SetSQL(query, std::vector<std::string>(lines));
}

void THL7_IBX_DM::SetSQL(TkxSQLQuery& query, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  query.SQL().SetText(text);
}

void THL7_IBX_DM::BindTexts(TkxSQLQuery& query, const THL7SrvDataSet& dataset,
                            std::initializer_list<const char*> names) {
  for (const char* name : names) query.ParamByName(name)->SetAsString(dataset.FieldText(name));
}

void THL7_IBX_DM::BindIntegers(TkxSQLQuery& query, const THL7SrvDataSet& dataset,
                               std::initializer_list<const char*> names) {
  for (const char* name : names) query.ParamByName(name)->SetAsInteger(dataset.FieldInteger(name));
}

int32_t FirstKey(TkxSQLQuery& query, const std::string& tag) {
  query.Open(tag);
  const TQueryCloser closer(query);
  return query.NotEof() ? query.GetField(0).AsInteger() : -1;
}

void AppendKeys(TkxSQLQuery& query, const std::string& tag, std::vector<int32_t>& keys) {
  query.Open(tag);
  const TQueryCloser closer(query);
  for (; query.NotEof(); query.Next()) keys.push_back(query.GetField(0).AsInteger());
}

void THL7_IBX_DM::RetrieveByKey(THL7SrvDataSet& dataset, int32_t key, const std::string& tag,
                                bool allRows) {
  RetrieveQuery().ParamByName("GUID_KEY")->SetAsInteger(key);
  RetrieveQuery().Open(tag);
  const TQueryCloser closer(RetrieveQuery());
  if (RetrieveQuery().NotEof()) dataset.LoadFromQuery(RetrieveQuery(), allRows);
}

void THL7_IBX_DM::SetPooledConnectionItem(TUIBDataBase* database) {
  FDatabase = database;
  for (const auto& query : FQueries) {
    if (!database && query->GetActive()) query->Close();
    query->SetDatabase(database);
  }
  if (database && database->Connected()) PrepareQueries();
}

void THL7_IBX_DM::SetParamObject(TObject* paramObj) {
  FParamObject = dynamic_cast<THL7ParamObj*>(paramObj);
}

void THL7_IBX_DM::PrepareQueries() {
  if (const IkxLogPtr log = DatabaseLog()) log->Log(llDebug, "Preparing ", FDatatype);
  if (!FRetrieveQuery->SQL().Count() == 0) FRetrieveQuery->Prepare("");
  if (!FInsertQuery->SQL().Count() == 0) FInsertQuery->Prepare("");
}

void THL7_IBX_DM::SaveObject(TObject* object, int32_t /*key*/, int32_t& newKey) {
  if (!object) throw EAssertionFailed("No object to save");
  if (auto* dataset = dynamic_cast<THL7SrvDataSet*>(object)) {
    try {
      newKey = SaveDataset(*dataset);
    } catch (const std::exception& e) {
      TranslateLostConnection(e, FDatabase, true);
      throw;
    }
    return;
  }
  newKey = SaveNonDatasetObject(object);
}

void THL7_IBX_DM::RetrieveObject(TObject* object, int32_t key) {
  auto* dataset = dynamic_cast<THL7SrvDataSet*>(object);
  if (!dataset) throw EHL7Exception("Unsupported Object type in Retrieve Object");
  RetrieveDataset(*dataset, key);
}

TDateTime THL7_IBX_DM::CheckedDeleteDate(TDateTime deleteDate) {
  const TDateTime now = Now();
  if (deleteDate == 0) return now;
  if (deleteDate < now - 1.0)
    throw EAssertionFailed("Cannot use date in past to delete from Database.");
  return deleteDate;
}

void THL7_IBX_DM::DeleteObject(int32_t key, TDateTime deleteDate) {
  const TDateTime date = CheckedDeleteDate(deleteDate);
  if (FDeleteQuery->SQL().Count() == 0) throw EHL7Exception(FDatatype + " offers no delete");
  FDeleteQuery->ParamByName("DELETE_DATE")->SetAsDateTime(date);
  FDeleteQuery->ParamByName("GUID_KEY")->SetAsInteger(key);
  FDeleteQuery->ExecSQL("DeleteObject");
}

int32_t THL7_IBX_DM::NewDBObjectID() {
  if (!FSite.NeedDBObjectID) throw EDatabaseError("No Means to Obtain ObjectID in " + FDatatype);
  return FSite.NeedDBObjectID();
}

int32_t THL7_IBX_DM::NewReservedID() {
  if (!FSite.NeedReservedID)
    throw EDatabaseError("Event to get reservedID not assigned in " + FDatatype);
  return FSite.NeedReservedID();
}

IInterfacePtr THL7_IBX_DM::FindManagerObject(const std::string& name) {
  return FSite.NeedDataManager ? FSite.NeedDataManager(name) : nullptr;
}

IHL7DataManagerPtr THL7_IBX_DM::FindDataManager(const std::string& name) {
  return Supports<IHL7DataManager>(FindManagerObject(name));
}

THL7Security& THL7_IBX_DM::Security() {
  if (!FParamObject || !FParamObject->Security())
    ExceptionFactory().RaiseError<EHL7AccessException>(this, "Access Denied");
  return *FParamObject->Security();
}

void THL7_IBX_DM::RequireAccess(bool allowed) {
  if (!allowed) ExceptionFactory().RaiseError<EHL7AccessException>(this, "Access Denied");
}

void THL7_IBX_DM::CountDataChange() {
  if (FParamObject)
    FParamObject->SetSignalKey(DataChangeSignalKey,
                               FParamObject->GetSignalKey(DataChangeSignalKey) + 1);
}

}  // namespace kx
