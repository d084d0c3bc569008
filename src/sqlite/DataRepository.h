// The data repository: user tables in "data_repository.db3" whose rows are RDT
// segment texts, each with a full-text companion "<name>_SEARCH" (FTS3, the
// simple tokenizer) whose rowid is the row's id, and their definitions (RDF
// segment texts) in table_metadata.
//
// Table names pass the naming rules before they reach SQL and are written as
// quoted identifiers; every value, search text included, is bound. Every
// writer runs one IMMEDIATE transaction per operation on a connection with a
// busy time-out, so concurrent writers wait instead of failing, and no
// operation is ever left half-done.
//
// Thread safety: an instance belongs to one thread (its main connection);
// Search may run on other threads (pooled connections, at most 10 at once).
// Several instances may use one file at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sqlite/DataRepositoryNames.h"
#include "sqlite/DataRepositoryRecords.h"

namespace kx {

class TSQLiteDatabase;
class TSQLiteConnectionPool;

inline constexpr const char* DataRepositoryUserCodesTable = "User Codes";

// The data columns of a "User Codes" row.
enum class TDataRepositoryUserCodeColumn {
  TableName,
  Text,
  Count,
  FirstDateTime,
  FirstUsername,
  FirstNamespaceID,
  FirstUniversalID,
  FirstUniversalIDType,
  LastDateTime,
  LastUsername,
  LastNamespaceID,
  LastUniversalID,
  LastUniversalIDType
};

class TDataRepositorySQLite {
 public:
  static constexpr int BusyTimeoutMs = 5000;
  // Opens the file, creating it with table_metadata when missing.
  explicit TDataRepositorySQLite(std::string fileName);
  ~TDataRepositorySQLite();
  TDataRepositorySQLite(const TDataRepositorySQLite&) = delete;
  TDataRepositorySQLite& operator=(const TDataRepositorySQLite&) = delete;

  const std::string& FileName() const { return FFileName; }
  TSQLiteDatabase& Database() { return *FDatabase; }

  // ---- Tables (names compare without regard to ASCII case)
  void CreateTable(const std::string& name, const std::string& columnDefinitions);
  // True when the table had to be created.
  bool EnsureTable(const std::string& name, const std::string& columnDefinitions);
  bool TableExists(const std::string& name);
  std::vector<std::string> TableNames();
  TDataRepositoryTableMetaData TableMetaData();
  // The table's definition (RDF text), none for an unknown table.
  std::optional<std::string> ColumnData(const std::string& name);
  // Drops the rows, the full-text table and the definition, in one transaction.
  void DropTable(const std::string& name);

  // ---- Rows
  int64_t Insert(const std::string& table, int64_t dataKey, const std::string& segmentText);
  // All rows or none.
  void InsertRows(const std::string& table, const TDataRepositoryDataList& rows);
  // Live or soft-deleted.
  bool KeyExists(const std::string& table, int64_t dataKey);
  // Soft delete: delete_date and RDT column 1 get the same HL7 TS, and the
  // row's full-text entry goes (a deleted row is never found).
  void Delete(const std::string& table, int64_t dataKey);
  // Soft-deletes every live row; rows deleted earlier keep their date.
  void DeleteAll(const std::string& table);
  // Delete and insert in one transaction.
  int64_t Replace(const std::string& table, int64_t dataKey, const std::string& segmentText);
  // Live rows with id above lastId in id order; lastId becomes the last id read.
  TDataRepositoryDataList RowsAfter(const std::string& table, int64_t& lastId);
  TDataRepositoryDataList AllRows(const std::string& table);

  // ---- Search (classic full-text syntax, FullTextQuery.h): live rows whose
  // text matches, in SQLite's order. Malformed search text raises
  // EDataRepository with the reason.
  TDataRepositoryDataList Search(const std::string& table, const std::string& searchText);

  // Creates "User Codes" when missing (the user-level repository).
  void EnsureUserCodesTable();
  // True when "User Codes" holds the table name and text (case ignored).
  bool UserCodeExists(const std::string& tableName, const std::string& text);
  // Merges a user code (a "User Codes" row): the same table name and text
  // (case ignored) counts one more use, with this use as the last one;
  // otherwise the code is inserted with count 1. An invalid row is ignored.
  void RecordUserCode(const TDataRepositoryRDT& code);

 private:
  // The table's quoted name after the name rules (EDataRepository otherwise).
  std::string Table(const std::string& name) const;
  TDataRepositoryDataList SearchOn(TSQLiteDatabase& database, const std::string& table,
                                   const std::string& searchText);
  std::optional<TDataRepositoryRDT> FindUserCodeOn(TSQLiteDatabase& database,
                                                   const std::string& tableName,
                                                   const std::string& text);
  void SoftDeleteIds(const std::string& table, const std::vector<int64_t>& ids,
                     const std::string& ts);
  std::vector<int64_t> LiveIds(const std::string& quoted, std::optional<int64_t> dataKey);
  int64_t InsertInTransaction(const std::string& quoted, const std::string& searchTable,
                              int64_t dataKey, const std::string& segmentText);

  std::string FFileName;
  std::unique_ptr<TSQLiteDatabase> FDatabase;
  std::unique_ptr<TSQLiteConnectionPool> FPool;
};

// The RDF of "User Codes": TableName, Text, Count, FirstDateTime, ...
std::string DataRepositoryUserCodesDefinition();

// The rows of "Virtual Files": data column 0 the file name, data column 1 the
// content in Base64.
class TDataRepositoryVirtualFilesList {
 public:
  explicit TDataRepositoryVirtualFilesList(TDataRepositoryDataList rows) : FRows(std::move(rows)) {}
  int Count() const { return static_cast<int>(FRows.size()); }
  // A name and a content that decodes to at least one byte.
  bool IsValid(int index) const;
  std::string FileName(int index) const;
  std::string Content(int index) const;
  // Lower-case hexadecimal MD5 of the content.
  std::string ContentDigest(int index) const;

 private:
  TDataRepositoryRDT Row(int index) const;
  TDataRepositoryDataList FRows;
};

// The live rows of "Virtual Files" matching the search text (all when empty);
// an empty list when the table does not exist.
TDataRepositoryVirtualFilesList GetVirtualFiles(TDataRepositorySQLite& repository,
                                                const std::string& searchText);

// The table's RDF segment followed by its live rows matching the search text
// ("RDT*", every row, when empty), as segment texts. Raises EDataRepository
// for an invalid name, an unknown table or malformed search text.
std::vector<std::string> RetrieveDataRepositoryRows(TDataRepositorySQLite& repository,
                                                    const std::string& table,
                                                    const std::string& searchText);

}  // namespace kx
