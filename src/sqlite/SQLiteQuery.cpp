#include "sqlite/SQLiteQuery.h"

#include <chrono>
#include <thread>

#include <cstdio>

#include "hl7/HL7DateTime.h"
#include "platform/Streams.h"
#include "sqlite/SQLite.h"

namespace kx {

namespace {

constexpr const char* UnitPath = "sqlite/SQLiteQuery";

// A date column: empty is no date, "yyyy-mm-dd hh:mm:ss" is SQL text, other
// text an HL7 TS.
TDateTime ReadDateText(const std::string& text) {
  if (text.empty()) return 0;
  if (text.find('-') != std::string::npos) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const int read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day,
                                 &hour, &minute, &second);
    TDateTime value = 0;
    if (read >= 3 && TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
      return value;
    throw EConvertError("'" + text + "' is not a valid date and time");
  }
  return HL7TSToTDateTime(text);
}

class TkxSqliteField : public TkxField {
 public:
  using TkxField::TkxField;
  std::string AsTrimmedText() override { return Trim(AsText()); }
  TDateTime AsDateTime() override { return ReadDateText(AsText()); }
  TDateTime AsDate() override { return static_cast<double>(static_cast<int64_t>(AsDateTime())); }
  double AsFloat() override { return Stmt().ColumnDouble(FIndex); }
  int64_t AsInt64() override { return Stmt().ColumnInt64(FIndex); }
  int32_t AsInteger() override { return Stmt().ColumnInt(FIndex); }
  std::string AsText() override { return Stmt().ColumnText(FIndex); }
  std::string AsString() override { return Stmt().ColumnText(FIndex); }
  TkxFieldType DataType() override { return FQuery.GetFieldDataType(FIndex); }
  std::string FieldName() override { return FQuery.GetFieldName(FIndex); }
  bool IsNull() override { return FQuery.FieldIsNull(FIndex); }
  void SaveToStream(TStream& stream) override {
    const std::string bytes = Stmt().ColumnText(FIndex);
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }

 private:
  TSQLiteStatement& Stmt() { return static_cast<TkxSQLiteQuery&>(FQuery).Statement(); }
};

class TkxSqliteFields : public TkxFields {
 public:
  using TkxFields::TkxFields;
  int32_t GetCount() override {
    auto& query = static_cast<TkxSQLiteQuery&>(FQuery);
    return query.GetPrepared() ? query.Statement().ColumnCount() : 0;
  }
  TkxField* FieldByName(const std::string&) override {
    throw Exception("FieldByName not implement. Implement in descendent");
  }
};

class TkxSqliteParams : public TkxParams {
 public:
  using TkxParams::TkxParams;
  int32_t GetCount() override {
    return static_cast<int32_t>(static_cast<TkxSQLiteQuery&>(FQuery).ParamMap().Names.size());
  }
  std::string ParamName(int32_t index) override {
    const auto& names = static_cast<TkxSQLiteQuery&>(FQuery).ParamMap().Names;
    return index >= 0 && index < static_cast<int32_t>(names.size())
               ? names[static_cast<size_t>(index)]
               : std::string();
  }
};

}  // namespace

class TkxSqlLiteTransaction : public TkxTransaction {
 public:
  using TkxTransaction::TkxTransaction;
  bool InTransaction() override { return Db().TransactionDepth() > 0; }
  void StartTransaction() override { Db().Begin(TSQLiteTransactionKind::Immediate); }
  void Commit() override { Db().Commit(); }
  void Rollback() override { Db().Rollback(); }

 private:
  TSQLiteDatabase& Db() { return static_cast<TkxSQLiteQuery&>(FQuery).Connection(); }
};

TkxSQLiteQuery::TkxSQLiteQuery(TComponent* owner) : TkxSQLQuery(owner) {}

TkxSQLiteQuery::~TkxSQLiteQuery() {
  Unprepare();
}

TSQLiteDatabase& TkxSQLiteQuery::Connection() {
  auto* connection = dynamic_cast<TSQLiteQueryConnection*>(Database());
  Assert(connection != nullptr, "DatabaseSQLite is nil", UnitPath, 1);
  return connection->Database();
}

TSQLiteStatement& TkxSQLiteQuery::Statement() {
  Assert(FStatement != nullptr, "Assertion failure", UnitPath, 2);
  return *FStatement;
}

void TkxSQLiteQuery::InternalPrepare() {
  if (!GetPrepared() || !FStatement) {
    FStatement.reset();
    FMap = RewriteNamedParams(SQLText());
    if (Trim(FMap.Text).empty()) throw ESQLiteException("Empty SQL Statement");
    FStatement = std::make_unique<TSQLiteStatement>(Connection(), FMap.Text);
    FExecuted = false;
    SetPrepared(true);
  } else if (FExecuted) {
    FStatement->Reset();
    FExecuted = false;
  }
}

void TkxSQLiteQuery::Unprepare() {
  FStatement.reset();
  FEndOfData = true;
  FExecuted = false;
  SetPrepared(false);
}

void TkxSQLiteQuery::DoSQLChanged(TObject*) {
  Unprepare();
}

void TkxSQLiteQuery::Close() {
  TkxSQLQuery::Close();
  FEndOfData = true;
  if (FExecuted && FStatement) FStatement->Reset();
  FExecuted = false;
}

void TkxSQLiteQuery::Step() {
  for (int attempt = 0;; ++attempt) {
    try {
      FEndOfData = !FStatement->Step();
      return;
    } catch (const ESQLiteBusy&) {
      if (attempt == BusyRetries) throw;
    } catch (const ESQLiteLocked&) {
      if (attempt == BusyRetries) throw;
    }
    FStatement->Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(BusyRetryPauseMs));
  }
}

void TkxSQLiteQuery::Execute() {
  InternalPrepare();
  FStatement->Reset(true);
  for (size_t position = 0; position < FMap.Positions.size(); ++position) {
    TkxParam& param = GetParam(FMap.Positions[position]);
    const int at = static_cast<int>(position) + 1;
    if (param.IsNull()) {
      FStatement->BindNull(at);
      continue;
    }
    switch (param.DataType()) {
      case kftUnknown:
        FStatement->BindNull(at);
        break;
      case kftSmallint:
        FStatement->Bind(at, int32_t{param.AsSmallint()});
        break;
      case kftInteger:
        FStatement->Bind(at, param.AsInteger());
        break;
      case kftLargeint:
        FStatement->Bind(at, param.AsInt64());
        break;
      case kftFloat:
        FStatement->Bind(at, param.AsFloat());
        break;
      case kftBlob:
        FStatement->BindBlob(at, param.AsBlobText());
        break;
      case kftDate:
        FStatement->Bind(at, DateTimeToHL7TS(2, false, param.AsDate()));
        break;
      case kftDateTime:
        FStatement->Bind(at, FormatDateTime("yyyy-mm-dd hh:nn:ss", param.AsDateTime()));
        break;
      default:
        FStatement->Bind(at, param.AsString());
    }
  }
  FExecuted = true;
  FWasQuery = FStatement->ColumnCount() > 0;
  Step();
  Fields().SetCount(FStatement->ColumnCount());
}

void TkxSQLiteQuery::InternalExecSQL() {
  Execute();
  FEndOfData = true;
}

void TkxSQLiteQuery::InternalOpen() {
  Execute();
}

bool TkxSQLiteQuery::FieldIsNull(int32_t index) {
  return sqlite3_column_bytes(Statement().Handle(), index) == 0;
}

std::string TkxSQLiteQuery::GetFieldName(int32_t index) {
  return Statement().ColumnName(index);
}

TkxFieldType TkxSQLiteQuery::GetFieldDataType(int32_t index) {
  const char* declared = sqlite3_column_decltype(Statement().Handle(), index);
  const std::string type = declared ? UpperCase(declared) : std::string();
  if (type == "INTEGER") return kftLargeint;
  if (type == "NUMBER" || type == "REAL") return kftFloat;
  return kftString;
}

void TkxSQLiteQuery::First() {
  Statement().Reset();
  Step();
}

bool TkxSQLiteQuery::GetActive() {
  return FStatement && FExecuted;
}

void TkxSQLiteQuery::Next() {
  Step();
}

TkxParam* TkxSQLiteQuery::ParamByName(const std::string& name) {
  InternalPrepare();
  TkxParam* param = Params().Find(name);
  if (!param) throw Exception(Format("Parameter \"%s\" not found in SQL statement", {name}));
  return param;
}

int64_t TkxSQLiteQuery::GetRowsAffected() {
  return FStatement && FExecuted && !FWasQuery ? Connection().Changes() : 0;
}

std::unique_ptr<TkxTransaction> TkxSQLiteQuery::CreateTransaction() {
  return std::make_unique<TkxSqlLiteTransaction>(*this);
}
std::unique_ptr<TkxFields> TkxSQLiteQuery::CreateFields() {
  return std::make_unique<TkxSqliteFields>(*this);
}
std::unique_ptr<TkxField> TkxSQLiteQuery::CreateField(int32_t index) {
  return std::make_unique<TkxSqliteField>(*this, index);
}
std::unique_ptr<TkxParams> TkxSQLiteQuery::CreateParams() {
  return std::make_unique<TkxSqliteParams>(*this);
}
std::unique_ptr<TkxParam> TkxSQLiteQuery::CreateParam(const std::string& name, int32_t index) {
  return std::make_unique<TkxParam>(*this, name, index);
}

std::vector<std::string> TkxSQLiteQuery::ListTables(TSQLiteDatabase& database) {
  TSQLiteQueryConnection connection(database);
  auto query = TComponent::Create<TkxSQLiteQuery>();
  query->SetDatabase(&connection);
  query->SQL().Add("SELECT name FROM sqlite_master WHERE type = 'table'");
  query->Open("TkxSQLiteQuery.ListTables");
  std::vector<std::string> names;
  for (; query->NotEof(); query->Next()) names.push_back(query->GetField(0).AsText());
  return names;
}

}  // namespace kx
