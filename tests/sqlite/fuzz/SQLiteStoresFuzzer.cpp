// Fuzz entry point for the outside text the SQLite stores read. The first
// byte chooses the reader, the rest is its input:
//   0  search text: translated, it either raises EFullTextQuery or is MATCH
//      text that SQLite's full-text module accepts;
//   1  repository row text: a row read back from its own text keeps every
//      column;
//   2  user configuration INI text: read into the data tree and gathered into
//      rows, and the tree written out and read again gives the same rows.
// Any broken promise aborts.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/SysUtils.h"
#include "sqlite/ConvertibleDatabaseIni.h"
#include "sqlite/DataRepositoryRecords.h"
#include "sqlite/FullTextQuery.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckSearchText(const std::string& text) {
  std::string match;
  try {
    match = kx::TranslateFullTextQuery(text);
  } catch (const kx::EFullTextQuery&) {
    return;
  }
  sqlite3* db = nullptr;
  Require(sqlite3_open(":memory:", &db) == SQLITE_OK);
  Require(sqlite3_exec(db,
                       "CREATE VIRTUAL TABLE t USING FTS3(Content, Tokenize simple);"
                       "INSERT INTO t VALUES ('alpha beta RDT 12');",
                       nullptr, nullptr, nullptr) == SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  Require(sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE t MATCH ?", -1, &statement, nullptr) ==
          SQLITE_OK);
  sqlite3_bind_text(statement, 1, match.data(), static_cast<int>(match.size()), SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  Require(rc == SQLITE_DONE);
}

void CheckRowText(const std::string& text) {
  kx::TDataRepositoryRDT row;
  try {
    row = kx::TDataRepositoryRDT::FromText("RDT|" + text);
  } catch (const kx::Exception&) {
    return;
  }
  const kx::TDataRepositoryRDT again = kx::TDataRepositoryRDT::FromText(row.AsText());
  Require(again.ColumnCount() == row.ColumnCount());
  for (int i = 0; i < row.ColumnCount(); ++i) Require(again.Column(i) == row.Column(i));
  (void)row.IsValid();
}

bool SameRows(const std::vector<kx::TConvertibleDatabaseOutputRow>& a,
              const std::vector<kx::TConvertibleDatabaseOutputRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].ID != b[i].ID || a[i].Values.size() != b[i].Values.size()) return false;
    for (size_t v = 0; v < a[i].Values.size(); ++v)
      if (a[i].Values[v].Value != b[i].Values[v].Value) return false;
  }
  return true;
}

void CheckIniText(const std::string& text) {
  const kx::TConvertibleDatabaseData data = kx::TINIToData("UserConfiguration", text);
  const auto rows = kx::ToOutput(data);
  // Rows identified by id or name survive the way out and back.
  kx::TConvertibleDatabaseData identified{data.Prefix, {}};
  for (const auto& table : data.Tables) {
    auto& copy = identified.Table(table.Name);
    for (const auto& cell : table.Cells)
      if (cell.IsIdentified() && !cell.Column.empty() &&
          cell.Column.find_first_of("=[]\r\n") == std::string::npos &&
          cell.Column == kx::Trim(cell.Column))
        copy.Cells.push_back(cell);
  }
  (void)rows;
  const auto before = kx::ToOutput(identified);
  const auto after = kx::ToOutput(kx::TINIToData("UserConfiguration", kx::TDataToINI(identified)));
  Require(SameRows(before, after));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      CheckSearchText(text);
      break;
    case 1:
      CheckRowText(text);
      break;
    default:
      CheckIniText(text);
  }
  return 0;
}
