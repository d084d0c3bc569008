#include "sqlite/SQLiteStores.h"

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
#include "sqlite/DISQLite3IniFile.h"
#include "sqlite/SQLite.h"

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

constexpr const char* UserConfigurationPrefix = "userconfiguration.";
constexpr const char* TotpKeySetting = "totpAuthenticationKey";

// A row key "row[<id>][.encoding[<name>]].<column>" (case ignored).
struct TRowKey {
  int64_t Row = -1;
  bool Base64 = false;
  std::string Column;
};

bool ParseRowKey(const std::string& key, TRowKey& result) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (char c : LowerCase(key)) {
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == '.' && depth == 0) {
      if (!Trim(current).empty()) parts.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!Trim(current).empty()) parts.push_back(Trim(current));
  if (parts.size() < 2) return false;
  bool haveRow = false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.rfind("row[", 0) == 0 && part.back() == ']') {
      int64_t id = 0;
      if (!TryStrToInt64(Trim(part.substr(4, part.size() - 5)), id)) return false;
      result.Row = id;
      haveRow = true;
    } else if (part.rfind("encoding[", 0) == 0 && part.back() == ']') {
      result.Base64 = Trim(part.substr(9, part.size() - 10)) == "base64";
    }
  }
  result.Column = parts.back();
  return haveRow;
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
  TSQLiteDatabase db(databaseFileName, TSQLiteOpenMode::ReadWriteCreate,
                     TDISQLite3ThreadsafeIniFile::BusyTimeoutMs);
  db.Execute("PRAGMA secure_delete=ON");
  const std::string keyFolder = ExtractFilePath(databaseFileName);
  // A new store: the key is made here when missing, or refused when unusable.
  EnsureInstallationKey(keyFolder, [] { return true; });

  TSQLiteTransaction transaction(db);
  for (const TUserTable& table : UserTables()) db.Execute(table.CreateSql);
  TStringList sections;
  ini.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    const std::string section = sections[s];
    const std::string lower = LowerCase(section);
    if (lower.rfind(UserConfigurationPrefix, 0) != 0) continue;
    const std::string tableName = Trim(lower.substr(std::string(UserConfigurationPrefix).size()));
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
      if (!ParseRowKey(values.Names(i), key)) continue;
      bool known = false;
      for (const char* column : table->Columns) known = known || key.Column == column;
      if (!known) continue;
      std::string value = values.ValueFromIndex(i);
      if (key.Base64) value = Base64DecodeToString(value);
      if (!rows.count(key.Row)) order.push_back(key.Row);
      rows[key.Row][key.Column] = {value, values.Names(i)};
    }
    for (int64_t rowId : order) {
      auto& row = rows[rowId];
      // A user's two-factor key is a secret: stored protected, and removed
      // from the copy of the text that stays on disk.
      if (std::string(table->Name) == "user_settings" && row.count("name") && row.count("value") &&
          SameText(row["name"].first, TotpKeySetting) && !row["value"].first.empty()) {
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
      TSQLiteStatement insert = db.Prepare(std::string("INSERT INTO ") + table->Name + " (" +
                                           columns + ") VALUES (" + marks + ")");
      insert.Bind(1, rowId);
      index = 2;
      for (const auto& [column, value] : row) insert.Bind(index++, value.first);
      try {
        insert.Execute();
      } catch (const ESQLiteError& e) {
        throw EDISQLite3Error(Format("Failed insertion on table \"%s\" with columns \"%s\".",
                                     {table->Name, columns}) +
                              " " + e.Text());
      }
    }
  }
  transaction.Commit();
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
    // A bulk import runs on the plain engine: one connection, one transaction.
    TDISQLite3IniFile(databaseFileName).CopyFrom(source);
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
