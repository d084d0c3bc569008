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
#include "sqlite/ConvertibleDatabase.h"
#include "sqlite/ConvertibleDatabaseIni.h"
#include "sqlite/DISQLite3IniFile.h"
#include "sqlite/SQLite.h"

namespace kx {

namespace {

constexpr const char* UserConfigurationSectionPrefix = "userconfiguration.";
constexpr const char* TotpKeySetting = "totpAuthenticationKey";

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
  const TConvertibleDatabaseTableList tables = UserConfigurationTables();
  for (const TConvertibleDatabaseTable& table : tables)
    db.Execute(TConvertibleDatabase::BuildCreateTableSQL(table));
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
      if (table->Name == "user_settings" && row.count("name") && row.count("value") &&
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
