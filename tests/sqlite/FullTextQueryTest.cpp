// The translated search text is checked against SQLite's own full-text module:
// each case runs the translation as MATCH text over a small fixture of
// documents and compares the documents found.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <set>

#include "sqlite/FullTextQuery.h"

namespace kx {
namespace {

class TFixtureDatabase {
 public:
  TFixtureDatabase() {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    FDb.reset(raw);
    Exec("CREATE VIRTUAL TABLE docs USING FTS3(Content, Tokenize simple)");
    const char* documents[] = {"RDT|1||alpha beta",        "RDT|2||alpha gamma",
                               "RDT|3||beta gamma",        "RDT|4||A-12 serum",
                               "RDT|5||A 99 12 plasma",    "RDT|6|||Documents|Discharge|",
                               "RDT|7||alphabet soup and", "RDT|8||not near or"};
    for (const char* d : documents) Insert(d);
  }

  std::set<int> Match(const std::string& matchText) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb.get(), "SELECT rowid FROM docs WHERE docs MATCH ?", -1, &raw,
                                 nullptr),
              SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
    sqlite3_bind_text(stmt.get(), 1, matchText.c_str(), -1, SQLITE_TRANSIENT);
    std::set<int> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      rows.insert(sqlite3_column_int(stmt.get(), 0));
    EXPECT_EQ(rc, SQLITE_DONE) << matchText << ": " << sqlite3_errmsg(FDb.get());
    return rows;
  }

 private:
  void Exec(const char* sql) {
    ASSERT_EQ(sqlite3_exec(FDb.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void Insert(const char* text) {
    const std::string sql = std::string("INSERT INTO docs (Content) VALUES ('") + text + "')";
    Exec(sql.c_str());
  }
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> FDb{nullptr, sqlite3_close};
};

struct TSearchCase {
  const char* Label;
  std::string Search;
  std::set<int> Found;
};

class FullTextQueryTest : public ::testing::TestWithParam<TSearchCase> {};

TEST_P(FullTextQueryTest, FindsWhatTheClassicSyntaxMeans) {
  TFixtureDatabase db;
  EXPECT_EQ(db.Match(TranslateFullTextQuery(GetParam().Search)), GetParam().Found)
      << TranslateFullTextQuery(GetParam().Search);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, FullTextQueryTest,
    ::testing::Values(
        TSearchCase{"Term", "alpha", {1, 2}}, TSearchCase{"TermsAreAnded", "alpha gamma", {2}},
        TSearchCase{"CaseFolded", "ALPHA", {1, 2}},
        TSearchCase{"MinusExcludes", "alpha -beta", {2}},
        TSearchCase{"SeveralExclusions", "rdt -beta -gamma", {4, 5, 6, 7, 8}},
        TSearchCase{"OrBindsBeforeExclusion", "alpha OR beta -gamma", {1}},
        TSearchCase{"Prefix", "alpha*", {1, 2, 7}}, TSearchCase{"Phrase", "\"beta gamma\"", {3}},
        TSearchCase{"ExcludedPhrase", "gamma -\"beta gamma\"", {2}},
        TSearchCase{"Group", "(alpha OR beta) gamma", {2, 3}},
        TSearchCase{"ExcludedGroup", "rdt -(alpha OR beta OR gamma)", {4, 5, 6, 7, 8}},
        TSearchCase{"AndAndNotWords", "alpha AND NOT beta", {2}},
        TSearchCase{"HyphenatedWordIsAPhrase", "A-12", {4}},
        TSearchCase{"PipeWordIsAPhrase", "|Documents|", {6}},
        // Lower-case keywords are words of the text, never operators.
        TSearchCase{"KeywordsAsWords", "not near or", {8}},
        TSearchCase{"WordWithQuoteAndSemicolon", "x';DROP", {}}),
    [](const auto& info) { return std::string(info.param.Label); });

struct TMalformedCase {
  const char* Label;
  std::string Search;
  std::string Reason;
};

class MalformedFullTextQueryTest : public ::testing::TestWithParam<TMalformedCase> {};

TEST_P(MalformedFullTextQueryTest, RaisesItsOwnErrorNotAnSqlError) {
  try {
    const std::string match = TranslateFullTextQuery(GetParam().Search);
    FAIL() << "translated to " << match;
  } catch (const EFullTextQuery& e) {
    EXPECT_EQ(e.Message(),
              "Search text \"" + GetParam().Search + "\" is malformed: " + GetParam().Reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MalformedFullTextQueryTest,
    ::testing::Values(
        TMalformedCase{"UnbalancedOpen", "(alpha beta", "an opening bracket is not closed"},
        TMalformedCase{"UnbalancedClose", "alpha)", "a closing bracket has no opening bracket"},
        TMalformedCase{"OpenQuote", "\"alpha", "a quote is not closed"},
        TMalformedCase{"OnlyExcludes", "-alpha", "a search cannot only exclude"},
        TMalformedCase{"Empty", "   ", "there is nothing to search for"},
        TMalformedCase{"DanglingOr", "alpha OR", "OR needs an item on both sides"},
        TMalformedCase{"ExcludedAlternative", "alpha OR -beta",
                       "an excluded item cannot be part of OR"},
        TMalformedCase{"DeepNesting", std::string(40, '(') + "a" + std::string(40, ')'),
                       "brackets are nested too deeply"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(FullTextQueryTest, LongTextTranslatesInLinearTime) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "w" + std::to_string(i) + " -x" + std::to_string(i) + " ";
  const std::string match = TranslateFullTextQuery(text);
  EXPECT_EQ(match.substr(0, 7), "(w0 w1 ");
  EXPECT_NE(match.find(" NOT x19999"), std::string::npos);
}

TEST(PrepareDataRepositoryQueryTest, QuotesHyphenatedWordsOnly) {
  EXPECT_EQ(PrepareDataRepositoryQuery("alpha beta"), "alpha beta");
  EXPECT_EQ(PrepareDataRepositoryQuery("A-12  \"B-7\" -gamma"), "\"A-12\" \"B-7\" -gamma");
  TFixtureDatabase db;
  EXPECT_EQ(db.Match(TranslateFullTextQuery(PrepareDataRepositoryQuery("A-12 serum"))),
            (std::set<int>{4}));
}

}  // namespace
}  // namespace kx
