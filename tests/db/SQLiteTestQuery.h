// A small binding of the query layer to an in-memory SQLite database, so that
// the layer's own rules (parameter lists, field lists, the statement log) are
// checked against a real engine independently of the Firebird binding.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/NamedParams.h"
#include "db/SQLQuery.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

namespace kx::test {

class ESQLiteTest : public Exception {
  using Exception::Exception;
};

// The connection: one in-memory database and its one transaction.
class TSQLiteTestDatabase : public TObject {
 public:
  TSQLiteTestDatabase() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
      sqlite3_close(db);
      throw ESQLiteTest("cannot open an in-memory database");
    }
    FDb.reset(db);
  }
  sqlite3* Handle() const { return FDb.get(); }
  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(Handle(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "sqlite error";
      sqlite3_free(message);
      throw ESQLiteTest(text);
    }
  }
  bool InTransaction() const { return sqlite3_get_autocommit(Handle()) == 0; }

 private:
  struct TClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
  };
  std::unique_ptr<sqlite3, TClose> FDb;
};

class TSQLiteTestQuery;

class TSQLiteTestTransaction : public TkxTransaction {
 public:
  using TkxTransaction::TkxTransaction;
  bool InTransaction() override { return Db() && Db()->InTransaction(); }
  std::string GetTransactionID() override { return InTransaction() ? "1" : "0"; }
  void StartTransaction() override { Db()->Exec("BEGIN"); }
  void Commit() override { Db()->Exec("COMMIT"); }
  void Rollback() override { Db()->Exec("ROLLBACK"); }

 private:
  TSQLiteTestDatabase* Db() { return dynamic_cast<TSQLiteTestDatabase*>(FQuery.Database()); }
};

class TSQLiteTestQuery : public TkxSQLQuery {
 public:
  using TkxSQLQuery::TkxSQLQuery;
  ~TSQLiteTestQuery() override { Unprepare(); }

  int ExecutionCount() const { return FExecutions; }
  sqlite3_stmt* Statement() const { return FStatement; }
  const TSQLParamMap& Map() const { return FMap; }

  std::string EngineName() override { return "SQLITETEST"; }
  bool GetEOF() override { return !FHasRow; }
  bool FieldIsNull(int32_t index) override {
    return sqlite3_column_type(FStatement, index) == SQLITE_NULL;
  }
  void First() override {}
  bool GetActive() override { return FStatement && FHasRow; }
  void Next() override { Step(); }
  void InternalPrepare() override {
    if (GetPrepared()) return;
    FMap = RewriteNamedParams(SQLText());
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Db().Handle(), FMap.Text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw ESQLiteTest(sqlite3_errmsg(Db().Handle()));
    FStatement = statement;
    SetPrepared(true);
  }
  int64_t GetRowsAffected() override {
    return FStatement && sqlite3_column_count(FStatement) == 0 ? sqlite3_changes(Db().Handle())
                                                               : -1;
  }
  void Unprepare() override {
    sqlite3_finalize(FStatement);
    FStatement = nullptr;
    FHasRow = false;
    SetPrepared(false);
  }

 protected:
  class TFields : public TkxFields {
   public:
    using TkxFields::TkxFields;
    int32_t GetCount() override {
      auto& query = static_cast<TSQLiteTestQuery&>(FQuery);
      return query.FStatement ? sqlite3_column_count(query.FStatement) : 0;
    }
  };
  class TField : public TkxField {
   public:
    using TkxField::TkxField;
    std::string AsTrimmedText() override { return Trim(AsText()); }
    TDateTime AsDateTime() override { return AsFloat(); }
    TDateTime AsDate() override { return static_cast<int64_t>(AsDateTime()); }
    double AsFloat() override { return sqlite3_column_double(Stmt(), FIndex); }
    int64_t AsInt64() override { return sqlite3_column_int64(Stmt(), FIndex); }
    int32_t AsInteger() override { return sqlite3_column_int(Stmt(), FIndex); }
    std::string AsText() override {
      const auto* text = sqlite3_column_text(Stmt(), FIndex);
      return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
    std::string AsString() override { return Trim(AsText()); }
    TkxFieldType DataType() override {
      switch (sqlite3_column_type(Stmt(), FIndex)) {
        case SQLITE_INTEGER:
          return kftLargeint;
        case SQLITE_FLOAT:
          return kftFloat;
        case SQLITE_BLOB:
          return kftBlob;
        default:
          return kftString;
      }
    }
    std::string FieldName() override { return sqlite3_column_name(Stmt(), FIndex); }
    bool IsNull() override { return sqlite3_column_type(Stmt(), FIndex) == SQLITE_NULL; }
    void SaveToStream(TStream& stream) override {
      const void* data = sqlite3_column_blob(Stmt(), FIndex);
      stream.WriteBuffer(data, sqlite3_column_bytes(Stmt(), FIndex));
    }

   private:
    sqlite3_stmt* Stmt() { return static_cast<TSQLiteTestQuery&>(FQuery).FStatement; }
  };
  class TParams : public TkxParams {
   public:
    using TkxParams::TkxParams;
    int32_t GetCount() override {
      return static_cast<int32_t>(static_cast<TSQLiteTestQuery&>(FQuery).FMap.Names.size());
    }
    std::string ParamName(int32_t index) override {
      const auto& names = static_cast<TSQLiteTestQuery&>(FQuery).FMap.Names;
      return index < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(index)]
                                                        : std::string();
    }
  };

  std::unique_ptr<TkxTransaction> CreateTransaction() override {
    return std::make_unique<TSQLiteTestTransaction>(*this);
  }
  std::unique_ptr<TkxFields> CreateFields() override { return std::make_unique<TFields>(*this); }
  std::unique_ptr<TkxField> CreateField(int32_t index) override {
    return std::make_unique<TField>(*this, index);
  }
  std::unique_ptr<TkxParams> CreateParams() override { return std::make_unique<TParams>(*this); }
  std::unique_ptr<TkxParam> CreateParam(const std::string& name, int32_t index) override {
    return std::make_unique<TkxParam>(*this, name, index);
  }
  void DoSQLChanged(TObject*) override { Unprepare(); }
  void InternalExecSQL() override { Execute(); }
  void InternalOpen() override { Execute(); }
  void InternalSetDatabase(TDBObject*) override {}
  void InternalSetTransaction(TDBObject*) override {}

 private:
  TSQLiteTestDatabase& Db() {
    auto* db = dynamic_cast<TSQLiteTestDatabase*>(Database());
    if (!db) throw ESQLiteTest("no database");
    return *db;
  }
  void Bind() {
    sqlite3_clear_bindings(FStatement);
    for (size_t position = 0; position < FMap.Positions.size(); ++position) {
      TkxParam& param = GetParam(FMap.Positions[position]);
      const int at = static_cast<int>(position) + 1;
      switch (param.DataType()) {
        case kftUnknown:
          sqlite3_bind_null(FStatement, at);
          break;
        case kftInteger:
          sqlite3_bind_int(FStatement, at, param.AsInteger());
          break;
        case kftLargeint:
          sqlite3_bind_int64(FStatement, at, param.AsInt64());
          break;
        case kftFloat:
          sqlite3_bind_double(FStatement, at, param.AsFloat());
          break;
        default: {
          const std::string text = param.AsString();
          sqlite3_bind_text(FStatement, at, text.c_str(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT);
        }
      }
    }
  }
  void Execute() {
    InternalPrepare();
    sqlite3_reset(FStatement);
    Bind();
    ++FExecutions;
    Step();
    Fields().SetCount(sqlite3_column_count(FStatement));
  }
  void Step() {
    const int rc = sqlite3_step(FStatement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      FHasRow = false;
      throw ESQLiteTest(sqlite3_errmsg(Db().Handle()));
    }
    FHasRow = rc == SQLITE_ROW;
  }

  TSQLParamMap FMap;
  sqlite3_stmt* FStatement = nullptr;
  bool FHasRow = false;
  int FExecutions = 0;
};

}  // namespace kx::test
