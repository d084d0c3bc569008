#include "sqlite/ConvertibleDatabase.h"

#include <array>

#include "core/object/CreationLock.h"
#include "platform/SysUtils.h"
#include "sqlite/DataRepositoryNames.h"
#include "sqlite/SQLite.h"

namespace kx {

namespace {

TkxCreationLock ConvertibleDatabaseLock;

constexpr std::array<const char*, 5> TypeNames = {"TEXT", "INTEGER", "BLOB", "REAL", "NUMERIC"};

}  // namespace

std::string ConvertibleColumnTypeName(TConvertibleColumnType type) {
  return TypeNames[static_cast<size_t>(type)];
}

TConvertibleDatabaseTable& TConvertibleDatabaseTable::AddColumn(const std::string& name,
                                                                TConvertibleColumnType type,
                                                                bool allowsNull, bool primaryKey) {
  Columns.push_back({LowerCase(name), type, allowsNull, primaryKey});
  return *this;
}

TConvertibleDatabase::TConvertibleDatabase(std::string fileName) : FFileName(std::move(fileName)) {}

TConvertibleDatabase::~TConvertibleDatabase() = default;

std::string TConvertibleDatabase::BuildCreateTableSQL(const TConvertibleDatabaseTable& table) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + QuoteIdentifier(table.Name) + " (\r\n";
  std::string primaryKey;
  for (size_t i = 0; i < table.Columns.size(); ++i) {
    const TConvertibleDatabaseTableColumn& column = table.Columns[i];
    if (column.PrimaryKey && primaryKey.empty()) primaryKey = column.Name;
    sql += QuoteIdentifier(column.Name) + " " + ConvertibleColumnTypeName(column.Type) +
           (column.AllowsNull ? "" : " NOT NULL");
    if (i + 1 < table.Columns.size() || !primaryKey.empty()) sql += ",";
    sql += "\r\n";
  }
  if (primaryKey.empty()) {
    // A table without a declared key still gets the row id the conversions need.
    sql.resize(sql.size() - 2);
    return sql + ");\r\n";
  }
  return sql + "CONSTRAINT " + QuoteIdentifier("pk_" + primaryKey) + " PRIMARY KEY (" +
         QuoteIdentifier(primaryKey) + "));\r\n";
}

void TConvertibleDatabase::OpenFile() {
  TkxCreationLockGuard guard(ConvertibleDatabaseLock);
  FDatabase =
      std::make_unique<TSQLiteDatabase>(FFileName, TSQLiteOpenMode::ReadWriteCreate, BusyTimeoutMs);
  TConvertibleDatabaseTableList tables;
  DescribeTables(tables);
  for (TConvertibleDatabaseTable& table : tables) {
    table.Name = LowerCase(table.Name);
    if (table.Columns.empty() || table.Columns.front().Name != "id")
      throw EConvertibleDatabase(
          Format("Table \"%s\" does not start with the column \"id\".", {table.Name}));
    const std::string sql = BuildCreateTableSQL(table);
    for (int attempt = 1;; ++attempt) {
      try {
        FDatabase->Execute(sql);
        break;
      } catch (const ESQLiteError&) {
        if (attempt == 3) throw;
      }
    }
  }
  FTables = std::move(tables);
}

const TConvertibleDatabaseTable* TConvertibleDatabase::FindTable(const std::string& name) const {
  for (const TConvertibleDatabaseTable& table : FTables)
    if (SameText(table.Name, Trim(name))) return &table;
  return nullptr;
}

const TConvertibleDatabaseTable& TConvertibleDatabase::ManagedTable(const std::string& name) const {
  const TConvertibleDatabaseTable* table = FindTable(name);
  if (!table)
    throw EConvertibleDatabase(Format("Table \"%s\" is not managed by this database.", {name}));
  return *table;
}

const std::string& TConvertibleDatabase::DeclaredColumn(const TConvertibleDatabaseTable& table,
                                                        const std::string& column) const {
  for (const TConvertibleDatabaseTableColumn& declared : table.Columns)
    if (SameText(declared.Name, Trim(column))) return declared.Name;
  throw EConvertibleDatabase(
      Format("Column \"%s\" is not declared in table \"%s\".", {column, table.Name}));
}

std::vector<std::string> TConvertibleDatabase::ListTables() {
  std::vector<std::string> names;
  TSQLiteStatement statement =
      FDatabase->Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  while (statement.Step()) names.push_back(statement.ColumnText(0));
  return names;
}

std::vector<std::string> TConvertibleDatabase::ListManagedTables() {
  const std::vector<std::string> existing = ListTables();
  std::vector<std::string> names;
  for (const TConvertibleDatabaseTable& table : FTables)
    for (const std::string& name : existing)
      if (SameText(name, table.Name)) names.push_back(table.Name);
  return names;
}

std::vector<TConvertibleRow> TConvertibleDatabase::ReadTable(const std::string& table) {
  const TConvertibleDatabaseTable& declared = ManagedTable(table);
  std::vector<TConvertibleRow> rows;
  TSQLiteStatement statement =
      FDatabase->Prepare("SELECT * FROM " + QuoteIdentifier(declared.Name) + " ORDER BY \"id\"");
  while (statement.Step()) {
    TConvertibleRow row;
    for (int i = 0; i < statement.ColumnCount(); ++i)
      row.emplace_back(statement.ColumnName(i), statement.ColumnText(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

void TConvertibleDatabase::ClearTables() {
  TSQLiteTransaction transaction(*FDatabase);
  for (const std::string& name : ListManagedTables())
    FDatabase->Execute("DELETE FROM " + QuoteIdentifier(name));
  transaction.Commit();
}

int64_t TConvertibleDatabase::InsertValues(const std::string& table, const TConvertibleRow& values,
                                           int64_t key) {
  const TConvertibleDatabaseTable& declared = ManagedTable(table);
  if (values.empty()) return key;
  std::vector<std::string> columns;
  if (key != -1) columns.push_back("id");
  for (const auto& value : values) columns.push_back(DeclaredColumn(declared, value.first));
  std::string names, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + QuoteIdentifier(columns[i]);
    marks += i ? ", ?" : "?";
  }
  TSQLiteStatement statement = FDatabase->Prepare("INSERT INTO " + QuoteIdentifier(declared.Name) +
                                                  " (" + names + ")\nVALUES (" + marks + ")");
  int index = 1;
  if (key != -1) statement.Bind(index++, key);
  for (const auto& value : values) statement.Bind(index++, std::string_view(value.second));
  statement.Execute();
  if (FDatabase->Changes() != 1)
    throw EConvertibleDatabase(
        Format("Failed insertion on table \"%s\" with key %d.", {declared.Name, key}));
  return key == -1 ? FDatabase->LastInsertRowId() : key;
}

int64_t TConvertibleDatabase::InsertRows(const std::string& table,
                                         const std::vector<std::string>& columns,
                                         const std::vector<std::vector<std::string>>& rows) {
  const TConvertibleDatabaseTable& declared = ManagedTable(table);
  if (rows.empty()) return 0;
  std::string names = "\"id\"", marks = "?";
  for (const std::string& column : columns) {
    names += ", " + QuoteIdentifier(DeclaredColumn(declared, column));
    marks += ", ?";
  }
  std::string sql = "INSERT INTO " + QuoteIdentifier(declared.Name) + " (" + names + ")\nVALUES";
  for (size_t i = 0; i < rows.size(); ++i) sql += (i ? ", (" : " (") + marks + ")";
  TSQLiteStatement statement = FDatabase->Prepare(sql);
  int index = 1;
  for (const std::vector<std::string>& row : rows) {
    if (row.size() != columns.size() + 1)
      throw EConvertibleDatabase(Format(
          "A row of table \"%s\" has %d values for %d columns.",
          {declared.Name, static_cast<int>(row.size()), static_cast<int>(columns.size() + 1)}));
    int64_t id = 0;
    if (!TryStrToInt64(row.front(), id))
      throw EConvertibleDatabase(Format("Row id \"%s\" is not an integer.", {row.front()}));
    statement.Bind(index++, id);
    for (size_t i = 1; i < row.size(); ++i) statement.Bind(index++, std::string_view(row[i]));
  }
  statement.Execute();
  const int64_t changed = FDatabase->Changes();
  if (changed <= 0)
    throw EConvertibleDatabase(
        Format("Failed insertion on table \"%s\" with columns \"%s\".", {declared.Name, names}));
  return changed;
}

void TConvertibleDatabase::UpdateValue(const std::string& table, const std::string& column,
                                       const std::string& value, int64_t key) {
  const TConvertibleDatabaseTable& declared = ManagedTable(table);
  const std::string& name = DeclaredColumn(declared, column);
  FDatabase
      ->Prepare("UPDATE " + QuoteIdentifier(declared.Name) + "\nSET " + QuoteIdentifier(name) +
                " = :value\nWHERE \"id\" = :key")
      .Bind(1, std::string_view(value))
      .Bind(2, key)
      .Execute();
  if (FDatabase->Changes() != 1)
    throw EConvertibleDatabase(
        Format("Failed to update table \"%s\" of %s %d with column \"%s\" and value \"%s\".",
               {declared.Name, "id", key, name, value}));
}

void TUserConfigurationDatabase::DescribeTables(TConvertibleDatabaseTableList& tables) const {
  tables = UserConfigurationTables();
}

TConvertibleDatabaseTableList UserConfigurationTables() {
  using T = TConvertibleColumnType;
  TConvertibleDatabaseTableList tables;
  tables.push_back({"users", {}});
  tables.back().AddColumn("id", T::Integer, false, true).AddColumn("username", T::Text, false);
  tables.push_back({"user_settings", {}});
  tables.back()
      .AddColumn("id", T::Integer, false, true)
      .AddColumn("user_id", T::Integer, false)
      .AddColumn("name", T::Text, false)
      .AddColumn("value", T::Text, true);
  tables.push_back({"user_2fa_devices_v2", {}});
  tables.back()
      .AddColumn("id", T::Integer, false, true)
      .AddColumn("device", T::Text, true)
      .AddColumn("operatingsystem", T::Text, false)
      .AddColumn("browser", T::Text, false)
      .AddColumn("code", T::Text, false)
      .AddColumn("candidatecode", T::Text, true)
      .AddColumn("expiry", T::Text, false)
      .AddColumn("addeddatetime", T::Text, false)
      .AddColumn("name", T::Text, true)
      .AddColumn("useragent", T::Text, true)
      .AddColumn("user_id", T::Integer, false);
  return tables;
}

std::string JoinDataItems(const std::vector<std::string>& items, const std::string& separator,
                          const std::string& lastSeparator, const std::string& prefix,
                          const std::string& suffix) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) text += i + 1 == items.size() ? lastSeparator : separator;
    text += prefix + items[i] + suffix;
  }
  return text;
}

}  // namespace kx
