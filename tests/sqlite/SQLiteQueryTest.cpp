#include <gtest/gtest.h>

#include <thread>

#include "platform/Component.h"
#include "sqlite/SQLite.h"
#include "sqlite/SQLiteQuery.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

class SQLiteQueryTest : public ::testing::Test {
 protected:
  SQLiteQueryTest() {
    FDatabase.Execute(
        "CREATE TABLE r (id INTEGER PRIMARY KEY, name TEXT, taken TEXT, weight REAL, n NUMBER);"
        "INSERT INTO r VALUES (1, '', '2024-03-05 06:07:08', 1.5, 2);"
        "INSERT INTO r VALUES (2, 'b', '20240305060708', NULL, NULL);"
        "INSERT INTO r VALUES (3, 'c', '', NULL, NULL);");
  }
  TComponentPtr<TkxSQLiteQuery> Query(const std::string& sql) {
    auto query = TComponent::Create<TkxSQLiteQuery>();
    query->SetDatabase(&FConnection);
    query->SQL().Add(sql);
    return query;
  }
  test::TTempFolder FFolder;
  TSQLiteDatabase FDatabase{FFolder.File("q.db3")};
  TSQLiteQueryConnection FConnection{FDatabase};
};

TEST_F(SQLiteQueryTest, FieldsReadTheirColumns) {
  auto query = Query("SELECT id, name, taken, weight, n FROM r ORDER BY id");
  query->Open("Test.Fields");
  ASSERT_TRUE(query->NotEof());
  EXPECT_EQ(query->EngineName(), "SQLITE");
  EXPECT_TRUE(query->GetField(1).IsNull());  // an empty text reads as null
  EXPECT_EQ(query->GetField(0).DataType(), kftLargeint);
  EXPECT_EQ(query->GetField(3).DataType(), kftFloat);
  EXPECT_EQ(query->GetField(4).DataType(), kftFloat);
  EXPECT_EQ(query->GetField(2).DataType(), kftString);
  EXPECT_EQ(query->GetField(2).FieldName(), "taken");
  EXPECT_DOUBLE_EQ(query->GetField(3).AsFloat(), 1.5);
  const TDateTime sqlText = query->GetField(2).AsDateTime();
  query->Next();
  EXPECT_EQ(query->GetField(1).AsString(), "b");
  EXPECT_DOUBLE_EQ(query->GetField(2).AsDateTime(), sqlText);  // HL7 TS, the same moment
  EXPECT_DOUBLE_EQ(sqlText, EncodeDateTime(2024, 3, 5, 6, 7, 8, 0));
  query->Next();
  EXPECT_EQ(query->GetField(2).AsDateTime(), 0);
  query->Next();
  EXPECT_FALSE(query->NotEof());
}

TEST_F(SQLiteQueryTest, ParametersBindByNameEveryOccurrenceAndMissingNamesRaise) {
  auto query = Query("SELECT count(*) FROM r WHERE id >= :low AND (name = :name OR id = :low)");
  query->ParamByName("low")->SetAsInteger(2);
  query->ParamByName("NAME")->SetAsString("c");
  query->Open("Test.Params");
  EXPECT_EQ(query->GetField(0).AsInteger(), 2);
  try {
    query->ParamByName("missing");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Parameter \"missing\" not found in SQL statement");
  }
  // Reopened with a new value: the statement is reset, not prepared again.
  query->Close();
  query->ParamByName("low")->SetAsInteger(3);
  query->Open("Test.Params");
  EXPECT_EQ(query->GetField(0).AsInteger(), 1);
}

TEST_F(SQLiteQueryTest, EmptyResultRowsAffectedAndErrors) {
  auto empty = Query("SELECT id FROM r WHERE id > 99");
  empty->Open("Test.Empty");
  EXPECT_FALSE(empty->NotEof());
  EXPECT_EQ(empty->GetRowsAffected(), 0);

  auto update = Query("UPDATE r SET weight = :w WHERE id >= 2");
  update->ParamByName("w")->SetAsFloat(3.25);
  update->ExecSQL("Test.Update");
  EXPECT_EQ(update->GetRowsAffected(), 2);

  EXPECT_THROW(Query("SELEC nothing")->Open("Test.Bad"), ESQLiteError);
  EXPECT_THROW(Query("  ")->Open("Test.Empty"), ESQLiteException);
  auto unbound = TComponent::Create<TkxSQLiteQuery>();
  unbound->SQL().Add("SELECT 1");
  EXPECT_THROW(unbound->Open("Test.NoDatabase"), Exception);
}

TEST_F(SQLiteQueryTest, TransactionsAreImmediateAndNest) {
  auto writer = Query("INSERT INTO r (id, name) VALUES (:id, 'x')");
  writer->Transaction().StartTransaction();
  EXPECT_TRUE(writer->Transaction().InTransaction());
  writer->ParamByName("id")->SetAsInteger(10);
  writer->ExecSQL("Test.Insert");
  // Another connection cannot write while the immediate transaction is open.
  TSQLiteDatabase other(FFolder.File("q.db3"), TSQLiteOpenMode::ReadWrite, 0);
  EXPECT_THROW(other.Execute("INSERT INTO r (id) VALUES (11)"), ESQLiteBusy);
  writer->Transaction().StartTransaction();  // nested: a savepoint
  writer->ParamByName("id")->SetAsInteger(12);
  writer->ExecSQL("Test.Insert");
  writer->Transaction().Rollback();
  writer->Transaction().Commit();
  EXPECT_FALSE(writer->Transaction().InTransaction());
  EXPECT_EQ(other.QueryText("SELECT group_concat(id) FROM r WHERE id >= 10"), "10");
}

TEST_F(SQLiteQueryTest, ListTablesNamesTheFilesTables) {
  FDatabase.Execute("CREATE TABLE \"a b\" (x)");
  EXPECT_EQ(TkxSQLiteQuery::ListTables(FDatabase), (std::vector<std::string>{"r", "a b"}));
}

}  // namespace
}  // namespace kx
