// The abstract query layer (db/SQLQuery.h) on one SQLite connection, so that
// code written against the layer runs unchanged on an SQLite file.
//
// Statements are prepared with the ":NAME" parameters rewritten to positions
// (db/NamedParams.h); the values are bound at each execution. A step that
// finds the file busy or locked (after the connection's busy time-out) is
// tried again up to 8 times, 10 ms apart, then raises. Every result code
// other than OK, ROW and DONE raises the thin layer's exception.
// Transactions are opened IMMEDIATE at the outermost level only.
//
// Thread safety: a query belongs to one thread at a time, with its connection.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db/NamedParams.h"
#include "db/SQLQuery.h"
#include "platform/Exception.h"

namespace kx {

class TSQLiteDatabase;
class TSQLiteStatement;

class ESQLiteException : public Exception {
  using Exception::Exception;
};

// The connection as the query layer passes it around (SetDatabase).
class TSQLiteQueryConnection : public TObject {
 public:
  explicit TSQLiteQueryConnection(TSQLiteDatabase& database) : FDatabase(database) {}
  TSQLiteDatabase& Database() const { return FDatabase; }

 private:
  TSQLiteDatabase& FDatabase;
};

class TkxSQLiteQuery : public TkxSQLQuery {
 public:
  static constexpr int BusyRetries = 8;
  static constexpr int BusyRetryPauseMs = 10;

  explicit TkxSQLiteQuery(TComponent* owner = nullptr);
  ~TkxSQLiteQuery() override;

  std::string EngineName() override { return "SQLITE"; }
  bool GetEOF() override { return FEndOfData; }
  void Close() override;
  bool FieldIsNull(int32_t index) override;
  std::string GetFieldName(int32_t index) override;
  TkxFieldType GetFieldDataType(int32_t index) override;
  void First() override;
  bool GetActive() override;
  void Next() override;
  TkxParam* ParamByName(const std::string& name) override;
  void InternalPrepare() override;
  int64_t GetRowsAffected() override;
  void Unprepare() override;

  // The statement's current row (the binding's fields read it).
  TSQLiteStatement& Statement();
  const TSQLParamMap& ParamMap() const { return FMap; }

  // Runs "SELECT name FROM sqlite_master WHERE type = 'table'" on the connection.
  static std::vector<std::string> ListTables(TSQLiteDatabase& database);

 protected:
  std::unique_ptr<TkxTransaction> CreateTransaction() override;
  std::unique_ptr<TkxFields> CreateFields() override;
  std::unique_ptr<TkxField> CreateField(int32_t index) override;
  std::unique_ptr<TkxParams> CreateParams() override;
  std::unique_ptr<TkxParam> CreateParam(const std::string& name, int32_t index) override;
  void DoSQLChanged(TObject* sender) override;
  void InternalExecSQL() override;
  void InternalOpen() override;
  void InternalSetDatabase(TDBObject*) override {}
  void InternalSetTransaction(TDBObject*) override {}

 private:
  friend class TkxSqlLiteTransaction;
  TSQLiteDatabase& Connection();
  void Execute();
  void Step();

  TSQLParamMap FMap;
  std::unique_ptr<TSQLiteStatement> FStatement;
  bool FEndOfData = true;
  bool FExecuted = false;
  bool FWasQuery = false;
};

}  // namespace kx
