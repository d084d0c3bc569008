#include <gtest/gtest.h>

#include "sqlite/RDTAdapter.h"

namespace kx {
namespace {

// A repository row with the data columns given (the key is 1).
TDataRepositoryRDT OrderRow(const std::vector<std::string>& data) {
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(1);
  for (const std::string& value : data) row.AddData(value);
  return row;
}

std::vector<std::string> Data(int columns, std::initializer_list<std::pair<int, std::string>> set) {
  std::vector<std::string> data(static_cast<size_t>(columns));
  for (const auto& [index, value] : set) data[static_cast<size_t>(index)] = value;
  return data;
}

TEST(OrderCodeTest, CodingSystemChoosesTheCodeColumn) {
  struct TCase {
    const char* Label;
    std::vector<std::string> Data;
    bool Found;
    std::string Identifier, System, AlternateIdentifier;
  };
  const TCase cases[] = {
      {"LoincInAnyCase",
       Data(11, {{0, "Glucose"}, {3, "Fasting sample"}, {5, "loinc"}, {10, "2345-7"}}), true,
       "2345-7", "loinc", ""},
      {"EmptySystemIsSnomed", Data(8, {{0, "Glucose"}, {7, "123"}}), true, "123", "", ""},
      {"UnknownSystem", Data(11, {{5, "XYZ"}, {10, "2345-7"}}), false, "", "", ""},
      {"NoCodeInItsColumn", Data(11, {{5, "LN"}}), false, "", "", ""},
      {"TooFewColumns", Data(5, {{0, "Glucose"}}), false, "", "", ""},
      // The code's column lies beyond the row.
      {"CodeColumnBeyondTheRow", Data(7, {{5, ""}, {6, "SCT"}}), false, "", "", ""},
      {"AlternateFound", Data(11, {{5, "LN"}, {6, "SCT"}, {7, "999"}, {10, "2345-7"}}), true,
       "2345-7", "LN", "999"}};
  for (const TCase& c : cases) {
    const auto code = OrderCodeFromRepositoryRow(OrderRow(c.Data));
    ASSERT_EQ(code.has_value(), c.Found) << c.Label;
    if (!code) continue;
    EXPECT_EQ(code->Identifier, c.Identifier) << c.Label;
    EXPECT_EQ(code->NameOfCodingSystem, c.System) << c.Label;
    EXPECT_EQ(code->AlternateIdentifier, c.AlternateIdentifier) << c.Label;
  }
  const auto fasting = OrderCodeFromRepositoryRow(OrderRow(cases[0].Data));
  EXPECT_TRUE(IsFastingOrderCode(*fasting));
  EXPECT_EQ(fasting->Text, "Glucose");
}

std::vector<std::string> Column(const TRDTAdapter& adapter, int column) {
  std::vector<std::string> values;
  for (int i = 0; i < adapter.Count(); ++i) values.push_back(adapter.RDT(i).Column(column));
  return values;
}

TEST(RDTAdapterTest, SortsNumbersNumericallyWithEmptyCellsAsZeroLeftEmpty) {
  TRDTAdapter adapter = TRDTAdapter::FromMessageText(
      "MSH|^~\\&\rRDF|3|Key^ST~DeleteDate^TS~N^NM\rRDT|1||10\rRDT|2||9\rRDT|3||\rPID|1\r");
  ASSERT_EQ(adapter.Count(), 3);
  EXPECT_EQ(adapter.RDF(), "RDF|3|Key^ST~DeleteDate^TS~N^NM");
  adapter.Sort(2, true);
  EXPECT_EQ(Column(adapter, 2), (std::vector<std::string>{"", "9", "10"}));
  adapter.SetDescending(true);
  adapter.SetSortColumn(2);  // the same column: no sort
  EXPECT_EQ(Column(adapter, 2), (std::vector<std::string>{"", "9", "10"}));
  adapter.Sort(2, true);
  EXPECT_EQ(Column(adapter, 2), (std::vector<std::string>{"10", "9", ""}));
}

TEST(RDTAdapterTest, AColumnWithTextSortsAsText) {
  TRDTAdapter adapter = TRDTAdapter::FromMessageText("RDT|1||10\rRDT|2||minus one\rRDT|3||9\r");
  adapter.Sort(2, true);
  EXPECT_EQ(Column(adapter, 2), (std::vector<std::string>{"10", "9", "minus one"}));
}

}  // namespace
}  // namespace kx
