#include "db/SQLQuery.h"

#include <atomic>

#include "db/DbLog.h"
#include "db/SQLStatementLog.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

namespace kx {

namespace {

std::atomic<bool> GSQLLogging{false};
std::atomic<bool> GSQLResultLogging{false};

[[noreturn]] void RaiseIndexError(int32_t index) {
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

bool BeginsWith(const std::string& sql, std::string_view word) {
  const std::string head = UpperCase(Trim(sql).substr(0, word.size()));
  return head == word;
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxTransaction

bool TkxTransaction::InTransaction() {
  throw Exception("TkxTransaction.InTransaction not implemented");
}
void TkxTransaction::SetDatabase(TDBObject* connection) {
  FQuery.SetDatabase(connection);
}
void TkxTransaction::Commit() {
  throw Exception("TkxTransaction.Commit not implemented");
}
void TkxTransaction::Rollback() {
  throw Exception("TkxTransaction.Rollback not implemented");
}
void TkxTransaction::StartTransaction() {
  throw Exception("TkxTransaction.StartTransaction not implemented");
}

// ---------------------------------------------------------------------------
// TkxField, TkxFields

TBytes TkxField::AsBytes() {
  TMemoryStream stream;
  SaveToStream(stream);
  stream.SetPosition(0);
  TBytes bytes(static_cast<size_t>(stream.Size()));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), stream.Size());
  return bytes;
}

int32_t TkxFields::GetCount() {
  throw Exception("Implement TkxFields.GetCount in descendent");
}

TkxField* TkxFields::FieldByName(const std::string&) {
  Build();
  throw Exception("FieldByName not implement. Implement in descendent");
}

void TkxFields::Build() {
  if (!FNeedsBuild) return;
  FList.clear();
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) FList.push_back(FQuery.CreateField(i));
  FNeedsBuild = false;
}

void TkxFields::SetCount(int32_t count) {
  if (!FNeedsBuild && BuiltCount() == count) return;
  FList.clear();
  FNeedsBuild = true;
  Build();
}

void TkxFields::Clear() {
  FList.clear();
  FNeedsBuild = true;
}

TkxField& TkxFields::Get(int32_t index) {
  Build();
  if (index < 0 || index >= BuiltCount()) RaiseIndexError(index);
  return *FList[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// TkxParam, TkxParams

TkxParam::TkxParam(TkxSQLQuery& query, std::string name, int32_t index)
    : FName(std::move(name)), FIndex(index), FQuery(query) {}

void TkxParam::PrepareQuery() {
  FQuery.InternalPrepare();
}

std::string RenderParamValue(TkxParam& param) {
  switch (param.DataType()) {
    case kftUnknown:
      if (param.IsNull()) return "<null>";
      throw Exception("ParamDataType unknown");
    case kftString:
      return param.AsString();
    case kftSmallint:
      return IntToStr(param.AsSmallint());
    case kftInteger:
      return IntToStr(param.AsInteger());
    case kftFloat:
      return FloatToStr(param.AsFloat());
    case kftDate:
      return DateToStr(param.AsDate());
    case kftDateTime:
      return DateToStr(param.AsDateTime()) + " " + TimeToStr(param.AsDateTime());
    case kftBlob:
      return param.AsBlobText();
    case kftLargeint:
      return IntToStr(param.AsInt64());
    default:
      throw Exception("Param Datatype unknown");
  }
}

std::string TkxParam::AsString() {
  // The string kind answers its stored text; every other kind renders.
  if (FDataType == kftString) return FString;
  return RenderParamValue(*this);
}

void TkxParam::SetAsBlobText(const std::string& value) {
  PrepareQuery();
  FDataType = kftBlob;
  FIsNull = false;
  FBlobText = value;
}
void TkxParam::SetAsBytes(const TBytes& value) {
  PrepareQuery();
  FDataType = kftBlob;
  FIsNull = false;
  FBytes = value;
  FBlobText.assign(value.begin(), value.end());
}
void TkxParam::SetAsDate(TDateTime value) {
  PrepareQuery();
  FDataType = kftDate;
  FIsNull = false;
  FDate = value;
}
void TkxParam::SetAsDateTime(TDateTime value) {
  PrepareQuery();
  FDataType = kftDateTime;
  FIsNull = false;
  FDateTime = value;
}
void TkxParam::SetAsExtended(double value) {
  SetAsFloat(value);
}
void TkxParam::SetAsFloat(double value) {
  PrepareQuery();
  FDataType = kftFloat;
  FIsNull = false;
  FFloat = value;
}
void TkxParam::SetAsInt64(int64_t value) {
  PrepareQuery();
  FDataType = kftLargeint;
  FIsNull = false;
  FInt64 = value;
}
void TkxParam::SetAsInteger(int32_t value) {
  PrepareQuery();
  FDataType = kftInteger;
  FIsNull = false;
  FInteger = value;
}
void TkxParam::SetAsSmallint(int16_t value) {
  PrepareQuery();
  FDataType = kftSmallint;
  FIsNull = false;
  FSmallint = value;
}
void TkxParam::SetAsString(const std::string& value) {
  PrepareQuery();
  FDataType = kftString;
  FIsNull = false;
  FString = value;
}
void TkxParam::SetAsTrimmedString(const std::string& value) {
  SetAsString(Trim(value));
}
void TkxParam::SetIsNull(bool value) {
  PrepareQuery();
  FDataType = kftUnknown;
  FIsNull = value;
}
void TkxParam::Clear() {
  PrepareQuery();
  FDataType = kftUnknown;
  FIsNull = false;
}

std::string TkxParams::ParamName(int32_t) {
  return {};
}
int32_t TkxParams::GetCount() {
  throw Exception("TkxParams.GetCount");
}

void TkxParams::Build() {
  if (!FNeedsBuild) return;
  FNeedsBuild = false;
  if (!FQuery.GetPrepared()) FQuery.InternalPrepare();
  FList.clear();
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = ParamName(i);
    bool seen = false;
    for (const auto& param : FList) {
      if (!name.empty() && SameText(param->Name(), name)) {
        seen = true;
        break;
      }
    }
    if (!seen) FList.push_back(FQuery.CreateParam(name, i));
  }
}

void TkxParams::SetCount(int32_t count) {
  if (!FNeedsBuild && BuiltCount() == count) return;
  FList.clear();
  FNeedsBuild = true;
  Build();
}

void TkxParams::Clear() {
  FList.clear();
  FNeedsBuild = true;
}

int32_t TkxParams::Count() {
  Build();
  return BuiltCount();
}

TkxParam& TkxParams::Get(int32_t index) {
  Build();
  if (index < 0 || index >= BuiltCount()) RaiseIndexError(index);
  return *FList[static_cast<size_t>(index)];
}

TkxParam* TkxParams::Find(const std::string& name) {
  Build();
  for (const auto& param : FList)
    if (SameText(param->Name(), name)) return param.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// TkxSQLQuery

TkxSQLQuery::TkxSQLQuery(TComponent* owner)
    : TComponent(owner), FSQL(std::make_unique<TStringList>()) {
  FSQL->SetOnChange([this](TObject* sender) { SQLChanged(sender); });
}

TkxSQLQuery::~TkxSQLQuery() {
  FSQL->SetOnChange(nullptr);
}

void TkxSQLQuery::AfterConstruction() {
  TComponent::AfterConstruction();
  FTransaction = CreateTransaction();
  FFields = CreateFields();
  FParams = CreateParams();
}

std::unique_ptr<TkxTransaction> TkxSQLQuery::CreateTransaction() {
  return std::make_unique<TkxTransaction>(*this);
}

void TkxSQLQuery::SQLChanged(TObject* sender) {
  if (FParams) FParams->Clear();
  if (FFields) FFields->Clear();
  SetPrepared(false);
  DoSQLChanged(sender);
}

bool TkxSQLQuery::GetEOF() {
  throw Exception(ClassName() + ".GetEOF not implemented");
}

void TkxSQLQuery::Close() {
  if (FFields) FFields->Clear();
}

std::string TkxSQLQuery::GetFieldName(int32_t index) {
  return GetField(index).FieldName();
}
TkxFieldType TkxSQLQuery::GetFieldDataType(int32_t index) {
  return GetField(index).DataType();
}
TkxParam* TkxSQLQuery::ParamByName(const std::string& name) {
  return FParams->Find(name);
}

std::string TkxSQLQuery::SQLText() const {
  std::string text;
  for (int i = 0; i < FSQL->Count(); ++i) {
    if (i > 0) text += "\n";
    text += FSQL->At(i);
  }
  return text;
}

void TkxSQLQuery::SetDatabase(TDBObject* connection) {
  FDatabase = connection;
  InternalSetDatabase(connection);
}

void TkxSQLQuery::SetDBTransaction(TDBObject* transaction) {
  FDBTransaction = transaction;
  InternalSetTransaction(transaction);
}

int32_t TkxSQLQuery::FieldIndex(const std::string& name) {
  const int32_t count = FieldCount();
  for (int32_t i = 0; i < count; ++i)
    if (SameText(GetFieldName(i), name)) return i;
  return -1;
}

TkxField* TkxSQLQuery::FieldByName(const std::string& name) {
  const int32_t index = FieldIndex(name);
  return index < 0 ? nullptr : &GetField(index);
}

std::string TkxSQLQuery::OwnerName() const {
  return Owner() ? Owner()->ClassName() : std::string("No Owner");
}

bool TkxSQLQuery::IsInsert() const {
  return BeginsWith(SQLText(), "INSERT");
}
bool TkxSQLQuery::IsSelect() const {
  return BeginsWith(SQLText(), "SELECT");
}

bool TkxSQLQuery::SQLLoggingEnabled() {
  return GSQLLogging.load(std::memory_order_relaxed);
}
void TkxSQLQuery::SetSQLLoggingEnabled(bool value) {
  GSQLLogging.store(value, std::memory_order_relaxed);
}
bool TkxSQLQuery::SQLResultLoggingEnabled() {
  return GSQLResultLogging.load(std::memory_order_relaxed);
}
void TkxSQLQuery::SetSQLResultLoggingEnabled(bool value) {
  GSQLResultLogging.store(value, std::memory_order_relaxed);
}

void TkxSQLQuery::Prepare(const std::string& methodName) {
  const bool logging = SQLLoggingEnabled();
  if (logging)
    if (auto log = DatabaseLog()) log->Log(llInfo, methodName, SQLText());
  try {
    InternalPrepare();
  } catch (const std::exception& e) {
    if (auto log = DatabaseLog()) {
      log->SendException(&e, "SQL Prepare: " + methodName, true);
      log->Log(llError, "Error Preparing SQL Query", SQLText());
    }
    throw;
  }
}

void TkxSQLQuery::ExecSQL(const std::string& methodName) {
  Run(TRun::ExecSQL, methodName);
}
void TkxSQLQuery::Open(const std::string& methodName) {
  Run(TRun::Open, methodName);
}

void TkxSQLQuery::RunInternal(TRun kind) {
  if (kind == TRun::ExecSQL)
    InternalExecSQL();
  else
    InternalOpen();
}

void TkxSQLQuery::Run(TRun kind, const std::string& methodName) {
  const TDateTime start = Now();
  const bool logging = SQLLoggingEnabled();
  if (logging) {
    const TSQLLogRecord record = BuildSQLLogRecord(
        *this, {.LogType = "SQL Pre-Execution", .MethodName = methodName, .WithValues = true});
    if (auto log = DatabaseLog())
      log->SendXml(record.HadError ? llError : llInfo,
                   "SQL Pre-Execution Log: ->" + OwnerName() + ":" + methodName, record.XML);
  }
  try {
    RunInternal(kind);
  } catch (const std::exception& e) {
    if (auto log = DatabaseLog()) {
      log->SendException(&e, methodName, true);
      try {
        const TSQLLogRecord record =
            BuildSQLLogRecord(*this, {.LogType = "SQL Query Failed Execution",
                                      .MethodName = methodName,
                                      .Error = &e,
                                      .StartTime = start,
                                      .EndTime = start,
                                      .WithValues = logging});
        log->SendXml(llError,
                     "SQL Execution Failed Execution Log: ->" + OwnerName() + " : " + methodName,
                     record.XML);
      } catch (const std::exception& recordError) {
        // The statement's own error is what the caller must see.
        log->SendException(&recordError, methodName, false);
      }
    }
    throw;
  }
  if (logging && SQLResultLoggingEnabled()) {
    const TDateTime end = Now();
    const TSQLLogRecord record =
        BuildSQLLogRecord(*this, {.LogType = "SQL Query Executed Result DataSet",
                                  .MethodName = methodName,
                                  .StartTime = start,
                                  .EndTime = end,
                                  .WithRows = true,
                                  .WithValues = true});
    if (auto log = DatabaseLog())
      log->SendXml(record.HadError ? llError : llInfo,
                   "SQL Execution Data Set Log: ->" + OwnerName() + " : " + methodName, record.XML);
    // The walk left the cursor at the end: run the statement once more so the
    // caller finds the first row (only SELECTs are walked).
    if (record.WalkedRows) RunInternal(kind);
  }
}

}  // namespace kx
