#include "sqlite/SQLiteStores.h"

#include <sqlite3.h>

#include <array>
#include <map>
#include <vector>

#include "core/digests/Base64.h"
#include "core/object/InterfacedObject.h"
#include "framework/FrameworkRegistry.h"
#include "framework/SecretProtection.h"
#include "framework/ServiceIntf.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "sqlite/ConvertibleDatabaseIni.h"
#include "sqlite/DISQLite3IniFile.h"

namespace kx {

namespace {

struct TUserTable {
  const char* Name;
  const char* CreateSql;
  std::vector<const char*> Columns;  // every column but "id", lower case
};

// The user-configuration tables that live in the store's file.
const std::array<TUserTable, 3>& UserTables() {
  static const std::array<TUserTable, 3> tables = {{
      {"users",
       "CREATE TABLE IF NOT EXISTS users (\r\nid INTEGER NOT NULL,\r\nusername TEXT NOT NULL,\r\n"
       "CONSTRAINT pk_id PRIMARY KEY (id));",
       {"username"}},
      {"user_settings",
       "CREATE TABLE IF NOT EXISTS user_settings (\r\nid INTEGER NOT NULL,\r\nuser_id INTEGER NOT "
       "NULL,\r\n"
       "name TEXT NOT NULL,\r\nvalue TEXT,\r\nCONSTRAINT pk_id PRIMARY KEY (id));",
       {"user_id", "name", "value"}},
      {"user_2fa_devices_v2",
       "CREATE TABLE IF NOT EXISTS user_2fa_devices_v2 (\r\nid INTEGER NOT NULL,\r\ndevice "
       "TEXT,\r\n"
       "operatingsystem TEXT NOT NULL,\r\nbrowser TEXT NOT NULL,\r\ncode TEXT NOT "
       "NULL,\r\ncandidatecode TEXT,\r\n"
       "expiry TEXT NOT NULL,\r\naddeddatetime TEXT NOT NULL,\r\nname TEXT,\r\nuseragent TEXT,\r\n"
       "user_id INTEGER NOT NULL,\r\nCONSTRAINT pk_id PRIMARY KEY (id));",
       {"device", "operatingsystem", "browser", "code", "candidatecode", "expiry", "addeddatetime",
        "name", "useragent", "user_id"}},
  }};
  return tables;
}

constexpr const char* UserConfigurationSectionPrefix = "userconfiguration.";
constexpr const char* TotpKeySetting = "totpAuthenticationKey";

struct TDbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct TStmtFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

[[noreturn]] void RaiseDb(sqlite3* db, const std::string& what) {
  throw EDISQLite3Error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void ExecUserSql(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) RaiseDb(db, "exec");
}

}  // namespace

std::string ImportUserConfiguration(const std::string& databaseFileName,
                                    const std::string& iniText) {
  TMemIniFile ini(std::string{});
  {
    TStringList lines;
    lines.SetText(iniText);
    ini.SetStrings(lines);
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(databaseFileName.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, TDbClose> db(raw);
  if (rc != SQLITE_OK) RaiseDb(db.get(), "Unable to open " + databaseFileName);
  sqlite3_busy_timeout(db.get(), TDISQLite3ThreadsafeIniFile::BusyTimeoutMs);
  ExecUserSql(db.get(), "PRAGMA secure_delete=ON");
  const std::string keyFolder = ExtractFilePath(databaseFileName);
  // A new store: the key is made here when missing, or refused when unusable.
  EnsureInstallationKey(keyFolder, [] { return true; });

  ExecUserSql(db.get(), "BEGIN IMMEDIATE");
  try {
    for (const TUserTable& table : UserTables()) ExecUserSql(db.get(), table.CreateSql);
    TStringList sections;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
      const std::string section = sections[s];
      const std::string lower = LowerCase(section);
      if (lower.rfind(UserConfigurationSectionPrefix, 0) != 0) continue;
      const std::string tableName = Trim(lower.substr(std::string(UserConfigurationSectionPrefix).size()));
      const TUserTable* table = nullptr;
      for (const TUserTable& candidate : UserTables())
        if (tableName == candidate.Name) table = &candidate;
      if (!table) continue;
      // Rows in the order of their first line; columns limited to the table's.
      std::vector<int64_t> order;
      std::map<int64_t, std::map<std::string, std::pair<std::string, std::string>>>
          rows;  // column -> (value, key)
      TStringList values;
      ini.ReadSectionValues(section, values);
      for (int i = 0; i < values.Count(); ++i) {
        TRowKey key;
        if (!ParseRowKey(values.Names(i), false, key)) continue;
        bool known = false;
        for (const char* column : table->Columns) known = known || key.Column == column;
        if (!known) continue;
        std::string value = values.ValueFromIndex(i);
        if (key.Encoding == TCellEncoding::Base64) value = Base64DecodeToString(value);
        if (!rows.count(key.ID)) order.push_back(key.ID);
        rows[key.ID][key.Column] = {value, values.Names(i)};
      }
      for (int64_t rowId : order) {
        auto& row = rows[rowId];
        // A user's two-factor key is a secret: stored protected, and removed
        // from the copy of the text that stays on disk.
        if (std::string(table->Name) == "user_settings" && row.count("name") &&
            row.count("value") && SameText(row["name"].first, TotpKeySetting) &&
            !row["value"].first.empty()) {
          if (!IsProtectedSecret(row["value"].first))
            row["value"].first = ProtectSecret(row["value"].first, keyFolder,
                                               SecretContext("user_settings", TotpKeySetting));
          ini.DeleteKey(section, row["value"].second);
        }
        std::string columns = "id";
        std::string marks = "?1";
        int index = 2;
        for (const auto& [column, value] : row) {
          columns += ", " + column;
          marks += ", ?" + IntToStr(index++);
        }
        const std::string sql =
            std::string("INSERT INTO ") + table->Name + " (" + columns + ") VALUES (" + marks + ")";
        sqlite3_stmt* rawStmt = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &rawStmt, nullptr) != SQLITE_OK)
          RaiseDb(db.get(), "prepare");
        std::unique_ptr<sqlite3_stmt, TStmtFinalize> stmt(rawStmt);
        sqlite3_bind_int64(stmt.get(), 1, rowId);
        index = 2;
        for (const auto& [column, value] : row)
          sqlite3_bind_text(stmt.get(), index++, value.first.data(),
                            static_cast<int>(value.first.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
          throw EDISQLite3Error(Format("Failed insertion on table \"%s\" with columns \"%s\".",
                                       {table->Name, columns}) +
                                " " + sqlite3_errmsg(db.get()));
      }
    }
    ExecUserSql(db.get(), "COMMIT");
  } catch (...) {
    sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  TStringList redacted;
  ini.GetStrings(redacted);
  return redacted.Text();
}

namespace {

class TSQLiteUserConfiguration : public TkxInterfacedObject, public virtual IUserConfiguration {
 public:
  explicit TSQLiteUserConfiguration(std::string fileName) : FFileName(std::move(fileName)) {}
  std::string FileName() override { return FFileName; }

 private:
  std::string FFileName;
};

class TSQLiteIniDatabaseProvider : public TkxInterfacedObject,
                                   public virtual IkxIniDatabaseProvider {
 public:
  std::unique_ptr<TCustomIniFile> OpenIniDatabase(const std::string& databaseFileName) override {
    return std::make_unique<TDISQLite3ThreadsafeIniFile>(databaseFileName);
  }
  void ImportIniFile(const std::string& databaseFileName, TMemIniFile& source) override {
    TDISQLite3ThreadsafeIniFile database(databaseFileName);
    TStringList sections;
    source.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
      TStringList lines;
      source.ReadSectionValues(sections[s], lines);
      std::vector<std::pair<std::string, std::string>> values;
      for (int i = 0; i < lines.Count(); ++i)
        values.emplace_back(lines.Names(i), lines.ValueFromIndex(i));
      database.WriteSectionValues(sections[s], values);
    }
  }
  std::string ImportUserConfiguration(const std::string& databaseFileName,
                                      const std::string& iniText) override {
    return kx::ImportUserConfiguration(databaseFileName, iniText);
  }
  std::shared_ptr<IUserConfiguration> CreateUserConfiguration(
      const std::string& storeFileName) override {
    return TkxInterfacedObject::Create<TSQLiteUserConfiguration>(storeFileName);
  }
};

}  // namespace

void RegisterSQLiteStores() {
  RegistrarRegister<IkxIniDatabaseProvider, TSQLiteIniDatabaseProvider>("ANY");
}

}  // namespace kx
