// Cumulative result tables: which history orders reach the matrix, when the
// history is asked again, the table in text, FT and PIT, the columns shown,
// and the wrapping of test names. The result matrix and the history request
// are stand-ins behind their interfaces; the messages are real.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hl7/HL72PIT.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7SeriesToText.h"
#include "hl7/PITFile.h"
#include "hl7/SpecificFormatting.h"

namespace kx {
namespace {

// A matrix whose rows the test lays down; it records the groups handed in.
class TMatrixDouble : public IResultMatrix {
 public:
  std::vector<TDisplayRow> Table;
  int Columns = 0;
  bool Newest = true;
  std::vector<std::pair<int, std::string>> Added;  // number, OBR-3 of the group
  int Clears = 0;

  void Clear() override { ++Clears; }
  void SetLayout(bool, bool, uint8_t) override {}
  void AddResultGroup(const TSeriesResultGroup& Group, int Number,
                      const TCumulativeValues&) override {
    Group.Message->SetSegmentIndex(Group.OBR);
    Group.Message->SetHL7Field(3);
    Group.Message->SetHL7RepeatNo(0);
    Group.Message->SetHL7Component(0);
    Group.Message->SetHL7SubComponent(0);
    Added.emplace_back(Number, Group.Message->GetValue());
  }
  void SetNewestFirst(bool Value) override { Newest = Value; }
  bool NewestFirst() const override { return Newest; }
  int ColumnCount() const override { return Columns; }
  std::vector<TDisplayRow>& Rows() override { return Table; }
};

class THistoryDouble : public IHistoryQuery {
 public:
  std::string Answer;
  bool Succeeds = true;
  int Calls = 0;
  bool Retrieve(const TCumulativeValues&, IHL7Message&, int, std::string& answer) override {
    ++Calls;
    answer = Answer;
    return Succeeds;
  }
};

std::string History(const std::vector<std::string>& fillers) {
  std::string text = "MSH|^~\\&|LAB|LABFAC|||20200201||ORF^R04|1|P|2.3.1\rPID|1||123^^^AUTH\r";
  for (const auto& f : fillers)
    text += "OBR|1||" + f + "|718-7^Hb^LN\rOBX|1|NM|718-7^Hb^LN||150|g/L|120-160|N\r";
  return text;
}

TDisplayRow Row(const std::string& code, const std::string& name,
                const std::vector<TDisplayCell>& cells, bool first = false) {
  TDisplayRow row;
  row.RowCode = code;
  row.TestName = name;
  row.Cells = cells;
  row.FirstInLOINCGroup = first;
  return row;
}

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

struct TFixture {
  std::shared_ptr<TMatrixDouble> Matrix = std::make_shared<TMatrixDouble>();
  std::shared_ptr<THistoryDouble> Query = std::make_shared<THistoryDouble>();
  THL7SeriesFormatter Formatter{Matrix, Query};
  THL7_MessagePtr Current = THL7_Message::Create();
  std::vector<TSeriesResultGroup> Groups;

  explicit TFixture(const std::string& currentFiller = "F2") {
    Current->SetHL7MessageString(
        "MSH|^~\\&|LAB|LABFAC|||20200301||ORU^R01|9|P|2.3.1\rPID|1||123^^^AUTH\rOBR|1||" +
        currentFiller + "|718-7^Hb^LN\rOBX|1|NM|718-7^Hb^LN||170|g/L|120-160|H\r");
    Groups = SeriesResultGroups(*Current);
    Matrix->Columns = 2;
    Matrix->Table = {Row("DATE", "Date", {{"01/02/20"}, {"03/04/20"}}),
                     Row("LABNUM", "Lab No", {{"L1"}, {"L2"}}),
                     Row("718-7", "Haemoglobin", {{"155"}, {"170", true}}, true),
                     Row("2345-7", "Glucose", {{""}, {" "}})};
    Matrix->Table[2].Units = "g/L";
    Matrix->Table[2].Range = "120-160";
  }
};

TEST(HL7SeriesFormatter, HistoryOrdersReachTheMatrixOnce) {
  const struct {
    const char* Name;
    std::vector<std::string> History;
    std::vector<std::pair<int, std::string>> Added;
    bool Rendered;
  } cases[] = {
      {"the current order is skipped in the history",
       {"F1", "F2", "F3"},
       {{0, "F2"}, {0, "F1"}, {2, "F3"}},
       true},
      {"a history of one order still makes a table", {"F1"}, {{0, "F2"}, {0, "F1"}}, true},
      {"a history of the current order alone makes none", {"F2"}, {{0, "F2"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    f.Query->Answer = History(c.History);
    ASSERT_EQ(f.Groups.size(), 1u);
    TTextLineBuilder text;
    f.Formatter.FormatResultGroup(f.Groups[0], text);
    EXPECT_EQ(f.Matrix->Added, c.Added);
    EXPECT_EQ(!text.Text().empty(), c.Rendered);
  }
}

TEST(HL7SeriesFormatter, TheSameGroupRendersWithoutAskingAgain) {
  TFixture f;
  f.Query->Answer = History({"F1"});
  TTextLineBuilder first, second;
  f.Formatter.FormatResultGroup(f.Groups[0], first);
  f.Formatter.FormatResultGroup(f.Groups[0], second);
  EXPECT_EQ(f.Query->Calls, 1);
  EXPECT_EQ(second.Text(), first.Text());
  // The same order in another object is the same group.
  const TSeriesResultGroup copy = f.Groups[0];
  TTextLineBuilder third;
  f.Formatter.FormatResultGroup(copy, third);
  EXPECT_EQ(f.Query->Calls, 1);
  // Another order of the patient asks again.
  auto next = THL7_Message::Create();
  next->SetHL7MessageString(f.Current->GetHL7MessageString() +
                            "OBR|2||F3|2345-7^Glucose^LN\rOBX|1|NM|2345-7^Glucose^LN||5.5\r");
  TTextLineBuilder fourth;
  f.Formatter.FormatResultGroup(SeriesResultGroups(*next)[1], fourth);
  EXPECT_EQ(f.Query->Calls, 2);

  TFixture failed;
  failed.Query->Succeeds = false;
  TTextLineBuilder none;
  failed.Formatter.FormatResultGroup(failed.Groups[0], none);
  EXPECT_EQ(none.Text(), "");
  EXPECT_EQ(failed.Formatter.HistoryText(), "");
}

TEST(HL7SeriesFormatter, TableInEachDialect) {
  TFixture f;
  f.Query->Answer = History({"F1"});
  TTextLineBuilder text;
  f.Formatter.FormatResultGroup(f.Groups[0], text);
  // Name 11 + 2; results 8 + 2; units at least 5 + 2; range at least 10 + 2.
  const std::string expected =
      "\r\nCumulative results\r\n\r\n" + Padded("Date", 13) + Padded("01/02/20", 10) +
      Padded("03/04/20", 10) + Padded("", 7) + Padded("", 12) + "\r\n" +
      // Lab numbers hidden: the name and the units cell only.
      Padded("Lab No", 13) + Padded("", 7) + "\r\n" + Padded("Haemoglobin", 13) +
      Padded("155", 10) + Padded("170", 10) + Padded("g/L", 7) + Padded("120-160", 12) + "\r\n";
  EXPECT_EQ(text.Text(), expected);  // the glucose row shows nothing and is left out

  TFTLineBuilder ft;
  f.Formatter.FormatResultGroup(f.Groups[0], ft);
  EXPECT_NE(ft.Text().find("155       \x02"
                           "170       \x03g/L"),
            std::string::npos);

  TPITLineBuilder pit;
  f.Formatter.FormatResultGroup(f.Groups[0], pit);
  EXPECT_NE(pit.Text().find("301 ~FG01~Cumulative results~FG99~\r\n"), std::string::npos);
  EXPECT_NE(pit.Text().find("~FG04~170       ~FG99~g/L"), std::string::npos);
  size_t start = 0;
  while (start < pit.Text().size()) {
    EXPECT_EQ(pit.Text().compare(start, 4, "301 "), 0) << pit.Text().substr(start, 30);
    start = pit.Text().find("\r\n", start) + 2;
  }
}

TEST(HL7SeriesFormatter, ShownColumns) {
  const struct {
    const char* Name;
    bool NewestFirst;
    std::string Row;
  } cases[] = {
      {"newest first shows the first columns", true, "Haemoglobin  155"},
      {"oldest first shows the last columns", false, "Haemoglobin  170"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    f.Query->Answer = History({"F1"});
    const auto view = NewCumulativeSpecification();
    view->Values().MaxColumns = 1;
    view->Values().NewestFirst = c.NewestFirst;
    view->Values().HideUnits = view->Values().HideReferenceRange = true;
    // A value only in the second column.
    f.Matrix->Table.push_back(Row("1234-5", "Late", {{""}, {"9"}}));
    f.Formatter.SetCumulativeView(view);
    TTextLineBuilder text;
    f.Formatter.FormatResultGroup(f.Groups[0], text);
    EXPECT_NE(text.Text().find(c.Row), std::string::npos) << text.Text();
    EXPECT_EQ(text.Text().find("Late") != std::string::npos, !c.NewestFirst) << text.Text();
  }
}

TEST(HL7SeriesFormatter, LongTestNamesWrap) {
  const struct {
    const char* Name;
    std::string TestName;
    std::vector<std::string> Names;
  } cases[] = {
      {"at the last blank", "Alanine aminotransferase", {"Alanine", " aminotransferase"}},
      {"without a break, cut with a hyphen",
       "Abcdefghijklmnopqrstuvwxyz",
       {"Abcdefghijklmnopqr-", " stuvwxyz"}},
      {"twice: the older continuation moves in",
       "Serum alkaline phosphatase isoenzymes",
       {"Serum alkaline", " phosphatase", "  isoenzymes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    f.Query->Answer = History({"F1"});
    f.Matrix->Columns = 1;
    f.Matrix->Table = {Row("DATE", "A long heading that never wraps", {{"01/02/20"}}),
                       Row("718-7", c.TestName, {{"12345"}}, true),
                       Row("2345-7", "Glucose", {{"5.5"}})};
    const auto view = NewCumulativeSpecification();
    view->Values().MaxLineWidth = 30;  // room for the name: 30 - (8 + 2)
    view->Values().HideUnits = view->Values().HideReferenceRange = true;
    f.Formatter.SetCumulativeView(view);
    TTextLineBuilder text;
    f.Formatter.FormatResultGroup(f.Groups[0], text);
    std::vector<std::string> names;
    for (size_t i = 1; i < f.Matrix->Table.size() - 1; ++i)
      names.push_back(f.Matrix->Table[i].TestName);
    EXPECT_EQ(names, c.Names);
    EXPECT_EQ(f.Matrix->Table[0].TestName, "A long heading that never wraps");
    EXPECT_EQ(f.Formatter.ColumnWidths()[0], 20);
  }
  // A name that needs more than ten passes is refused.
  TFixture f;
  f.Query->Answer = History({"F1"});
  f.Matrix->Columns = 1;
  f.Matrix->Table = {Row("718-7", "a b c d e f g h i j k l m", {{"12345"}}, true)};
  const auto view = NewCumulativeSpecification();
  view->Values().MaxLineWidth = 8;
  view->Values().HideUnits = view->Values().HideReferenceRange = true;
  f.Formatter.SetCumulativeView(view);
  TTextLineBuilder text;
  EXPECT_THROW(f.Formatter.FormatResultGroup(f.Groups[0], text), ESeriesFormatter);
}

std::string ResultMessage(const std::string& id) {
  return "MSH|^~\\&|LAB|LABFAC|||20200301||ORU^R01|" + id +
         "|P|2.3.1\rPID|1||123^^^AUTH||Citizen^Jane||19700305|F\rPV1|1|O|||||||0212345A^Smith^John"
         "\rOBR|1||F2|718-7^Hb^LN|||20200301080000||||||||||||||202003011000\r"
         "OBX|1|NM|718-7^Hb^LN||170|g/L|120-160|H|||F\r";
}

TEST(HL7SeriesFormatter, PITListingsCarryTheCumulativeSection) {
  const struct {
    const char* Name;
    std::vector<std::string> Codes;
    std::optional<std::vector<std::string>> ReportCodes;
    int Messages;
    bool Section;
  } cases[] = {
      {"a single result message with codes", {"718-7"}, std::nullopt, 1, true},
      {"restricted to this report", {"718-7"}, std::vector<std::string>{"718-7"}, 1, true},
      {"restricted to other reports", {"718-7"}, std::vector<std::string>{"2345-7"}, 1, false},
      {"no test codes", {}, std::nullopt, 1, false},
      {"a batch of two", {"718-7"}, std::nullopt, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    f.Query->Answer = History({"F1"});
    const auto view = NewCumulativeSpecification();
    view->Values().Codes = c.Codes;
    view->Values().ReportCodes = c.ReportCodes;
    const auto toPIT = HL72PITIntf("Sunrise Pathology", -1);
    toPIT->SetSeriesFormatter(std::make_shared<THL7SeriesFormatter>(f.Matrix, f.Query));
    std::string text;
    for (int m = 0; m < c.Messages; ++m) text += ResultMessage(std::to_string(m + 1));
    std::string name, pit;
    toPIT->ConvertMessage(text, name, pit, NewPITSettingsWithCumulativeView(view));
    EXPECT_EQ(pit.find("301 ~FG01~Cumulative results~FG99~\r\n") != std::string::npos, c.Section)
        << pit;
    EXPECT_EQ(pit.find("~FG04~170") != std::string::npos, c.Section) << pit;
    TPITFile file;
    file.LoadFromText(pit);  // the section keeps the listing readable
    EXPECT_EQ(file.RecordCount(), c.Messages);
  }
}

}  // namespace
}  // namespace kx
