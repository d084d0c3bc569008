// The compiled-in schema scripts, the version list and the script runner, on
// real embedded databases; isql-fb reads the results once the runner has
// closed its connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/CreateDatabase.h"
#include "db/DbAccounts.h"
#include "db/FirebirdTestSupport.h"
#include "db/SQLStatementLog.h"
#include "db/SchemaScripts.h"
#include "db/ScriptRunner.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/StoreIntf.h"
#include "platform/Resources.h"

namespace kx::test {
namespace {

class TSchemaScriptsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterDatabaseScripts(); }
};

TEST_F(TSchemaScriptsTest, ScriptsAreFoundByBaseNameInAnyLetterCase) {
  struct TCase {
    const char* Name;
    const char* FileName;
  } const cases[] = {
      {"folder and extension", "..\\lib\\hl7db\\CurrentVersion.sql"},
      {"slash folder", "../lib/hl7db/CurrentVersion.sql"},
      {"upper case", "CURRENTVERSION.SQL"},
      {"base name alone", "currentversion"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(GetScriptText(c.FileName).starts_with("/* The creation set ends here"));
  }
}

TEST_F(TSchemaScriptsTest, MissingAndBlankScriptsRaiseWithTheNameAsPassed) {
  RegisterResource("DBSCRIPT", "BLANKSCRIPT", reinterpret_cast<const unsigned char*>(" \r\n\t"), 4);
  struct TCase {
    const char* FileName;
    const char* Message;
  } const cases[] = {
      {"..\\lib\\hl7db\\NoSuchScript.sql",
       "DB Create script '..\\lib\\hl7db\\NoSuchScript.sql' not found"},
      {"", "DB Create script '' not found"},
      {"..\\lib\\hl7db\\", "DB Create script '..\\lib\\hl7db\\' not found"},
      {"BlankScript.sql", "DB Create script 'BlankScript.sql' is empty"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    try {
      GetScriptText(c.FileName);
      ADD_FAILURE() << "no error";
    } catch (const EkxDBScript& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  UnregisterResource("DBSCRIPT", "BLANKSCRIPT");
}

TEST_F(TSchemaScriptsTest, VersionListExpectsVersion108AndEveryScriptIsCarried) {
  TVersionManager versions;
  LoadVersionList(versions);
  EXPECT_EQ(versions.GetCurrentVersion(), 108);
  ASSERT_EQ(versions.Count(), 101);
  EXPECT_EQ(versions.Items(0).Step(), 1);
  EXPECT_EQ(versions.Items(0).DBVersion(), 10);
  // The base scripts, the message store's (coded elements too), the sender
  // keys' and the routing records' tables among them, end in CurrentVersion.
  EXPECT_EQ(versions.Items(0).ScriptCount(), 19);
  EXPECT_EQ(versions.Items(0).Script(15), "../lib/hl7db/MessageStoreCodedElements.sql");
  EXPECT_EQ(versions.Items(0).Script(16), "../lib/hl7db/SenderKeyTables.sql");
  EXPECT_EQ(versions.Items(0).Script(17), "../lib/hl7db/RoutingTables.sql");
  EXPECT_EQ(versions.Items(0).Script(18), "../lib/hl7db/CurrentVersion.sql");
  EXPECT_EQ(versions.Items(versions.Count() - 1).Step(), 907);
  for (int32_t i = 0; i < versions.Count(); ++i) {
    const TVersion& version = versions.Items(i);
    SCOPED_TRACE(version.Step());
    for (int32_t j = 0; j < version.ScriptCount(); ++j)
      EXPECT_NO_THROW(GetScriptText(version.Script(j)));
    // The last script records the version.
    const std::string last = UpperCase(GetScriptText(version.Script(version.ScriptCount() - 1)));
    const std::string dbVersion = std::to_string(version.DBVersion());
    EXPECT_NE(last.find("INSERT INTO HL7VERSION"), std::string::npos);
    EXPECT_NE(last.find("(" + dbVersion + ", CURRENT_DATE, " + dbVersion + ")"), std::string::npos);
  }
  EXPECT_EQ(versions.Items(17).Step(), 18);
  EXPECT_FALSE(versions.Items(17).Condition(2).empty());
  EXPECT_FALSE(versions.Items(17).Condition(3).empty());
  EXPECT_TRUE(versions.Items(17).Condition(0).empty());
}

TEST_F(TSchemaScriptsTest, CurrentVersionStopsAtTheFirstEntryOfALaterProgram) {
  struct TCase {
    const char* Name;
    std::vector<std::array<int32_t, 3>> Entries;  // step, database version, program version
    int32_t Expected;
  } const cases[] = {
      {"empty list", {}, -1},
      {"first entry of a later program", {{1, 10, 110}, {2, 11, 20}}, -1},
      {"later program in the middle", {{1, 10, 19}, {2, 11, 110}, {3, 12, 20}}, 10},
      {"side entry ends the walk", {{1, 10, 19}, {905, 905, 20}, {2, 11, 20}}, 10},
      {"program version 109 counts", {{1, 10, 19}, {2, 11, 109}}, 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVersionManager versions;
    for (const auto& e : c.Entries) versions.Add(std::make_unique<TVersion>(e[0], e[1], e[2]));
    EXPECT_EQ(versions.GetCurrentVersion(), c.Expected);
  }
}

TEST_F(TSchemaScriptsTest, ScriptPositionsReadEmptyPastTheEndAndGrowOnWrite) {
  TVersion version(18, 27, 31);
  version.SetScript(0, "a.sql");
  version.SetScript(1, "b.sql");
  EXPECT_EQ(version.Script(5), "");
  version.SetScript(5, "f.sql");
  EXPECT_EQ(version.ScriptCount(), 6);
  for (int32_t i = 2; i < 5; ++i) EXPECT_EQ(version.Script(i), "");
  EXPECT_EQ(version.Script(5), "f.sql");
  EXPECT_EQ(version.Script(-1), "");
}

TEST_F(TSchemaScriptsTest, AddingAnEntryTwiceIsRefused) {
  TVersionManager versions;
  auto version = std::make_unique<TVersion>(1, 10, 19);
  TVersion* raw = version.get();
  versions.Add(std::move(version));
  EXPECT_THROW(versions.Add(std::unique_ptr<TVersion>(raw)), EAssertionFailed);
  EXPECT_EQ(versions.Count(), 1);
}

TEST(SQLPasswordRedaction, PasswordLiteralsNeverReachTheLog) {
  struct TCase {
    const char* Statement;
    const char* Expected;
  } const cases[] = {
      {"CREATE OR ALTER USER ORVANEAPP PASSWORD s3cr3t",
       "CREATE OR ALTER USER ORVANEAPP PASSWORD [redacted]"},
      {"CREATE DATABASE '/x.fdb' USER 'ORVANEDBA' PASSWORD 'pa''ss' PAGE_SIZE 16384",
       "CREATE DATABASE '/x.fdb' USER 'ORVANEDBA' PASSWORD [redacted] PAGE_SIZE 16384"},
      {"alter user a password \"q\"", "alter user a password [redacted]"},
      {"ALTER USER A PASSWORD 'one' FIRSTNAME 'x';",
       "ALTER USER A PASSWORD [redacted] FIRSTNAME 'x';"},
      {"SELECT PASSWORD_HASH FROM T", "SELECT PASSWORD_HASH FROM T"},
      {"INSERT INTO T (OLDPASSWORD) VALUES (1)", "INSERT INTO T (OLDPASSWORD) VALUES (1)"},
      {"no secret here", "no secret here"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    EXPECT_EQ(RedactSQLPasswords(c.Statement), c.Expected);
  }
}

// The runner on a database of its own.
class TScriptRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FName = CreateTestDatabase("runner", "CREATE TABLE SEED (ID INTEGER)");
    FDb.SetDatabaseName(FName);
    FDb.SetUserName("SYSDBA");
    FTransaction.SetDataBase(&FDb);
    FDb.SetConnected(true);
  }
  void Close() {
    if (FTransaction.InTransaction()) FTransaction.Commit();
    FDb.SetConnected(false);
  }
  void TearDown() override {
    if (FDb.Connected()) {
      if (FTransaction.InTransaction()) FTransaction.Rollback();
      FDb.SetConnected(false);
    }
  }
  std::string FName;
  TUIBDataBase FDb;
  TUIBTransaction FTransaction;
};

TEST_F(TScriptRunnerTest, RunsTheDialectOfTheScripts) {
  TSQLScriptRunner runner(FDb, FTransaction);
  std::vector<std::string> seen;
  runner.OnStatement = [&](const std::string& s) { seen.push_back(s); };
  runner.Execute(
      "-- leading comment\r\n"
      "SET SQL DIALECT 3;\r\n"
      "/* a table; with a semicolon in a comment */\r\n"
      "CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR(20));\r\n"
      "COMMENT ON TABLE T1 IS 'semi;colon';\r\n"
      "CREATE GENERATOR G1;\r\n"
      "SET GENERATOR G1 TO 41;\r\n"
      "SET TERM ^ ;\r\n"
      "CREATE PROCEDURE NEXT_G1 RETURNS (NEW_ID INTEGER) AS\r\n"
      "BEGIN\r\n  NEW_ID = GEN_ID(G1, 1);\r\n  SUSPEND;\r\nEND^\r\n"
      "EXECUTE BLOCK AS BEGIN INSERT INTO T1 VALUES (1, 'a;b'); END^\r\n"
      "SET TERM ; ^\r\n"
      "INSERT INTO T1 VALUES (2, 'it''s');\r\n"
      "COMMIT WORK;\r\n"
      "INSERT INTO T1 (ID, NAME) SELECT NEW_ID, 'gen' FROM NEXT_G1");
  EXPECT_TRUE(runner.AutoDDL());
  Close();
  const std::string rows = Isql(FName, "SELECT ID, NAME FROM T1 ORDER BY ID;");
  EXPECT_NE(rows.find("a;b"), std::string::npos) << rows;
  EXPECT_NE(rows.find("it's"), std::string::npos) << rows;
  EXPECT_NE(rows.find("42 gen"), std::string::npos) << rows;
  EXPECT_EQ(
      IsqlValueOf(FName, "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T1'")
              .find("semi;colon") != std::string::npos,
      true);
  // The procedure body came through whole, without its wrapping.
  ASSERT_GE(seen.size(), 9u);
  const auto procedure = std::find_if(seen.begin(), seen.end(), [](const std::string& s) {
    return s.starts_with("CREATE PROCEDURE");
  });
  ASSERT_NE(procedure, seen.end());
  EXPECT_TRUE(procedure->ends_with("END")) << *procedure;
}

TEST_F(TScriptRunnerTest, AutoDDLOffKeepsStatementsInTheTransactionUntilCommitWork) {
  TSQLScriptRunner runner(FDb, FTransaction);
  runner.Execute("SET AUTODDL OFF;\nINSERT INTO SEED VALUES (7);\nCREATE TABLE T2 (ID INTEGER);");
  EXPECT_FALSE(runner.AutoDDL());
  // Nothing committed yet: a rollback loses both.
  FTransaction.Rollback();
  runner.Execute("SET AUTODDL ON;\nCREATE TABLE T3 (ID INTEGER);\nINSERT INTO SEED VALUES (8);");
  FTransaction.Rollback();  // the DDL was committed as it ran, the insert was not
  Close();
  const std::string relations = Isql(
      FName,
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('T2','T3');");
  EXPECT_EQ(relations.find("T2"), std::string::npos) << relations;
  EXPECT_NE(relations.find("T3"), std::string::npos) << relations;
  EXPECT_EQ(IsqlValueOf(FName, "SELECT COUNT(*) FROM SEED"), "0");
}

TEST_F(TScriptRunnerTest, AFailingStatementEndsTheRunUnlessTheHandlerLetsItGoOn) {
  TSQLScriptRunner runner(FDb, FTransaction);
  std::string failed;
  runner.OnError = [&](const std::string& statement, const std::exception&) {
    failed = statement;
    return LowerCase(statement).starts_with("create index");
  };
  runner.Execute(
      "CREATE INDEX IX_SEED ON SEED (ID);\n"
      "CREATE INDEX IX_SEED ON SEED (ID);\n"
      "CREATE TABLE AFTER_SKIP (ID INTEGER);");
  EXPECT_EQ(failed, "CREATE INDEX IX_SEED ON SEED (ID)");
  EXPECT_THROW(runner.Execute("CREATE TABLE SEED (ID INTEGER);\nCREATE TABLE NEVER (ID INTEGER);"),
               EUIBError);
  EXPECT_EQ(failed, "CREATE TABLE SEED (ID INTEGER)");
  if (FTransaction.InTransaction()) FTransaction.Rollback();
  Close();
  const std::string relations = Isql(FName, "SHOW TABLES;");
  EXPECT_NE(relations.find("AFTER_SKIP"), std::string::npos) << relations;
  EXPECT_EQ(relations.find("NEVER"), std::string::npos) << relations;
}

// Creation and upgrade run under a framework: the log records what ran.
class TCreateDatabaseTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterDatabaseScripts();
    StartDefaultFramework();
  }
  std::string NewPath() { return FTempDb.File("hl7.fdb"); }
  static bool Logged(const std::string& message) {
    const auto entries = TRecordingLog::Snapshot();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return e.Text == message; });
  }
  TTempFolder FTempDb;
};

TEST_F(TCreateDatabaseTest, CreatesTheSchemaUpToTheExpectedVersion) {
  const std::string path = NewPath();
  std::vector<int32_t> progress;
  {
    TdmCreateDatabase module;
    module.OnProgress = [&](int32_t percent) { progress.push_back(percent); };
    ASSERT_TRUE(module.CreateDatabase(path, module.GetCurrentVersion(), "UTF8", false, ""));
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(VERSION) FROM HL7VERSION"), "108");
  // The side entries are beyond the target.
  EXPECT_EQ(IsqlValueOf(path, "SELECT COUNT(*) FROM HL7VERSION WHERE VERSION > 108"), "0");
  EXPECT_EQ(IsqlValueOf(path, "SELECT * FROM DBOBJECT_ID_100", "ORVANEAPP"), "100100");
  EXPECT_EQ(IsqlValueOf(path, "SELECT * FROM RESERVED_ID", "ORVANEAPP"), "99998");
  EXPECT_EQ(
      IsqlValueOf(path, "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME IS NOT NULL"),
      "0");
  EXPECT_EQ(IsqlValueOf(path, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "UTF8");
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(DBUSER) FROM HL7VERSION"), "ORVANEDBA");
  // The statements went to the log, the account passwords did not.
  EXPECT_TRUE(Logged("SQL Statement"));
  for (const auto account :
       {TDatabaseAccount::Engine, TDatabaseAccount::Administrator, TDatabaseAccount::Application}) {
    const std::string password = DatabaseAccountPassword(account);
    for (const auto& entry : TRecordingLog::Snapshot())
      EXPECT_EQ((entry.Text + entry.Details).find(password), std::string::npos) << entry.Text;
  }
}

// The own runner and isql-fb, given the same scripts, build the same schema.
TEST_F(TCreateDatabaseTest, IsqlRunningTheScriptsBuildsTheSameSchema) {
  const std::string ownPath = NewPath();
  {
    TdmCreateDatabase module;
    ASSERT_TRUE(module.CreateDatabase(ownPath, module.GetCurrentVersion(), "UTF8", false, ""));
  }
  TVersionManager versions;
  LoadVersionList(versions);
  std::string all;
  for (int32_t i = 0; i < versions.Count(); ++i) {
    const TVersion& version = versions.Items(i);
    if (version.DBVersion() > versions.GetCurrentVersion()) continue;
    for (int32_t j = 0; j < version.ScriptCount(); ++j) {
      const std::string text = Trim(GetScriptText(version.Script(j)));
      all += text + (text.ends_with(";") ? "\n" : ";\n");
    }
  }
  const std::string isqlPath = CreateTestDatabase("isql", "");
  const std::string script = FTempDb.Write("all.sql", all);
  const TProcessResult run =
      RunProcess({"isql-fb", "-q", "-bail", "-user", "SYSDBA", "-i", script, isqlPath},
                 {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  const char* const catalogue =
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
      "UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0 "
      "UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
      "UNION ALL SELECT TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE RDB$FIELD_NAME NOT STARTING "
      "'RDB$' "
      // A text, not a blob: the union's column then sorts by name, not by creation.
      "UNION ALL SELECT CAST(LIST(VERSION) AS VARCHAR(4000)) FROM "
      "(SELECT VERSION FROM HL7VERSION ORDER BY VERSION) "
      "ORDER BY 1";
  const std::string own = IsqlValueOf(ownPath, catalogue);
  EXPECT_NE(own.find("DBOBJECT_ID_100"), std::string::npos) << own;
  EXPECT_EQ(IsqlValueOf(isqlPath, catalogue), own);
}

// Scripts run as the schema owner: a configured list of extra scripts for a
// version is not taken up.
TEST_F(TCreateDatabaseTest, ConfiguredScriptNamesAreNotRun) {
  GetFramework()->Storage()->WriteString("Version18", "ScriptFileName",
                                         "a.sql,b.sql,c.sql,d.sql,e.sql,f.sql,CurrentVersion.sql");
  TVersionManager versions;
  LoadVersionList(versions);
  const TVersion& step18 = versions.Items(17);
  ASSERT_EQ(step18.Step(), 18);
  EXPECT_EQ(step18.ScriptCount(), 6);
  EXPECT_EQ(step18.Script(6), "");
}

TEST_F(TCreateDatabaseTest, RefusesAnUnknownCharacterSetAndAnExistingFile) {
  TdmCreateDatabase module;
  try {
    module.CreateDatabase(NewPath(), 10, "LATIN9", false, "");
    ADD_FAILURE() << "no error";
  } catch (const EUIBError& e) {
    EXPECT_EQ(e.Message(), "Unsupported Characterset LATIN9");
  }
  EXPECT_FALSE(FileExists(NewPath()));
  const std::string path = FTempDb.Write("hl7.fdb", "not a database");
  EXPECT_THROW(module.CreateDatabase(path, 10, "UTF8", false, ""), EUIBError);
  EXPECT_EQ(ReadFileBytes(path), "not a database");
}

TEST_F(TCreateDatabaseTest, UpgradesAnOlderDatabaseVersionByVersion) {
  const std::string path = NewPath();
  TdmCreateDatabase creator;
  ASSERT_TRUE(creator.CreateDatabase(path, 100, "UTF8", false, ""));
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(VERSION) FROM HL7VERSION"), "100");
  std::vector<int32_t> done;
  TdmCreateDatabase module;
  module.OnVersionDone = [&](int32_t version, TdmCreateDatabase&) { done.push_back(version); };
  int32_t current = 0;
  ASSERT_TRUE(module.UpgradeDatabase(path, current, -1));
  EXPECT_EQ(current, 108);
  EXPECT_EQ(done, (std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107, 108}));
  EXPECT_TRUE(Logged("Upgrading database from V100 to V108"));
  EXPECT_TRUE(Logged("Upgrading to database V108 successful"));
  EXPECT_EQ(IsqlValueOf(path, "SELECT COUNT(*) FROM HL7VERSION"), "99");

  // At the expected version nothing runs.
  TRecordingLog::Clear();
  done.clear();
  ASSERT_TRUE(module.UpgradeDatabase(path, current, -1));
  EXPECT_EQ(current, 108);
  EXPECT_TRUE(done.empty());
  EXPECT_FALSE(Logged("Upgrading database from V108 to V108"));
  EXPECT_EQ(IsqlValueOf(path, "SELECT COUNT(*) FROM HL7VERSION"), "99");
}

TEST_F(TCreateDatabaseTest, AFailedUpgradePutsTheRollbackCopyBackAndLeavesTheDatabaseOnline) {
  const std::string path = NewPath();
  {
    TdmCreateDatabase creator;
    ASSERT_TRUE(creator.CreateDatabase(path, 105, "UTF8", false, ""));
  }
  // Version 107 fails half-way: its first statement ran, the second fails.
  const std::string broken =
      "CREATE TABLE HALF_DONE (ID INTEGER);\nCREATE TABLE HL7VERSION (ID INTEGER);\n";
  RegisterResource("DBSCRIPT", "V107_MIMSTableForSupplementaryFlags_20210118",
                   reinterpret_cast<const unsigned char*>(broken.data()), broken.size());
  TdmCreateDatabase module;
  int32_t current = 0;
  EXPECT_THROW(module.UpgradeDatabase(path, current, -1), EUIBError);
  RegisterDatabaseScripts();
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(VERSION) FROM HL7VERSION", "ORVANEAPP"), "105");
  EXPECT_EQ(
      IsqlValueOf(path, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HALF_DONE'"),
      "0");
  EXPECT_FALSE(FileExists(path + ".upgrade-rollback"));
  // The next attempt runs from the same point.
  ASSERT_TRUE(module.UpgradeDatabase(path, current, -1));
  EXPECT_EQ(current, 108);
}

TEST_F(TCreateDatabaseTest, RefusesADatabaseWithoutVersionRecordAndLeavesItUnchanged) {
  const std::string path = CreateTestDatabase("foreign", "CREATE TABLE PATIENTS (ID INTEGER)");
  const std::string before = Isql(path, "SHOW TABLES;");
  TdmCreateDatabase module;
  int32_t current = 0;
  try {
    module.UpgradeDatabase(path, current, -1);
    ADD_FAILURE() << "no error";
  } catch (const EkxCreateDatabase& e) {
    EXPECT_NE(e.Message().find("has no version record"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Isql(path, "SHOW TABLES;"), before);
  EXPECT_EQ(IsqlValueOf(path, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0"),
            "0");
}

TEST_F(TCreateDatabaseTest, ConditionalScriptsRunOnlyWhenTheirQuerySaysSo) {
  const std::string path = NewPath();
  TdmCreateDatabase module;
  ASSERT_TRUE(module.CreateDatabase(path, 10, "UTF8", false, ""));
  TDBServer server;
  server.DatabaseFileName = path;
  module.ConnectToDatabase(server);
  TVersion version(1, 1, 1);
  version.SetCondition(
      0, "Select 1-Count(1) From RDB$Relations Where RDB$Relation_Name = 'HL7VERSION'");
  version.SetCondition(1,
                       "Select Count(1) From RDB$Relations Where RDB$Relation_Name = 'HL7VERSION'");
  version.SetCondition(2, "Select 1 From RDB$Database Where 1 = 0");
  EXPECT_FALSE(version.ShouldRunScript(0, module.Database()));
  EXPECT_TRUE(version.ShouldRunScript(1, module.Database()));
  EXPECT_TRUE(version.ShouldRunScript(2, module.Database()));  // no row
  EXPECT_TRUE(version.ShouldRunScript(3, module.Database()));  // no condition
  version.SetCondition(4, "Select Nothing From Nowhere");
  EXPECT_THROW(version.ShouldRunScript(4, module.Database()), EUIBError);
  EXPECT_FALSE(module.Transaction().InTransaction());
  module.CloseDatabase();
}

}  // namespace
}  // namespace kx::test
