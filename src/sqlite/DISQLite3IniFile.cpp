#include "sqlite/DISQLite3IniFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "platform/StringList.h"

namespace kx {

namespace {

struct TStatementFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalize>;

[[noreturn]] void RaiseSQLite(sqlite3* db, const std::string& what) {
  throw EDISQLite3Error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw EDISQLite3Error(message);
  }
}

TStatement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) RaiseSQLite(db, "prepare");
  return TStatement(statement);
}

void BindText(sqlite3* db, sqlite3_stmt* statement, int index, const std::string& text) {
  if (sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    RaiseSQLite(db, "bind");
}

// Runs a statement to completion; answers true when it produced a row (the
// caller reads the row before the statement is reset).
bool Step(sqlite3* db, sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  RaiseSQLite(db, "step");
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
              : std::string();
}

// One write transaction: BEGIN IMMEDIATE takes the file's write lock at once
// (waiting out other writers with the busy time-out), so read-modify-write
// sequences of separate connections and processes never interleave.
void InWriteTransaction(sqlite3* db, const std::function<void()>& body) {
  Exec(db, "BEGIN IMMEDIATE");
  try {
    body();
    Exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS Sections ("
    " SectionID INTEGER PRIMARY KEY,"
    " SectionName TEXT NOT NULL UNIQUE COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS Keys ("
    " KeyID INTEGER PRIMARY KEY,"
    " SectionID INTEGER NOT NULL,"
    " KeyName TEXT NOT NULL COLLATE NOCASE,"
    " KeyValue TEXT,"
    " UNIQUE (SectionID, KeyName));";

constexpr const char* SelectValueSql =
    "SELECT k.KeyValue FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID"
    " WHERE s.SectionName = ?1 AND k.KeyName = ?2";

void UpsertKey(sqlite3* db, const std::string& section, const std::string& ident,
               const std::string& value) {
  TStatement addSection = Prepare(db, "INSERT OR IGNORE INTO Sections (SectionName) VALUES (?1)");
  BindText(db, addSection.get(), 1, section);
  Step(db, addSection.get());
  TStatement upsert =
      Prepare(db,
              "INSERT INTO Keys (SectionID, KeyName, KeyValue)"
              " SELECT SectionID, ?2, ?3 FROM Sections WHERE SectionName = ?1"
              " ON CONFLICT (SectionID, KeyName) DO UPDATE SET KeyValue = excluded.KeyValue");
  BindText(db, upsert.get(), 1, section);
  BindText(db, upsert.get(), 2, ident);
  BindText(db, upsert.get(), 3, value);
  Step(db, upsert.get());
}

}  // namespace

void TDISQLite3ThreadsafeIniFile::TConnectionClose::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

// A connection borrowed from the pool for one operation.
class TDISQLite3ThreadsafeIniFile::TBorrowed {
 public:
  explicit TBorrowed(TDISQLite3ThreadsafeIniFile& owner)
      : FOwner(owner), FConnection(owner.Acquire()) {}
  ~TBorrowed() { FOwner.Release(std::move(FConnection)); }
  sqlite3* Db() const { return FConnection.get(); }

 private:
  TDISQLite3ThreadsafeIniFile& FOwner;
  TConnection FConnection;
};

TDISQLite3ThreadsafeIniFile::TDISQLite3ThreadsafeIniFile(const std::string& fileName)
    : TCustomIniFile(fileName) {
  if (fileName.empty()) throw EDISQLite3Error("The database file name must not be empty");
  // Create the file private to the user before SQLite opens it; SQLite gives
  // its journal files the database file's permissions.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    throw EDISQLite3Error("Unable to create database file " + fileName);
  }
  // The first connection creates the tables and is kept for later use.
  Release(Acquire());
}

TDISQLite3ThreadsafeIniFile::~TDISQLite3ThreadsafeIniFile() = default;

TDISQLite3ThreadsafeIniFile::TConnection TDISQLite3ThreadsafeIniFile::OpenConnection() {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(FileName().c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  TConnection db(raw);
  if (rc != SQLITE_OK) RaiseSQLite(db.get(), "Unable to open " + FileName());
  sqlite3_busy_timeout(db.get(), BusyTimeoutMs);
  sqlite3_extended_result_codes(db.get(), 1);
  // Deleted and overwritten values (an old password among them) are zeroed
  // in the file, not left in free pages.
  Exec(db.get(), "PRAGMA secure_delete=ON");
  Exec(db.get(), SchemaSql);
  return db;
}

TDISQLite3ThreadsafeIniFile::TConnection TDISQLite3ThreadsafeIniFile::Acquire() {
  std::unique_lock lock(FPoolLock);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectionWaitMs);
  while (FIdle.empty() && FOpen >= MaxConnections) {
    if (FPoolFree.wait_until(lock, deadline) == std::cv_status::timeout && FIdle.empty() &&
        FOpen >= MaxConnections)
      throw EDISQLite3Error("The time out was reached while waiting for a semaphore resource.");
  }
  if (!FIdle.empty()) {
    TConnection connection = std::move(FIdle.back());
    FIdle.pop_back();
    return connection;
  }
  ++FOpen;
  lock.unlock();
  try {
    return OpenConnection();
  } catch (...) {
    std::lock_guard guard(FPoolLock);
    --FOpen;
    FPoolFree.notify_one();
    throw;
  }
}

void TDISQLite3ThreadsafeIniFile::Release(TConnection connection) {
  std::lock_guard guard(FPoolLock);
  if (connection) {
    // A connection left inside a transaction (it cannot be after the helpers
    // above, but a failed rollback could) is closed rather than reused.
    if (sqlite3_get_autocommit(connection.get()))
      FIdle.push_back(std::move(connection));
    else
      --FOpen;
  } else {
    --FOpen;
  }
  FPoolFree.notify_one();
}

std::string TDISQLite3ThreadsafeIniFile::ReadString(const std::string& section,
                                                    const std::string& ident,
                                                    const std::string& defaultValue) {
  TBorrowed borrowed(*this);
  TStatement select = Prepare(borrowed.Db(), SelectValueSql);
  BindText(borrowed.Db(), select.get(), 1, section);
  BindText(borrowed.Db(), select.get(), 2, ident);
  if (!Step(borrowed.Db(), select.get())) return defaultValue;
  return ColumnText(select.get(), 0);
}

void TDISQLite3ThreadsafeIniFile::WriteString(const std::string& section, const std::string& ident,
                                              const std::string& value) {
  TBorrowed borrowed(*this);
  InWriteTransaction(borrowed.Db(), [&] { UpsertKey(borrowed.Db(), section, ident, value); });
}

void TDISQLite3ThreadsafeIniFile::WriteSectionValues(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) {
  TBorrowed borrowed(*this);
  InWriteTransaction(borrowed.Db(), [&] {
    for (const auto& [ident, value] : values) UpsertKey(borrowed.Db(), section, ident, value);
  });
}

int32_t TDISQLite3ThreadsafeIniFile::ReadInteger(const std::string& section,
                                                 const std::string& ident, int32_t defaultValue) {
  TBorrowed borrowed(*this);
  TStatement select = Prepare(borrowed.Db(),
                              "SELECT CAST(k.KeyValue AS INTEGER) FROM Keys k"
                              " JOIN Sections s ON s.SectionID = k.SectionID"
                              " WHERE s.SectionName = ?1 AND k.KeyName = ?2");
  BindText(borrowed.Db(), select.get(), 1, section);
  BindText(borrowed.Db(), select.get(), 2, ident);
  if (!Step(borrowed.Db(), select.get())) return defaultValue;
  return sqlite3_column_int(select.get(), 0);
}

void TDISQLite3ThreadsafeIniFile::ReadSection(const std::string& section, TStrings& strings) {
  strings.Clear();
  TBorrowed borrowed(*this);
  TStatement select =
      Prepare(borrowed.Db(),
              "SELECT k.KeyName FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID"
              " WHERE s.SectionName = ?1 ORDER BY k.KeyID");
  BindText(borrowed.Db(), select.get(), 1, section);
  while (Step(borrowed.Db(), select.get())) strings.Add(ColumnText(select.get(), 0));
}

void TDISQLite3ThreadsafeIniFile::ReadSections(TStrings& strings) {
  strings.Clear();
  TBorrowed borrowed(*this);
  TStatement select = Prepare(borrowed.Db(), "SELECT SectionName FROM Sections ORDER BY SectionID");
  while (Step(borrowed.Db(), select.get())) strings.Add(ColumnText(select.get(), 0));
}

void TDISQLite3ThreadsafeIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  strings.Clear();
  TBorrowed borrowed(*this);
  TStatement select = Prepare(
      borrowed.Db(),
      "SELECT k.KeyName, k.KeyValue FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID"
      " WHERE s.SectionName = ?1 ORDER BY k.KeyID");
  BindText(borrowed.Db(), select.get(), 1, section);
  while (Step(borrowed.Db(), select.get()))
    strings.Add(ColumnText(select.get(), 0) + "=" + ColumnText(select.get(), 1));
}

void TDISQLite3ThreadsafeIniFile::EraseSection(const std::string& section) {
  TBorrowed borrowed(*this);
  sqlite3* db = borrowed.Db();
  InWriteTransaction(db, [&] {
    TStatement keys = Prepare(db,
                              "DELETE FROM Keys WHERE SectionID IN"
                              " (SELECT SectionID FROM Sections WHERE SectionName = ?1)");
    BindText(db, keys.get(), 1, section);
    Step(db, keys.get());
    TStatement sections = Prepare(db, "DELETE FROM Sections WHERE SectionName = ?1");
    BindText(db, sections.get(), 1, section);
    Step(db, sections.get());
  });
}

void TDISQLite3ThreadsafeIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  TBorrowed borrowed(*this);
  sqlite3* db = borrowed.Db();
  InWriteTransaction(db, [&] {
    TStatement key = Prepare(db,
                             "DELETE FROM Keys WHERE KeyName = ?2 AND SectionID IN"
                             " (SELECT SectionID FROM Sections WHERE SectionName = ?1)");
    BindText(db, key.get(), 1, section);
    BindText(db, key.get(), 2, ident);
    Step(db, key.get());
    TStatement empty = Prepare(db,
                               "DELETE FROM Sections WHERE SectionName = ?1 AND NOT EXISTS"
                               " (SELECT 1 FROM Keys k WHERE k.SectionID = Sections.SectionID)");
    BindText(db, empty.get(), 1, section);
    Step(db, empty.get());
  });
}

bool TDISQLite3ThreadsafeIniFile::SectionExists(const std::string& section) {
  TBorrowed borrowed(*this);
  TStatement select = Prepare(borrowed.Db(), "SELECT 1 FROM Sections WHERE SectionName = ?1");
  BindText(borrowed.Db(), select.get(), 1, section);
  return Step(borrowed.Db(), select.get());
}

bool TDISQLite3ThreadsafeIniFile::ValueExists(const std::string& section,
                                              const std::string& ident) {
  TBorrowed borrowed(*this);
  TStatement select = Prepare(borrowed.Db(), SelectValueSql);
  BindText(borrowed.Db(), select.get(), 1, section);
  BindText(borrowed.Db(), select.get(), 2, ident);
  return Step(borrowed.Db(), select.get());
}

}  // namespace kx
