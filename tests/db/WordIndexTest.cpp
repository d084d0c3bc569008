// The word index's search expression, word filter, view and word table on a
// real embedded database, and the owner's connection from the sealed store.
#include <gtest/gtest.h>

#include "db/DbAccounts.h"
#include "db/FirebirdTestSupport.h"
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

class TWordIndexStoreTest : public TFrameworkFixture {};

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

}  // namespace
}  // namespace kx::test
