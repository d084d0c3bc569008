// The Firebird client over the engine's C API: a connection, a transaction and
// a statement, each owning its engine handle from the moment it is acquired.
//
// A database name that is a path alone opens in the embedded engine of this
// process (no server: the user name is trusted, the password ignored, GRANTs
// are enforced by that name). "host:path" reaches a database server, which a
// connection allows only when told to (SetAllowRemote). The client character
// set is UTF8.
//
// Engine errors are EUIBError with the GDS code of the status vector.
//
// Thread safety: a connection with its transactions and statements is used by
// one thread at a time; different connections are independent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/SysUtils.h"

namespace kx {

class EUIBError : public Exception {
 public:
  EUIBError(std::string message, int64_t errorCode, int32_t sqlCode = 0)
      : Exception(std::move(message)), FErrorCode(errorCode), FSQLCode(sqlCode) {}
  static constexpr int64_t ClientErrorCode = -1;
  // The first GDS code of the status vector (335544xxx); ClientErrorCode for an
  // error of the client layer itself (a call out of order, a value out of range).
  int64_t ErrorCode() const { return FErrorCode; }
  int32_t SQLCode() const { return FSQLCode; }

 private:
  int64_t FErrorCode;
  int32_t FSQLCode;
};

// The parts of a database name: "host:path" or a path alone. A name that
// starts with ":" is a path alone (the colon is dropped); a colon at the second
// position belongs to a drive letter.
struct TDatabaseName {
  std::string Host;  // empty: this process's embedded engine
  std::string Path;
};
TDatabaseName SplitDatabaseName(const std::string& name);

class TUIBTransaction;

class TUIBDataBase : public TObject {
 public:
  TUIBDataBase() = default;
  ~TUIBDataBase() override;

  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& value) { FDatabaseName = value; }
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& value) { FUserName = value; }
  void SetPassWord(const std::string& value) { FPassWord = value; }
  // Off by default: a name with a host is refused before the engine is asked.
  void SetAllowRemote(bool value) { FAllowRemote = value; }

  bool Connected() const { return FHandle != 0; }
  // Attaches or detaches. Detaching rolls back the transactions still active.
  void SetConnected(bool value);
  // Forgets a connection the engine already lost, without asking the engine.
  void MarkLost();
  // Creates the database through the parameter block (no statement text, so
  // the path needs no quoting) with the default character set (UTF8, NONE or
  // WIN1252) and stays attached.
  void CreateDatabase(int32_t pageSize = 16384, const std::string& characterSet = "UTF8");
  // Drops the attached database.
  void DropDatabase();

  // The transactions bound to this connection, in the order they were bound.
  const std::vector<TUIBTransaction*>& Transactions() const { return FTransactions; }
  // Runs a statement without parameters or results in the transaction.
  void ExecuteImmediate(TUIBTransaction& transaction, const std::string& sql);

  uint32_t* Handle() { return &FHandle; }

 private:
  friend class TUIBTransaction;
  std::vector<char> ParameterBlock(bool create, int32_t pageSize,
                                   const std::string& characterSet) const;
  void Attach(bool create, int32_t pageSize, const std::string& characterSet = {});
  void CheckRemote() const;

  std::string FDatabaseName;
  std::string FUserName;
  std::string FPassWord;
  bool FAllowRemote = false;
  uint32_t FHandle = 0;
  std::vector<TUIBTransaction*> FTransactions;
};

class TUIBTransaction : public TObject {
 public:
  TUIBTransaction() = default;
  // Rolls back an active transaction and unbinds from the connection.
  ~TUIBTransaction() override;

  TUIBDataBase* DataBase() const { return FDataBase; }
  void SetDataBase(TUIBDataBase* value);

  // Read-committed, record version, read-write. wait: wait for locks, at most
  // lockTimeout seconds when it is above 0; otherwise fail at once on a conflict.
  void StartTransaction(bool wait = true, int32_t lockTimeout = 0);
  void Commit();
  void CommitRetaining();
  void Rollback();
  bool InTransaction() const { return FHandle != 0; }
  // The engine's transaction number; 0 outside a transaction.
  int64_t TransactionID();
  // Forgets a transaction the engine lost with its connection.
  void MarkLost() { FHandle = 0; }

  uint32_t* Handle() { return &FHandle; }

 private:
  friend class TUIBDataBase;
  TUIBDataBase* FDataBase = nullptr;
  uint32_t FHandle = 0;
};

// A value given to a statement parameter.
struct TUIBValue {
  enum class TKind : uint8_t { Null, Integer, Float, Text, Bytes, Date, Time, DateTime };
  TKind Kind = TKind::Null;
  int64_t Integer = 0;
  double Float = 0;
  std::string Text;  // Text and Bytes
  TDateTime DateTime = 0;
};

// Column kinds as the engine describes them.
enum class TUIBColumnType : uint8_t {
  Unknown,
  Text,
  Smallint,
  Integer,
  Bigint,
  Scaled,  // NUMERIC/DECIMAL with a scale
  Float,
  Date,
  Time,
  TimeStamp,
  Blob,
  Array,
  Boolean,
};

class TUIBQuery : public TObject {
 public:
  TUIBQuery();
  ~TUIBQuery() override;

  TUIBDataBase* DataBase() const { return FDataBase; }
  void SetDataBase(TUIBDataBase* value);
  TUIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TUIBTransaction* value);

  // Prepares the text, which holds "?" for each parameter.
  void Prepare(const std::string& sql);
  bool Prepared() const { return FHandle != 0; }
  // Releases the prepared statement (and an open cursor).
  void Unprepare();
  // True for a statement that returns rows through a cursor.
  bool IsSelectable() const { return FSelectable; }

  int32_t ParamCount() const;
  // Binds the values by position: values[i] to the i-th "?".
  void Execute(const std::vector<TUIBValue>& values);
  // Execute, then the first row (a statement with a cursor).
  void Open(const std::vector<TUIBValue>& values);
  // The next row; false (and Eof) past the last.
  bool Next();
  // Closes an open cursor; the statement stays prepared.
  void Close();
  bool Eof() const { return FEof; }
  bool CursorOpen() const { return FCursorOpen; }
  bool Executed() const { return FExecuted; }
  // Rows inserted, updated and deleted by the last execution.
  int64_t RowsAffected();

  // --- the current row (raise "Query not open." without one)
  int32_t FieldCount() const;
  std::string FieldName(int32_t index) const;
  TUIBColumnType FieldType(int32_t index) const;
  bool FieldIsBinaryBlob(int32_t index) const;
  bool IsNull(int32_t index) const;
  // Text of the value (blobs read as text); numbers in plain decimal form,
  // dates "yyyy-mm-dd", times "hh:nn:ss.zzzz", time stamps both with a blank.
  std::string AsText(int32_t index) const;
  int64_t AsInt64(int32_t index) const;
  double AsDouble(int32_t index) const;
  TDateTime AsDateTime(int32_t index) const;
  // Blob content (empty for null).
  std::string BlobContent(int32_t index) const;

 private:
  void RequireRow(int32_t index) const;
  void DescribeColumns();
  void FetchRow();
  void FreeStatement(uint16_t option);

  TUIBDataBase* FDataBase = nullptr;
  TUIBTransaction* FTransaction = nullptr;
  uint32_t FHandle = 0;
  bool FSelectable = false;
  bool FCursorOpen = false;
  bool FExecuted = false;
  bool FEof = true;
  bool FHasRow = false;
  std::unique_ptr<struct TSqlArea> FInput;
  std::unique_ptr<struct TSqlArea> FOutput;
  std::vector<std::string> FBlobs;  // blob contents of the current row, by column
  std::vector<bool> FBlobRead;
};

// Runs the query in a read transaction of its own on an attached connection
// and hands its first row to read; false (read not called) without a row.
bool QueryFirstRow(TUIBDataBase& database, const std::string& sql,
                   const std::vector<TUIBValue>& values,
                   const std::function<void(const TUIBQuery&)>& read);

// Runs a query that answers one value in a read transaction of its own on an
// attached connection: the first column of the first row, nullopt without a
// row or for null.
std::optional<int64_t> QueryScalar(TUIBDataBase& database, const std::string& sql,
                                   const std::vector<TUIBValue>& values = {});

// Raises EUIBError from an engine status vector when result reports a failure
// (for other callers of the engine's C API in this layer).
void CheckEngineStatus(intptr_t result, const intptr_t* status);

// The GDS codes that mean the connection is gone: invalid database or
// transaction handles and network errors (335544720 is not among them).
bool IsLostConnectionCode(int64_t code);

}  // namespace kx
