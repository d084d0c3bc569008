#include "sqlite/DataRepository.h"

#include "core/digests/Base64.h"
#include "core/digests/Digests.h"
#include "hl7/HL7DateTime.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "sqlite/FullTextQuery.h"
#include "sqlite/SQLite.h"
#include "sqlite/SQLiteConnectionPool.h"

namespace kx {

namespace {

std::string SearchTableName(const std::string& name) {
  return name + "_SEARCH";
}

std::string IndexName(const std::string& name) {
  return StringReplace(name, " ", "_", rfReplaceAll) + "_SEARCH_IDX";
}

// Seconds with the local time-zone suffix, as delete dates are written.
std::string DeleteDateNow() {
  return HL7NowToTS(5, true);
}

}  // namespace

TDataRepositorySQLite::TDataRepositorySQLite(std::string fileName)
    : FFileName(std::move(fileName)) {
  FDatabase =
      std::make_unique<TSQLiteDatabase>(FFileName, TSQLiteOpenMode::ReadWriteCreate, BusyTimeoutMs);
  FDatabase->Execute(
      "CREATE TABLE IF NOT EXISTS\ntable_metadata (\n"
      "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,\ntable_name TEXT NOT NULL,\n"
      "column_definitions TEXT NOT NULL\n);");
  FPool = std::make_unique<TSQLiteConnectionPool>(FFileName);
}

TDataRepositorySQLite::~TDataRepositorySQLite() = default;

std::string TDataRepositorySQLite::Table(const std::string& name) const {
  CheckDataRepositoryTableName(name);
  return QuoteIdentifier(name);
}

void TDataRepositorySQLite::CreateTable(const std::string& name,
                                        const std::string& columnDefinitions) {
  const std::string quoted = Table(name);
  TSQLiteTransaction transaction(*FDatabase);
  FDatabase->Execute("CREATE VIRTUAL TABLE IF NOT EXISTS " +
                     QuoteIdentifier(SearchTableName(name)) +
                     "\nUSING FTS3(Content, Tokenize simple)");
  FDatabase->Execute("CREATE TABLE IF NOT EXISTS\n" + quoted +
                     " (\nid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,\n"
                     "data_key INTEGER,\nsegment_string TEXT NOT NULL,\ndelete_date TEXT\n);\n"
                     "CREATE INDEX IF NOT EXISTS " +
                     QuoteIdentifier(IndexName(name)) + " ON " + quoted + "\n(id); ");
  FDatabase
      ->Prepare(
          "INSERT INTO table_metadata(\ntable_name,\ncolumn_definitions\n)\n"
          "VALUES (\n:table_name,\n:column_definitions\n);")
      .Bind(1, std::string_view(name))
      .Bind(2, std::string_view(columnDefinitions))
      .Execute();
  transaction.Commit();
}

bool TDataRepositorySQLite::EnsureTable(const std::string& name,
                                        const std::string& columnDefinitions) {
  if (TableExists(name)) return false;
  CreateTable(name, columnDefinitions);
  return true;
}

bool TDataRepositorySQLite::TableExists(const std::string& name) {
  TSQLiteStatement& statement =
      FDatabase->Cached("SELECT id\nFROM table_metadata\nWHERE LOWER(table_name) = LOWER(?)");
  statement.Bind(1, std::string_view(name));
  const bool found = statement.Step() && !statement.ColumnIsNull(0);
  statement.Reset(true);
  return found;
}

std::vector<std::string> TDataRepositorySQLite::TableNames() {
  std::vector<std::string> names;
  TSQLiteStatement statement = FDatabase->Prepare(
      "SELECT table_name\nFROM table_metadata\nWHERE table_name IS NOT NULL ORDER BY id");
  while (statement.Step()) names.push_back(Trim(statement.ColumnText(0)));
  return names;
}

TDataRepositoryTableMetaData TDataRepositorySQLite::TableMetaData() {
  TDataRepositoryTableMetaData items;
  for (const std::string& name : TableNames()) {
    if (!IsValidDataRepositoryTableName(name)) continue;
    const std::string quoted = QuoteIdentifier(name);
    TDataRepositoryTableMetaDataItem item;
    item.TableName = name;
    item.Version = FDatabase->QueryText("SELECT\nMAX(id)\nFROM " + quoted, "0");
    if (item.Version.empty()) item.Version = "0";
    item.RecordCount = static_cast<int32_t>(
        FDatabase->QueryInt64("SELECT COUNT(id)\nFROM " + quoted + "\nWHERE delete_date IS NULL"));
    items.push_back(item);
  }
  return items;
}

std::optional<std::string> TDataRepositorySQLite::ColumnData(const std::string& name) {
  TSQLiteStatement statement = FDatabase->Prepare(
      "SELECT\nid,\ncolumn_definitions\nFROM table_metadata\nWHERE LOWER(table_name) = LOWER(?)");
  statement.Bind(1, std::string_view(name));
  if (!statement.Step()) return std::nullopt;
  return Trim(statement.ColumnText(1));
}

void TDataRepositorySQLite::DropTable(const std::string& name) {
  const std::string quoted = Table(name);
  TSQLiteTransaction transaction(*FDatabase);
  FDatabase->Prepare("DELETE FROM table_metadata\nWHERE\nLOWER(table_name) = LOWER(?)")
      .Bind(1, std::string_view(name))
      .Execute();
  FDatabase->Execute("DROP TABLE IF EXISTS " + quoted);
  FDatabase->Execute("DROP TABLE IF EXISTS " + QuoteIdentifier(SearchTableName(name)));
  transaction.Commit();
}

int64_t TDataRepositorySQLite::InsertInTransaction(const std::string& quoted,
                                                   const std::string& searchTable, int64_t dataKey,
                                                   const std::string& segmentText) {
  FDatabase
      ->Cached("INSERT INTO " + quoted +
               "(\ndata_key,\nsegment_string\n)\nVALUES (\n:data_key,\n:segment_string\n);")
      .Bind(1, dataKey)
      .Bind(2, std::string_view(segmentText))
      .Execute();
  const int64_t id = FDatabase->LastInsertRowId();
  // The full-text entry takes the row's id as its rowid, stated, not assumed.
  FDatabase->Cached("INSERT INTO " + searchTable + " (rowid, \"Content\") VALUES (?, ?);")
      .Bind(1, id)
      .Bind(2, std::string_view(segmentText))
      .Execute();
  return id;
}

int64_t TDataRepositorySQLite::Insert(const std::string& table, int64_t dataKey,
                                      const std::string& segmentText) {
  const std::string quoted = Table(table);
  TSQLiteTransaction transaction(*FDatabase);
  InsertInTransaction(quoted, QuoteIdentifier(SearchTableName(table)), dataKey, segmentText);
  transaction.Commit();
  return dataKey;
}

void TDataRepositorySQLite::InsertRows(const std::string& table,
                                       const TDataRepositoryDataList& rows) {
  const std::string quoted = Table(table);
  const std::string searchTable = QuoteIdentifier(SearchTableName(table));
  TSQLiteTransaction transaction(*FDatabase);
  for (const TDataRepositoryRowData& row : rows)
    InsertInTransaction(quoted, searchTable, row.ID, row.Text);
  transaction.Commit();
}

bool TDataRepositorySQLite::KeyExists(const std::string& table, int64_t dataKey) {
  TSQLiteStatement& statement = FDatabase->Cached("SELECT\ndata_key, segment_string\nFROM " +
                                                  Table(table) + "\nWHERE data_key = ? LIMIT 1");
  statement.Bind(1, dataKey);
  const bool found = statement.Step();
  statement.Reset(true);
  return found;
}

std::vector<int64_t> TDataRepositorySQLite::LiveIds(const std::string& quoted,
                                                    std::optional<int64_t> dataKey) {
  std::vector<int64_t> ids;
  TSQLiteStatement statement =
      FDatabase->Prepare("SELECT id\nFROM " + quoted + "\nWHERE " +
                         (dataKey ? "data_key = ? AND " : "") + "delete_date IS NULL ORDER BY id");
  if (dataKey) statement.Bind(1, *dataKey);
  while (statement.Step()) ids.push_back(statement.ColumnInt64(0));
  return ids;
}

void TDataRepositorySQLite::SoftDeleteIds(const std::string& table, const std::vector<int64_t>& ids,
                                          const std::string& ts) {
  const std::string quoted = Table(table);
  const std::string searchTable = QuoteIdentifier(SearchTableName(table));
  for (int64_t id : ids) {
    TSQLiteStatement read =
        FDatabase->Prepare("SELECT segment_string\nFROM " + quoted + "\nWHERE id = ?");
    read.Bind(1, id);
    if (!read.Step()) continue;
    TDataRepositoryRDT row = TDataRepositoryRDT::FromText(read.ColumnText(0));
    if (row.ColumnCount() >= 1) row.SetDeleteDateText(ts);
    FDatabase
        ->Prepare("UPDATE " + quoted +
                  "\nSET delete_date = :delete_date, segment_string = :segment_string\n"
                  "WHERE id = :id")
        .Bind(1, std::string_view(ts))
        .Bind(2, std::string_view(row.AsText()))
        .Bind(3, id)
        .Execute();
    FDatabase->Prepare("DELETE FROM " + searchTable + " WHERE rowid = ?").Bind(1, id).Execute();
  }
}

void TDataRepositorySQLite::Delete(const std::string& table, int64_t dataKey) {
  const std::string quoted = Table(table);
  TSQLiteTransaction transaction(*FDatabase);
  SoftDeleteIds(table, LiveIds(quoted, dataKey), DeleteDateNow());
  transaction.Commit();
}

void TDataRepositorySQLite::DeleteAll(const std::string& table) {
  const std::string quoted = Table(table);
  TSQLiteTransaction transaction(*FDatabase);
  SoftDeleteIds(table, LiveIds(quoted, std::nullopt), DeleteDateNow());
  transaction.Commit();
}

int64_t TDataRepositorySQLite::Replace(const std::string& table, int64_t dataKey,
                                       const std::string& segmentText) {
  const std::string quoted = Table(table);
  TSQLiteTransaction transaction(*FDatabase);
  SoftDeleteIds(table, LiveIds(quoted, dataKey), DeleteDateNow());
  InsertInTransaction(quoted, QuoteIdentifier(SearchTableName(table)), dataKey, segmentText);
  transaction.Commit();
  return dataKey;
}

TDataRepositoryDataList TDataRepositorySQLite::RowsAfter(const std::string& table,
                                                         int64_t& lastId) {
  TDataRepositoryDataList rows;
  TSQLiteStatement statement =
      FDatabase->Prepare("SELECT\ndata_key, segment_string, id\nFROM " + Table(table) +
                         "\nWHERE id > ?\nAND DELETE_DATE IS NULL \nORDER BY id ASC");
  statement.Bind(1, lastId);
  while (statement.Step()) {
    rows.push_back({statement.ColumnInt64(0), Trim(statement.ColumnText(1))});
    lastId = statement.ColumnInt64(2);
  }
  return rows;
}

TDataRepositoryDataList TDataRepositorySQLite::AllRows(const std::string& table) {
  int64_t lastId = 0;
  return RowsAfter(table, lastId);
}

TDataRepositoryDataList TDataRepositorySQLite::SearchOn(TSQLiteDatabase& database,
                                                        const std::string& table,
                                                        const std::string& searchText) {
  const std::string quoted = Table(table);
  const std::string searchTable = QuoteIdentifier(SearchTableName(table));
  std::string match;
  try {
    match = TranslateFullTextQuery(searchText);
  } catch (const EFullTextQuery& e) {
    throw EDataRepository(e.Message());
  }
  TSQLiteStatement statement = database.Prepare(
      "SELECT DISTINCT ID, DATA_KEY, CONTENT, DELETE_DATE \nFROM " + quoted + ", " + searchTable +
      "\nWHERE " + searchTable + ".RowID = " + quoted + ".ID\nAND " + searchTable +
      " MATCH ?\nAND DELETE_DATE IS NULL\nORDER BY ID");
  statement.Bind(1, std::string_view(match));
  TDataRepositoryDataList rows;
  while (statement.Step())
    rows.push_back({statement.ColumnInt64(1), Trim(statement.ColumnText(2))});
  return rows;
}

TDataRepositoryDataList TDataRepositorySQLite::Search(const std::string& table,
                                                      const std::string& searchText) {
  TSQLiteConnectionPool::TLease lease = FPool->Lease();
  return SearchOn(lease.Database(), table, searchText);
}

std::optional<TDataRepositoryRDT> TDataRepositorySQLite::FindUserCodeOn(
    TSQLiteDatabase& database, const std::string& tableName, const std::string& text) {
  if (!TableExists(DataRepositoryUserCodesTable)) return std::nullopt;
  for (const TDataRepositoryRowData& found :
       SearchOn(database, DataRepositoryUserCodesTable, "\"|" + tableName + "|\"")) {
    TDataRepositoryRDT row = TDataRepositoryRDT::FromText(found.Text);
    if (row.IsValidWithData(2) && SameText(row.Data(0), tableName) && SameText(row.Data(1), text))
      return row;
  }
  return std::nullopt;
}

bool TDataRepositorySQLite::UserCodeExists(const std::string& tableName, const std::string& text) {
  if (Trim(text).empty()) return false;
  TSQLiteConnectionPool::TLease lease = FPool->Lease();
  return FindUserCodeOn(lease.Database(), tableName, text).has_value();
}

void TDataRepositorySQLite::RecordUserCode(const TDataRepositoryRDT& code) {
  using C = TDataRepositoryUserCodeColumn;
  if (!code.IsValidWithData(2)) return;
  EnsureUserCodesTable();
  auto data = [&code](C column) {
    const int index = static_cast<int>(column);
    return index < code.DataCount() ? code.Data(index) : std::string();
  };
  // Finding and counting in one transaction: two servers recording the same
  // code at once still give one row.
  TSQLiteTransaction transaction(*FDatabase);
  std::optional<TDataRepositoryRDT> existing =
      FindUserCodeOn(*FDatabase, data(C::TableName), data(C::Text));
  if (existing) {
    TDataRepositoryRDT& row = *existing;
    int32_t count = 0;
    if (!TryStrToInt(row.Data(static_cast<int>(C::Count)), count))
      throw EDataRepositoryRDT("The user code's count is not an integer.");
    auto set = [&row](C column, const std::string& value) {
      row.SetData(static_cast<int>(column), value);
    };
    set(C::Count, std::to_string(count + 1));
    set(C::LastDateTime,
        data(C::FirstDateTime).empty() ? HL7NowToTS(4, false) : data(C::FirstDateTime));
    set(C::LastUsername, data(C::FirstUsername));
    set(C::LastNamespaceID, data(C::FirstNamespaceID));
    set(C::LastUniversalID, data(C::FirstUniversalID));
    set(C::LastUniversalIDType, data(C::FirstUniversalIDType));
    Replace(DataRepositoryUserCodesTable, row.Key(), row.AsText());
  } else {
    TDataRepositoryRDT row = code;
    auto set = [&row](C column, const std::string& value) {
      row.SetData(static_cast<int>(column), value);
    };
    set(C::Count, "1");
    if (data(C::FirstDateTime).empty()) set(C::FirstDateTime, HL7NowToTS(4, false));
    set(C::LastDateTime, "");
    set(C::LastNamespaceID, "");
    set(C::LastUniversalID, "");
    set(C::LastUniversalIDType, "");
    Insert(DataRepositoryUserCodesTable, row.Key(), row.AsText());
  }
  transaction.Commit();
}

std::string DataRepositoryUserCodesDefinition() {
  TDataRepositoryRDF rdf;
  using K = TDataRepositoryKind;
  const std::pair<const char*, K> columns[] = {{"TableName", K::String},
                                               {"Text", K::String},
                                               {"Count", K::Integer},
                                               {"FirstDateTime", K::Date},
                                               {"FirstUsername", K::String},
                                               {"FirstNamespaceID", K::String},
                                               {"FirstUniversalID", K::String},
                                               {"FirstUniversalIDType", K::String},
                                               {"LastDateTime", K::Date},
                                               {"LastUsername", K::String},
                                               {"LastNamespaceID", K::String},
                                               {"LastUniversalID", K::String},
                                               {"LastUniversalIDType", K::String}};
  for (const auto& [name, kind] : columns) rdf.AddColumn(name, kind);
  return rdf.AsText();
}

void TDataRepositorySQLite::EnsureUserCodesTable() {
  EnsureTable(DataRepositoryUserCodesTable, DataRepositoryUserCodesDefinition());
}

std::vector<std::string> RetrieveDataRepositoryRows(TDataRepositorySQLite& repository,
                                                    const std::string& table,
                                                    const std::string& searchText) {
  CheckDataRepositoryTableName(table);
  const std::optional<std::string> definition = repository.ColumnData(table);
  if (!definition)
    throw EDataRepository(Format("Data repository table \"%s\" does not exist.", {table}));
  std::vector<std::string> segments{*definition};
  const std::string query =
      Trim(searchText).empty() ? std::string("RDT*") : PrepareDataRepositoryQuery(searchText);
  for (const TDataRepositoryRowData& row : repository.Search(table, query))
    segments.push_back(row.Text);
  return segments;
}

TDataRepositoryRDT TDataRepositoryVirtualFilesList::Row(int index) const {
  return TDataRepositoryRDT::FromText(FRows.at(static_cast<size_t>(index)).Text);
}

bool TDataRepositoryVirtualFilesList::IsValid(int index) const {
  const TDataRepositoryRDT row = Row(index);
  return row.IsValidWithData(2) && !row.Data(0).empty() &&
         !Base64DecodeToString(row.Data(1)).empty();
}

std::string TDataRepositoryVirtualFilesList::FileName(int index) const {
  const TDataRepositoryRDT row = Row(index);
  return row.DataCount() > 0 ? row.Data(0) : std::string();
}

std::string TDataRepositoryVirtualFilesList::Content(int index) const {
  const TDataRepositoryRDT row = Row(index);
  return row.DataCount() > 1 ? Base64DecodeToString(row.Data(1)) : std::string();
}

std::string TDataRepositoryVirtualFilesList::ContentDigest(int index) const {
  return LowerCase(MD5HexOfString(Content(index)));
}

TDataRepositoryVirtualFilesList GetVirtualFiles(TDataRepositorySQLite& repository,
                                                const std::string& searchText) {
  constexpr const char* Table = "Virtual Files";
  if (!repository.TableExists(Table)) return TDataRepositoryVirtualFilesList({});
  return TDataRepositoryVirtualFilesList(
      repository.Search(Table, Trim(searchText).empty() ? std::string("RDT*")
                                                        : PrepareDataRepositoryQuery(searchText)));
}

}  // namespace kx
