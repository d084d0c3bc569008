// The Firebird binding of the query layer: every query of the server store is
// a TkxUIBSQLQuery on a TUIBDataBase connection and its transaction. Named
// parameters are rewritten to positions (db/NamedParams.h) and one value binds
// every occurrence of a name.
//
// A lost connection in any engine error is turned into EHL7NetworkError
// "Database Network Connection Lost: <engine message>", after the connection is
// marked closed and the server monitor is told that the database is down.
#pragma once

#include <memory>
#include <string>

#include "db/FBClient.h"
#include "db/NamedParams.h"
#include "db/SQLQuery.h"

namespace kx {

class TStrings;

class TkxUIBTransaction : public TkxTransaction {
 public:
  using TkxTransaction::TkxTransaction;
  bool InTransaction() override;
  std::string GetTransactionID() override;
  void Commit() override;
  void Rollback() override;
  void StartTransaction() override;

 private:
  TUIBTransaction* Engine();
};

class TkxUIBSQLQuery : public TkxSQLQuery {
 public:
  explicit TkxUIBSQLQuery(TComponent* owner);
  ~TkxUIBSQLQuery() override;

  std::string EngineName() override { return "UIB"; }
  bool GetEOF() override;
  bool GetPrepared() override;
  void Close() override;
  bool FieldIsNull(int32_t index) override;
  // Back to the first row: a cursor is forward only, so the statement runs again.
  void First() override;
  bool GetActive() override;
  void Next() override;
  void InternalPrepare() override;
  int64_t GetRowsAffected() override;
  void Unprepare() override;

  // The user table names of a connection, trimmed and sorted.
  static void GetTableNames(TDBObject* connection, TStrings& list);
  static bool IsConnected(TDBObject* connection);

  TUIBQuery& Statement() { return FStatement; }
  const TSQLParamMap& ParamMap() const { return FMap; }

 protected:
  std::unique_ptr<TkxTransaction> CreateTransaction() override;
  std::unique_ptr<TkxFields> CreateFields() override;
  std::unique_ptr<TkxField> CreateField(int32_t index) override;
  std::unique_ptr<TkxParams> CreateParams() override;
  std::unique_ptr<TkxParam> CreateParam(const std::string& name, int32_t index) override;
  void DoSQLChanged(TObject* sender) override;
  void InternalExecSQL() override;
  void InternalOpen() override;
  void InternalSetDatabase(TDBObject* connection) override;
  void InternalSetTransaction(TDBObject* transaction) override;

 private:
  void Execute();
  std::vector<TUIBValue> BoundValues();
  // Runs an engine call; a lost connection becomes EHL7NetworkError.
  template <class F>
  auto Guarded(F&& call) -> decltype(call());

  TUIBQuery FStatement;
  TSQLParamMap FMap;
};

// When e is an engine error whose code means the connection is gone: logs it,
// marks the connection lost and, when raiseNetworkError, tells the server
// monitor and raises EHL7NetworkError "Database Network Connection Lost: " +
// the engine message. Otherwise returns and the caller raises e again.
void TranslateLostConnection(const std::exception& e, TUIBDataBase* connection,
                             bool raiseNetworkError);

}  // namespace kx
