// The maintenance helper and the service requests on embedded databases.
#include <gtest/gtest.h>

#include "db/CreateDatabase.h"
#include "db/DBMaintenanceHelper.h"
#include "db/FBService.h"
#include "db/FirebirdTestSupport.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

TEST(DatabaseConnectionString, ParsesEveryForm) {
  struct TCase {
    const char* Text;
    const char* Host;
    const char* Port;
    const char* Path;
  } const cases[] = {
      {"srv/3051:/data/hl7.fdb", "srv", "3051", "/data/hl7.fdb"},
      {"srv:/data/hl7.fdb", "srv", "3050", "/data/hl7.fdb"},
      {"  /data/hl7.fdb ", "", "", "/data/hl7.fdb"},
      {":/srv/kestrin/x.fdb", "", "", "/srv/kestrin/x.fdb"},
      {"C:\\data\\hl7.fdb", "", "", "C:\\data\\hl7.fdb"},
      {"\\\\srv@3052\\data\\hl7.fdb", "srv", "3052", "data\\hl7.fdb"},
      {"\\\\srv\\hl7.fdb", "srv", "3050", "hl7.fdb"},
      {"inet://srv:3053/data/hl7.fdb", "srv", "3053", "data/hl7.fdb"},
      {"inet://srv", "srv", "3050", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TDBServer server = ParseDatabaseConnectionString(c.Text);
    EXPECT_EQ(server.ServerName, c.Host);
    EXPECT_EQ(server.Port, c.Port);
    EXPECT_EQ(server.DatabaseFileName, c.Path);
  }
  // A local path is never addressed with an empty host.
  TDBServer local;
  local.DatabaseFileName = "/srv/kestrin/x.fdb";
  EXPECT_EQ(local.ConnectionName(), "/srv/kestrin/x.fdb");
}

TEST(ServiceVersionAnswer, ReadsItemsUpToTheEnd) {
  const std::string full = std::string("\x37\x1d\x00", 3) + "LI-V3.0.11.33703 Firebird 3.0" +
                           std::string("\x38\x00\x00\x36\x02\x00\x00\x00\x01", 9);
  const TFBVersionInfo info = ParseVersionAnswer(full);
  EXPECT_EQ(info.ServerVersion, "LI-V3.0.11.33703 Firebird 3.0");
  EXPECT_EQ(info.Implementation, "");
  EXPECT_EQ(info.ServiceVersion, 2);
  const TFBVersionInfo empty = ParseVersionAnswer(std::string("\x01\x37\x05", 3));
  EXPECT_EQ(empty.ServerVersion, "");
  EXPECT_EQ(empty.ServiceVersion, 0);
  try {
    ParseVersionAnswer(std::string("\x02", 1));
    ADD_FAILURE() << "no error";
  } catch (const EUIBError& e) {
    EXPECT_EQ(e.Message(), "Buffer too small - Data Truncated");
  }
  // A length beyond the answer is refused, not read past.
  EXPECT_THROW(ParseVersionAnswer(std::string("\x37\xff\x00"
                                              "ab",
                                              5)),
               EUIBError);
}

class TMaintenanceHelperTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterDatabaseScripts();
    StartDefaultFramework();
  }
  std::string CreateServerDatabase(int32_t target) {
    const std::string path = FFolderDb.File("hl7.fdb");
    TdmCreateDatabase module;
    module.CreateDatabase(path, target, "UTF8", false, "");
    return path;
  }
  TTempFolder FFolderDb;
};

TEST_F(TMaintenanceHelperTest, ServerVersionComesFromTheEmbeddedServiceManager) {
  TDBServer server;
  EXPECT_EQ(GetServerVersionText(server), "Firebird 3.0");
  EXPECT_TRUE(ServerVersionIs_3_0(server));
}

TEST_F(TMaintenanceHelperTest, ShutdownRefusesTheApplicationAccountButNotTheOwner) {
  const std::string path = CreateServerDatabase(10);
  TDBServer server;
  server.DatabaseFileName = path;
  ShutDownDatabase(server);
  try {
    TUIBDataBase app;
    app.SetDatabaseName(path);
    app.SetUserName("ORVANEAPP");
    app.SetConnected(true);
    ADD_FAILURE() << "the application account attached to a database shut down";
  } catch (const EUIBError& e) {
    EXPECT_EQ(e.ErrorCode(), DatabaseShutdownCode);
  }
  {
    TUIBDataBase owner;
    owner.SetDatabaseName(path);
    owner.SetUserName("ORVANEDBA");
    EXPECT_NO_THROW(owner.SetConnected(true));
  }
  EXPECT_EQ(DBVersion(server), 10);
  BringDatabaseOnline(server);
  TUIBDataBase app;
  app.SetDatabaseName(path);
  app.SetUserName("ORVANEAPP");
  EXPECT_NO_THROW(app.SetConnected(true));
}

TEST_F(TMaintenanceHelperTest, GrantsReachObjectsAddedWithoutGrants) {
  const std::string path = CreateServerDatabase(10);
  {
    TTestConnection owner(path);
    owner.Db.ExecuteImmediate(owner.Transaction, "CREATE TABLE LATE_TABLE (ID INTEGER)");
    owner.Transaction.Commit();
    owner.Transaction.StartTransaction();
    owner.Db.ExecuteImmediate(owner.Transaction, "CREATE GENERATOR LATE_GEN");
    owner.Transaction.Commit();
  }
  EXPECT_NE(Isql(path, "SELECT COUNT(*) FROM LATE_TABLE;", "ORVANEAPP").find("no permission"),
            std::string::npos);
  TDBServer server;
  server.DatabaseFileName = path;
  ChangeOwnershipOfAllObjects(server);
  const std::string app =
      Isql(path, "SELECT COUNT(*) FROM LATE_TABLE;\nSELECT GEN_ID(LATE_GEN, 1) FROM RDB$DATABASE;",
           "ORVANEAPP");
  EXPECT_EQ(app.find("no permission"), std::string::npos) << app;
}

TEST_F(TMaintenanceHelperTest, RepairsAddWhatIsMissingOnceAndCharacterSetsAreRead) {
  const std::string path = CreateServerDatabase(10);
  {
    TTestConnection owner(path);
    for (const char* ddl : {"CREATE TABLE DELIVERY_UNIT_ITEM (ID INTEGER, TRANSPORT_ACK INTEGER)",
                            "CREATE TABLE HL7ORM_ARC (ID INTEGER)"}) {
      owner.Db.ExecuteImmediate(owner.Transaction, ddl);
      owner.Transaction.Commit();
      owner.Transaction.StartTransaction();
    }
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EnsureTransportAckIndexIsPresent(path);
    EnsureCopiesToAckDeliveredIndexIsPresent(path);  // its table is missing: nothing
    EnsureOrderArchiveSecurityField(path);
  }
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME "
                        "IN ('DUI_TRANSPORT_ACK_IDX', 'HL7COPIESTO_ACK_DELIVERED_IDX')"),
            "DUI_TRANSPORT_ACK_IDX");
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE "
                        "RDB$RELATION_NAME = 'HL7ORM_ARC' AND RDB$FIELD_NAME = 'MSH_SECURITY'"),
            "DHASH");
  EXPECT_THROW(AddField(path, "HL7ORM_ARC", "X'; DROP TABLE HL7VERSION; --", "DHASH"), Exception);
  EXPECT_EQ(GetDatabaseDefaultCharacterSet(path), "UTF8");
  EXPECT_FALSE(IsNotUTF8Database(path));
  const std::string latin = FFolderDb.File("none.fdb");
  {
    // Created by the engine alone: the character set is the database's, and
    // the engine here carries no collation tables for WIN1252 text columns.
    TUIBDataBase created;
    created.SetDatabaseName(latin);
    created.SetUserName("SYSDBA");
    created.CreateDatabase(16384, "WIN1252");
  }
  EXPECT_TRUE(IsNotUTF8Database(latin));
}

TEST_F(TMaintenanceHelperTest, BlobColumnsGetTheirSubTypeWithTheirDataAndWordTablesGo) {
  const std::string path = CreateServerDatabase(10);
  {
    TTestConnection owner(path);
    for (const char* sql : {"CREATE TABLE HL7PROXY (ID INTEGER, MESSAGE_STRING BLOB SUB_TYPE 0)",
                            "CREATE TABLE MIMS_IMAGES (ID INTEGER, IMAGE BLOB SUB_TYPE 1)",
                            "CREATE TABLE OTHER_BLOBS (ID INTEGER, DATA BLOB SUB_TYPE 0)",
                            "CREATE TABLE RESULT_WORD_IDX (ID INTEGER)",
                            "INSERT INTO HL7PROXY VALUES (1, 'MSH|^~\\&|LAB')",
                            "INSERT INTO MIMS_IMAGES VALUES (1, 'GIF89a')",
                            "INSERT INTO OTHER_BLOBS VALUES (1, 'raw')"}) {
      owner.Db.ExecuteImmediate(owner.Transaction, sql);
      owner.Transaction.Commit();
      owner.Transaction.StartTransaction();
    }
  }
  auto subType = [&](const char* table, const char* column) {
    return IsqlValueOf(path, std::string("SELECT F.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS RF "
                                         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                                         "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '") +
                                 table + "' AND RF.RDB$FIELD_NAME = '" + column + "'");
  };
  struct TCase {
    const char* Table;
    const char* Column;
    const char* Before;
    const char* After;
  };
  const std::vector<TCase> cases = {{"HL7PROXY", "MESSAGE_STRING", "0", "1"},
                                    {"MIMS_IMAGES", "IMAGE", "1", "0"},
                                    {"OTHER_BLOBS", "DATA", "0", "0"},
                                    {"HL7PID_LOOKUP", "SEGMENT_STRING", "1", "1"}};
  for (const TCase& c : cases) EXPECT_EQ(subType(c.Table, c.Column), c.Before) << c.Table;
  PrepareDBForUTF8Conversion(path);
  EnsureBlobSubTypesAreCorrect(path);  // a second run finds nothing to do
  for (const TCase& c : cases) EXPECT_EQ(subType(c.Table, c.Column), c.After) << c.Table;
  EXPECT_EQ(IsqlValueOf(path, "SELECT CAST(MESSAGE_STRING AS VARCHAR(20)) FROM HL7PROXY"),
            "MSH|^~\\&|LAB");
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT CAST(IMAGE AS VARCHAR(20) CHARACTER SET OCTETS) = 'GIF89a' "
                        "FROM MIMS_IMAGES"),
            "<true>");
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                        "('RESULT_WORD_IDX', 'TMPMESSAGE_STRING')"),
            "0");
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME "
                        "STARTING WITH 'TMP'"),
            "0");
}

TEST_F(TMaintenanceHelperTest, PrimaryKeysTheEngineNamedGetTheirStandardNames) {
  const std::string path = CreateServerDatabase(10);
  {
    TTestConnection owner(path);
    for (const char* sql :
         {"CREATE TABLE ORDERS (ID INTEGER NOT NULL, SITE INTEGER NOT NULL, PRIMARY KEY (ID, "
          "SITE))",
          "CREATE TABLE LINES (ID INTEGER NOT NULL PRIMARY KEY, ORDER_ID INTEGER, SITE INTEGER, "
          "CONSTRAINT FK_LINES_ORDERS FOREIGN KEY (ORDER_ID, SITE) REFERENCES ORDERS (ID, SITE) "
          "ON DELETE CASCADE)",
          "INSERT INTO ORDERS VALUES (1, 7)", "INSERT INTO LINES VALUES (10, 1, 7)"}) {
      owner.Db.ExecuteImmediate(owner.Transaction, sql);
      owner.Transaction.Commit();
      owner.Transaction.StartTransaction();
    }
  }
  for (int run = 0; run < 2; ++run) {
    TdmCreateDatabase module;
    module.ConnectToDatabase(ParseDatabaseConnectionString(path));
    module.FixWrongPrimaryKeyNames();
    module.CloseDatabase();
  }
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT CAST(LIST(TRIM(RDB$CONSTRAINT_NAME)) AS VARCHAR(200)) FROM (SELECT "
                        "RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE "
                        "RDB$RELATION_NAME IN ('ORDERS', 'LINES') AND RDB$CONSTRAINT_TYPE "
                        "IN ('PRIMARY KEY', 'FOREIGN KEY') ORDER BY 1)"),
            "FK_LINES_ORDERS,PK_LINES,PK_ORDERS");
  EXPECT_EQ(IsqlValueOf(path,
                        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                        "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND RDB$CONSTRAINT_NAME NOT "
                        "STARTING WITH 'PK_'"),
            "0");
  // The foreign key still cascades over both fields.
  Isql(path, "DELETE FROM ORDERS; COMMIT;");
  EXPECT_EQ(IsqlValueOf(path, "SELECT COUNT(*) FROM LINES"), "0");
}

}  // namespace
}  // namespace kx::test
