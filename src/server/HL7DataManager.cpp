#include "server/HL7DataManager.h"

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "db/DbLog.h"
#include "db/UIBSQLQuery.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"
#include "server/HL7ParamObj.h"
#include "users/HL7Security.h"

namespace kx {

// ---------------------------------------------------------------------------
// THL7SrvDataSet

namespace {

// The verbs a dataset subscribes for on its context's signal server.
const char* const DataSetVerbs[] = {"RELEASE_INTERFACES",
                                    "POST",
                                    "COMMIT",
                                    "ROLLBACK",
                                    "BEGINTRANSACTION",
                                    "CLEAR",
                                    "MODE_CLEAR_ON_COMMIT_ROLLBACK_ON",
                                    "MODE_CLEAR_ON_COMMIT_ROLLBACK_OFF"};

std::string NowText() {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Now());
}

}  // namespace

THL7SrvDataSet::THL7SrvDataSet() = default;

THL7SrvDataSet::~THL7SrvDataSet() {
  Unsubscribe();
}

void THL7SrvDataSet::DefineField(const std::string& name, TSrvFieldKind kind, int32_t width) {
  FDefs.push_back({UpperCase(name), kind, width});
}

void THL7SrvDataSet::DefineKeyFields() {
  DefineField("GUID_KEY", TSrvFieldKind::Integer);
  DefineField("INTERBASE_KEY", TSrvFieldKind::Integer);
  DefineField("CREATE_DATE", TSrvFieldKind::DateTime);
}

int32_t THL7SrvDataSet::SaveValueRow(const std::string& table, const TFieldValues& values,
                                     const std::string& typeName, const std::string& logName,
                                     const std::string& section) {
  if (Locate(values)) return InterbaseKey();
  try {
    Insert();
    for (const auto& [name, value] : values) SetField(name, value);
    int32_t key = 0;
    GetDataManagerByName(table)->SaveObject(this, 0, key);
    SetInterbaseKey(key);
    Post();
    return key;
  } catch (const std::exception& e) {
    Cancel();
    ErrorHandler()->AddError("Error saving " + typeName + " Value in Section: " + section, 3);
    if (const IkxLogPtr log = DatabaseLog())
      log->Log(llError, logName + ", HL7Section=" + section, ExceptionMessage(e));
    throw;
  }
}

const TSrvFieldDef* THL7SrvDataSet::FindDef(const std::string& upperName) const {
  for (const TSrvFieldDef& def : FDefs)
    if (def.Name == upperName) return &def;
  return nullptr;
}

std::string THL7SrvDataSet::FieldText(const std::string& name) const {
  const auto found = FFields.find(UpperCase(name));
  return found == FFields.end() ? std::string() : found->second;
}

int32_t THL7SrvDataSet::FieldInteger(const std::string& name) const {
  const std::string text = Trim(FieldText(name));
  return text.empty() ? 0 : StrToInt(text);
}

void THL7SrvDataSet::SetField(const std::string& name, const std::string& value) {
  const std::string upper = UpperCase(name);
  if (const TSrvFieldDef* def = FindDef(upper)) {
    if (def->Kind == TSrvFieldKind::Integer && !Trim(value).empty()) StrToInt(Trim(value));
    if (def->Kind == TSrvFieldKind::Text && def->Width > 0 &&
        static_cast<int32_t>(value.size()) > def->Width)
      throw ESrvFieldTooLong("Value of " + std::to_string(value.size()) +
                             " characters is too long for field " + upper + " (at most " +
                             std::to_string(def->Width) + ")");
  }
  FFields[upper] = value;
}

void THL7SrvDataSet::SetField(const std::string& name, int32_t value) {
  SetField(name, std::to_string(value));
}

void THL7SrvDataSet::LoadFromQuery(TkxSQLQuery& query, bool allRows) {
  // A mapper keeps database keys apart from its own row numbers.
  if (!FDefs.empty()) return CopyFromQuery(query, allRows);
  do {
    TRow row;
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
  FChangeLog.clear();
  FRecNo = -1;
  FState = TSrvDataSetState::Browse;
}

int32_t THL7SrvDataSet::NextGuidKey() const {
  if (FParamObj) return FParamObj->NextSequenceNumber();
  return GetHL7Registrar()->NewCDSSequenceNumber();
}

void THL7SrvDataSet::Insert() {
  if (FState != TSrvDataSetState::Browse) Post();
  FFields.clear();
  FState = TSrvDataSetState::Insert;
  FFields["GUID_KEY"] = std::to_string(NextGuidKey());
  FFields["CREATE_DATE"] = NowText();
}

void THL7SrvDataSet::Edit() {
  if (FState != TSrvDataSetState::Browse) return;
  if (FRecNo < 0) throw EAssertionFailed("Assertion failure: no current row to edit");
  FState = TSrvDataSetState::Edit;
}

void THL7SrvDataSet::Post() {
  if (FState == TSrvDataSetState::Browse) return;
  const std::string key = FieldText("GUID_KEY");
  if (key.empty()) throw EDatabaseError("Field 'GUID_KEY' must have a value");
  for (size_t i = 0; i < FRows.size(); ++i) {
    if (FState == TSrvDataSetState::Edit && static_cast<int32_t>(i) == FRecNo) continue;
    const auto found = FRows[i].find("GUID_KEY");
    if (found != FRows[i].end() && found->second == key)
      throw ESrvKeyViolation("Key violation: GUID_KEY " + key + " is already in the dataset");
  }
  if (FState == TSrvDataSetState::Insert) {
    FRows.push_back(FFields);
    FRecNo = static_cast<int32_t>(FRows.size()) - 1;
    FChangeLog.push_back({true, FRows.size() - 1, {}});
  } else {
    FChangeLog.push_back({false, static_cast<size_t>(FRecNo), FRows[FRecNo]});
    FRows[FRecNo] = FFields;
  }
  FState = TSrvDataSetState::Browse;
}

void THL7SrvDataSet::Cancel() {
  if (FState == TSrvDataSetState::Browse) return;
  FState = TSrvDataSetState::Browse;
  FFields = FRecNo >= 0 ? FRows[FRecNo] : TRow{};
}

bool THL7SrvDataSet::Locate(const TFieldValues& values) {
  for (size_t i = 0; i < FRows.size(); ++i) {
    const TRow& row = FRows[i];
    bool equal = true;
    for (const auto& [name, value] : values) {
      const auto found = row.find(UpperCase(name));
      if ((found == row.end() ? std::string() : found->second) != value) {
        equal = false;
        break;
      }
    }
    if (equal) return GotoIndex(static_cast<int32_t>(i));
  }
  return false;
}

bool THL7SrvDataSet::LocateInterbaseKey(int32_t key) {
  return Locate({{"INTERBASE_KEY", std::to_string(key)}});
}

bool THL7SrvDataSet::GotoIndex(int32_t index) {
  if (index < 0 || index >= RecordCount()) return false;
  Cancel();
  FRecNo = index;
  FFields = FRows[index];
  return true;
}

void THL7SrvDataSet::SetInterbaseKey(int32_t databaseKey) {
  if (FState == TSrvDataSetState::Browse)
    throw EAssertionFailed("Assertion failure: INTERBASE_KEY set outside an insert or edit");
  FFields["INTERBASE_KEY"] = std::to_string(databaseKey);
}

void THL7SrvDataSet::CopyFromQuery(TkxSQLQuery& query, bool allRows) {
  do {
    Insert();
    int32_t databaseKey = 0;
    for (int32_t i = 0; i < query.FieldCount(); ++i) {
      TkxField& column = query.GetField(i);
      const std::string name = UpperCase(column.FieldName());
      const std::string text = column.IsNull() ? std::string() : Trim(column.AsString());
      if (name == "GUID_KEY") {
        databaseKey = text.empty() ? 0 : StrToInt(text);
      } else if (name != "INTERBASE_KEY" && FindDef(name)) {
        SetField(name, text);
      }
    }
    SetInterbaseKey(databaseKey);
    const int32_t cached = [&] {
      for (size_t i = 0; i < FRows.size(); ++i) {
        const auto found = FRows[i].find("INTERBASE_KEY");
        if (found != FRows[i].end() && found->second == std::to_string(databaseKey))
          return static_cast<int32_t>(i);
      }
      return -1;
    }();
    if (cached >= 0) {
      Cancel();
      GotoIndex(cached);
    } else {
      Post();
    }
    if (!allRows) return;
    query.Next();
  } while (query.NotEof());
}

void THL7SrvDataSet::UndoLastChange() {
  const TChange change = FChangeLog.back();
  FChangeLog.pop_back();
  if (change.Inserted)
    FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(change.Row));
  else
    FRows[change.Row] = change.Before;
  FRecNo = FRows.empty() ? -1 : std::min<int32_t>(FRecNo, RecordCount() - 1);
  FFields = FRecNo >= 0 ? FRows[FRecNo] : TRow{};
}

void THL7SrvDataSet::Clear() {
  Empty();
  FMark = -1;
}

void THL7SrvDataSet::DoCommand(const std::string& verb) {
  if (verb == "RELEASE_INTERFACES") {
    ReleaseInterfaces();
  } else if (verb == "POST") {
    Post();
  } else if (verb == "COMMIT") {
    FMark = -1;
    Post();
    if (FClearMode) Clear();
  } else if (verb == "ROLLBACK") {
    Cancel();
    if (FClearMode) {
      Clear();
    } else if (FMark != -1) {
      while (ChangeCount() > FMark) UndoLastChange();
      FMark = -1;
    }
  } else if (verb == "BEGINTRANSACTION") {
    if (FMark == -1) FMark = ChangeCount();
  } else if (verb == "CLEAR") {
    Clear();
  } else if (verb == "MODE_CLEAR_ON_COMMIT_ROLLBACK_ON") {
    if (!FClearMode) Clear();
    FClearMode = true;
  } else if (verb == "MODE_CLEAR_ON_COMMIT_ROLLBACK_OFF") {
    FClearMode = false;
  }
}

void THL7SrvDataSet::ReleaseInterfaces() {
  // The context may be going away: no call on its server, but no verb of
  // it reaches this dataset any more either.
  if (FSubscriber) FSubscriber->Detach();
  FSubscriber.reset();
  FSignalServer.reset();
  FErrorHandler.reset();
}

void THL7SrvDataSet::SetParamObj(TObject* paramObj) {
  auto* context = dynamic_cast<THL7ParamObj*>(paramObj);
  if (!context) return;
  FParamObj = context;
  SetSignalServer(context->SignalServer());
  FErrorHandler = context->ErrorHandler();
}

void THL7SrvDataSet::Unsubscribe() {
  if (!FSubscriber) return;
  FSubscriber->Detach();
  if (FSignalServer) FSignalServer->Unsubscribe("*", FSubscriber->SubscriberId());
}

void THL7SrvDataSet::SetSignalServer(const ISignalServerPtr& server) {
  if (server == FSignalServer) return;
  Unsubscribe();
  FSignalServer = server;
  if (!FSignalServer) return;
  FSubscriber = TkxInterfacedObject::Create<TSubscriber>(
      [this](const std::string& key, const ISignalServerPtr&) { DoCommand(key); });
  for (const char* verb : DataSetVerbs) FSignalServer->Subscribe(verb, FSubscriber);
}

IdbErrorHandlerPtr THL7SrvDataSet::ErrorHandler() const {
  return FErrorHandler ? FErrorHandler : GetNullErrorHandler();
}

IHL7DataManagerPtr THL7SrvDataSet::GetDataManagerByName(const std::string& name) const {
  if (!FParamObj) throw EAssertionFailed("ParamObject not assigned");
  auto manager = Supports<IHL7DataManager>(FParamObj->DataManager(name));
  if (!manager) throw EAssertionFailed("No Datamanager found");
  return manager;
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
