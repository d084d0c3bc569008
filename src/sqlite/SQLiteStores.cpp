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
#include "sqlite/ConvertibleDatabase.h"
#include "sqlite/ConvertibleDatabaseIni.h"
#include "sqlite/DISQLite3IniFile.h"

namespace kx {

namespace {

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
    const TConvertibleDatabaseTableList tables = UserConfigurationTables();
    for (const TConvertibleDatabaseTable& table : tables)
      ExecUserSql(db.get(), TConvertibleDatabase::BuildCreateTableSQL(table));
    TStringList sections;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
      const std::string section = sections[s];
      const std::string lower = LowerCase(section);
      if (lower.rfind(UserConfigurationSectionPrefix, 0) != 0) continue;
      const std::string tableName =
          Trim(lower.substr(std::string(UserConfigurationSectionPrefix).size()));
      const TConvertibleDatabaseTable* table = nullptr;
      for (const TConvertibleDatabaseTable& candidate : tables)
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
        for (size_t c = 1; c < table->Columns.size(); ++c)
          known = known || key.Column == table->Columns[c].Name;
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
    return OpenUserConfiguration(storeFileName);
  }
};

}  // namespace

std::shared_ptr<IUserConfiguration> OpenUserConfiguration(const std::string& fileName) {
  // Opening creates the declared tables that are missing.
  TConvertibleDatabase::Open<TUserConfigurationDatabase>(fileName);
  return TkxInterfacedObject::Create<TSQLiteUserConfiguration>(fileName);
}

bool ValidateAndOpenUserConfiguration(const std::string& fileName, std::string& message,
                                      std::shared_ptr<IUserConfiguration>& configuration) {
  configuration.reset();
  if (!ValidateDatabase(fileName, message)) return false;
  configuration = OpenUserConfiguration(fileName);
  return true;
}

void RegisterSQLiteStores() {
  RegistrarRegister<IkxIniDatabaseProvider, TSQLiteIniDatabaseProvider>("ANY");
}

}  // namespace kx
