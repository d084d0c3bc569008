// The query layer's own rules on a real engine: parameters by first
// appearance, lazily built field and parameter lists, and the statement log.
#include <gtest/gtest.h>

#include "db/NamedParams.h"
#include "db/SQLQuery.h"
#include "db/SQLStatementLog.h"
#include "db/SQLiteTestQuery.h"
#include "framework/FrameworkTestSupport.h"
#include "support/Environment.h"
#include "xml/XMLLite.h"
#include "xml/Xml.h"

namespace kx::test {
namespace {

// The log records are read back with the XML reader, whose tables are resources.
testing::Environment* const kXmlEnvironment = AddSetUpEnvironment(RegisterXml);

// ---------------------------------------------------------------------------
// The :NAME rewrite

struct TRewriteCase {
  const char* Name;
  const char* Sql;
  const char* Text;
  std::vector<std::string> Names;
  std::vector<int32_t> Positions;
};

const TRewriteCase RewriteCases[] = {
    {"RepeatedNameIsOneParameter",
     "SELECT :A, :b, :a FROM T",
     "SELECT ?, ?, ? FROM T",
     {"A", "b"},
     {0, 1, 0}},
    {"StringLiteralStaysText",
     "SELECT ':X', 'it''s :Y' FROM T WHERE C = :Z",
     "SELECT ':X', 'it''s :Y' FROM T WHERE C = ?",
     {"Z"},
     {0}},
    {"QuotedIdentifierStaysText", "SELECT \":X\" FROM T", "SELECT \":X\" FROM T", {}, {}},
    {"LineCommentStaysText",
     "SELECT 1 -- :X\nFROM T WHERE A = :A",
     "SELECT 1 -- :X\nFROM T WHERE A = ?",
     {"A"},
     {0}},
    {"BlockCommentStaysText", "SELECT /* :X */ :A FROM T", "SELECT /* :X */ ? FROM T", {"A"}, {0}},
    {"UnterminatedCommentStaysText", "SELECT 1 /* :X", "SELECT 1 /* :X", {}, {}},
    {"ExecuteBlockBodyStaysText",
     "EXECUTE BLOCK (P INTEGER = :P) RETURNS (R INTEGER) AS BEGIN R = :P; SUSPEND; END",
     "EXECUTE BLOCK (P INTEGER = ?) RETURNS (R INTEGER) AS BEGIN R = :P; SUSPEND; END",
     {"P"},
     {0}},
    {"RoutineDefinitionStaysText",
     "CREATE OR ALTER PROCEDURE X (A INTEGER) AS BEGIN UPDATE T SET C = :A; END",
     "CREATE OR ALTER PROCEDURE X (A INTEGER) AS BEGIN UPDATE T SET C = :A; END",
     {},
     {}},
    {"CreateTableIsPlain",
     "CREATE TABLE T (C VARCHAR(10) DEFAULT ':X')",
     "CREATE TABLE T (C VARCHAR(10) DEFAULT ':X')",
     {},
     {}},
    {"PlainQuestionMarksAreEachTheirOwn",
     "INSERT INTO T VALUES (?, :A, ?)",
     "INSERT INTO T VALUES (?, ?, ?)",
     {"", "A", ""},
     {0, 1, 2}},
    {"AsInsideSelectIsNotABody",
     "SELECT C AS D FROM T WHERE C = :C",
     "SELECT C AS D FROM T WHERE C = ?",
     {"C"},
     {0}},
    {"ColonWithoutNameStays", "SELECT a: FROM T", "SELECT a: FROM T", {}, {}},
};

class TRewriteTest : public ::testing::TestWithParam<TRewriteCase> {};

TEST_P(TRewriteTest, RewritesParametersOutsideText) {
  const TRewriteCase& c = GetParam();
  const TSQLParamMap map = RewriteNamedParams(c.Sql);
  EXPECT_EQ(map.Text, c.Text);
  EXPECT_EQ(map.Names, c.Names);
  EXPECT_EQ(map.Positions, c.Positions);
}

INSTANTIATE_TEST_SUITE_P(Cases, TRewriteTest, ::testing::ValuesIn(RewriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TRewriteSizeTest, ManyParametersStayLinear) {
  std::string sql = "SELECT 1 FROM T WHERE 1=1";
  for (int i = 0; i < 20000; ++i)
    sql += " AND C" + std::to_string(i) + " = :P" + std::to_string(i % 100);
  const TSQLParamMap map = RewriteNamedParams(sql);
  EXPECT_EQ(map.Names.size(), 100u);
  EXPECT_EQ(map.Positions.size(), 20000u);
  EXPECT_EQ(map.Positions[150], 50);
}

// ---------------------------------------------------------------------------
// Queries on a real engine

class TOwnerOfQueries : public TComponent {
 public:
  using TComponent::TComponent;
};

class TQueryTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    StartDefaultFramework();
    FDb.Exec("CREATE TABLE PATIENT (ID INTEGER CHECK (ID > 0), NAME TEXT, PASSWORD TEXT)");
    FDb.Exec("INSERT INTO PATIENT VALUES (1, 'Smith', 'pw1'), (2, 'Jones', 'pw2')");
    TkxSQLQuery::SetSQLLoggingEnabled(false);
    TkxSQLQuery::SetSQLResultLoggingEnabled(false);
  }
  void TearDown() override {
    TkxSQLQuery::SetSQLLoggingEnabled(false);
    TkxSQLQuery::SetSQLResultLoggingEnabled(false);
    TFrameworkFixture::TearDown();
  }
  TSQLiteTestQuery& NewQuery(const std::string& sql, bool owned = true) {
    auto& query = owned ? *FOwner->CreateComponent<TSQLiteTestQuery>()
                        : *FUnowned.emplace_back(TComponent::Create<TSQLiteTestQuery>());
    query.SetDatabase(&FDb);
    query.SQL().SetText(sql);
    return query;
  }
  // The XML records the log received, with their messages.
  static std::vector<TLogEntry> Records() {
    std::vector<TLogEntry> records;
    for (const TLogEntry& entry : TRecordingLog::Snapshot())
      if (entry.Op == "SendXml") records.push_back(entry);
    return records;
  }
  static std::unique_ptr<TXMLDoc> Parse(const std::string& xml) {
    auto doc = TXMLDoc::Create();
    doc->LoadFromString(xml);
    return doc;
  }
  static std::string Child(TXMLDoc& doc, const std::string& name) {
    TXMLNode* node = doc.GetRoot()->FindChild(name);
    return node ? node->ReadString() : "<absent>";
  }

  TSQLiteTestDatabase FDb;
  TComponentPtr<TOwnerOfQueries> FOwner = TComponent::Create<TOwnerOfQueries>();
  std::vector<TComponentPtr<TSQLiteTestQuery>> FUnowned;
};

TEST_F(TQueryTest, OneValueBindsEveryOccurrenceOfAName) {
  auto& query = NewQuery("SELECT :A AS X, :B AS Y, :A AS Z");
  ASSERT_EQ(query.ParamCount(), 2);
  EXPECT_EQ(query.GetParam(0).Name(), "A");
  EXPECT_EQ(query.GetParam(1).Name(), "B");
  query.GetParam(0).SetAsInteger(7);
  query.ParamByName("b")->SetAsString("bee");
  query.Open("TQueryTest.Bind");
  EXPECT_EQ(query.GetField(0).AsInteger(), 7);
  EXPECT_EQ(query.GetField(1).AsString(), "bee");
  EXPECT_EQ(query.GetField(2).AsInteger(), 7);
  EXPECT_EQ(query.ParamByName("C"), nullptr);
}

TEST_F(TQueryTest, ChangingTheTextClearsParametersFieldsAndPreparation) {
  auto& query = NewQuery("SELECT ID FROM PATIENT WHERE ID = :ID");
  query.GetParam(0).SetAsInteger(1);
  query.Open("TQueryTest.First");
  ASSERT_TRUE(query.GetPrepared());
  ASSERT_EQ(query.FieldCount(), 1);
  query.SQL().Put(0, "SELECT ID, NAME FROM PATIENT WHERE NAME = :NAME AND ID > :LOW");
  EXPECT_FALSE(query.GetPrepared());
  EXPECT_EQ(query.Fields().BuiltCount(), 0);
  // The next setter prepares again and sees the new parameters.
  query.GetParam(1).SetAsInteger(0);
  EXPECT_TRUE(query.GetPrepared());
  EXPECT_EQ(query.ParamCount(), 2);
  EXPECT_EQ(query.GetParam(0).Name(), "NAME");
  query.GetParam(0).SetAsString("Jones");
  query.Open("TQueryTest.Second");
  EXPECT_EQ(query.FieldCount(), 2);
  EXPECT_EQ(query.GetField(0).AsInteger(), 2);
}

TEST_F(TQueryTest, FieldsAreFoundIgnoringCaseAndKeptWhileTheCountHolds) {
  auto& query = NewQuery("SELECT ID, NAME FROM PATIENT ORDER BY ID");
  query.Open("TQueryTest.Fields");
  EXPECT_EQ(query.FieldIndex("name"), 1);
  ASSERT_NE(query.FieldByName("Name"), nullptr);
  EXPECT_EQ(query.FieldByName("Name")->AsString(), "Smith");
  EXPECT_EQ(query.FieldIndex("MISSING"), -1);
  EXPECT_EQ(query.FieldByName("MISSING"), nullptr);
  TkxField* first = &query.GetField(0);
  query.Next();
  query.Open("TQueryTest.Again");
  EXPECT_EQ(&query.GetField(0), first);
  EXPECT_THROW(query.GetField(2), EListError);
  EXPECT_THROW(query.GetParam(0), EListError);
}

TEST_F(TQueryTest, AFailedStatementIsLoggedWithHiddenValuesAndRaisedAgain) {
  FDb.Exec("BEGIN");
  // The statement prepares; the engine refuses it when it runs.
  auto& query = NewQuery("INSERT INTO PATIENT (ID, NAME, PASSWORD) VALUES (:ID, :NAME, :PASSWORD)");
  query.ParamByName("ID")->SetAsInteger(-1);
  query.ParamByName("NAME")->SetAsString("Smith");
  query.ParamByName("PASSWORD")->SetAsString("hunter2");
  try {
    query.ExecSQL("Save");
    FAIL() << "no exception";
  } catch (const ESQLiteTest& e) {
    EXPECT_NE(std::string(e.what()).find("CHECK constraint failed"), std::string::npos);
  }
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Level, 2);
  EXPECT_EQ(records[0].Text, "SQL Execution Failed Execution Log: ->TOwnerOfQueries : Save");
  EXPECT_EQ(records[0].Details.find("hunter2"), std::string::npos);
  EXPECT_EQ(records[0].Details.find("Smith"), std::string::npos);
  auto doc = Parse(records[0].Details);
  EXPECT_EQ(doc->GetRoot()->Name(), "OV_SQL_Log");
  EXPECT_EQ(Child(*doc, "Owner"), "TOwnerOfQueries");
  EXPECT_EQ(Child(*doc, "Method"), "Save");
  EXPECT_EQ(Child(*doc, "LogType"), "SQL Query Failed Execution");
  EXPECT_EQ(doc->GetRoot()->FindChild("Exception")->GetAttribute("ClassName"), "ESQLiteTest");
  EXPECT_EQ(Child(*doc, "StartTime"), Child(*doc, "EndTime"));
  EXPECT_NE(Child(*doc, "StartTime"), "<absent>");
  EXPECT_EQ(Child(*doc, "DurationAsMilliSeconds"), "0");
  TXMLNode* params = doc->GetRoot()->FindChild("Params");
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->Children()->GetElementCount(), 3);
  EXPECT_EQ(params->Children()->GetElement(2)->GetAttribute("Name"), "PASSWORD");
  EXPECT_EQ(params->Children()->GetElement(2)->ReadString(), RedactedSQLValue);
  // The exception went to the log with the method as its place.
  bool sent = false;
  for (const TLogEntry& entry : TRecordingLog::Snapshot())
    sent = sent || (entry.Op == "SendExceptionText" && entry.Text.rfind("Save|", 0) == 0);
  EXPECT_TRUE(sent);
}

TEST_F(TQueryTest, WithLoggingOnValuesShowButSecretsStayHidden) {
  TkxSQLQuery::SetSQLLoggingEnabled(true);
  FDb.Exec("BEGIN");
  auto& query = NewQuery("UPDATE PATIENT SET PASSWORD = :NEW_PASSWORD WHERE NAME = :NAME");
  query.ParamByName("NAME")->SetAsString("Smith");
  query.ParamByName("NEW_PASSWORD")->SetAsString("hunter2");
  query.ExecSQL("TQueryTest.Update");
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "SQL Pre-Execution Log: ->TOwnerOfQueries:TQueryTest.Update");
  EXPECT_EQ(records[0].Level, 3);
  EXPECT_NE(records[0].Details.find(">Smith<"), std::string::npos);
  EXPECT_EQ(records[0].Details.find("hunter2"), std::string::npos);
  EXPECT_EQ(Child(*Parse(records[0].Details), "TransactionID"), "1");
}

TEST_F(TQueryTest, ResultLoggingWalksSelectRowsAndLeavesTheCursorOnTheFirst) {
  TkxSQLQuery::SetSQLLoggingEnabled(true);
  TkxSQLQuery::SetSQLResultLoggingEnabled(true);
  FDb.Exec("BEGIN");
  auto& select = NewQuery("SELECT ID, NAME, PASSWORD FROM PATIENT ORDER BY ID");
  select.Open("TQueryTest.Select");
  EXPECT_EQ(select.GetField(1).AsString(), "Smith");
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Text, "SQL Execution Data Set Log: ->TOwnerOfQueries : TQueryTest.Select");
  auto doc = Parse(records[1].Details);
  TXMLNode* dataset = doc->GetRoot()->FindChild("Dataset");
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(dataset->FindChild("RecordCount")->ReadString(), "2");
  TXMLNode* second = dataset->FindChild("Records")->Children()->GetElement(1);
  EXPECT_EQ(second->GetAttribute("Index"), "1");
  EXPECT_EQ(second->FindChild("NAME")->ReadString(), "Jones");
  EXPECT_EQ(second->FindChild("PASSWORD")->ReadString(), RedactedSQLValue);

  // A statement that changes data is neither walked nor run twice.
  TRecordingLog::Clear();
  auto& update = NewQuery("UPDATE PATIENT SET ID = ID + 10");
  update.ExecSQL("TQueryTest.Update");
  EXPECT_EQ(update.ExecutionCount(), 1);
  records = Records();
  ASSERT_EQ(records.size(), 2u);
  auto updateDoc = Parse(records[1].Details);
  EXPECT_EQ(updateDoc->GetRoot()->FindChild("Dataset"), nullptr);
  EXPECT_EQ(Child(*updateDoc, "RowsAffected"), "2");
  auto& check = NewQuery("SELECT MIN(ID) AS LOWEST FROM PATIENT");
  check.Open("TQueryTest.Check");
  EXPECT_EQ(check.GetField(0).AsInteger(), 11);
}

TEST_F(TQueryTest, ResultLoggingAloneLogsNothing) {
  TkxSQLQuery::SetSQLResultLoggingEnabled(true);
  auto& query = NewQuery("SELECT ID FROM PATIENT");
  query.Open("TQueryTest.Quiet");
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(query.ExecutionCount(), 1);
}

TEST_F(TQueryTest, RecordOutsideATransactionEndsWithNoTransaction) {
  TkxSQLQuery::SetSQLLoggingEnabled(true);
  auto& query = NewQuery("SELECT ID FROM PATIENT WHERE ID = :ID", false);
  query.GetParam(0).SetAsInteger(1);
  query.Open("Lookup");
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "SQL Pre-Execution Log: ->No Owner:Lookup");
  auto doc = Parse(records[0].Details);
  EXPECT_EQ(Child(*doc, "Owner"), "");
  TXMLNode* root = doc->GetRoot();
  EXPECT_EQ(root->Children()->GetElement(root->Children()->GetElementCount() - 1)->Name(),
            "NoTransaction");
  EXPECT_EQ(root->FindChild("Params"), nullptr);
}

TEST_F(TQueryTest, ParameterRenderingFailuresBecomeExceptionElements) {
  TkxSQLQuery::SetSQLLoggingEnabled(true);
  FDb.Exec("BEGIN");
  auto& query = NewQuery("SELECT :A AS X, :B AS Y");
  query.GetParam(0).SetIsNull(true);
  query.GetParam(1).Clear();
  query.Open("TQueryTest.Render");
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Level, 2);
  auto doc = Parse(records[0].Details);
  TXMLNode* params = doc->GetRoot()->FindChild("Params");
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->Children()->GetElementCount(), 3);
  EXPECT_EQ(params->Children()->GetElement(0)->ReadString(), "<null>");
  EXPECT_EQ(params->Children()->GetElement(1)->Name(), "Param");
  EXPECT_EQ(params->Children()->GetElement(1)->GetAttribute("Index"), "1");
  TXMLNode* failure = params->Children()->GetElement(2);
  EXPECT_EQ(failure->Name(), "Exception");
  EXPECT_EQ(failure->GetAttribute("ParamIndex"), "1");
  EXPECT_EQ(failure->FindChild("Message")->ReadString(), "ParamDataType unknown");
}

TEST_F(TQueryTest, PrepareFailureIsLoggedAndRaisedAgain) {
  auto& query = NewQuery("SELECT * FROM NOWHERE");
  EXPECT_THROW(query.Prepare("TQueryTest.Prepare"), ESQLiteTest);
  bool logged = false;
  for (const TLogEntry& entry : TRecordingLog::Snapshot())
    logged = logged ||
             (entry.Op == "Log" && entry.Level == 2 && entry.Text == "Error Preparing SQL Query" &&
              entry.Details == "SELECT * FROM NOWHERE");
  EXPECT_TRUE(logged);
}

TEST_F(TQueryTest, StatementKindFollowsTheTrimmedText) {
  auto& query = NewQuery("  select 1");
  EXPECT_TRUE(query.IsSelect());
  EXPECT_FALSE(query.IsInsert());
  query.SQL().SetText("\n insert into PATIENT (ID) values (3)");
  EXPECT_TRUE(query.IsInsert());
  query.SQL().SetText("/* c */ SELECT 1");
  EXPECT_FALSE(query.IsSelect());
}

// ---------------------------------------------------------------------------
// What the base classes refuse

TEST(TQueryBaseTest, BaseOperationsNameWhatIsMissing) {
  auto query = TComponent::Create<TSQLiteTestQuery>();
  TkxTransaction base(*query);
  struct TCase {
    std::function<void()> Call;
    const char* Text;
  };
  const TCase cases[] = {
      {[&] { base.InTransaction(); }, "TkxTransaction.InTransaction not implemented"},
      {[&] { base.Commit(); }, "TkxTransaction.Commit not implemented"},
      {[&] { base.Rollback(); }, "TkxTransaction.Rollback not implemented"},
      {[&] { base.StartTransaction(); }, "TkxTransaction.StartTransaction not implemented"},
  };
  for (const TCase& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Text);
    }
  }
  TkxParam param(*query, "P", 0);
  EXPECT_EQ(RenderParamValue(param), "");  // a new parameter is an empty string
}

}  // namespace
}  // namespace kx::test
