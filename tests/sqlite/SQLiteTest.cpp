// The thin SQLite layer on real database files: owners, binding and columns,
// nested transactions, the exception of each failure, and the busy time-out
// against a second connection.
#include "sqlite/SQLite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <limits>

#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::RunProcess;
using test::TTempFolder;

// The rows of table t as "a|b" lines, read by the sqlite3 program.
std::string RowsBySqlite3(const std::string& file) {
  return RunProcess({"sqlite3", "-batch", file, "SELECT * FROM t ORDER BY 1;"}).Output;
}

TEST(SQLiteDatabase, CreatesAPrivateFileAndRoundTripsEveryType) {
  TTempFolder folder;
  const std::string file = folder.File("values.db3");
  {
    TSQLiteDatabase db(file);
    db.Execute("CREATE TABLE t (n INTEGER, r REAL, s TEXT, b BLOB, z)");
    TSQLiteStatement insert = db.Prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)");
    const std::string binary("a\0b\xff", 4);
    insert.Bind(1, std::numeric_limits<int64_t>::min())
        .Bind(2, 2.5)
        .Bind(3, std::string_view("tab\there \xc3\xa9"))
        .BindBlob(4, binary)
        .BindNull(5)
        .Execute();
    EXPECT_EQ(db.Changes(), 1);
    EXPECT_EQ(db.LastInsertRowId(), 1);

    TSQLiteStatement select = db.Prepare("SELECT n, r, s, b, z FROM t");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnCount(), 5);
    EXPECT_EQ(select.ColumnName(2), "s");
    EXPECT_EQ(select.ColumnInt64(0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(select.ColumnDouble(1), 2.5);
    EXPECT_EQ(select.ColumnText(2), "tab\there \xc3\xa9");
    EXPECT_EQ(select.ColumnType(3), SQLITE_BLOB);
    EXPECT_EQ(select.ColumnText(3), binary);
    EXPECT_TRUE(select.ColumnIsNull(4));
    EXPECT_EQ(select.ColumnText(4), "");
    EXPECT_FALSE(select.Step());
  }
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(RunProcess({"sqlite3", "-batch", file, "SELECT s, hex(b) FROM t;"}).Output,
            "tab\there \xc3\xa9|610062FF\n");
}

TEST(SQLiteDatabase, NamedParametersCachedStatementsAndQueries) {
  TSQLiteDatabase db(":memory:");
  db.Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)");
  for (int i = 0; i < 3; ++i) {
    TSQLiteStatement& insert = db.Cached("INSERT INTO t VALUES (:key, :value)");
    // A cached statement comes back reset and without the last bindings.
    EXPECT_EQ(sqlite3_sql(insert.Handle()), std::string("INSERT INTO t VALUES (:key, :value)"));
    insert.Bind(insert.ParameterIndex(":key"), "k" + std::to_string(i));
    insert.Execute();
  }
  EXPECT_EQ(db.QueryInt64("SELECT COUNT(*) FROM t WHERE v IS NULL"), 3);
  EXPECT_EQ(db.QueryText("SELECT group_concat(k, ',') FROM t"), "k0,k1,k2");
  EXPECT_EQ(db.QueryText("SELECT k FROM t WHERE 0", "none"), "none");
  TSQLiteStatement& read = db.Cached("SELECT v FROM t WHERE k = ?1");
  read.Bind(1, "k1");
  EXPECT_TRUE(read.Step());
  EXPECT_EQ(read.ParameterIndex(":missing"), 0);
}

// Each failure raises the class of its primary code; the extended code and
// SQLite's own text travel with it.
TEST(SQLiteErrors, EachFailureRaisesTheClassOfItsCode) {
  TTempFolder folder;
  const std::string notADatabase = folder.Write("plain.txt", std::string(4096, 'x'));
  const std::string file = folder.File("errors.db3");
  {
    TSQLiteDatabase setup(file);
    setup.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)");
    setup.Execute("INSERT INTO t VALUES (1, 'a')");
  }
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    int Code;
    int ExtendedCode;
    const char* Class;
    const char* TextPart;
  };
  const TCase cases[] = {
      {"syntax error", [&] { TSQLiteDatabase(file).Prepare("SELEC 1"); }, SQLITE_ERROR,
       SQLITE_ERROR, "ESQLiteGenericError", "syntax error"},
      {"unknown table", [&] { TSQLiteDatabase(file).Execute("DELETE FROM nowhere"); }, SQLITE_ERROR,
       SQLITE_ERROR, "ESQLiteGenericError", "no such table: nowhere"},
      {"unique constraint", [&] { TSQLiteDatabase(file).Execute("INSERT INTO t VALUES (2,'a')"); },
       SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_UNIQUE, "ESQLiteConstraint", "UNIQUE"},
      {"not null constraint",
       [&] {
         TSQLiteDatabase db(file);
         db.Prepare("INSERT INTO t (name) VALUES (?1)").BindNull(1).Execute();
       },
       SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_NOTNULL, "ESQLiteConstraint", "NOT NULL"},
      {"text as rowid", [&] { TSQLiteDatabase(file).Execute("INSERT INTO t VALUES ('x', 'b')"); },
       SQLITE_MISMATCH, SQLITE_MISMATCH, "ESQLiteMismatch", "mismatch"},
      {"parameter out of range",
       [&] {
         TSQLiteDatabase db(file);
         db.Prepare("SELECT ?1").Bind(2, int64_t{1});
       },
       SQLITE_RANGE, SQLITE_RANGE, "ESQLiteRange", "out of range"},
      {"write on a read-only connection",
       [&] { TSQLiteDatabase(file, TSQLiteOpenMode::ReadOnly).Execute("DELETE FROM t"); },
       SQLITE_READONLY, SQLITE_READONLY, "ESQLiteReadOnly", "readonly"},
      {"missing file without create",
       [&] { TSQLiteDatabase(folder.File("missing.db3"), TSQLiteOpenMode::ReadWrite); },
       SQLITE_CANTOPEN, SQLITE_CANTOPEN, "ESQLiteCantOpen", "missing.db3"},
      {"a text file", [&] { TSQLiteDatabase(notADatabase).Execute("SELECT * FROM sqlite_master"); },
       SQLITE_NOTADB, SQLITE_NOTADB, "ESQLiteNotADatabase", "not a database"},
      {"value over the length limit",
       [&] {
         TSQLiteDatabase db(file);
         sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, 100);
         db.Prepare("SELECT ?1").Bind(1, std::string(200, 'x'));
       },
       SQLITE_TOOBIG, SQLITE_TOOBIG, "ESQLiteTooBig", "too big"},
      {"commit without a transaction", [&] { TSQLiteDatabase(file).Commit(); }, SQLITE_MISUSE,
       SQLITE_MISUSE, "ESQLiteMisuse", "No transaction"},
      {"empty statement", [&] { TSQLiteDatabase(file).Prepare("  -- nothing"); }, SQLITE_MISUSE,
       SQLITE_MISUSE, "ESQLiteMisuse", "No statement"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Call();
      ADD_FAILURE() << "no exception";
    } catch (const ESQLiteError& e) {
      EXPECT_EQ(e.Code(), c.Code);
      EXPECT_EQ(e.ExtendedCode(), c.ExtendedCode);
      EXPECT_EQ(e.ClassName(), c.Class);
      EXPECT_NE(e.Text().find(c.TextPart), std::string::npos) << e.Text();
      EXPECT_EQ(e.Message(), e.Text() + " (" + std::to_string(c.ExtendedCode) + ")");
    }
  }
  // The failures changed nothing.
  EXPECT_EQ(RowsBySqlite3(file), "1|a\n");
}

TEST(SQLiteErrors, EveryFailingCodeHasItsClassAndSuccessCodesRaiseNothing) {
  TSQLiteDatabase db(":memory:");
  EXPECT_NO_THROW(db.Check(SQLITE_OK));
  EXPECT_NO_THROW(db.Check(SQLITE_ROW));
  EXPECT_NO_THROW(db.Check(SQLITE_DONE));
  // An extended code is classed by its low byte.
  EXPECT_THROW(RaiseSQLiteResult(SQLITE_IOERR_FSYNC, "x"), ESQLiteIOError);
  EXPECT_THROW(RaiseSQLiteResult(SQLITE_BUSY_SNAPSHOT, "x"), ESQLiteBusy);
  EXPECT_EQ(SQLiteResultName(SQLITE_CORRUPT_INDEX), "SQLITE_CORRUPT");
  for (int code = 1; code <= 28; ++code) {
    try {
      RaiseSQLiteResult(code, "x");
    } catch (const ESQLiteError& e) {
      EXPECT_NE(e.ClassName(), "ESQLiteError") << SQLiteResultName(code);
      EXPECT_EQ(e.Code(), code);
    }
  }
}

// Rows of table t in a fresh in-memory database after a script of
// transaction steps: B begin, C commit, R rollback, digits insert that value.
std::string AfterTransactions(const std::string& script) {
  TSQLiteDatabase db(":memory:");
  db.Execute("CREATE TABLE t (v INTEGER)");
  for (char step : script) {
    if (step == 'B') db.Begin();
    if (step == 'C') db.Commit();
    if (step == 'R') db.Rollback();
    if (step >= '0' && step <= '9')
      db.Prepare("INSERT INTO t VALUES (?1)").Bind(1, int64_t{step - '0'}).Execute();
  }
  EXPECT_EQ(db.TransactionDepth(), 0) << script;
  EXPECT_FALSE(db.InTransaction()) << script;
  std::string rows;
  TSQLiteStatement select = db.Prepare("SELECT v FROM t ORDER BY v");
  while (select.Step()) rows += select.ColumnText(0);
  return rows;
}

TEST(SQLiteTransactions, NestedLevelsCommitAndRollBackTheirOwnChanges) {
  struct TCase {
    const char* Script;
    const char* Rows;
  };
  const TCase cases[] = {
      {"B1C", "1"},           // one level
      {"B1R", ""},            // one level rolled back
      {"B1B2RB3C4C", "134"},  // an inner rollback undoes only its own insert
      {"B1B2CR", ""},         // an inner commit is undone by the outer rollback
      {"B1B2B3RC4C", "124"},  // three levels
      {"0B1B2CC", "012"},     // autocommit before the transaction stays
  };
  for (const TCase& c : cases) EXPECT_EQ(AfterTransactions(c.Script), c.Rows) << c.Script;
}

TEST(SQLiteTransactions, AScopeRollsBackUnlessCommittedAndOnlyWhenTheLastLevelEnds) {
  TTempFolder folder;
  const std::string file = folder.File("scope.db3");
  TSQLiteDatabase db(file);
  db.Execute("CREATE TABLE t (v INTEGER)");
  try {
    TSQLiteTransaction outer(db);
    db.Execute("INSERT INTO t VALUES (1)");
    {
      TSQLiteTransaction inner(db);
      db.Execute("INSERT INTO t VALUES (2)");
      inner.Commit();
    }
    // Nothing is in the file before the outermost level commits.
    EXPECT_EQ(RowsBySqlite3(file), "");
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_EQ(RowsBySqlite3(file), "");
  {
    TSQLiteTransaction outer(db);
    db.Execute("INSERT INTO t VALUES (3)");
    {
      TSQLiteTransaction abandoned(db);
      db.Execute("INSERT INTO t VALUES (4)");
    }
    outer.Commit();
    EXPECT_THROW(outer.Commit(), ESQLiteMisuse);
  }
  EXPECT_EQ(RowsBySqlite3(file), "3\n");
}

TEST(SQLiteBusy, ASecondWriterWaitsOutTheBusyTimeOutThenFailsAndLaterSucceeds) {
  TTempFolder folder;
  const std::string file = folder.File("busy.db3");
  TSQLiteDatabase holder(file);
  EXPECT_EQ(holder.BusyTimeout(), TSQLiteDatabase::DefaultBusyTimeoutMs);
  holder.Execute("CREATE TABLE t (v INTEGER)");
  TSQLiteDatabase writer(file, TSQLiteOpenMode::ReadWrite, 300);
  holder.Begin();
  holder.Execute("INSERT INTO t VALUES (1)");
  const auto start = std::chrono::steady_clock::now();
  try {
    writer.Begin();
    ADD_FAILURE() << "the second writer got the lock";
  } catch (const ESQLiteBusy& e) {
    EXPECT_EQ(e.Code(), SQLITE_BUSY);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(writer.TransactionDepth(), 0);
  holder.Commit();
  TSQLiteTransaction second(writer);
  writer.Execute("INSERT INTO t VALUES (2)");
  second.Commit();
  EXPECT_EQ(RowsBySqlite3(file), "1\n2\n");
}

}  // namespace
}  // namespace kx
