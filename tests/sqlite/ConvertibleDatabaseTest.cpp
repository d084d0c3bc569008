#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "framework/SecretProtection.h"
#include "framework/ServiceIntf.h"
#include "sqlite/ConvertibleDatabase.h"
#include "sqlite/ConvertibleDatabaseIni.h"
#include "sqlite/SQLite.h"
#include "sqlite/SQLiteOracle.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::Sql;

class TNotesDatabase : public TConvertibleDatabase {
 public:
  explicit TNotesDatabase(std::string fileName) : TConvertibleDatabase(std::move(fileName)) {}

 protected:
  void DescribeTables(TConvertibleDatabaseTableList& tables) const override {
    using T = TConvertibleColumnType;
    tables.push_back({"Notes", {}});
    tables.back()
        .AddColumn("id", T::Integer, false, true)
        .AddColumn("Title", T::Text, false)
        .AddColumn("notes", T::Text, true);
    tables.push_back({"a_links", {}});
    tables.back().AddColumn("id", T::Integer, false, true).AddColumn("item_id", T::Integer, true);
    tables.push_back({"b_items", {}});
    tables.back().AddColumn("id", T::Integer, false, true).AddColumn("name", T::Text, true);
  }
};

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(ConvertibleDatabaseTest, CreatesDeclaredTablesInLowerCaseAndKeepsOthers) {
  test::TTempFolder folder;
  const std::string file = folder.File("c.db3");
  Sql(file, "CREATE TABLE Inifile (x TEXT); INSERT INTO Inifile VALUES ('keep');");
  auto db = TConvertibleDatabase::Open<TNotesDatabase>(file);
  EXPECT_EQ(db->ListManagedTables(), (std::vector<std::string>{"notes", "a_links", "b_items"}));
  EXPECT_EQ(Sql(file, "SELECT sql FROM sqlite_master WHERE name = 'notes'"),
            "CREATE TABLE \"notes\" (\r\n\"id\" INTEGER NOT NULL,\r\n\"title\" TEXT NOT NULL,\r\n"
            "\"notes\" TEXT,\r\nCONSTRAINT \"pk_id\" PRIMARY KEY (\"id\"))\n");
  EXPECT_EQ(db->InsertValues("NOTES", {{"title", "it's"}}), 1);
  EXPECT_EQ(db->InsertValues("notes", {{"title", "seven"}}, 7), 7);
  EXPECT_THROW(db->InsertValues("notes", {{"title", "again"}}, 7), ESQLiteError);
  EXPECT_THROW(db->UpdateValue("notes", "title", "x", 99), EConvertibleDatabase);
  db->ClearTables();
  EXPECT_EQ(Sql(file, "SELECT count(*) FROM notes; SELECT x FROM Inifile"), "0\nkeep\n");
}

TEST(ConvertibleDatabaseTest, UndeclaredTablesAndColumnsAreRefusedAndNothingIsWritten) {
  test::TTempFolder folder;
  const std::string file = folder.File("c.db3");
  auto db = TConvertibleDatabase::Open<TNotesDatabase>(file);
  for (const std::string ini :
       {"[Notes.notes]\r\nrow[1].title=a\r\n[Notes.sqlite_master]\r\nrow[1].name=x\r\n",
        "[Notes.notes]\r\nrow[1].title=a\r\nrow[2].title=b\r\nrow[2].\"title\" = 1; DROP TABLE "
        "notes; --=x\r\n",
        "[Notes.notes]\r\nrow[1].title=a\r\n[Notes.b_items]\r\nrow[3].password=x\r\n"}) {
    EXPECT_THROW(TDataToConvertibleDatabase(*db, TINIToData("Notes", ini)), EConvertibleDatabase)
        << ini;
    EXPECT_EQ(Sql(file, "SELECT count(*) FROM notes; SELECT count(*) FROM b_items"), "0\n0\n");
  }
}

TEST(ConvertibleDatabaseTest, ExportRoundTripsLineBreaksAndEdgeBlanks) {
  test::TTempFolder folder;
  auto source = TConvertibleDatabase::Open<TNotesDatabase>(folder.File("a.db3"));
  source->InsertValues("notes", {{"title", "  indented "}, {"notes", "line one\r\nline two"}}, 5);
  source->InsertValues("notes", {{"title", "plain"}, {"notes", ""}}, 6);
  const std::string ini = ExportToIni("Notes", *source);
  EXPECT_EQ(ini,
            "[Notes.notes]\r\nrow[5].encoding[base64].title=ICBpbmRlbnRlZCA=\r\n"
            "row[5].encoding[base64].notes=bGluZSBvbmUNCmxpbmUgdHdv\r\n"
            "row[6].title=plain\r\nrow[6].notes=\r\n\r\n");
  auto copy = TConvertibleDatabase::Open<TNotesDatabase>(folder.File("b.db3"));
  TDataToConvertibleDatabase(*copy, TINIToData("Notes", ini));
  EXPECT_EQ(copy->ReadTable("notes"), source->ReadTable("notes"));
  EXPECT_EQ(ExportToIni("Notes", *copy), ini);
}

TEST(ConvertibleDatabaseTest, ThousandAndOneRowsGoInAsFiveHundredFiveHundredAndOne) {
  test::TTempFolder folder;
  auto db = TConvertibleDatabase::Open<TNotesDatabase>(folder.File("c.db3"));
  std::string ini = "[Notes.notes]\r\n";
  for (int id = 1001; id >= 1; --id)  // any order: rows come out in id order
    ini += "row[" + std::to_string(id) + "].title=t" + std::to_string(id) + "\r\n";
  std::vector<int> rowsPerInsert;
  sqlite3_trace_v2(
      db->Database().Handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql.rfind("INSERT", 0) == 0)
          static_cast<std::vector<int>*>(context)->push_back(
              sqlite3_bind_parameter_count(static_cast<sqlite3_stmt*>(statement)) / 2);
        return 0;
      },
      &rowsPerInsert);
  TDataToConvertibleDatabase(*db, TINIToData("Notes", ini));
  sqlite3_trace_v2(db->Database().Handle(), 0, nullptr, nullptr);
  EXPECT_EQ(rowsPerInsert, (std::vector<int>{500, 500, 1}));
  EXPECT_EQ(Sql(folder.File("c.db3"),
                "SELECT count(*), min(id), max(id), "
                "sum(title = 't' || id) FROM notes"),
            "1001|1|1001|1001\n");
}

TEST(ConvertibleDatabaseTest, NamedRowsGetNewIdsAndReferencesFollowThem) {
  test::TTempFolder folder;
  const std::string file = folder.File("c.db3");
  auto db = TConvertibleDatabase::Open<TNotesDatabase>(file);
  db->InsertValues("b_items", {{"name", "existing"}}, 40);
  // a_links sorts before b_items, so the referring row is written first and
  // fixed up once the named row has its id; the cells of row[l1] are apart.
  const std::string ini =
      "[Notes.a_links]\r\nrow[l1].id.item_id=Widget\r\n"
      "[Notes.b_items]\r\nrow[widget].name=the widget\r\n"
      "[Notes.a_links]\r\nrow[9].id.item_id=widget\r\nrow[10].item_id=40\r\n";
  TDataToConvertibleDatabase(*db, TINIToData("Notes", ini));
  EXPECT_EQ(Sql(file, "SELECT id, name FROM b_items ORDER BY id"), "40|existing\n41|the widget\n");
  EXPECT_EQ(Sql(file, "SELECT id, item_id FROM a_links ORDER BY id"), "9|41\n10|40\n11|41\n");
}

TEST(ConvertibleDatabaseTest, RowKeysFollowTheGrammar) {
  struct TCase {
    std::string Key;
    bool Named;
    bool IsRow;
    int64_t ID;
    std::string Name, Column;
    TCellEncoding Encoding;
    bool Reference;
  };
  const TCase cases[] = {
      {"row[5].username", false, true, 5, "", "username", TCellEncoding::None, false},
      {"ROW[ 5 ].Encoding[BASE64].Notes", false, true, 5, "", "notes", TCellEncoding::Base64,
       false},
      {"row[s1].id.user_id", true, true, -1, "s1", "user_id", TCellEncoding::None, true},
      {"row[s1].id.user_id", false, false, -1, "", "", TCellEncoding::None, false},
      {"row[a.b].x", true, true, -1, "a.b", "x", TCellEncoding::None, false},
      {"row[9999999999].x", false, true, 9999999999, "", "x", TCellEncoding::None, false},
      {"username", true, false, -1, "", "", TCellEncoding::None, false},
      {"row[1].encoding[rot13].x", false, true, 1, "", "x", TCellEncoding::None, false}};
  for (const TCase& c : cases) {
    TRowKey key;
    EXPECT_EQ(ParseRowKey(c.Key, c.Named, key), c.IsRow) << c.Key;
    if (!c.IsRow) continue;
    EXPECT_EQ(key.ID, c.ID) << c.Key;
    EXPECT_EQ(key.Name, c.Name) << c.Key;
    EXPECT_EQ(key.Column, c.Column) << c.Key;
    EXPECT_EQ(key.Encoding, c.Encoding) << c.Key;
    EXPECT_EQ(key.IsReference, c.Reference) << c.Key;
  }
  EXPECT_EQ(BuildRowKey({-1, "s1", TCellEncoding::None, true, "user_id"}), "row[s1].id.user_id");
}

TEST(UserConfigurationBackupTest, IsEncryptedPrivateAndKeepsSecretsProtected) {
  test::TTempFolder folder;
  const std::string store = folder.File("kestrin.db3");
  ImportUserConfiguration(store,
                          "[UserConfiguration.users]\r\nrow[1].username=alice\r\n"
                          "[UserConfiguration.user_settings]\r\nrow[2].user_id=1\r\n"
                          "row[2].name=totpAuthenticationKey\r\nrow[2].value=JBSWY3DPEHPK3PXP\r\n"
                          "row[3].user_id=1\r\nrow[3].name=signature\r\n"
                          "row[3].encoding[base64].value=" +
                              std::string("ICBEci4gQWxpY2UNClJhZGlvbG9neQ==") + "\r\n");
  const std::string backup = folder.File("users.backup");
  WriteUserConfigurationBackup(store, backup, folder.Path());
  struct stat info {};
  ASSERT_EQ(::stat(backup.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string onDisk = ReadFile(backup);
  for (const char* clear : {"alice", "JBSWY3DPEHPK3PXP", "UserConfiguration", "Radiology"})
    EXPECT_EQ(onDisk.find(clear), std::string::npos) << clear;

  const std::string text = ReadUserConfigurationBackup(backup, folder.Path());
  EXPECT_NE(text.find("[UserConfiguration.users]\r\nrow[1].username=alice\r\n"), std::string::npos);
  EXPECT_EQ(text.find("JBSWY3DPEHPK3PXP"), std::string::npos);
  EXPECT_NE(text.find("row[2].value=" + std::string(ProtectedSecretPrefix)), std::string::npos);
  EXPECT_NE(text.find("row[3].encoding[base64].value=ICBEci4gQWxpY2UNClJhZGlvbG9neQ=="),
            std::string::npos);

  // Restored into a new file the values come back whole, blanks included.
  const std::string restored = folder.File("restored.db3");
  ImportUserConfigurationData(restored, text);
  EXPECT_EQ(Sql(restored, "SELECT quote(value) FROM user_settings WHERE id = 3"),
            "'  Dr. Alice\r\nRadiology'\n");
  EXPECT_THROW(ReadUserConfigurationBackup(backup, folder.Path() + "elsewhere/"), Exception);
}

TEST(ValidateDatabaseTest, NamesWhatIsWrong) {
  test::TTempFolder folder;
  std::string message;
  EXPECT_FALSE(ValidateDatabase(folder.File("missing.db3"), message));
  EXPECT_EQ(message, "database does not exist");
  EXPECT_FALSE(ValidateDatabase(folder.Write("text.db3", std::string(2048, 'x')), message));
  EXPECT_EQ(message, "does not appear to be a SQLite database");
  Sql(folder.File("good.db3"), "CREATE TABLE t (x)");
  EXPECT_TRUE(ValidateDatabase(folder.File("good.db3"), message));
  EXPECT_EQ(message, "");

  std::shared_ptr<IUserConfiguration> configuration;
  EXPECT_FALSE(ValidateAndOpenUserConfiguration(folder.File("text.db3"), message, configuration));
  EXPECT_EQ(configuration, nullptr);
  ASSERT_TRUE(ValidateAndOpenUserConfiguration(folder.File("good.db3"), message, configuration));
  EXPECT_EQ(configuration->FileName(), folder.File("good.db3"));
  EXPECT_EQ(Sql(folder.File("good.db3"),
                "SELECT group_concat(name) FROM (SELECT name FROM "
                "sqlite_master WHERE type = 'table' ORDER BY name)"),
            "t,user_2fa_devices_v2,user_settings,users\n");
}

}  // namespace
}  // namespace kx
