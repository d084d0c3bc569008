// Local full-text indexes in SQLite files: documents in an FTS3 table
// "SEARCH_TEXT" and, beside each, a fixed set of typed identifier values in
// "IDENTIFIERS" (SEARCH_TEXT_KEY is the document's rowid). A concrete index
// names its file and defines its identifiers; the manager makes one instance
// per registered index on demand, in the main folder's "HL7INDEX/".
//
// Thread safety: Add, AddBatch and Delete of one index use its main
// connection under the index's own lock; Search runs on pooled connections
// (at most 10 at a time). The manager is thread safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kx {

class TSQLiteDatabase;
class TSQLiteConnectionPool;

class TSQLiteFullTextSearchException : public Exception {
  using Exception::Exception;
};

enum class TSQLiteIdentifierType { Text, Integer };

struct TSQLiteFullTextSearchIdentifier {
  std::string Name;
  TSQLiteIdentifierType Type = TSQLiteIdentifierType::Text;
  bool Assigned = false;
  std::string Text;
  int64_t Integer = 0;
  std::string TypeName() const { return Type == TSQLiteIdentifierType::Text ? "text" : "integer"; }
  void Clear() {
    Assigned = false;
    Text.clear();
    Integer = 0;
  }
};

// An index's identifiers in column order.
class TSQLiteFullTextSearchIdentifiers {
 public:
  TSQLiteFullTextSearchIdentifier& AddText(const std::string& name);
  TSQLiteFullTextSearchIdentifier& AddInteger(const std::string& name);
  // The first identifier of that name (case ignored); none gives nullptr.
  TSQLiteFullTextSearchIdentifier* Find(const std::string& name);
  const TSQLiteFullTextSearchIdentifier* Find(const std::string& name) const;
  void SetText(const std::string& name, const std::string& value);
  void SetInteger(const std::string& name, int64_t value);
  void ClearAll();
  const std::vector<TSQLiteFullTextSearchIdentifier>& List() const { return FList; }

 private:
  TSQLiteFullTextSearchIdentifier& Named(const std::string& name);
  std::vector<TSQLiteFullTextSearchIdentifier> FList;
};

struct TSQLiteFullTextSearchResult {
  std::string Text;
  TSQLiteFullTextSearchIdentifiers Identifiers;
};

struct TSQLiteFullTextDocument {
  std::string Text;
  TSQLiteFullTextSearchIdentifiers Identifiers;
};

class TSQLiteFullTextSearch {
 public:
  TSQLiteFullTextSearch();
  virtual ~TSQLiteFullTextSearch();
  TSQLiteFullTextSearch(const TSQLiteFullTextSearch&) = delete;
  TSQLiteFullTextSearch& operator=(const TSQLiteFullTextSearch&) = delete;

  virtual std::string FileName() const = 0;
  virtual std::string IndexName() const = 0;
  virtual TSQLiteFullTextSearchIdentifiers NewIdentifiers() const = 0;

  const std::string& Folder() const { return FFolder; }
  // A trailing '/' is added.
  void SetFolder(const std::string& folder);
  std::string FilePath() const { return FFolder + FileName(); }

  void Add(const std::string& text, const TSQLiteFullTextSearchIdentifiers& identifiers);
  // The documents in one transaction. With a key identifier, documents whose
  // key value is already in the index replace their earlier entries, so a
  // batch run twice leaves one entry per key.
  void AddBatch(const std::vector<TSQLiteFullTextDocument>& documents,
                const std::string& keyIdentifier = {});
  // Removes the documents (text and identifiers) matching every assigned
  // identifier; answers the number of conditions. None assigned raises.
  int Delete(const TSQLiteFullTextSearchIdentifiers& identifiers);
  // Classic search syntax (FullTextQuery.h); at most limit results.
  std::vector<TSQLiteFullTextSearchResult> Search(const std::string& searchText, int limit);
  void DeleteDatabaseFile();

 private:
  void Open();
  void InsertDocument(const std::string& text, const TSQLiteFullTextSearchIdentifiers& ids);
  int DeleteWhere(const TSQLiteFullTextSearchIdentifiers& identifiers);

  std::string FFolder;
  std::mutex FLock;
  std::unique_ptr<TSQLiteDatabase> FDatabase;
  std::unique_ptr<TSQLiteConnectionPool> FPool;
  std::string FInsertSql;
};

using TSQLiteFullTextSearchFactory = std::function<std::unique_ptr<TSQLiteFullTextSearch>()>;

class TSQLiteFullTextSearchManager {
 public:
  explicit TSQLiteFullTextSearchManager(std::string folder);
  int Count();
  // The instance of the registered index of that name (case ignored), made on
  // first request; nullptr for an unknown name.
  TSQLiteFullTextSearch* Index(const std::string& name);
  int RegisterIndexClass(const std::string& indexName, TSQLiteFullTextSearchFactory factory);
  const std::string& Folder() const { return FFolder; }

 private:
  struct TEntry {
    std::string Name;
    TSQLiteFullTextSearchFactory Factory;
    std::unique_ptr<TSQLiteFullTextSearch> Instance;
  };
  std::mutex FLock;
  std::string FFolder;
  std::vector<TEntry> FEntries;
};

// The process-wide manager on the running framework's main folder, with the
// HL7 result index registered.
TSQLiteFullTextSearchManager& GetSQLiteFullTextSearchManager();

}  // namespace kx
