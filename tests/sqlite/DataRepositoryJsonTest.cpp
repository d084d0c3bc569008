#include <gtest/gtest.h>

#include "json/JSONIntf.h"
#include "json/JSONText.h"
#include "sqlite/DataRepositoryJson.h"

namespace kx {
namespace {

TDataRepositoryRDF NameAndBorn() {
  TDataRepositoryRDF rdf;
  rdf.AddColumn("Name", TDataRepositoryKind::String);
  rdf.AddColumn("Born", TDataRepositoryKind::Date);
  return rdf;
}

TEST(DataRepositoryJsonTest, ColumnsAndRowsShareTheirColumnNumbers) {
  const TDataRepositoryRDF rdf = NameAndBorn();
  EXPECT_EQ(DataRepositoryColumnsJSON(rdf)->AsCompactJSON(),
            "[{\"identifier\":\"dataKey\",\"name\":\"dataKey\",\"dataType\":\"integer\","
            "\"visible\":false},{\"identifier\":\"column:0\",\"name\":\"Name\",\"visible\":true,"
            "\"dataType\":\"string\"},{\"identifier\":\"column:1\",\"name\":\"Born\","
            "\"visible\":true,\"dataType\":\"date\"}]");
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(5);
  row.AddData("Smith");
  row.AddData("202401021530");
  const IJSONObjectPtr json = DataRepositoryRowJSON(42, row, rdf);
  EXPECT_EQ(json->GetInteger("rowID"), 42);
  EXPECT_EQ(json->GetString("column:0"), "Smith");
  EXPECT_DOUBLE_EQ(json->GetDateTime("column:1"), EncodeDateTime(2024, 1, 2, 15, 30, 0, 0));
  row.SetData(1, "not a date");
  EXPECT_EQ(DataRepositoryRowJSON(42, row, rdf)->GetString("column:1"), "");
}

TEST(DataRepositoryJsonTest, RowFromJsonWritesDatesAsHL7AndRefusesUnknownColumns) {
  const TDataRepositoryRDF rdf = NameAndBorn();
  const double when = EncodeDateTime(2024, 1, 2, 15, 30, 0, 0);
  auto parse = [](const std::string& text) {
    return JSONTextFromString(text)->GetRoot()->ReadObject();
  };
  const TDataRepositoryRDT row = DataRepositoryRowFromJSON(
      parse("{\"dataKey\":1,\"column:1\":" + std::to_string(when) + ",\"column:0\":\"a|b\"}"), rdf,
      77);
  EXPECT_EQ(row.AsText(), "RDT|77||a\\F\\b|202401021530");
  EXPECT_EQ(DataRepositoryRowFromJSON(parse("{\"column:1\":\"\"}"), rdf, 1).AsText(), "RDT|1|||");
  for (const char* bad : {"{\"column:x\":\"a\"}", "{\"column:2\":\"a\"}", "{\"name\":\"a\"}",
                          "{\"column:-1\":\"a\"}"})
    EXPECT_THROW(DataRepositoryRowFromJSON(parse(bad), rdf, 1), EConvertError) << bad;
}

}  // namespace
}  // namespace kx
