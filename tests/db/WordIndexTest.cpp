// The word index's search expression, word filter, view and word table on a
// real embedded database, and the owner's connection from the sealed store.
#include <gtest/gtest.h>

#include <functional>

#include "db/DbAccounts.h"
#include "db/FirebirdTestSupport.h"
#include "db/UIBDataIntf.h"
#include "db/WordIndex.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

TEST(WordIndexTest, SearchExpressions) {
  const struct {
    const char* text;
    bool allowOverride;
    const char* expression;
  } cases[] = {
      {"blood glucose", false, "(blood or blood*) and (glucose or glucose*)"},
      {"  Blood,  AND glucose! ", false, "(blood or blood*) and (glucose or glucose*)"},
      {"like and or not near", false, ""},
      {"override a* near b", true, "a* near b"},
      {"override a* near b", false, "(override or override*) and (a or a*) and (b or b*)"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    const TkxVuridovExpressionEngine engine(c.text, c.allowOverride);
    EXPECT_EQ(engine.Expression(), c.expression) << c.text;
    EXPECT_EQ(engine.HasExpression(), *c.expression != 0) << c.text;
  }
}

TEST(WordIndexTest, ObservationWordFilter) {
  const std::string long25(25, 'b');
  const struct {
    const char* table;
    std::string word;
    bool accepted;
  } cases[] = {
      {"HL7OBX", "glucose", true}, {"HL7OBX", "xAAAy", false},     {"HL7OBX", "9mmol", false},
      {"HL7OBX", long25, false},   {"HL7OBX", long25 + "b", true}, {"USRLOINC", "xAAAy", true},
      {"USRLOINC", "9mmol", true}, {"USRLOINC", long25, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AcceptIndexWord(c.table, c.word), c.accepted) << c.table << " " << c.word;
  EXPECT_TRUE(KeepsDeletedRows("mims_drug"));
  EXPECT_TRUE(KeepsDeletedRows("SM_X"));
  EXPECT_FALSE(KeepsDeletedRows("HL7OBX"));
}

TEST(WordIndexTest, RecordWordsAndRecordMaps) {
  const std::string long30(30, 'q');
  const struct {
    const char* table;
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"HL7OBX", "Blood, GLUCOSE;x (9abc) AAAx", {"blood", "glucose"}},
      {"USRLOINC", "Blood, GLUCOSE;x (9abc) AAAx", {"blood", "glucose", "9abc", "aaax"}},
      {"HL7OBX", "aaax", {"aaax"}},
      {"HL7OBX", "a_b|c-d\tab\r\nok", {"ab", "ok"}},
      // Cut to the word column: 25 characters, which HL7OBX does not keep.
      {"HL7OBX", long30, {}},
      {"USRLOINC", long30, {std::string(25, 'q')}},
      {"HL7OBX", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexWords(c.table, c.text), c.words) << c.text;

  for (const std::vector<int64_t>& keys :
       {std::vector<int64_t>{}, {0}, {1, 2, 3}, {5, 130, 100000, 4000000000LL}}) {
    EXPECT_EQ(DecodeRecordMap(EncodeRecordMap(keys)), keys);
  }
  EXPECT_THROW(DecodeRecordMap("\x81"), Exception);
  EXPECT_THROW(DecodeRecordMap(std::string(11, '\xff') + "\x01"), Exception);
}

class TWordIndexStoreTest : public TFrameworkFixture {};

// A database owned by the schema owner, as the server's is.
std::string CreateOwnedDatabase(const std::vector<std::string>& statements) {
  const std::string name = Firebird().NewDatabaseName("wordbuild");
  TUIBDataBase db;
  db.SetDatabaseName(name);
  db.SetUserName("ORVANEDBA");
  db.CreateDatabase(4096);
  TUIBTransaction transaction;
  transaction.SetDataBase(&db);
  for (const std::string& statement : statements) {
    transaction.StartTransaction();
    db.ExecuteImmediate(transaction, statement);
    transaction.Commit();
  }
  db.SetConnected(false);
  return name;
}

TEST_F(TWordIndexStoreTest, BuildsInStepsAppendsAndRebuildsTheWordTable) {
  const std::string database = CreateOwnedDatabase(
      {"CREATE TABLE HL7OBX (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(80), "
       "DELETE_DATE TIMESTAMP)",
       "INSERT INTO HL7OBX VALUES (1, 'Blood glucose HIGH', NULL)",
       "INSERT INTO HL7OBX VALUES (2, 'glucose; normal', NULL)",
       "INSERT INTO HL7OBX VALUES (3, 'glucose deleted', CURRENT_TIMESTAMP)",
       "INSERT INTO HL7OBX VALUES (4, 'AAAx 9abc potassium x', NULL)",
       "INSERT INTO HL7OBX VALUES (6, 'Glucose blood', NULL)",
       // A word in records far apart: its map outgrows the text column.
       "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 40) DO BEGIN "
       "INSERT INTO HL7OBX VALUES (:I * 1000, 'common', NULL); I = I + 1; END END"});
  WriteText("kestrin.ini", "[DATABASE]\nPATH=" + database + "\n");
  StartDefaultFramework();
  std::vector<int64_t> common;
  for (int64_t i = 1; i <= 40; ++i) common.push_back(i * 1000);
  const auto records = [&](const std::string& word) {
    TTestConnection reader(database);
    return WordRecords(reader.Db, "HL7OBX", word);
  };
  const auto expectIndexed = [&](const std::vector<int64_t>& glucose) {
    EXPECT_EQ(records("glucose"), glucose);
    EXPECT_EQ(records("blood"), (std::vector<int64_t>{1, 6}));
    EXPECT_EQ(records("potassium"), std::vector<int64_t>{4});
    EXPECT_EQ(records("common"), common);
    for (const char* absent : {"deleted", "aaax", "9abc", "x"})
      EXPECT_TRUE(records(absent).empty()) << absent;
  };

  // Whatever the key ranges and the cache's memory limit, the same index.
  const struct {
    int64_t step;
    int64_t memoryLimit;
  } runs[] = {{WordIndexStepSize, 500000}, {7000, 500000}, {1000, 1}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.step);
    int64_t lastKey = 0;
    ASSERT_TRUE(CreateWordIndexMaker(run.step)->BuildIndexInSteps("HL7OBX", "ID", lastKey, {"TXT"},
                                                                  run.memoryLimit));
    EXPECT_EQ(lastKey, 40000);
    expectIndexed({1, 2, 6});
  }
  EXPECT_EQ(IsqlValueOf(database, "SELECT rbCount FROM HL7OBXIDX WHERE rbWord = 'glucose'"), "3");
  EXPECT_NE(IsqlValueOf(database, "SELECT COUNT(*) FROM HL7OBXIDX WHERE rbBlob IS NOT NULL"), "0");

  // Updates start from the stored next key and append only what is new.
  const IrbMakePtr maker = CreateWordIndexMaker();
  ASSERT_TRUE(maker->UpdateIndex("HL7OBX", "ID", false, {"TXT"}, 500000));
  EXPECT_EQ(LastIndexedKey("HL7OBX"), 40001);
  Isql(database,
       "INSERT INTO HL7OBX VALUES (40005, 'glucose again', NULL);\n"
       "INSERT INTO HL7OBX VALUES (40007, 'sodium', NULL);\nCOMMIT;\n");
  ASSERT_TRUE(maker->UpdateIndex("HL7OBX", "ID", true, {"TXT"}, 500000));
  EXPECT_EQ(LastIndexedKey("HL7OBX"), 40008);
  expectIndexed({1, 2, 6, 40005});
  EXPECT_EQ(records("sodium"), std::vector<int64_t>{40007});
  const std::string words = CountRows(database, "HL7OBXIDX");
  ASSERT_TRUE(maker->UpdateIndex("HL7OBX", "ID", true, {"TXT"}, 500000));
  EXPECT_EQ(CountRows(database, "HL7OBXIDX"), words);
  EXPECT_EQ(records("glucose"), (std::vector<int64_t>{1, 2, 6, 40005}));

  // A rebuild up to a stop location starts afresh.
  ASSERT_TRUE(maker->BuildIndex("HL7OBX", "ID", 2, {"TXT"}, 500000));
  EXPECT_EQ(records("glucose"), (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(records("sodium").empty());

  // Names are schema identifiers, never SQL.
  int64_t lastKey = 0;
  EXPECT_THROW(maker->BuildIndexInSteps("HL7OBX; DROP TABLE X", "ID", lastKey, {"TXT"}, 1),
               Exception);
  EXPECT_THROW(maker->UpdateIndex("HL7OBX", "ID", true, {"TXT || 'x'"}, 1), Exception);
}

TEST_F(TWordIndexStoreTest, ViewAndWordTableGrantedToTheApplication) {
  const std::string database =
      CreateTestDatabase("words",
                         "CREATE TABLE HL7OBX (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40), "
                         "DELETE_DATE TIMESTAMP);\n"
                         "INSERT INTO HL7OBX VALUES (1, 'kept', NULL);\n"
                         "INSERT INTO HL7OBX VALUES (2, 'gone', CURRENT_TIMESTAMP)");
  WriteText("kestrin.ini", "[DATABASE]\nPATH=" + database + "\n");
  StartDefaultFramework();
  TUIBDataBase connection;
  ConnectWordIndexOwner(connection);
  EXPECT_EQ(connection.UserName(), "ORVANEDBA");
  connection.SetConnected(false);

  TTestConnection owner(database);
  owner.Transaction.Commit();
  EnsureWordIndexObjects(owner.Db, "HL7OBX", true);
  EnsureWordIndexObjects(owner.Db, "HL7OBX", true);  // a second run finds them
  EXPECT_EQ(CountRows(database, "HL7OBX_CURRENT"), "1");
  EXPECT_EQ(CountRows(database, "HL7OBXIDX"), "0");
  const std::string grants =
      Isql(database,
           "SET HEADING OFF;\nSELECT DISTINCT TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
           "WHERE RDB$USER = 'ORVANEAPP' ORDER BY 1;\n");
  EXPECT_NE(grants.find("HL7OBXIDX"), std::string::npos) << grants;
  EXPECT_NE(grants.find("HL7OBX_CURRENT"), std::string::npos) << grants;
  const std::string columns =
      Isql(database,
           "SET HEADING OFF;\nSELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
           "WHERE RDB$RELATION_NAME = 'HL7OBXIDX' ORDER BY RDB$FIELD_POSITION;\n");
  size_t at = 0;
  for (const char* column : {"RBWORD", "RBCOUNT", "RBLIKE", "RBSIZE", "RBCHAR", "RBBLOB"}) {
    at = columns.find(column, at);
    EXPECT_NE(at, std::string::npos) << column << " in " << columns;
  }

  EXPECT_EQ(LastIndexedKey("HL7OBX"), 0);
  SetLastIndexedKey("HL7OBX", 3);
  EXPECT_EQ(LastIndexedKey("HL7OBX"), 3);
  // Neither the owner's nor the application's password lies in clear in the store.
  const std::string dump = Sqlite(".dump");
  EXPECT_NE(dump.find("HL7OBX_LASTIDX"), std::string::npos);
  for (const auto account : {TDatabaseAccount::Administrator, TDatabaseAccount::Application})
    EXPECT_EQ(dump.find(DatabaseAccountPassword(account)), std::string::npos);
}

// The message of what a search raises; empty when it raises nothing.
std::string SearchError(const std::function<void()>& search) {
  try {
    search();
  } catch (const Exception& error) {
    return error.Message();
  }
  return {};
}

TEST_F(TWordIndexStoreTest, LOINCSearchThroughTheDatabaseInterface) {
  const std::string database = CreateOwnedDatabase(
      {"CREATE TABLE USRLOINC (GUID_KEY INTEGER NOT NULL PRIMARY KEY, LOINC_NUM VARCHAR(10), "
       "COMPONENT VARCHAR(80), DELETE_DATE TIMESTAMP)",
       "CREATE TABLE USRICD10 (GUID_KEY INTEGER NOT NULL PRIMARY KEY, DELETE_DATE TIMESTAMP)",
       "INSERT INTO USRLOINC VALUES (1, '2345-7', 'Glucose [Mass/volume] in Serum', NULL)",
       "INSERT INTO USRLOINC VALUES (2, '2339-0', 'Glucose [Mass/volume] in Blood', NULL)",
       "INSERT INTO USRLOINC VALUES (3, '2823-3', 'Potassium [Moles/volume] in Serum', NULL)",
       "INSERT INTO USRLOINC VALUES (4, '718-7', 'Hemoglobin [Mass/volume] in Blood', NULL)",
       "INSERT INTO USRLOINC VALUES (5, '9999-9', 'Glucose retired', CURRENT_TIMESTAMP)"});
  WriteText("kestrin.ini", "[DATABASE]\nPATH=" + database + "\n");
  StartDefaultFramework();
  const auto intf = TkxInterfacedObject::Create<TUIBDataIntf>();
  ASSERT_TRUE(intf->CreateWordIndexMaker()->BuildIndex("USRLOINC", "GUID_KEY", 0,
                                                       {"LOINC_NUM", "COMPONENT"}, 500000));

  TTestConnection connection(database);
  connection.Transaction.Commit();
  const IrbSearchLOINCPtr search = intf->CreateLOINCSearch();
  EXPECT_NE(SearchError([&] {
              std::vector<int64_t> keys;
              search->SearchLOINC("glucose", 10, keys);
            }),
            "");  // not bound to a connection yet
  search->SetDatabase(connection.Db);
  const auto found = [&](const std::string& text, int32_t maximum) {
    std::vector<int64_t> keys;
    search->SearchLOINC(text, maximum, keys);
    return keys;
  };
  EXPECT_EQ(found("glucose", 10), (std::vector<int64_t>{1, 2}));

  // A code deleted after the index was built is no longer found.
  Isql(database,
       "UPDATE USRLOINC SET DELETE_DATE = CURRENT_TIMESTAMP WHERE GUID_KEY = 2;\n"
       "COMMIT;\n");
  const struct {
    const char* text;
    int32_t maximum;
    std::vector<int64_t> keys;
  } cases[] = {
      {"glucose", 10, {1}},
      {"GLUC serum", 10, {1}},  // a word finds the words it begins
      {"serum", 10, {1, 3}},
      {"serum", 1, {1}},
      {"serum", 0, {}},
      {"mass and blood", 10, {4}},
      {"2823", 10, {3}},
      {"retired", 10, {}},  // never indexed: deleted when the index was built
      {"glucose potassium", 10, {}},
      {"", 10, {}},
      {"and or not", 10, {}},
      // Search text is bound, never part of a statement.
      {"serum' OR rbWord <> '", 10, {}},
      {"x'; DELETE FROM USRLOINC; --", 10, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.text, c.maximum), c.keys) << c.text;
  EXPECT_EQ(CountRows(database, "USRLOINC"), "5");

  EXPECT_TRUE(search->TableExists("usrloinc"));
  EXPECT_FALSE(search->TableExists("NOPE"));
  std::vector<int64_t> keys;
  EXPECT_EQ(SearchError([&] { search->GetPKs("glucose", "NOPE", 10, keys); }),
            "Index doesn't exist for table NOPE yet");
  EXPECT_EQ(SearchError([&] { search->GetPKs("glucose", "USRICD10", 10, keys); }),
            "Index doesn't exist for table USRICD10 yet");
  EXPECT_NE(SearchError([&] { search->GetPKs("glucose", "USRLOINC; DROP TABLE X", 10, keys); }),
            "");
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace kx::test
