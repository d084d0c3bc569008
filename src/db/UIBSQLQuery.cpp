#include "db/UIBSQLQuery.h"

#include <cmath>

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "db/DatabaseGate.h"
#include "db/DbLog.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

namespace kx {

namespace {

TkxFieldType FieldTypeOf(TUIBColumnType type) {
  switch (type) {
    case TUIBColumnType::Unknown:
      return kftUnknown;
    case TUIBColumnType::Scaled:
    case TUIBColumnType::Float:
      return kftFloat;
    case TUIBColumnType::Smallint:
      return kftSmallint;
    case TUIBColumnType::Integer:
      return kftInteger;
    case TUIBColumnType::TimeStamp:
      return kftTimeStamp;
    case TUIBColumnType::Blob:
      return kftBlob;
    case TUIBColumnType::Date:
      return kftDate;
    case TUIBColumnType::Time:
      return kftTime;
    case TUIBColumnType::Bigint:
      return kftLargeint;
    case TUIBColumnType::Array:
      return kftArray;
    default:
      return kftString;
  }
}

class TkxUIBFields : public TkxFields {
 public:
  using TkxFields::TkxFields;
  int32_t GetCount() override {
    return static_cast<TkxUIBSQLQuery&>(FQuery).Statement().FieldCount();
  }
  TkxField* FieldByName(const std::string& name) override { return FQuery.FieldByName(name); }
};

class TkxUIBField : public TkxField {
 public:
  using TkxField::TkxField;
  std::string AsTrimmedText() override { return Trim(AsText()); }
  TDateTime AsDateTime() override { return Statement().AsDateTime(FIndex); }
  TDateTime AsDate() override { return std::floor(Statement().AsDateTime(FIndex)); }
  double AsFloat() override { return Statement().AsDouble(FIndex); }
  int64_t AsInt64() override { return Statement().AsInt64(FIndex); }
  int32_t AsInteger() override { return static_cast<int32_t>(Statement().AsInt64(FIndex)); }
  std::string AsText() override { return Statement().AsText(FIndex); }
  std::string AsString() override {
    if (Statement().FieldType(FIndex) == TUIBColumnType::Blob) {
      Statement().IsNull(FIndex);  // the row must be there, as for every other read
      return {};
    }
    return Trim(Statement().AsText(FIndex));
  }
  TkxFieldType DataType() override { return FieldTypeOf(Statement().FieldType(FIndex)); }
  std::string FieldName() override { return Statement().FieldName(FIndex); }
  bool IsNull() override { return Statement().IsNull(FIndex); }
  void SaveToStream(TStream& stream) override {
    stream.WriteBuffer(Statement().BlobContent(FIndex));
  }

 private:
  TUIBQuery& Statement() { return static_cast<TkxUIBSQLQuery&>(FQuery).Statement(); }
};

// Parameters come from the rewrite's distinct names, in order of first appearance.
class TkxUIBParams : public TkxParams {
 public:
  using TkxParams::TkxParams;
  int32_t GetCount() override {
    return static_cast<int32_t>(static_cast<TkxUIBSQLQuery&>(FQuery).ParamMap().Names.size());
  }
  std::string ParamName(int32_t index) override {
    const auto& names = static_cast<TkxUIBSQLQuery&>(FQuery).ParamMap().Names;
    return index >= 0 && index < static_cast<int32_t>(names.size())
               ? names[static_cast<size_t>(index)]
               : std::string();
  }
};

TUIBValue ValueOf(TkxParam& param) {
  TUIBValue value;
  switch (param.DataType()) {
    case kftUnknown:
      break;
    case kftString:
      value.Kind = TUIBValue::TKind::Text;
      value.Text = param.AsString();
      break;
    case kftSmallint:
      value.Kind = TUIBValue::TKind::Integer;
      value.Integer = param.AsSmallint();
      break;
    case kftInteger:
      value.Kind = TUIBValue::TKind::Integer;
      value.Integer = param.AsInteger();
      break;
    case kftLargeint:
      value.Kind = TUIBValue::TKind::Integer;
      value.Integer = param.AsInt64();
      break;
    case kftFloat:
      value.Kind = TUIBValue::TKind::Float;
      value.Float = param.AsFloat();
      break;
    case kftDate:
      value.Kind = TUIBValue::TKind::Date;
      value.DateTime = std::floor(param.AsDate());
      break;
    case kftDateTime:
      value.Kind = TUIBValue::TKind::DateTime;
      value.DateTime = param.AsDateTime();
      break;
    case kftBlob: {
      const TBytes bytes = param.AsBytes();
      value.Kind = bytes.empty() ? TUIBValue::TKind::Text : TUIBValue::TKind::Bytes;
      value.Text = bytes.empty() ? param.AsBlobText() : std::string(bytes.begin(), bytes.end());
      break;
    }
    default:
      throw Exception("Param Datatype unknown");
  }
  return value;
}

}  // namespace

void TranslateLostConnection(const std::exception& e, TUIBDataBase* connection,
                             bool raiseNetworkError) {
  const auto* engineError = dynamic_cast<const EUIBError*>(&e);
  if (!engineError || !IsLostConnectionCode(engineError->ErrorCode())) return;
  const IkxLogPtr log = DatabaseLog();
  if (log) log->SendException(&e, "TranslateLostConnection", true);
  if (connection) connection->MarkLost();
  if (!raiseNetworkError) return;
  if (log) log->Log(llError, "HandleLostConnection", "about to raise EHL7NetworkError");
  if (const IDatabaseGatePtr gate = DatabaseGate()) {
    bool alreadyDown = false;
    gate->NotifyDatabaseisDownAndLeave(alreadyDown);
  }
  ExceptionFactory().RaiseError<EHL7NetworkError>(
      nullptr, "Database Network Connection Lost: " + engineError->Message());
}

// ---------------------------------------------------------------------------
// TkxUIBTransaction

TUIBTransaction* TkxUIBTransaction::Engine() {
  return dynamic_cast<TUIBTransaction*>(FQuery.DBTransaction());
}
bool TkxUIBTransaction::InTransaction() {
  return Engine() && Engine()->InTransaction();
}
std::string TkxUIBTransaction::GetTransactionID() {
  return IntToStr(Engine() ? Engine()->TransactionID() : 0);
}
void TkxUIBTransaction::Commit() {
  Engine()->Commit();
}
void TkxUIBTransaction::Rollback() {
  Engine()->Rollback();
}
void TkxUIBTransaction::StartTransaction() {
  Engine()->StartTransaction();
}

// ---------------------------------------------------------------------------
// TkxUIBSQLQuery

TkxUIBSQLQuery::TkxUIBSQLQuery(TComponent* owner) : TkxSQLQuery(owner) {}
TkxUIBSQLQuery::~TkxUIBSQLQuery() = default;

template <class F>
auto TkxUIBSQLQuery::Guarded(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const EUIBError& e) {
    TranslateLostConnection(e, FStatement.DataBase(), true);
    throw;
  }
}

std::unique_ptr<TkxTransaction> TkxUIBSQLQuery::CreateTransaction() {
  return std::make_unique<TkxUIBTransaction>(*this);
}
std::unique_ptr<TkxFields> TkxUIBSQLQuery::CreateFields() {
  return std::make_unique<TkxUIBFields>(*this);
}
std::unique_ptr<TkxField> TkxUIBSQLQuery::CreateField(int32_t index) {
  return std::make_unique<TkxUIBField>(*this, index);
}
std::unique_ptr<TkxParams> TkxUIBSQLQuery::CreateParams() {
  return std::make_unique<TkxUIBParams>(*this);
}
std::unique_ptr<TkxParam> TkxUIBSQLQuery::CreateParam(const std::string& name, int32_t index) {
  return std::make_unique<TkxParam>(*this, name, index);
}

void TkxUIBSQLQuery::DoSQLChanged(TObject*) {
  FMap = {};
  Guarded([&] { FStatement.Unprepare(); });
}

bool TkxUIBSQLQuery::GetEOF() {
  return FStatement.Eof();
}
bool TkxUIBSQLQuery::GetPrepared() {
  return FStatement.Prepared() && TkxSQLQuery::GetPrepared();
}

void TkxUIBSQLQuery::Close() {
  TkxSQLQuery::Close();
  Guarded([&] { FStatement.Close(); });
}

bool TkxUIBSQLQuery::FieldIsNull(int32_t index) {
  return FStatement.IsNull(index);
}
bool TkxUIBSQLQuery::GetActive() {
  return FStatement.Executed() || FStatement.CursorOpen();
}
void TkxUIBSQLQuery::Next() {
  Guarded([&] { FStatement.Next(); });
}

void TkxUIBSQLQuery::First() {
  if (FStatement.CursorOpen()) Guarded([&] { Execute(); });
}

void TkxUIBSQLQuery::InternalPrepare() {
  if (GetPrepared()) return;
  Guarded([&] {
    FMap = RewriteNamedParams(SQLText());
    FStatement.Prepare(FMap.Text);
  });
  SetPrepared(true);
}

int64_t TkxUIBSQLQuery::GetRowsAffected() {
  return Guarded([&] { return FStatement.RowsAffected(); });
}

void TkxUIBSQLQuery::Unprepare() {
  Guarded([&] { FStatement.Unprepare(); });
  SetPrepared(false);
}

std::vector<TUIBValue> TkxUIBSQLQuery::BoundValues() {
  std::vector<TUIBValue> values;
  values.reserve(FMap.Positions.size());
  for (const int32_t param : FMap.Positions) values.push_back(ValueOf(GetParam(param)));
  return values;
}

void TkxUIBSQLQuery::Execute() {
  InternalPrepare();
  const std::vector<TUIBValue> values = BoundValues();
  Guarded([&] {
    if (IsSelect()) {
      FStatement.Open(values);
    } else {
      // Executed without a cursor: a statement that does not begin with SELECT
      // yields no rows even when the engine would give some.
      FStatement.Execute(values);
      if (FStatement.CursorOpen()) FStatement.Close();
    }
  });
  Fields().SetCount(FStatement.FieldCount());
}

void TkxUIBSQLQuery::InternalExecSQL() {
  Execute();
}
void TkxUIBSQLQuery::InternalOpen() {
  Execute();
}

void TkxUIBSQLQuery::InternalSetDatabase(TDBObject* connection) {
  auto* database = dynamic_cast<TUIBDataBase*>(connection);
  if (connection && !database) throw EAssertionFailed("Connection must be a TUIBDataBase");
  FStatement.SetDataBase(database);
  if (!database) return;
  if (database->Transactions().empty())
    throw EAssertionFailed("We need at least one transaction per DB Connection component");
  SetDBTransaction(database->Transactions().front());
}

void TkxUIBSQLQuery::InternalSetTransaction(TDBObject* transaction) {
  FStatement.SetTransaction(dynamic_cast<TUIBTransaction*>(transaction));
}

bool TkxUIBSQLQuery::IsConnected(TDBObject* connection) {
  auto* database = dynamic_cast<TUIBDataBase*>(connection);
  return database && database->Connected();
}

void TkxUIBSQLQuery::GetTableNames(TDBObject* connection, TStrings& list) {
  auto* database = dynamic_cast<TUIBDataBase*>(connection);
  if (!database) throw EAssertionFailed("Pooled connection needs to be of type TUIBDatabase");
  auto query = TComponent::Create<TkxUIBSQLQuery>();
  query->SetDatabase(database);
  query->SQL().Add("Select RDB$Relation_Name");
  query->SQL().Add("From RDB$Relations");
  query->SQL().Add("Where RDB$SYSTEM_FLAG = 0");
  query->SQL().Add("Order By RDB$Relation_Name");
  TUIBTransaction& transaction = *database->Transactions().front();
  const bool started = !transaction.InTransaction();
  if (started) transaction.StartTransaction();
  try {
    query->Open("TkxUIBSQLQuery.GetTableNames");
    while (query->NotEof()) {
      list.Add(query->GetField(0).AsTrimmedText());
      query->Next();
    }
    query->Close();
  } catch (...) {
    if (started && transaction.InTransaction()) transaction.Commit();
    throw;
  }
  if (started) transaction.Commit();
}

}  // namespace kx
