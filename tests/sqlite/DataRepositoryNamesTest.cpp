#include <gtest/gtest.h>

#include "sqlite/DataRepositoryNames.h"

namespace kx {
namespace {

struct TNameCase {
  const char* Label;
  std::string Name;
  std::vector<std::string> Errors;  // every message, in order
};

class DataRepositoryTableNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(DataRepositoryTableNameTest, GivesEveryApplicableMessageInOrder) {
  const TNameCase& c = GetParam();
  std::vector<std::string> errors;
  EXPECT_EQ(DataRepositoryTableNameErrors(c.Name, errors), c.Errors.empty());
  EXPECT_EQ(errors, c.Errors);
  std::string first;
  EXPECT_EQ(ValidateDataRepositoryTableName(c.Name, first), c.Errors.empty());
  EXPECT_EQ(first, c.Errors.empty() ? "" : c.Errors.front());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DataRepositoryTableNameTest,
    ::testing::Values(
        TNameCase{"AllAllowedCharacters", "Lab tests (v1.2)-[x]_9", {}},
        TNameCase{"CapitalisedReservedPrefixPasses", "Sqlite_a", {}},
        TNameCase{"Empty",
                  "",
                  {"Table name cannot be blank.",
                   "Length of table name was 0, but minimum length is 1."}},
        TNameCase{"TooLong",
                  std::string(101, 'a'),
                  {"Length of table name was 101, but maximum length is 100."}},
        TNameCase{"ExactlyMaximum", std::string(100, 'a'), {}},
        TNameCase{"Reserved",
                  "TABLE_METADATA",
                  {"Table name cannot be the same as the reserved table \"table_metadata\"."}},
        TNameCase{"InternalPrefix",
                  "sqlite_a",
                  {"Table name cannot start with \"sqlite_\", as it is reserved internally."}},
        TNameCase{"LeadingAndTrailingBlank",
                  " a ",
                  {"Table name cannot start with a space character.",
                   "Table name cannot end with a space character."}},
        // Quotes and statement separators never reach SQL.
        TNameCase{"Injection",
                  "x'); DROP TABLE table_metadata; --",
                  {"Table name cannot contain the character \"'\"."}},
        TNameCase{"DoubleQuote", "a\"b", {"Table name cannot contain the character \"\"\"."}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(DataRepositoryTableNameTest, SanitizeDropsWhatTheRulesRefuse) {
  std::string clean;
  EXPECT_TRUE(SanitizeDataRepositoryTableName("  sqlite_Lab;'results'  ", clean));
  EXPECT_EQ(clean, "Labresults");
  EXPECT_FALSE(SanitizeDataRepositoryTableName("';", clean));
  EXPECT_EQ(clean, "");
}

TEST(DataRepositoryTableNameTest, CheckRaisesWithTheFirstRule) {
  try {
    CheckDataRepositoryTableName("sqlite_a");
    FAIL() << "no exception";
  } catch (const EDataRepository& e) {
    EXPECT_EQ(e.Message(),
              "Data repository table name \"sqlite_a\" is invalid: Table name cannot start with "
              "\"sqlite_\", as it is reserved internally.");
  }
}

TEST(DataRepositoryTableNameTest, RulesTextNamesTheLimits) {
  const std::string rules = DataRepositoryTableNameRules();
  EXPECT_NE(rules.find("Minimum table name length is 1 character.\r\n"), std::string::npos);
  EXPECT_NE(rules.find("Maximum table name length is 100 characters.\r\n"), std::string::npos);
  EXPECT_NE(rules.find("  square brackets (\"[\" and \"]\")\r\n"), std::string::npos);
}

TEST(DataRepositoryTableNameTest, QuoteIdentifierDoublesQuotes) {
  EXPECT_EQ(QuoteIdentifier("Lab tests"), "\"Lab tests\"");
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

}  // namespace
}  // namespace kx
