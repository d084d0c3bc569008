#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sqlite/DataRepository.h"
#include "sqlite/SQLiteOracle.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::Sql;

std::string Definition() {
  TDataRepositoryRDF rdf;
  rdf.AddColumn("Name", TDataRepositoryKind::String);
  rdf.AddColumn("Born", TDataRepositoryKind::Date);
  return rdf.AsText();
}

std::string RowText(int64_t key, const std::string& name) {
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(key);
  row.AddData(name);
  return row.AsText();
}

std::vector<int64_t> Keys(const TDataRepositoryDataList& rows) {
  std::vector<int64_t> keys;
  for (const auto& row : rows) keys.push_back(row.ID);
  return keys;
}

class DataRepositoryTest : public ::testing::Test {
 protected:
  test::TTempFolder FFolder;
  std::string FFile = FFolder.File("data_repository.db3");
  TDataRepositorySQLite FRepository{FFile};
};

TEST_F(DataRepositoryTest, TableWithBlanksAndBracketsIsCreatedWithItsCompanions) {
  const std::string name = "Lab (v1.2)-[x] codes";
  FRepository.CreateTable(name, Definition());
  EXPECT_TRUE(FRepository.TableExists("LAB (V1.2)-[X] CODES"));
  EXPECT_FALSE(FRepository.EnsureTable(name, Definition()));
  EXPECT_EQ(
      Sql(FFile,
          "SELECT name FROM sqlite_master WHERE type IN ('table','index') AND name "
          "LIKE 'Lab%' ORDER BY name"),
      "Lab (v1.2)-[x] codes\nLab (v1.2)-[x] codes_SEARCH\nLab (v1.2)-[x] codes_SEARCH_content\n"
      "Lab (v1.2)-[x] codes_SEARCH_segdir\nLab (v1.2)-[x] codes_SEARCH_segments\n"
      "Lab_(v1.2)-[x]_codes_SEARCH_IDX\n");
  EXPECT_EQ(FRepository.ColumnData(name), Definition());
  const TDataRepositoryTableMetaData meta = FRepository.TableMetaData();
  ASSERT_EQ(meta.size(), 1u);
  EXPECT_EQ(meta[0].Version, "0");
  EXPECT_EQ(meta[0].RecordCount, 0);
}

TEST_F(DataRepositoryTest, HostileNamesAreRefusedAndHarmNothing) {
  FRepository.CreateTable("Keep", Definition());
  FRepository.Insert("Keep", 1, RowText(1, "alpha"));
  for (const std::string& name : {std::string(101, 'a'), std::string("sqlite_a"),
                                  std::string("x'); DROP TABLE table_metadata; --"),
                                  std::string("a\" ; DROP TABLE \"Keep")}) {
    EXPECT_THROW(FRepository.CreateTable(name, Definition()), EDataRepository) << name;
    EXPECT_THROW(FRepository.Insert(name, 1, RowText(1, "x")), EDataRepository) << name;
    EXPECT_THROW(FRepository.Search(name, "x"), EDataRepository) << name;
    EXPECT_THROW(FRepository.DropTable(name), EDataRepository) << name;
    EXPECT_FALSE(FRepository.TableExists(name));
  }
  try {
    FRepository.CreateTable(std::string(101, 'a'), Definition());
  } catch (const EDataRepository& e) {
    EXPECT_NE(e.Message().find("Length of table name was 101, but maximum length is 100."),
              std::string::npos);
  }
  EXPECT_EQ(Sql(FFile, "SELECT table_name FROM table_metadata; SELECT count(*) FROM Keep;"),
            "Keep\n1\n");
}

TEST_F(DataRepositoryTest, SoftDeletedRowIsNeitherReturnedNorFoundButItsKeyExists) {
  FRepository.CreateTable("T", Definition());
  FRepository.Insert("T", 10, RowText(10, "alpha beta"));
  FRepository.Insert("T", 11, RowText(11, "alpha gamma"));
  FRepository.Delete("T", 10);
  EXPECT_EQ(Keys(FRepository.AllRows("T")), std::vector<int64_t>{11});
  EXPECT_EQ(Keys(FRepository.Search("T", "alpha")), std::vector<int64_t>{11});
  EXPECT_TRUE(FRepository.Search("T", "beta").empty());
  EXPECT_TRUE(FRepository.KeyExists("T", 10));
  EXPECT_FALSE(FRepository.KeyExists("T", 12));
  // The deleted row carries its date in both places, the same text.
  const std::string stored =
      Sql(FFile, "SELECT delete_date || '|' || segment_string FROM T WHERE data_key = 10");
  const std::string date = stored.substr(0, stored.find('|'));
  EXPECT_EQ(date.size(), 19u) << stored;  // yyyymmddhhnnss+zzzz
  EXPECT_EQ(stored, date + "|RDT|10|" + date + "|alpha beta\n");
  // And its full-text entry is gone.
  EXPECT_EQ(Sql(FFile, "SELECT count(*) FROM T_SEARCH"), "1\n");
}

TEST_F(DataRepositoryTest, SearchExcludesAndRefusesMalformedText) {
  FRepository.CreateTable("T", Definition());
  FRepository.Insert("T", 1, RowText(1, "alpha beta"));
  FRepository.Insert("T", 2, RowText(2, "alpha gamma"));
  EXPECT_EQ(Keys(FRepository.Search("T", "alpha -beta")), std::vector<int64_t>{2});
  try {
    FRepository.Search("T", "(alpha");
    FAIL() << "no exception";
  } catch (const EDataRepository& e) {
    EXPECT_EQ(e.Message(), "Search text \"(alpha\" is malformed: an opening bracket is not closed");
  }
  // Quotes in the search text are bound, not pasted.
  EXPECT_TRUE(FRepository.Search("T", "x'; DROP TABLE T; --").empty());
  EXPECT_EQ(Sql(FFile, "SELECT count(*) FROM T"), "2\n");
}

TEST_F(DataRepositoryTest, RowsAfterAdvancesTheLastIdAndReplaceKeepsTheOldRowDeleted) {
  FRepository.CreateTable("T", Definition());
  FRepository.InsertRows("T", {{1, RowText(1, "one")}, {2, RowText(2, "two")}});
  int64_t last = 0;
  EXPECT_EQ(Keys(FRepository.RowsAfter("T", last)), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(last, 2);
  EXPECT_TRUE(FRepository.RowsAfter("T", last).empty());
  EXPECT_EQ(last, 2);
  FRepository.Replace("T", 1, RowText(1, "uno"));
  EXPECT_EQ(Sql(FFile, "SELECT id, data_key, delete_date IS NULL FROM T ORDER BY id"),
            "1|1|0\n2|2|1\n3|1|1\n");
  EXPECT_EQ(Keys(FRepository.Search("T", "uno OR one")), std::vector<int64_t>{1});
  const TDataRepositoryTableMetaData meta = FRepository.TableMetaData();
  EXPECT_EQ(meta[0].Version, "3");
  EXPECT_EQ(meta[0].RecordCount, 2);
}

TEST_F(DataRepositoryTest, DeleteAllKeepsEarlierDeleteDates) {
  FRepository.CreateTable("T", Definition());
  FRepository.InsertRows("T", {{1, RowText(1, "one")}, {2, RowText(2, "two")}});
  FRepository.Delete("T", 1);
  Sql(FFile, "UPDATE T SET delete_date = '20200101000000+0000' WHERE data_key = 1");
  FRepository.DeleteAll("T");
  EXPECT_EQ(Sql(FFile,
                "SELECT delete_date = '20200101000000+0000', delete_date IS NULL FROM T "
                "ORDER BY id"),
            "1|0\n0|0\n");
}

TEST_F(DataRepositoryTest, RetrievalWithoutSearchGivesTheDefinitionAndTheLiveRows) {
  FRepository.CreateTable("T", Definition());
  FRepository.InsertRows("T", {{1, RowText(1, "one")}, {2, RowText(2, "A-12")}});
  FRepository.Delete("T", 1);
  EXPECT_EQ(RetrieveDataRepositoryRows(FRepository, "t", ""),
            (std::vector<std::string>{Definition(), RowText(2, "A-12")}));
  EXPECT_EQ(RetrieveDataRepositoryRows(FRepository, "T", "A-12").size(), 2u);
  EXPECT_THROW(RetrieveDataRepositoryRows(FRepository, "Missing", ""), EDataRepository);
}

TEST_F(DataRepositoryTest, DropTableRemovesRowsCompanionAndDefinition) {
  FRepository.CreateTable("T", Definition());
  FRepository.Insert("T", 1, RowText(1, "one"));
  FRepository.DropTable("t");
  EXPECT_FALSE(FRepository.TableExists("T"));
  EXPECT_EQ(Sql(FFile, "SELECT count(*) FROM sqlite_master WHERE name GLOB 'T*'"), "0\n");
}

// Writers on separate connections to one file wait for each other instead of
// failing with SQLITE_BUSY, and no operation is left half-done.
TEST_F(DataRepositoryTest, ConcurrentWritersOnOneFileAllSucceed) {
  FRepository.CreateTable("T", Definition());
  constexpr int PerWriter = 150;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&, w] {
      try {
        TDataRepositorySQLite mine(FFile);
        for (int i = 0; i < PerWriter; ++i) {
          const int64_t key = w * 1000 + i;
          mine.Insert("T", key, RowText(key, "row"));
          if (i % 3 == 0) mine.Replace("T", key, RowText(key, "replaced"));
          if (i % 5 == 0) mine.Delete("T", key);
          (void)mine.Search("T", "replaced");
        }
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  // Per writer: 150 keys, 50 of them replaced (a new row each), 30 deleted.
  EXPECT_EQ(Sql(FFile, "SELECT count(*), sum(delete_date IS NULL) FROM T"), "600|360\n");
  EXPECT_EQ(Sql(FFile, "SELECT count(*) FROM T_SEARCH"), "360\n");
  EXPECT_EQ(FRepository.Search("T", "replaced").size(), 120u);
}

TEST_F(DataRepositoryTest, VirtualFilesDecodeTheirContent) {
  EXPECT_EQ(GetVirtualFiles(FRepository, "").Count(), 0);
  FRepository.CreateTable("Virtual Files", Definition());
  auto file = [](int64_t key, const std::string& name, const std::string& base64) {
    TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(key);
    row.AddData(name);
    row.AddData(base64);
    return row.AsText();
  };
  FRepository.InsertRows("Virtual Files", {{1, file(1, "logo.txt", "aGVsbG8=")},
                                           {2, file(2, "empty.txt", "")},
                                           {3, file(3, "", "aGVsbG8=")}});
  const TDataRepositoryVirtualFilesList files = GetVirtualFiles(FRepository, "");
  ASSERT_EQ(files.Count(), 3);
  EXPECT_TRUE(files.IsValid(0));
  EXPECT_EQ(files.FileName(0), "logo.txt");
  EXPECT_EQ(files.Content(0), "hello");
  EXPECT_EQ(files.ContentDigest(0), "5d41402abc4b2a76b9719d911017c592");
  EXPECT_FALSE(files.IsValid(1));
  EXPECT_FALSE(files.IsValid(2));
  EXPECT_EQ(GetVirtualFiles(FRepository, "logo").Count(), 1);
}

TDataRepositoryRDT UserCode(int64_t key, const std::string& table, const std::string& text,
                            const std::string& user, const std::string& when) {
  TDataRepositoryRDT code = TDataRepositoryRDT::WithKey(key);
  for (const std::string& value : {table, text, std::string("1"), when, user, std::string("LAB"),
                                   std::string("1.2.3"), std::string("ISO"), std::string(),
                                   std::string(), std::string(), std::string(), std::string()})
    code.AddData(value);
  return code;
}

TEST_F(DataRepositoryTest, RecordingTheSameUserCodeTwiceCountsItOnce) {
  FRepository.RecordUserCode(UserCode(1, "Lab Codes", "Glucose", "alice", "202401020304"));
  FRepository.RecordUserCode(UserCode(2, "lab codes", "GLUCOSE", "bob", "202402030405"));
  FRepository.RecordUserCode(UserCode(3, "Lab Codes", "Sodium", "bob", ""));
  EXPECT_TRUE(FRepository.UserCodeExists("LAB CODES", "glucose"));
  EXPECT_FALSE(FRepository.UserCodeExists("Lab Codes", "Potassium"));
  EXPECT_FALSE(FRepository.UserCodeExists("Other", "Glucose"));
  const TDataRepositoryDataList rows = FRepository.AllRows(DataRepositoryUserCodesTable);
  ASSERT_EQ(rows.size(), 2u);
  const TDataRepositoryRDT merged = TDataRepositoryRDT::FromText(rows[0].Text);
  EXPECT_EQ(merged.Key(), 1);
  EXPECT_EQ(merged.Data(2), "2");             // Count
  EXPECT_EQ(merged.Data(4), "alice");         // FirstUsername
  EXPECT_EQ(merged.Data(8), "202402030405");  // LastDateTime: the second use
  EXPECT_EQ(merged.Data(9), "bob");           // LastUsername
  const TDataRepositoryRDT added = TDataRepositoryRDT::FromText(rows[1].Text);
  EXPECT_EQ(added.Data(2), "1");
  EXPECT_FALSE(added.Data(3).empty());  // FirstDateTime: now
  // The first use's row stays, soft-deleted, beside the merged one.
  EXPECT_EQ(Sql(FFile, "SELECT count(*) FROM \"User Codes\" WHERE delete_date IS NOT NULL"), "1\n");
}

TEST(DataRepositoryRecordsTest, RowTextRoundTripsDelimitersAndLineBreaks) {
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(7);
  EXPECT_EQ(row.DataCount(), 0);
  EXPECT_TRUE(row.IsValid());
  EXPECT_EQ(row.DeleteDate(), 0);
  EXPECT_EQ(row.AddData("a|b^c~d\\e&f\r\ng"), 0);
  const TDataRepositoryRDT back = TDataRepositoryRDT::FromText(row.AsText());
  EXPECT_EQ(back.Data(0), "a|b^c~d\\e&f\r\ng");
  EXPECT_EQ(back.Key(), 7);
  EXPECT_EQ(row.AsText().find('\r'), std::string::npos);

  TDataRepositoryRDT bad = TDataRepositoryRDT::FromText("RDT|1|not a date|x");
  EXPECT_FALSE(bad.IsValid());
  EXPECT_THROW(bad.DeleteDate(), EDataRepositoryRDT);
  EXPECT_THROW(TDataRepositoryRDT::FromText("RDT|x").Key(), EDataRepositoryRDT);
  EXPECT_THROW(TDataRepositoryRDT::FromText("PID|1"), EDataRepositoryRDT);

  const TDataRepositoryRDF rdf = TDataRepositoryRDF::FromText(Definition());
  ASSERT_EQ(rdf.ColumnCount(), 2);
  EXPECT_EQ(rdf.Column(1).Name, "Born");
  EXPECT_EQ(rdf.Column(1).Kind, TDataRepositoryKind::Date);
}

}  // namespace
}  // namespace kx
