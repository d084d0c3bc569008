#include "sqlite/FullTextSearch.h"

#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "sqlite/DataRepositoryNames.h"
#include "sqlite/FullTextQuery.h"
#include "sqlite/SQLite.h"
#include "sqlite/SQLiteConnectionPool.h"

namespace kx {

TSQLiteFullTextSearchIdentifier& TSQLiteFullTextSearchIdentifiers::AddText(
    const std::string& name) {
  FList.emplace_back().Name = name;
  return FList.back();
}

TSQLiteFullTextSearchIdentifier& TSQLiteFullTextSearchIdentifiers::AddInteger(
    const std::string& name) {
  FList.emplace_back().Name = name;
  FList.back().Type = TSQLiteIdentifierType::Integer;
  return FList.back();
}

TSQLiteFullTextSearchIdentifier* TSQLiteFullTextSearchIdentifiers::Find(const std::string& name) {
  for (auto& identifier : FList)
    if (SameText(identifier.Name, name)) return &identifier;
  return nullptr;
}

const TSQLiteFullTextSearchIdentifier* TSQLiteFullTextSearchIdentifiers::Find(
    const std::string& name) const {
  return const_cast<TSQLiteFullTextSearchIdentifiers*>(this)->Find(name);
}

TSQLiteFullTextSearchIdentifier& TSQLiteFullTextSearchIdentifiers::Named(const std::string& name) {
  TSQLiteFullTextSearchIdentifier* identifier = Find(name);
  if (!identifier)
    throw TSQLiteFullTextSearchException(Format("Unknown identifier \"%s\".", {name}));
  return *identifier;
}

void TSQLiteFullTextSearchIdentifiers::SetText(const std::string& name, const std::string& value) {
  TSQLiteFullTextSearchIdentifier& identifier = Named(name);
  identifier.Text = value;
  identifier.Assigned = true;
}

void TSQLiteFullTextSearchIdentifiers::SetInteger(const std::string& name, int64_t value) {
  TSQLiteFullTextSearchIdentifier& identifier = Named(name);
  identifier.Integer = value;
  identifier.Text = std::to_string(value);
  identifier.Assigned = true;
}

void TSQLiteFullTextSearchIdentifiers::ClearAll() {
  for (auto& identifier : FList) identifier.Clear();
}

TSQLiteFullTextSearch::TSQLiteFullTextSearch() = default;
TSQLiteFullTextSearch::~TSQLiteFullTextSearch() = default;

void TSQLiteFullTextSearch::SetFolder(const std::string& folder) {
  FFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void TSQLiteFullTextSearch::Open() {
  if (FDatabase) return;
  ForceDirectories(FFolder);
  auto database = std::make_unique<TSQLiteDatabase>(FilePath());
  const TSQLiteFullTextSearchIdentifiers identifiers = NewIdentifiers();
  std::string columns, names, marks, indexes;
  for (const auto& identifier : identifiers.List()) {
    columns += ",\n" + QuoteIdentifier(identifier.Name) + " " + identifier.TypeName();
    names += ",\n" + QuoteIdentifier(identifier.Name);
    marks += ",?";
    // Deletes find their documents by integer identifiers (record keys).
    if (identifier.Type == TSQLiteIdentifierType::Integer)
      indexes += "CREATE INDEX IF NOT EXISTS " + QuoteIdentifier("IDENTIFIERS_" + identifier.Name) +
                 " ON IDENTIFIERS (" + QuoteIdentifier(identifier.Name) + ");";
  }
  TSQLiteTransaction transaction(*database);
  database->Execute(
      "CREATE VIRTUAL TABLE IF NOT EXISTS \"SEARCH_TEXT\" USING FTS3(Content, Tokenize simple)");
  database->Execute(
      "CREATE TABLE IF NOT EXISTS\nIDENTIFIERS (\nSEARCH_TEXT_KEY INTEGER PRIMARY KEY" + columns +
      "\n);\nCREATE INDEX IF NOT EXISTS SEARCH_IDX ON IDENTIFIERS (SEARCH_TEXT_KEY); " + indexes);
  transaction.Commit();
  FInsertSql =
      "INSERT INTO \"IDENTIFIERS\" (\"SEARCH_TEXT_KEY\"" + names + ") VALUES (?" + marks + ");";
  FPool = std::make_unique<TSQLiteConnectionPool>(FilePath());
  FDatabase = std::move(database);
}

void TSQLiteFullTextSearch::InsertDocument(const std::string& text,
                                           const TSQLiteFullTextSearchIdentifiers& identifiers) {
  FDatabase->Cached("INSERT INTO \"SEARCH_TEXT\" (\"Content\") VALUES (?);")
      .Bind(1, std::string_view(text))
      .Execute();
  const int64_t key = FDatabase->LastInsertRowId();
  TSQLiteStatement& insert = FDatabase->Cached(FInsertSql);
  insert.Bind(1, key);
  int index = 2;
  const TSQLiteFullTextSearchIdentifiers definitions = NewIdentifiers();
  for (const auto& definition : definitions.List()) {
    const TSQLiteFullTextSearchIdentifier* value = identifiers.Find(definition.Name);
    if (definition.Type == TSQLiteIdentifierType::Integer)
      insert.Bind(index++, value ? value->Integer : int64_t{0});
    else
      insert.Bind(index++, std::string_view(value ? value->Text : std::string()));
  }
  insert.Execute();
}

void TSQLiteFullTextSearch::Add(const std::string& text,
                                const TSQLiteFullTextSearchIdentifiers& identifiers) {
  AddBatch({{text, identifiers}});
}

void TSQLiteFullTextSearch::AddBatch(const std::vector<TSQLiteFullTextDocument>& documents,
                                     const std::string& keyIdentifier) {
  std::lock_guard lock(FLock);
  Open();
  TSQLiteTransaction transaction(*FDatabase);
  for (const TSQLiteFullTextDocument& document : documents) {
    if (!keyIdentifier.empty()) {
      TSQLiteFullTextSearchIdentifiers key = NewIdentifiers();
      const TSQLiteFullTextSearchIdentifier* value = document.Identifiers.Find(keyIdentifier);
      if (!value || !value->Assigned)
        throw TSQLiteFullTextSearchException(
            Format("The key identifier \"%s\" is not assigned.", {keyIdentifier}));
      *key.Find(keyIdentifier) = *value;
      DeleteWhere(key);
    }
    InsertDocument(document.Text, document.Identifiers);
  }
  transaction.Commit();
}

int TSQLiteFullTextSearch::DeleteWhere(const TSQLiteFullTextSearchIdentifiers& identifiers) {
  std::string condition;
  std::vector<const TSQLiteFullTextSearchIdentifier*> assigned;
  for (const auto& identifier : identifiers.List())
    if (identifier.Assigned) {
      condition +=
          std::string(assigned.empty() ? "" : " AND ") + QuoteIdentifier(identifier.Name) + " = ?";
      assigned.push_back(&identifier);
    }
  if (assigned.empty())
    throw TSQLiteFullTextSearchException("A delete needs at least one assigned identifier.");
  auto bind = [&](TSQLiteStatement& statement) {
    int index = 1;
    for (const auto* identifier : assigned)
      if (identifier->Type == TSQLiteIdentifierType::Integer)
        statement.Bind(index++, identifier->Integer);
      else
        statement.Bind(index++, std::string_view(identifier->Text));
  };
  // The documents go with their identifiers: a deleted text is never found.
  TSQLiteStatement& texts = FDatabase->Cached(
      "DELETE FROM \"SEARCH_TEXT\" WHERE rowid IN (SELECT SEARCH_TEXT_KEY FROM IDENTIFIERS WHERE " +
      condition + ")");
  bind(texts);
  texts.Execute();
  TSQLiteStatement& rows = FDatabase->Cached("DELETE FROM IDENTIFIERS WHERE " + condition);
  bind(rows);
  rows.Execute();
  return static_cast<int>(assigned.size());
}

int TSQLiteFullTextSearch::Delete(const TSQLiteFullTextSearchIdentifiers& identifiers) {
  std::lock_guard lock(FLock);
  Open();
  TSQLiteTransaction transaction(*FDatabase);
  const int count = DeleteWhere(identifiers);
  transaction.Commit();
  return count;
}

std::vector<TSQLiteFullTextSearchResult> TSQLiteFullTextSearch::Search(
    const std::string& searchText, int limit) {
  std::string match;
  try {
    match = TranslateFullTextQuery(searchText);
  } catch (const EFullTextQuery& e) {
    throw TSQLiteFullTextSearchException(e.Message());
  }
  {
    std::lock_guard lock(FLock);
    Open();
  }
  const TSQLiteFullTextSearchIdentifiers templateIds = NewIdentifiers();
  std::string columns;
  for (const auto& identifier : templateIds.List())
    columns += ", " + QuoteIdentifier(identifier.Name);
  TSQLiteConnectionPool::TLease lease = FPool->Lease();
  TSQLiteStatement statement = lease.Database().Prepare(
      "SELECT DISTINCT SEARCH_TEXT_KEY, Content" + columns +
      "\nFROM SEARCH_TEXT, IDENTIFIERS\nWHERE SEARCH_TEXT.RowID = IDENTIFIERS.SEARCH_TEXT_KEY\n"
      "AND SEARCH_TEXT MATCH ?\nLIMIT ?");
  statement.Bind(1, std::string_view(match)).Bind(2, int64_t{limit});
  std::vector<TSQLiteFullTextSearchResult> results;
  while (statement.Step()) {
    TSQLiteFullTextSearchResult result{Trim(statement.ColumnText(1)), NewIdentifiers()};
    int column = 2;
    for (const auto& identifier : templateIds.List()) {
      if (identifier.Type == TSQLiteIdentifierType::Integer)
        result.Identifiers.SetInteger(identifier.Name, statement.ColumnInt64(column++));
      else
        result.Identifiers.SetText(identifier.Name, statement.ColumnText(column++));
    }
    results.push_back(std::move(result));
  }
  return results;
}

void TSQLiteFullTextSearch::DeleteDatabaseFile() {
  std::lock_guard lock(FLock);
  if (FPool) FPool->Shutdown();
  FPool.reset();
  FDatabase.reset();
  const std::string file = FilePath();
  if (FileExists(file) && !DeleteFile(file))
    throw TSQLiteFullTextSearchException(
        Format("Unable to delete file \"%s\": %s", {file, std::string(std::strerror(errno))}));
}

TSQLiteFullTextSearchManager::TSQLiteFullTextSearchManager(std::string folder)
    : FFolder(folder.empty() || folder.back() == '/' ? folder : folder + "/") {}

int TSQLiteFullTextSearchManager::Count() {
  std::lock_guard lock(FLock);
  return static_cast<int>(FEntries.size());
}

int TSQLiteFullTextSearchManager::RegisterIndexClass(const std::string& indexName,
                                                     TSQLiteFullTextSearchFactory factory) {
  std::lock_guard lock(FLock);
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (SameText(FEntries[i].Name, indexName)) return static_cast<int>(i);
  FEntries.push_back({indexName, std::move(factory), nullptr});
  return static_cast<int>(FEntries.size()) - 1;
}

TSQLiteFullTextSearch* TSQLiteFullTextSearchManager::Index(const std::string& name) {
  std::lock_guard lock(FLock);
  for (TEntry& entry : FEntries)
    if (SameText(entry.Name, name)) {
      if (!entry.Instance) {
        ForceDirectories(FFolder);
        entry.Instance = entry.Factory();
        entry.Instance->SetFolder(FFolder);
      }
      return entry.Instance.get();
    }
  return nullptr;
}

}  // namespace kx
