#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "core/threading/GlobalThreadPool.h"
#include "framework/FrameworkTestSupport.h"
#include "sqlite/HL7Index.h"
#include "sqlite/SQLiteOracle.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx {
namespace {

class TTwoColumnIndex : public TSQLiteFullTextSearch {
 public:
  std::string FileName() const override { return "two.db3"; }
  std::string IndexName() const override { return "two"; }
  TSQLiteFullTextSearchIdentifiers NewIdentifiers() const override {
    TSQLiteFullTextSearchIdentifiers ids;
    ids.AddInteger("A");
    ids.AddText("B");
    return ids;
  }
};

using test::Sql;

TSQLiteFullTextSearchIdentifiers Ids(const TSQLiteFullTextSearch& index, int64_t a,
                                     const std::string& b) {
  TSQLiteFullTextSearchIdentifiers ids = index.NewIdentifiers();
  ids.SetInteger("A", a);
  ids.SetText("B", b);
  return ids;
}

TEST(FullTextSearchTest, AddSearchAndDeleteByIdentifier) {
  test::TTempFolder folder;
  TTwoColumnIndex index;
  index.SetFolder(folder.Path() + "idx");
  for (int i = 0; i < 8; ++i)
    index.Add("report glucose " + std::string(i % 2 ? "high" : "normal"),
              Ids(index, i % 3, "b" + std::to_string(i)));
  EXPECT_EQ(
      Sql(index.FilePath(), "SELECT group_concat(name) FROM pragma_table_info('IDENTIFIERS')"),
      "SEARCH_TEXT_KEY,A,B\n");

  const auto limited = index.Search("glucose", 5);
  ASSERT_EQ(limited.size(), 5u);
  for (const auto& result : limited) {
    EXPECT_EQ(result.Text.rfind("report glucose", 0), 0u);
    EXPECT_TRUE(result.Identifiers.Find("B")->Assigned);
  }
  EXPECT_EQ(index.Search("glucose -high", 100).size(), 4u);

  TSQLiteFullTextSearchIdentifiers onlyA = index.NewIdentifiers();
  onlyA.SetInteger("A", 1);  // rows 1, 4, 7
  EXPECT_EQ(index.Delete(onlyA), 1);
  EXPECT_EQ(Sql(index.FilePath(),
                "SELECT group_concat(B) FROM (SELECT B FROM IDENTIFIERS ORDER BY B); "
                "SELECT count(*) FROM SEARCH_TEXT"),
            "b0,b2,b3,b5,b6\n5\n");
  EXPECT_THROW(index.Delete(index.NewIdentifiers()), TSQLiteFullTextSearchException);
  EXPECT_EQ(Sql(index.FilePath(), "SELECT count(*) FROM IDENTIFIERS"), "5\n");
  EXPECT_THROW(index.Search("(glucose", 5), TSQLiteFullTextSearchException);
}

TEST(FullTextSearchTest, ManagerMakesOneInstancePerIndexWhateverTheCase) {
  test::TTempFolder folder;
  TSQLiteFullTextSearchManager manager(folder.Path() + "HL7INDEX");
  RegisterHL7Index(manager);
  EXPECT_EQ(manager.Count(), 1);
  TSQLiteFullTextSearch* index = manager.Index("HL7");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index, manager.Index("hl7"));
  EXPECT_EQ(manager.Index("drugs"), nullptr);
  EXPECT_EQ(index->FilePath(), folder.Path() + "HL7INDEX/OVHL7IDX.db3");
}

// The server database's results, as the index manager reads them: a stand-in
// for the database layer's data manager, which other work provides.
class TResultStore : public TkxInterfacedObject, public virtual IHL7ResultSource {
 public:
  std::map<int64_t, std::string> Live;
  std::map<int64_t, TDateTime> Deleted;
  std::vector<int64_t> Queries;  // the fromKey of every ResultsToIndex call
  int FailLoadsOfKey = -1;
  std::mutex Lock;
  std::condition_variable Changed;
  bool Hold = false, Held = false;

  std::vector<TIndexableResult> ResultsToIndex(int64_t fromKey, int maxCount,
                                               int64_t& lastKey) override {
    {
      std::unique_lock lock(Lock);
      Held = true;
      Changed.notify_all();
      Changed.wait(lock, [this] { return !Hold; });
    }
    Queries.push_back(fromKey);
    std::vector<TIndexableResult> results;
    for (auto it = Live.upper_bound(fromKey);
         it != Live.end() && static_cast<int>(results.size()) < maxCount; ++it)
      results.push_back({it->first, it->first * 10, "20240102030405"});
    lastKey = results.empty() ? fromKey : results.back().Key;
    return results;
  }
  std::string ResultMessageText(int64_t key) override {
    if (key == FailLoadsOfKey) throw Exception("store unavailable");
    return Live.at(key);
  }
  std::vector<int64_t> DeletedResults(int64_t upToKey, TDateTime since) override {
    std::vector<int64_t> keys;
    for (const auto& [key, when] : Deleted)
      if (key <= upToKey && when > since) keys.push_back(key);
    return keys;
  }
  void Remove(int64_t key) {
    Live.erase(key);
    Deleted[key] = Now() + 1.0 / 24;
  }
};

class TMemoryIndexSettings : public TkxInterfacedObject, public virtual ISQLiteIndexSettings {
 public:
  bool Active = true;
  int64_t UpTo = 0;
  std::string Checked;
  bool IndexActive() override { return Active; }
  int64_t IndexedUpTo() override { return UpTo; }
  void SetIndexedUpTo(int64_t key) override { UpTo = key; }
  std::string DeleteCheckDate() override { return Checked; }
  void SetDeleteCheckDate(const std::string& ts) override { Checked = ts; }
};

// The manager keeps its position in the running framework's store and runs
// on the global pool: each test has a framework of its own.
class HL7IndexManagerTest : public test::TFrameworkFixture {
 protected:
  void SetUp() override {
    test::TFrameworkFixture::SetUp();
    StartDefaultFramework();
  }
  HL7IndexManagerTest() {
    FIndex.SetFolder(FFolder.Path() + "HL7INDEX");
    for (int64_t key = 1; key <= 250; ++key)
      FStore->Live[key] = "MSH|^~\\&|LAB\rOBR|1|||GLU^Glucose\rOBX|1|NM|GLU||" +
                          std::to_string(key) + (key == 7 ? " seven" : "");
  }
  int IndexedRows() {
    return std::stoi(Sql(FIndex.FilePath(), "SELECT count(*) FROM IDENTIFIERS"));
  }
  test::TTempFolder FFolder;
  TSQLiteFullTextSearchHL7 FIndex;
  std::shared_ptr<TResultStore> FStore = TkxInterfacedObject::Create<TResultStore>();
  std::shared_ptr<TMemoryIndexSettings> FSettings =
      TkxInterfacedObject::Create<TMemoryIndexSettings>();
  std::shared_ptr<TSQLiteIndexManager> FManager =
      TkxInterfacedObject::Create<TSQLiteIndexManager>(FIndex, FStore, FSettings);
};

TEST_F(HL7IndexManagerTest, IndexesInBatchesOfAHundredAndRemovesDeletedResults) {
  EXPECT_EQ(FManager->Run(), 250);
  EXPECT_EQ(FStore->Queries, (std::vector<int64_t>{0, 100, 200, 250}));
  EXPECT_EQ(FSettings->UpTo, 250);
  EXPECT_EQ(IndexedRows(), 250);
  EXPECT_EQ(Sql(FIndex.FilePath(),
                "SELECT OBRID, PIDID, OBSERVATION_DATE, DELETE_DATE FROM "
                "IDENTIFIERS WHERE OBRID = 7"),
            "7|70|20240102030405|\n");
  ASSERT_EQ(FIndex.Search("seven", 10).size(), 1u);

  FStore->Remove(7);
  EXPECT_EQ(FManager->Run(), 0);
  EXPECT_TRUE(FIndex.Search("seven", 10).empty());
  EXPECT_EQ(Sql(FIndex.FilePath(), "SELECT count(*) FROM SEARCH_TEXT WHERE Content LIKE '%seven%'"),
            "0\n");
  EXPECT_EQ(IndexedRows(), 249);
}

TEST_F(HL7IndexManagerTest, AFailedBatchIsIndexedAgainWithoutDuplicates) {
  FStore->FailLoadsOfKey = 150;
  EXPECT_THROW(FManager->Run(), Exception);
  EXPECT_EQ(FSettings->UpTo, 100);  // the failed batch did not move the position
  EXPECT_FALSE(FManager->IsRunning());
  // The same batch again, this time all of it reaching the index: a batch
  // written before the failure is replaced, not doubled.
  FStore->FailLoadsOfKey = -1;
  FIndex.AddBatch({{"partial",
                    [&] {
                      auto ids = FIndex.NewIdentifiers();
                      ids.SetInteger("OBRID", 101);
                      return ids;
                    }()}},
                  "OBRID");
  EXPECT_EQ(FManager->Run(), 150);
  EXPECT_EQ(IndexedRows(), 250);
  EXPECT_EQ(
      Sql(FIndex.FilePath(), "SELECT count(*) FROM IDENTIFIERS GROUP BY OBRID HAVING count(*) > 1"),
      "");
  EXPECT_EQ(Sql(FIndex.FilePath(), "SELECT count(*) FROM SEARCH_TEXT"), "250\n");
}

TEST_F(HL7IndexManagerTest, InactiveIndexWritesNothing) {
  FSettings->Active = false;
  EXPECT_EQ(FManager->Run(), 0);
  EXPECT_EQ(FSettings->UpTo, 0);
  EXPECT_TRUE(FStore->Queries.empty());
}

TEST_F(HL7IndexManagerTest, StartingWhileARunIsActiveQueuesNothing) {
  // The pool of this test's own lifetime, gone before the process ends.
  RestartThreadPoolLife();
  struct TPoolLifetime {
    ~TPoolLifetime() { RestartThreadPoolLife(); }
  } poolLifetime;
  {
    std::lock_guard lock(FStore->Lock);
    FStore->Hold = true;
  }
  ASSERT_TRUE(FManager->Start());
  ASSERT_TRUE(test::WaitUntil([&] {
    std::lock_guard lock(FStore->Lock);
    return FStore->Held;
  }));
  EXPECT_TRUE(FManager->IsRunning());
  EXPECT_FALSE(FManager->Start());
  EXPECT_EQ(FManager->Run(), -1);
  {
    std::lock_guard lock(FStore->Lock);
    FStore->Hold = false;
  }
  FStore->Changed.notify_all();
  ASSERT_TRUE(test::WaitUntil([&] { return !FManager->IsRunning(); }));
  EXPECT_EQ(FSettings->UpTo, 250);
  EXPECT_EQ(FStore->Queries.size(), 4u);
}

}  // namespace
}  // namespace kx
