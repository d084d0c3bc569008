// A thin layer over the SQLite 3 C API: owners for a database connection and
// its prepared statements, nested transactions, and one exception class for
// every failing result code.
//
// Every call that gets a result code other than OK, ROW and DONE raises the
// class of its primary code (rows of sqlite/SQLiteResultCodes.def), all
// descending from ESQLiteError, which carries the primary and the extended
// code and SQLite's text.
//
// Thread safety: a connection and its statements are used by one thread at a
// time (the connection is opened without SQLite's own mutex); separate
// connections to one file may be used from separate threads and processes,
// SQLite's file locks and the busy time-out arbitrating between them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace kx {

// The SQLite stores' database error.
class EDISQLite3Error : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

// A failing SQLite result code. The message is "<text> (<extended code>)".
class ESQLiteError : public EDISQLite3Error {
 public:
  ESQLiteError(int extendedCode, std::string text);
  // The primary result code: the low byte of the extended one.
  int Code() const noexcept { return FExtendedCode & 0xff; }
  int ExtendedCode() const noexcept { return FExtendedCode; }
  // SQLite's error text for the failure.
  const std::string& Text() const noexcept { return FText; }

 private:
  int FExtendedCode;
  std::string FText;
};

#define KX_SQLITE_RESULT(Code, Class, Name) \
  class Class : public ESQLiteError {       \
    using ESQLiteError::ESQLiteError;       \
  };
#include "sqlite/SQLiteResultCodes.def"

// Raises the exception of the code's class (ESQLiteError itself for a code no
// row names). Must not be called with OK, ROW or DONE.
[[noreturn]] void RaiseSQLiteResult(int extendedCode, const std::string& text);
// SQLite's symbolic name of a primary code ("SQLITE_BUSY"); "SQLITE_<n>" for
// one the table does not know.
std::string SQLiteResultName(int code);

class TSQLiteDatabase;

// A prepared statement, finalised when the owner goes. Parameters are
// numbered from 1, columns from 0.
class TSQLiteStatement {
 public:
  TSQLiteStatement(TSQLiteDatabase& database, std::string_view sql);
  TSQLiteStatement(TSQLiteStatement&&) noexcept = default;
  TSQLiteStatement& operator=(TSQLiteStatement&&) noexcept = default;
  ~TSQLiteStatement() = default;

  TSQLiteStatement& Bind(int index, std::string_view text);
  TSQLiteStatement& Bind(int index, const char* text) {
    return Bind(index, std::string_view(text));
  }
  TSQLiteStatement& Bind(int index, int64_t value);
  TSQLiteStatement& Bind(int index, int32_t value) { return Bind(index, int64_t{value}); }
  TSQLiteStatement& Bind(int index, double value);
  TSQLiteStatement& BindBlob(int index, std::string_view bytes);
  TSQLiteStatement& BindNull(int index);
  // The index of a named parameter (":name", "@name", "$name"); 0 when absent.
  int ParameterIndex(const std::string& name) const;
  int ParameterCount() const;

  // One step: true when a row is ready, false when the statement is done.
  bool Step();
  // Steps to the end (for statements that return no rows).
  void Execute();
  // Back to the start, keeping the bindings (and clearing them with the flag).
  void Reset(bool clearBindings = false);

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int ColumnType(int column) const;
  bool ColumnIsNull(int column) const { return ColumnType(column) == SQLITE_NULL; }
  // The column as text (a blob's bytes, an empty text for NULL).
  std::string ColumnText(int column) const;
  int64_t ColumnInt64(int column) const;
  int32_t ColumnInt(int column) const;
  double ColumnDouble(int column) const;

  std::string Sql() const;
  sqlite3_stmt* Handle() const { return FStatement.get(); }

 private:
  struct TFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  void Check(int rc) const;

  TSQLiteDatabase* FDatabase;
  std::unique_ptr<sqlite3_stmt, TFinalize> FStatement;
};

enum class TSQLiteOpenMode {
  ReadWriteCreate,  // a missing file is created, private to the user (0600)
  ReadWrite,        // the file must exist
  ReadOnly,
};

// How the outermost transaction takes its locks.
enum class TSQLiteTransactionKind { Deferred, Immediate, Exclusive };

// One connection to a database file (":memory:" for a private in-memory one),
// closed when the owner goes; its cached statements are finalised first.
class TSQLiteDatabase {
 public:
  static constexpr int DefaultBusyTimeoutMs = 5000;

  explicit TSQLiteDatabase(const std::string& fileName,
                           TSQLiteOpenMode mode = TSQLiteOpenMode::ReadWriteCreate,
                           int busyTimeoutMs = DefaultBusyTimeoutMs);
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  const std::string& FileName() const { return FFileName; }
  sqlite3* Handle() const { return FDb.get(); }

  // How long a statement waits for another connection's lock before it
  // fails with ESQLiteBusy.
  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return FBusyTimeoutMs; }

  // Runs SQL text of one or more statements without results.
  void Execute(const std::string& sql);
  TSQLiteStatement Prepare(std::string_view sql) { return TSQLiteStatement(*this, sql); }
  // A statement prepared once per connection and kept until it closes; it is
  // handed out reset, with its bindings cleared.
  TSQLiteStatement& Cached(const std::string& sql);
  // The first column of the first row, or the default when there is no row.
  std::string QueryText(const std::string& sql, const std::string& defaultValue = {});
  int64_t QueryInt64(const std::string& sql, int64_t defaultValue = 0);

  int64_t LastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t Changes() const;
  // True while SQLite has a transaction open on the connection.
  bool InTransaction() const;

  // Nested transactions: the outermost Begin starts a transaction of the
  // kind given, inner ones a savepoint. Commit and Rollback end the innermost
  // level; rolling back an inner level undoes only its own changes.
  void Begin(TSQLiteTransactionKind kind = TSQLiteTransactionKind::Immediate);
  void Commit();
  void Rollback();
  int TransactionDepth() const { return FDepth; }

  // Raises the exception of a failing code with the connection's error text.
  void Check(int rc) const;

 private:
  struct TClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };

  std::string FFileName;
  int FBusyTimeoutMs = DefaultBusyTimeoutMs;
  int FDepth = 0;
  std::unique_ptr<sqlite3, TClose> FDb;
  std::map<std::string, TSQLiteStatement, std::less<>> FCache;
};

// One transaction level as a scope: begun on construction, rolled back on
// destruction unless committed.
class TSQLiteTransaction {
 public:
  explicit TSQLiteTransaction(TSQLiteDatabase& database,
                              TSQLiteTransactionKind kind = TSQLiteTransactionKind::Immediate);
  ~TSQLiteTransaction();
  TSQLiteTransaction(const TSQLiteTransaction&) = delete;
  TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;
  void Commit();
  void Rollback();

 private:
  TSQLiteDatabase& FDatabase;
  bool FOpen = true;
};

}  // namespace kx
