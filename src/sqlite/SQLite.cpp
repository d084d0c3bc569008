#include "sqlite/SQLite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx {

namespace {

bool IsSuccess(int rc) {
  return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE;
}

std::string SavepointName(int level) {
  return "kx_level_" + std::to_string(level);
}

// Creates a missing database file private to the user before SQLite opens it;
// SQLite gives its journal files the database file's permissions.
void CreatePrivateFile(const std::string& fileName) {
  if (fileName.empty() || fileName == ":memory:" || fileName.rfind("file:", 0) == 0) return;
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST)
    RaiseSQLiteResult(SQLITE_CANTOPEN,
                      "Unable to create database file " + fileName + ": " + std::strerror(errno));
}

}  // namespace

ESQLiteError::ESQLiteError(int extendedCode, std::string text)
    : EDISQLite3Error(text + " (" + std::to_string(extendedCode) + ")"),
      FExtendedCode(extendedCode),
      FText(std::move(text)) {}

void RaiseSQLiteResult(int extendedCode, const std::string& text) {
  switch (extendedCode & 0xff) {
#define KX_SQLITE_RESULT(Code, Class, Name) \
  case Code:                                \
    throw Class(extendedCode, text);
#include "sqlite/SQLiteResultCodes.def"
    default:
      throw ESQLiteError(extendedCode, text);
  }
}

std::string SQLiteResultName(int code) {
  switch (code & 0xff) {
#define KX_SQLITE_RESULT(Code, Class, Name) \
  case Code:                                \
    return Name;
#include "sqlite/SQLiteResultCodes.def"
    case SQLITE_OK:
      return "SQLITE_OK";
    case SQLITE_ROW:
      return "SQLITE_ROW";
    case SQLITE_DONE:
      return "SQLITE_DONE";
    default:
      return "SQLITE_" + std::to_string(code & 0xff);
  }
}

// ---------------------------------------------------------------------------

TSQLiteStatement::TSQLiteStatement(TSQLiteDatabase& database, std::string_view sql)
    : FDatabase(&database) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(database.Handle(), sql.data(), static_cast<int>(sql.size()),
                                    &raw, nullptr);
  FStatement.reset(raw);
  database.Check(rc);
  if (!raw) RaiseSQLiteResult(SQLITE_MISUSE, "No statement in the SQL text");
}

void TSQLiteStatement::Check(int rc) const {
  FDatabase->Check(rc);
}

TSQLiteStatement& TSQLiteStatement::Bind(int index, std::string_view text) {
  Check(sqlite3_bind_text64(Handle(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::Bind(int index, int64_t value) {
  Check(sqlite3_bind_int64(Handle(), index, value));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::Bind(int index, double value) {
  Check(sqlite3_bind_double(Handle(), index, value));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::BindBlob(int index, std::string_view bytes) {
  Check(sqlite3_bind_blob64(Handle(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

TSQLiteStatement& TSQLiteStatement::BindNull(int index) {
  Check(sqlite3_bind_null(Handle(), index));
  return *this;
}

int TSQLiteStatement::ParameterIndex(const std::string& name) const {
  return sqlite3_bind_parameter_index(Handle(), name.c_str());
}

int TSQLiteStatement::ParameterCount() const {
  return sqlite3_bind_parameter_count(Handle());
}

bool TSQLiteStatement::Step() {
  const int rc = sqlite3_step(Handle());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Check(rc);
  return false;
}

void TSQLiteStatement::Execute() {
  while (Step()) {
  }
}

void TSQLiteStatement::Reset(bool clearBindings) {
  // sqlite3_reset repeats the last step's error, which was raised already.
  sqlite3_reset(Handle());
  if (clearBindings) sqlite3_clear_bindings(Handle());
}

int TSQLiteStatement::ColumnCount() const {
  return sqlite3_column_count(Handle());
}

std::string TSQLiteStatement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(Handle(), column);
  return name ? name : "";
}

int TSQLiteStatement::ColumnType(int column) const {
  return sqlite3_column_type(Handle(), column);
}

std::string TSQLiteStatement::ColumnText(int column) const {
  const void* data = ColumnType(column) == SQLITE_BLOB ? sqlite3_column_blob(Handle(), column)
                                                       : sqlite3_column_text(Handle(), column);
  const int size = sqlite3_column_bytes(Handle(), column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
              : std::string();
}

int64_t TSQLiteStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(Handle(), column);
}

int32_t TSQLiteStatement::ColumnInt(int column) const {
  return sqlite3_column_int(Handle(), column);
}

double TSQLiteStatement::ColumnDouble(int column) const {
  return sqlite3_column_double(Handle(), column);
}

std::string TSQLiteStatement::Sql() const {
  const char* sql = sqlite3_sql(Handle());
  return sql ? sql : "";
}

// ---------------------------------------------------------------------------

TSQLiteDatabase::TSQLiteDatabase(const std::string& fileName, TSQLiteOpenMode mode,
                                 int busyTimeoutMs)
    : FFileName(fileName) {
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case TSQLiteOpenMode::ReadWriteCreate:
      CreatePrivateFile(fileName);
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case TSQLiteOpenMode::ReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case TSQLiteOpenMode::ReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
  }
  if (fileName.rfind("file:", 0) == 0) flags |= SQLITE_OPEN_URI;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(fileName.c_str(), &raw, flags, nullptr);
  FDb.reset(raw);
  if (!FDb) RaiseSQLiteResult(SQLITE_NOMEM, "Unable to open " + fileName + ": out of memory");
  sqlite3_extended_result_codes(FDb.get(), 1);
  if (rc != SQLITE_OK)
    RaiseSQLiteResult(sqlite3_extended_errcode(FDb.get()),
                      "Unable to open " + fileName + ": " + sqlite3_errmsg(FDb.get()));
  SetBusyTimeout(busyTimeoutMs);
}

TSQLiteDatabase::~TSQLiteDatabase() {
  FCache.clear();
  if (FDepth > 0 && InTransaction()) sqlite3_exec(FDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSQLiteDatabase::Check(int rc) const {
  if (IsSuccess(rc)) return;
  // The connection's text belongs to the failure when its code matches; a
  // bare code (a misuse detected before the connection was touched) gets
  // SQLite's generic text for it.
  const int extended = sqlite3_extended_errcode(FDb.get());
  if ((extended & 0xff) == (rc & 0xff)) RaiseSQLiteResult(extended, sqlite3_errmsg(FDb.get()));
  RaiseSQLiteResult(rc, sqlite3_errstr(rc));
}

void TSQLiteDatabase::SetBusyTimeout(int milliseconds) {
  Check(sqlite3_busy_timeout(FDb.get(), milliseconds));
  FBusyTimeoutMs = milliseconds;
}

void TSQLiteDatabase::Execute(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(FDb.get(), sql.c_str(), nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return;
  const std::string text = error ? error : sqlite3_errstr(rc);
  sqlite3_free(error);
  const int extended = sqlite3_extended_errcode(FDb.get());
  RaiseSQLiteResult((extended & 0xff) == (rc & 0xff) ? extended : rc, text);
}

TSQLiteStatement& TSQLiteDatabase::Cached(const std::string& sql) {
  auto found = FCache.find(sql);
  if (found == FCache.end()) found = FCache.emplace(sql, TSQLiteStatement(*this, sql)).first;
  found->second.Reset(true);
  return found->second;
}

std::string TSQLiteDatabase::QueryText(const std::string& sql, const std::string& defaultValue) {
  TSQLiteStatement statement(*this, sql);
  return statement.Step() ? statement.ColumnText(0) : defaultValue;
}

int64_t TSQLiteDatabase::QueryInt64(const std::string& sql, int64_t defaultValue) {
  TSQLiteStatement statement(*this, sql);
  return statement.Step() ? statement.ColumnInt64(0) : defaultValue;
}

int64_t TSQLiteDatabase::LastInsertRowId() const {
  return sqlite3_last_insert_rowid(FDb.get());
}

int64_t TSQLiteDatabase::Changes() const {
  return sqlite3_changes64(FDb.get());
}

bool TSQLiteDatabase::InTransaction() const {
  return sqlite3_get_autocommit(FDb.get()) == 0;
}

void TSQLiteDatabase::Begin(TSQLiteTransactionKind kind) {
  if (FDepth == 0) {
    switch (kind) {
      case TSQLiteTransactionKind::Deferred:
        Execute("BEGIN DEFERRED");
        break;
      case TSQLiteTransactionKind::Immediate:
        Execute("BEGIN IMMEDIATE");
        break;
      case TSQLiteTransactionKind::Exclusive:
        Execute("BEGIN EXCLUSIVE");
        break;
    }
  } else {
    Execute("SAVEPOINT " + SavepointName(FDepth));
  }
  ++FDepth;
}

void TSQLiteDatabase::Commit() {
  if (FDepth == 0) RaiseSQLiteResult(SQLITE_MISUSE, "No transaction to commit");
  if (FDepth == 1)
    Execute("COMMIT");
  else
    Execute("RELEASE " + SavepointName(FDepth - 1));
  --FDepth;
}

void TSQLiteDatabase::Rollback() {
  if (FDepth == 0) RaiseSQLiteResult(SQLITE_MISUSE, "No transaction to roll back");
  // Some failures (a full disk, an I/O error) make SQLite roll the whole
  // transaction back itself; every level is gone then.
  if (!InTransaction()) {
    FDepth = 0;
    return;
  }
  if (FDepth == 1) {
    Execute("ROLLBACK");
  } else {
    const std::string name = SavepointName(FDepth - 1);
    Execute("ROLLBACK TO " + name + "; RELEASE " + name);
  }
  --FDepth;
}

// ---------------------------------------------------------------------------

TSQLiteTransaction::TSQLiteTransaction(TSQLiteDatabase& database, TSQLiteTransactionKind kind)
    : FDatabase(database) {
  FDatabase.Begin(kind);
}

TSQLiteTransaction::~TSQLiteTransaction() {
  if (!FOpen) return;
  try {
    FDatabase.Rollback();
  } catch (...) {
    // A destructor must not throw; a transaction that could not be rolled
    // back here is rolled back when the connection closes.
  }
}

void TSQLiteTransaction::Commit() {
  if (!FOpen) RaiseSQLiteResult(SQLITE_MISUSE, "The transaction has ended");
  FDatabase.Commit();
  FOpen = false;
}

void TSQLiteTransaction::Rollback() {
  if (!FOpen) RaiseSQLiteResult(SQLITE_MISUSE, "The transaction has ended");
  FOpen = false;
  FDatabase.Rollback();
}

}  // namespace kx
