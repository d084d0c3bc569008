// The table translation's search runs on a real SQLite table: the value is
// bound, never spliced into the query, and LIKE wildcards in it match only
// themselves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "hl7/TableTranslation.h"

namespace kx {
namespace {

struct TCloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct TFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The namespace IDs the translation's query finds for the search value.
std::vector<std::string> Search(sqlite3* db, const std::string& value) {
  TTableTranslation translation("HD", value);
  const std::string sql = "SELECT " + translation.GetColumnListText() + " FROM " +
                          translation.GetTableName() + " WHERE " + translation.SearchCondition() +
                          " ORDER BY Namespace_ID";
  sqlite3_stmt* raw = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr), SQLITE_OK) << sql;
  std::unique_ptr<sqlite3_stmt, TFinalize> statement(raw);
  const std::string pattern = translation.SearchPattern();
  sqlite3_bind_text(statement.get(), 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> found;
  while (sqlite3_step(statement.get()) == SQLITE_ROW)
    found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)));
  return found;
}

TEST(TableTranslationSqlTest, TheSearchValueMatchesAsPlainText) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, TCloseDatabase> db(raw);
  ASSERT_EQ(sqlite3_exec(db.get(),
                         "CREATE TABLE HL7HD (GUID_KEY TEXT, Namespace_ID TEXT, Universal_ID TEXT, "
                         "Universal_ID_Type TEXT);"
                         "INSERT INTO HL7HD VALUES ('1','NORTH_LAB','1.2','ISO'),"
                         "('2','NORTHXLAB','1.3','ISO'),('3','100% PATH','1.4','ISO'),"
                         "('4','1000 PATH','1.5','ISO'),('5','A\\B','1.6','ISO');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  using TNames = std::vector<std::string>;
  EXPECT_EQ(Search(db.get(), "north"), (TNames{"NORTHXLAB", "NORTH_LAB"}));
  EXPECT_EQ(Search(db.get(), "H_L"), (TNames{"NORTH_LAB"})) << "_ is no wildcard";
  EXPECT_EQ(Search(db.get(), "0%"), (TNames{"100% PATH"})) << "% is no wildcard";
  EXPECT_EQ(Search(db.get(), "A\\B"), (TNames{"A\\B"}));
  EXPECT_EQ(Search(db.get(), "' OR 1=1 --"), TNames{}) << "the value is never SQL";
  EXPECT_EQ(Search(db.get(), "").size(), 5u);
}

}  // namespace
}  // namespace kx
