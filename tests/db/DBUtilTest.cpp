// The SQL text helpers: exact texts, and on a real engine that quoted and
// escaped values match only themselves.
#include <gtest/gtest.h>

#include <functional>

#include "core/data/IntegerList.h"
#include "core/errors/Exceptions.h"
#include "db/DBUtil.h"
#include "db/FirebirdTestSupport.h"
#include "db/UIBSQLQuery.h"
#include "platform/StringList.h"

namespace kx::test {
namespace {

TIntegerList Integers(std::initializer_list<int32_t> values) {
  TIntegerList list;
  for (const int32_t v : values) list.Add(v);
  return list;
}

std::unique_ptr<TStringList> Strings(std::initializer_list<const char*> values) {
  auto list = std::make_unique<TStringList>();
  for (const char* v : values) list->Add(v);
  return list;
}

struct TTextCase {
  const char* Name;
  std::function<std::string()> Make;
  std::string Expected;
};

class TDBUtilTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(TDBUtilTextTest, GivesTheText) {
  EXPECT_EQ(GetParam().Make(), GetParam().Expected);
}

const TIntegerList OneTwoOneTwo = Integers({1, 2, 1, 2});
const TIntegerList OneTwoThree = Integers({1, 2, 3});
const auto FiveNames = Strings({"a", "b", "c", "d", "e"});
const auto Quoted = Strings({"O'Brien", "x"});

const TTextCase TextCases[] = {
    {"EqualsDoublesQuotes", [] { return SQLEquals("NAME", "O'Brien"); }, "(NAME = 'O''Brien')"},
    {"EqualsInteger", [] { return SQLEqualsInteger("K", 12); }, "(K = '12')"},
    {"EqualsOrNullEmpty", [] { return SQLEqualsOrNull("C", ""); }, "(C IS NULL )"},
    {"LikeEscapesWildcards", [] { return SQLLikeOrNull("C", "5%_a\\'"); },
     "(C LIKE '5\\%\\_a\\\\''%' ESCAPE '\\')"},
    {"LikeOrNullEmpty", [] { return SQLLikeOrNull("C", ""); }, "(C IS NULL )"},
    {"OrEquals", [] { return SQLOrEquals("C", Quoted.get()); }, "(C = 'O''Brien' OR C = 'x')"},
    {"IntegerListDistinct", [] { return SQLIntegerList(&OneTwoOneTwo); }, "(  1 , 2 )"},
    {"IntegerListNone", [] { return SQLIntegerList(nullptr); }, ""},
    {"IntegerCommaText", [] { return IntegerListCommaText(&OneTwoThree); }, "1 , 2 , 3"},
    {"IntegerArray",
     [] {
       return IntegerArrayText({4, 5});
     },
     "(4, 5)"},
    {"IntegerInClauseOne",
     [] {
       auto l = Integers({7});
       return SQLIntegerInClause("K", &l);
     },
     "AND K = 7"},
    {"IntegerInClauseMany", [] { return SQLIntegerInClause("K", &OneTwoThree); },
     "AND K IN (  1 , 2 , 3 )"},
    {"StringInClauseUpper",
     [] {
       auto l = Strings({"ab"});
       return SQLStringInClause("C", l.get(), true, true);
     },
     "AND C = 'AB'"},
    {"StringListUnquotedNumbers",
     [] {
       auto l = Strings({"1", "-2"});
       return SQLStringList(l.get(), false, false);
     },
     "( 1 , -2 )"},
    {"StringInList", [] { return SQLStringInList("C", Quoted.get(), true); },
     "C IN ( 'O''Brien' , 'x' )"},
    {"InBatches", [] { return SQLInBatches("K", &OneTwoThree, 2); }, "(K in (1, 2) or K in (3))"},
    {"InBatchesOfStrings", [] { return SQLInBatchesOfStrings("C", FiveNames.get(), -1, -1, 2); },
     "(C IN ( 'a' , 'b' ))\r\nOR (C IN ( 'c' , 'd' ))\r\nOR (C IN ( 'e' ))\r\n"},
    {"InBatchesOfIntegersRange", [] { return SQLInBatchesOfIntegers("K", &OneTwoThree, 1, 2, 5); },
     "(K IN ( 2 , 3 ))\r\n"},
    {"InBatchesEmptyRange", [] { return SQLInBatchesOfStrings("C", FiveNames.get(), 3, 1, 2); },
     ""},
    {"KeyText", [] { return DateTimeToKeyText(EncodeDateTime(2024, 3, 5, 7, 8, 9, 10)); },
     "20240305070809010"},
    {"KeyTextNull", [] { return DateTimeToKeyText(-30000); }, ""},
    {"KeyTextZero", [] { return DateTimeToKeyText(0); }, ""},
    {"DateText", [] { return SQLDateText(EncodeDate(2024, 12, 31) + 0.5); }, "'2024-12-31'"},
    {"DateTime", [] { return SQLDateTime(true, EncodeDateTime(2024, 1, 2, 13, 4, 5, 0)); },
     "'2024-01-02 13:04:05'"},
    {"StateLowerCase", [] { return StatePostcodeCondition("vic", "PC"); }, "PC LIKE '3%'"},
    {"StateNT", [] { return StatePostcodeCondition("NT", "PC"); },
     "((PC LIKE '08%') OR (PC LIKE '09%'))"},
    {"StateUnknown", [] { return StatePostcodeCondition("XX", "PC"); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, TDBUtilTextTest, ::testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TDBUtilTest, UnquotedValuesMustBeNumbers) {
  const auto hostile = Strings({"1", "1) OR (1=1"});
  EXPECT_THROW(SQLStringList(hostile.get(), false, false), EHL7ParameterError);
  EXPECT_THROW(SQLStringInList("C", hostile.get(), false), EHL7ParameterError);
  const auto empty = Strings({""});
  EXPECT_THROW(SQLStringInClause("C", empty.get(), false, false), EHL7ParameterError);
  EXPECT_THROW(SQLInBatches("K", &OneTwoThree, 0), EHL7ParameterError);
  EXPECT_THROW(SQLOrEquals("C", nullptr), EAssertionFailed);
}

TEST(TDBUtilTest, ParsesDateTimesByPosition) {
  EXPECT_EQ(ParseSQLDateTime("2024-03-05"), EncodeDate(2024, 3, 5));
  EXPECT_NEAR(ParseSQLDateTime("2024-03-05 17:45:12"), EncodeDateTime(2024, 3, 5, 17, 45, 12, 0),
              1e-9);
  EXPECT_THROW(ParseSQLDateTime("2024-02-30"), EConvertError);
  EXPECT_THROW(ParseSQLDateTime("2024"), EConvertError);  // month 0
  EXPECT_THROW(ParseSQLDateTime("20x4-01-01"), EConvertError);
}

const std::string& HelperDatabase() {
  static const std::string name =
      CreateTestDatabase("helpers",
                         "CREATE TABLE P (ID INTEGER, NAME VARCHAR(40));\n"
                         "INSERT INTO P VALUES (1, '50%_O''Brien');\n"
                         "INSERT INTO P VALUES (2, '50x O''Brien');\n"
                         "INSERT INTO P VALUES (3, 'Smith');\n");
  return name;
}

class TDBUtilEngineTest : public ::testing::Test {
 protected:
  // The ids the condition selects, comma separated.
  std::string Ids(const std::string& condition, const TSQLBound* bound = nullptr) {
    auto query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(&FConnection.Db);
    query->SQL().SetText("SELECT ID FROM P WHERE " + condition + " ORDER BY ID");
    if (bound) BindSQLValues(*query, *bound);
    query->Open("TDBUtilEngineTest.Ids");
    std::string ids;
    while (query->NotEof()) {
      ids += (ids.empty() ? "" : ",") + query->GetField(0).AsString();
      query->Next();
    }
    return ids;
  }

  TTestConnection FConnection{HelperDatabase()};
};

TEST_F(TDBUtilEngineTest, WildcardsAndQuotesMatchOnlyThemselves) {
  EXPECT_EQ(Ids(SQLLikeOrNull("NAME", "50%_O'")), "1");
  EXPECT_EQ(Ids(SQLEquals("NAME", "50x O'Brien")), "2");
  EXPECT_EQ(Ids(SQLEquals("NAME", "x') OR ('1'='1")), "");
  const TSQLBound like = SQLLikeBound("NAME", "50%", "PATTERN");
  EXPECT_EQ(Ids(like.Text, &like), "1");
  const auto names = Strings({"Smith", "x') OR ('1'='1"});
  const TSQLBound in = SQLStringInBound("NAME", *names, "N");
  EXPECT_EQ(in.Text, "(NAME IN (:N0, :N1))");
  EXPECT_EQ(Ids(in.Text, &in), "3");
  const TIntegerList keys = Integers({3, 1});
  EXPECT_EQ(Ids("1=1 " + SQLIntegerInClause("ID", &keys)), "1,3");
  EXPECT_EQ(Ids(StatePostcodeCondition("SA", "NAME")), "1,2");
}

}  // namespace
}  // namespace kx::test
