// The Firebird binding on a real embedded database: types, named parameters,
// cursors, blobs, lost connections and the statement log.
#include <gtest/gtest.h>
#include <ibase.h>

#include <atomic>

#include "core/errors/Exceptions.h"
#include "db/FirebirdTestSupport.h"
#include "db/SQLStatementLog.h"
#include "db/UIBSQLQuery.h"
#include "framework/FrameworkTestSupport.h"
#include "platform/StringList.h"

namespace kx::test {
namespace {

testing::Environment* const kFirebird = testing::AddGlobalTestEnvironment(new TFirebirdEnvironment);

const char* const BindingSchema =
    "CREATE TABLE KINDS (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT, "
    "N NUMERIC(12,2), D DATE, T TIME, TS TIMESTAMP, V VARCHAR(40), C CHAR(5), "
    "TXT BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, F DOUBLE PRECISION);\n"
    "CREATE TABLE NOTE (ID INTEGER NOT NULL, NAME VARCHAR(40), PASSWORD VARCHAR(40), "
    "BODY BLOB SUB_TYPE TEXT)";

// One database for the binary: each test writes rows under keys of its own.
const std::string& BindingDatabase() {
  static const std::string name = CreateTestDatabase("binding", BindingSchema);
  return name;
}

int32_t NewKey() {
  static std::atomic<int32_t> key{1000};
  return ++key;
}

class TBindingTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    StartDefaultFramework();
  }
  void TearDown() override {
    FQueries.clear();
    if (FConnection.Transaction.InTransaction()) FConnection.Transaction.Rollback();
    if (FConnection.Db.Connected()) FConnection.Db.SetConnected(false);
    TkxSQLQuery::SetSQLLoggingEnabled(false);
    TkxSQLQuery::SetSQLResultLoggingEnabled(false);
    TFrameworkFixture::TearDown();
  }
  TkxUIBSQLQuery& Query(const std::string& sql) {
    auto& query = *FQueries.emplace_back(TComponent::Create<TkxUIBSQLQuery>());
    query.SetDatabase(&FConnection.Db);
    query.SQL().SetText(sql);
    return query;
  }

  TTestConnection FConnection{BindingDatabase()};
  std::vector<TComponentPtr<TkxUIBSQLQuery>> FQueries;
};

TEST_F(TBindingTest, EveryColumnKindRoundTrips) {
  const int32_t id = NewKey();
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
  const TDateTime stamp = EncodeDate(2024, 3, 5) + EncodeTime(17, 45, 12, 250);
  auto& insert = Query(
      "INSERT INTO KINDS (ID, S, I, B, N, D, T, TS, V, C, TXT, BIN, F) "
      "VALUES (:ID, :S, :I, :B, :N, :D, :T, :TS, :V, :C, :TXT, :BIN, :F)");
  insert.ParamByName("ID")->SetAsInteger(id);
  insert.ParamByName("S")->SetAsSmallint(-32768);
  insert.ParamByName("I")->SetAsInteger(2147483647);
  insert.ParamByName("B")->SetAsInt64(-9223372036854775807LL);
  insert.ParamByName("N")->SetAsString("-12.05");
  insert.ParamByName("D")->SetAsDate(stamp);
  insert.ParamByName("T")->SetAsDateTime(EncodeTime(23, 59, 58, 0));
  insert.ParamByName("TS")->SetAsDateTime(stamp);
  insert.ParamByName("V")->SetAsString("Grüße \"quoted\" 'single'");
  insert.ParamByName("C")->SetAsString("ab");
  insert.ParamByName("TXT")->SetAsString("long text \xE2\x82\xAC");
  insert.ParamByName("BIN")->SetAsBytes(TBytes(binary.begin(), binary.end()));
  insert.ParamByName("F")->SetAsFloat(0.125);
  insert.ExecSQL("TBindingTest.Insert");
  EXPECT_EQ(insert.GetRowsAffected(), 1);

  auto& select = Query("SELECT S, I, B, N, D, T, TS, V, C, TXT, BIN, F FROM KINDS WHERE ID = :ID");
  select.GetParam(0).SetAsInteger(id);
  select.Open("TBindingTest.Select");
  ASSERT_TRUE(select.NotEof());
  struct TColumn {
    const char* Name;
    TkxFieldType Type;
    std::string Text;
  };
  const TColumn columns[] = {
      {"S", kftSmallint, "-32768"},
      {"I", kftInteger, "2147483647"},
      {"B", kftLargeint, "-9223372036854775807"},
      {"N", kftFloat, "-12.05"},
      {"D", kftDate, "2024-03-05"},
      {"T", kftTime, "23:59:58.0000"},
      {"TS", kftTimeStamp, "2024-03-05 17:45:12.2500"},
      {"V", kftString, "Grüße \"quoted\" 'single'"},
      {"C", kftString, "ab   "},
      {"TXT", kftBlob, "long text \xE2\x82\xAC"},
      {"BIN", kftBlob, binary},
      {"F", kftFloat, "0.125"},
  };
  for (const TColumn& c : columns) {
    TkxField* field = select.FieldByName(c.Name);
    ASSERT_NE(field, nullptr) << c.Name;
    EXPECT_EQ(field->DataType(), c.Type) << c.Name;
    EXPECT_EQ(field->AsText(), c.Text) << c.Name;
  }
  EXPECT_EQ(select.FieldByName("S")->AsInteger(), -32768);
  EXPECT_EQ(select.FieldByName("B")->AsInt64(), -9223372036854775807LL);
  EXPECT_DOUBLE_EQ(select.FieldByName("N")->AsFloat(), -12.05);
  EXPECT_EQ(select.FieldByName("C")->AsString(), "ab");
  EXPECT_EQ(select.FieldByName("D")->AsDate(), EncodeDate(2024, 3, 5));
  EXPECT_NEAR(select.FieldByName("TS")->AsDateTime(), stamp, 1e-9);
  const TBytes bytes = select.FieldByName("BIN")->AsBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary);
  select.Next();
  EXPECT_FALSE(select.NotEof());
}

TEST_F(TBindingTest, NullsAndClearedParametersStoreNull) {
  const int32_t id = NewKey();
  auto& insert = Query("INSERT INTO KINDS (ID, V, I) VALUES (:ID, :V, :I)");
  insert.GetParam(0).SetAsInteger(id);
  insert.GetParam(1).SetIsNull(true);
  insert.GetParam(2).Clear();
  insert.ExecSQL("TBindingTest.Nulls");
  auto& select = Query("SELECT V, I FROM KINDS WHERE ID = :ID");
  select.GetParam(0).SetAsInteger(id);
  select.Open("TBindingTest.Nulls");
  EXPECT_TRUE(select.GetField(0).IsNull());
  EXPECT_TRUE(select.FieldIsNull(1));
  EXPECT_EQ(select.GetField(1).AsInteger(), 0);
}

TEST_F(TBindingTest, OneValueBindsEveryOccurrenceOfAName) {
  const int32_t id = NewKey();
  auto& insert = Query("INSERT INTO NOTE (ID, NAME, PASSWORD) VALUES (:A, :B, :A)");
  ASSERT_EQ(insert.ParamCount(), 2);
  EXPECT_EQ(insert.Params().ParamName(0), "A");
  EXPECT_EQ(insert.Params().ParamName(1), "B");
  EXPECT_EQ(insert.Params().ParamName(2), "");
  insert.ParamByName("a")->SetAsInteger(id);
  insert.ParamByName("B")->SetAsString("x ':NOT' -- :NOR");
  insert.ExecSQL("TBindingTest.Repeat");
  auto& select =
      Query("SELECT NAME, PASSWORD FROM NOTE WHERE ID = :ID AND NAME = ':X'||'' OR ID = :ID");
  select.GetParam(0).SetAsInteger(id);
  select.Open("TBindingTest.Repeat");
  EXPECT_EQ(select.GetField(0).AsString(), "x ':NOT' -- :NOR");
  EXPECT_EQ(select.GetField(1).AsInteger(), id);
}

TEST_F(TBindingTest, ExecuteBlockKeepsItsOwnVariables) {
  auto& block = Query(
      "EXECUTE BLOCK (P INTEGER = :P) RETURNS (R INTEGER) AS\n"
      "DECLARE V INTEGER;\nBEGIN V = :P * 2; R = :V + 1; SUSPEND; END");
  ASSERT_EQ(block.ParamCount(), 1);
  block.GetParam(0).SetAsInteger(20);
  block.Open("TBindingTest.Block");
  // Not a SELECT: executed without a cursor.
  EXPECT_TRUE(block.GetEOF());
}

TEST_F(TBindingTest, TheTextDecidesWhetherACursorOpens) {
  const int32_t id = NewKey();
  auto& insert = Query("INSERT INTO NOTE (ID, NAME) VALUES (:ID, 'n')");
  insert.GetParam(0).SetAsInteger(id);
  insert.ExecSQL("TBindingTest.Seed");

  // A SELECT through ExecSQL still leaves a cursor on the first row.
  auto& select = Query("SELECT NAME FROM NOTE WHERE ID = :ID");
  select.GetParam(0).SetAsInteger(id);
  select.ExecSQL("TBindingTest.ExecSelect");
  ASSERT_TRUE(select.NotEof());
  EXPECT_EQ(select.GetField(0).AsString(), "n");

  // An UPDATE through Open is executed and leaves no cursor.
  auto& update = Query("UPDATE NOTE SET NAME = 'm' WHERE ID = :ID");
  update.GetParam(0).SetAsInteger(id);
  update.Open("TBindingTest.OpenUpdate");
  EXPECT_TRUE(update.GetEOF());
  EXPECT_EQ(update.GetRowsAffected(), 1);
  EXPECT_THROW(update.Next(), EUIBError);

  // A statement that begins with a comment yields no rows.
  auto& commented = Query("/* names */ SELECT NAME FROM NOTE WHERE ID = :ID");
  commented.GetParam(0).SetAsInteger(id);
  commented.Open("TBindingTest.Commented");
  EXPECT_TRUE(commented.GetEOF());
  try {
    commented.GetField(0).AsString();
    ADD_FAILURE() << "a field of no row was read";
  } catch (const EUIBError& e) {
    EXPECT_EQ(e.Message(), "Query not open.");
  }
}

TEST_F(TBindingTest, BlobTextThroughSetAsStringIsStoredAndLogged) {
  TkxSQLQuery::SetSQLLoggingEnabled(true);
  const int32_t id = NewKey();
  const std::string body(100000, 'b');
  auto& insert = Query("INSERT INTO NOTE (ID, BODY) VALUES (:ID, :BODY)");
  insert.GetParam(0).SetAsInteger(id);
  insert.GetParam(1).SetAsString("short body");
  insert.ExecSQL("TBindingTest.BlobLog");
  bool logged = false;
  for (const TLogEntry& entry : TRecordingLog::Snapshot())
    logged = logged ||
             (entry.Op == "SendXml" && entry.Details.find(">short body<") != std::string::npos);
  EXPECT_TRUE(logged);
  insert.GetParam(0).SetAsInteger(NewKey());
  insert.GetParam(1).SetAsString(body);
  insert.ExecSQL("TBindingTest.BlobLong");
  auto& select = Query("SELECT BODY FROM NOTE WHERE ID = :ID");
  select.GetParam(0).SetAsInteger(id);
  select.Open("TBindingTest.Blob");
  EXPECT_EQ(select.GetField(0).AsText(), "short body");
  EXPECT_EQ(select.GetField(0).AsString(), "");  // blobs are not read by AsString
}

TEST_F(TBindingTest, TableNamesAndTransactionNumbers) {
  TStringList names;
  TkxUIBSQLQuery::GetTableNames(&FConnection.Db, names);
  EXPECT_EQ(names.CommaText(), "KINDS,NOTE");
  EXPECT_TRUE(TkxUIBSQLQuery::IsConnected(&FConnection.Db));
  auto& query = Query("SELECT 1 FROM RDB$DATABASE");
  EXPECT_EQ(query.Transaction().GetTransactionID(),
            IntToStr(FConnection.Transaction.TransactionID()));
  EXPECT_GT(FConnection.Transaction.TransactionID(), 0);
  TUIBDataBase lonely;
  auto orphan = TComponent::Create<TkxUIBSQLQuery>();
  EXPECT_THROW(orphan->SetDatabase(&lonely), EAssertionFailed);
}

TEST_F(TBindingTest, AnInvalidTransactionHandleDuringOpenIsALostConnection) {
  auto& query = Query("SELECT NAME FROM NOTE");
  query.Prepare("TBindingTest.Prepare");
  // The engine transaction ends behind the binding's back: its handle is stale.
  isc_tr_handle copy = *FConnection.Transaction.Handle();
  ISC_STATUS_ARRAY status{};
  ASSERT_EQ(isc_commit_transaction(status, &copy), 0);
  try {
    query.Open("TBindingTest.Stale");
    FAIL() << "no exception";
  } catch (const EHL7NetworkError& e) {
    EXPECT_EQ(e.Message().rfind("Database Network Connection Lost: ", 0), 0u) << e.Message();
  }
  EXPECT_FALSE(FConnection.Db.Connected());
  EXPECT_FALSE(FConnection.Transaction.InTransaction());
  // The failed statement was logged whatever the switches.
  bool logged = false;
  for (const TLogEntry& entry : TRecordingLog::Snapshot())
    logged = logged ||
             (entry.Op == "SendXml" && entry.Details.find("EHL7NetworkError") != std::string::npos);
  EXPECT_TRUE(logged);
}

TEST_F(TBindingTest, OrdinaryEngineErrorsPassUnchanged) {
  auto& query = Query("SELECT * FROM NO_SUCH_TABLE");
  try {
    query.Open("TBindingTest.Missing");
    FAIL() << "no exception";
  } catch (const EUIBError& e) {
    EXPECT_EQ(e.ErrorCode(), isc_dsql_error);
    EXPECT_NE(e.Message().find("NO_SUCH_TABLE"), std::string::npos);
  }
  EXPECT_TRUE(FConnection.Db.Connected());
}

struct TCodeCase {
  int64_t Code;
  bool Lost;
};

TEST_F(TBindingTest, LostConnectionCodes) {
  const TCodeCase cases[] = {{0, true},
                             {335544324, true},
                             {335544332, true},
                             {335544719, true},
                             {335544720, false},
                             {335544721, true},
                             {335544726, true},
                             {335544727, true},
                             {335544728, false},
                             {335544569, false},
                             {EUIBError::ClientErrorCode, false}};
  for (const TCodeCase& c : cases) {
    TUIBDataBase connection;
    connection.SetDatabaseName(BindingDatabase());
    connection.SetUserName("SYSDBA");
    connection.SetConnected(true);
    const EUIBError error("engine says no", c.Code);
    try {
      TranslateLostConnection(error, &connection, true);
      EXPECT_FALSE(c.Lost) << c.Code;
      EXPECT_TRUE(connection.Connected()) << c.Code;
    } catch (const EHL7NetworkError& e) {
      EXPECT_TRUE(c.Lost) << c.Code;
      EXPECT_EQ(e.Message(), "Database Network Connection Lost: engine says no");
      EXPECT_FALSE(connection.Connected()) << c.Code;
    }
    if (connection.Connected()) connection.SetConnected(false);
  }
}

TEST(TDatabaseNameTest, HostAndPath) {
  struct TCase {
    const char* Name;
    const char* Host;
    const char* Path;
  };
  const TCase cases[] = {
      {"/srv/db/main.fdb", "", "/srv/db/main.fdb"},
      {":/srv/db/main.fdb", "", "/srv/db/main.fdb"},
      {"dbhost:/srv/db/main.fdb", "dbhost", "/srv/db/main.fdb"},
      {"C:\\Data\\main.fdb", "", "C:\\Data\\main.fdb"},
      {"ab:D:\\k.fdb", "ab", "D:\\k.fdb"},
      {"localhost:/x.fdb", "localhost", "/x.fdb"},
  };
  for (const TCase& c : cases) {
    const TDatabaseName name = SplitDatabaseName(c.Name);
    EXPECT_EQ(name.Host, c.Host) << c.Name;
    EXPECT_EQ(name.Path, c.Path) << c.Name;
  }
}

TEST(TEmbeddedTest, ARemoteNameIsRefusedUnlessAllowed) {
  TUIBDataBase db;
  db.SetDatabaseName("dbhost:/srv/main.fdb");
  try {
    db.SetConnected(true);
    FAIL() << "connected";
  } catch (const EUIBError& e) {
    EXPECT_EQ(e.ErrorCode(), EUIBError::ClientErrorCode);
    EXPECT_NE(e.Message().find("switched off"), std::string::npos);
  }
}

TEST(TEmbeddedTest, IsqlReadsWhatTheBindingCommitted) {
  const std::string name = CreateTestDatabase("isql", "CREATE TABLE T (A INTEGER, B VARCHAR(20))");
  {
    TTestConnection connection(":" + name);  // a leading colon is a path alone
    auto query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(&connection.Db);
    query->SQL().SetText("INSERT INTO T (A, B) VALUES (:A, :B)");
    query->GetParam(0).SetAsInteger(42);
    query->GetParam(1).SetAsString("Grüße");
    query->ExecSQL("TEmbeddedTest.Insert");
    connection.Transaction.Commit();
    // Still attached: the engine root shares the database with isql-fb.
    const std::string out = Isql(name, "SET LIST ON; SELECT A, B FROM T;");
    EXPECT_NE(out.find("42"), std::string::npos) << out;
    EXPECT_NE(out.find("Grüße"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kx::test
