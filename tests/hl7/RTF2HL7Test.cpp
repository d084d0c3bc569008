// RTF reports to FT report text: paragraph layout (bold, empty runs, the
// header marker, alignment, tabs, squeezing), tables (fitting, cell breaks,
// the XHTML export checked by xmllint), fields, properties, hidden segments
// and the data tables with the editing model's content they produce.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "HL7Oracle.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/RTF2HL7.h"
#include "hl7/RTFDataTables.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {
namespace {

using namespace rtf_read;

std::string Convert(const std::string& rtf, bool wrap = false) {
  std::string text;
  RTFToHL7FT(rtf, wrap, text);
  return text;
}

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// "\trowd" rows of cells, each cell ended by "\cell" and the row by "\row".
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::string rtf;
  for (const auto& row : rows) {
    rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000 ";
    for (const auto& cell : row) rtf += "\\intbl " + cell + "\\cell ";
    rtf += "\\row ";
  }
  return rtf;
}

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\r\n") {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t at = text.find(end, start);
    if (at == std::string::npos) at = text.size();
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  return lines;
}

TEST(RTF2HL7, ParagraphLayout) {
  const std::string longWords = std::string(40, 'x') + "  " + std::string(44, 'y');
  std::string unwrappable;
  for (int i = 0; i < 50; ++i) unwrappable += "w ";
  const struct {
    const char* Name;
    std::string RTF;
    bool Wrap;
    std::string Expected;
  } cases[] = {
      {"no paragraph mark gives one paragraph", "{\\rtf1 Plain text}", false, "Plain text\r\n"},
      {"bold is highlighted", "{\\rtf1 A \\b B\\b0  C}", false,
       "A \x02"
       "B\x03 C\r\n"},
      {"bold inside bold opens once", "{\\rtf1 \\b A{\\b B}\\b0 C}", false,
       "\x02"
       "AB\x03"
       "C\r\n"},
      {"bold ends with its group", "{\\rtf1 A \\b B}", false,
       "A \x02"
       "B\x03\r\n"},
      {"bold left on by a cut document is closed", "{\\rtf1 A \\b B", false,
       "A \x02"
       "B\r\n\x03"},
      {"four empty paragraphs become three empty lines", "{\\rtf1 A\\par\\par\\par\\par\\par B}",
       false, "A\r\n\r\n\r\n\r\nB\r\n"},
      {"leading and trailing empty paragraphs go", "{\\rtf1 \\par\\par A\\par\\par}", false,
       "A\r\n"},
      {"the header before //endheader goes", "{\\rtf1 Head\\par //endheader\\par Body}", false,
       "\r\nBody\r\n"},
      {"right aligned reaches the line's end without wrap", "{\\rtf1 \\qr Right}", false,
       Blanks(80) + "Right\r\n"},
      {"centred", "{\\rtf1 \\qc Mid}", false, Blanks(41) + "Mid\r\n"},
      {"tabs without stops every fifth column", "{\\rtf1 a\\tab b\\tab c}", false,
       "a    b    c\r\n"},
      {"a tab past its column adds one blank", "{\\rtf1 abcdefgh\\tab x}", false, "abcdefgh x\r\n"},
      {"a tab past its column gives back blanks after the last tab",
       "{\\rtf1 a\\tab" + Blanks(6) + "bcdefgh\\tab x}", false, "a" + Blanks(6) + "bcdefgh x\r\n"},
      {"a stop in twips scaled to the line", "{\\rtf1\\pard\\tx1600 a\\tab b}", false,
       "a" + Blanks(16) + "b\r\n"},
      {"one blank too long is squeezed", "{\\rtf1 " + longWords + "}", true,
       std::string(40, 'x') + " " + std::string(44, 'y') + "\r\n"},
      {"too long is left whole and spaced", "{\\rtf1 " + unwrappable + "\\par Next}", true,
       unwrappable + "\r\n\r\nNext\r\n"},
      {"a line mark needs no spacing line", "{\\rtf1 " + unwrappable + "\\line Next}", true,
       unwrappable + "\r\nNext\r\n"},
      {"hex escapes and dashes", "{\\rtf1 caf\\'e9 \\endash\\~x}", false, "caf\xC3\xA9 - x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Convert(c.RTF, c.Wrap), c.Expected);
  }
}

TEST(RTF2HL7, TheTextEncodesAsFT) {
  // Bold reaches the FT field as its highlight escapes.
  EXPECT_EQ(EncodeFT(Convert("{\\rtf1 Result: {\\b HIGH}|a&b}")),
            "Result: \\H\\HIGH\\N\\\\F\\a\\T\\b\\.br\\");
}

TEST(RTF2HL7, TablesFillTheLineAndDropHighlights) {
  const std::string rtf =
      "{\\rtf1 {\\b Title}\\par " + Table({{"A", "B"}, {"Cc", "D"}}) + "\\pard After}";
  const auto lines = Lines(Convert(rtf));
  ASSERT_EQ(lines.size(), 6u) << Convert(rtf);
  EXPECT_EQ(lines[0], "Title");  // no markers once a table is present
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "A  B " + Blanks(80));  // every column plus one blank: the line width
  EXPECT_EQ(lines[3], "Cc D " + Blanks(80));
  EXPECT_EQ(lines[4], "");  // the empty row every table ends with
  EXPECT_EQ(lines[5], "After");
}

TEST(RTF2HL7, TableFitting) {
  const struct {
    const char* Name;
    std::vector<int> Natural;
    std::vector<int> Fitted;
  } cases[] = {
      {"columns up to 30 never give way in the first pass", {30, 30, 30}, {30, 30, 30}},
      // 90 in the first pass, then the excess left in the second.
      {"a column above 90 becomes 90", {95}, {83}},
      {"the first column gives way first", {45, 45}, {37, 45}},
      {"a column of 45 loses at most 16", {45, 45, 45}, {29, 29, 29}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRTFTable table(85, TRTFAlignment::Left);
    for (size_t i = 0; i < c.Natural.size(); ++i) {
      table.Output(std::string(static_cast<size_t>(c.Natural[i]), 'x'), TOutputKind::Text);
      table.HandleControl("cell", "");
    }
    auto fitted = table.FittedWidths();
    fitted.pop_back();  // the empty cell the last "\cell" started
    EXPECT_EQ(fitted, c.Fitted);
  }
  // A cell cut at its last break among the last 30 per cent, else hard.
  EXPECT_EQ(RTFCellLine("alpha beta gamma", 12, 0), "alpha beta ");
  EXPECT_EQ(RTFCellLine("alpha beta gamma", 12, 1), "gamma");
  EXPECT_EQ(RTFCellLine("abcdefghijklmnop", 10, 0), "abcdefghij");
  EXPECT_EQ(RTFCellLineCount("abcdefghijklmnop", 10), 2);
  std::string written;
  for (int k = 0; k < RTFCellLineCount("one, two-three. four five six", 9); ++k)
    written += RTFCellLine("one, two-three. four five six", 9, k);
  EXPECT_EQ(written, "one, two-three. four five six");  // nothing lost between the lines
}

TEST(RTF2HL7, TableAlignmentAndHTML) {
  TRTFTable table(85, TRTFAlignment::Left);
  table.Output("Name", TOutputKind::Text);
  table.HandleControl("cell", "");
  table.Output("<1 & 2>", TOutputKind::Text);
  table.SetAlignment(TRTFAlignment::Right);
  table.HandleControl("cell", "");
  table.HandleControl("row", "");
  table.Output(
      "\x02"
      "Bold\x03 \x01",
      TOutputKind::Text);
  table.HandleControl("cell", "");
  std::string text;
  table.WriteTo(text);
  EXPECT_EQ(Lines(text)[0].substr(0, 15), "Name   <1 & 2> ");
  std::string html;
  table.ToHTML(html);
  EXPECT_NE(html.find("<tr class=\"even\"><td>Name</td><td>&lt;1 &amp; 2&gt;</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr class=\"odd\"><td>Bold </td>"), std::string::npos);
  const std::string path = "rtf_table_" + std::to_string(::getpid()) + ".xhtml";
  std::ofstream(path) << html;
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << html;
  std::remove(path.c_str());
}

TEST(RTF2HL7, PropertiesAndHiddenSegments) {
  TRTF2OV converter;
  std::string text;
  converter.Convert(
      "{\\rtf1{\\info{\\title Discharge letter}{\\author Dr Who}}"
      "{\\*\\annotation PID|1||123^^^AUTH}{\\annotation OBR|1|||X}Body}",
      text);
  EXPECT_EQ(text, "Body\r\n");
  EXPECT_EQ(converter.GetProperty("title"), "Discharge letter");
  EXPECT_EQ(converter.GetProperty("author"), "Dr Who");
  EXPECT_EQ(converter.GetProperty("M_PID"), "PID|1||123^^^AUTH");
  EXPECT_EQ(converter.GetProperty("M_OBR"), "OBR|1|||X");
  EXPECT_EQ(converter.GetProperty("M_PV1"), "");
}

std::string MergeField(const std::string& instruction, const std::string& result) {
  return "{\\field{\\*\\fldinst {" + instruction + "}}{\\fldrslt {" + result + "}}}";
}

TEST(RTF2HL7, FieldsFillOnlyTheDraft) {
  TRTF2OV converter;
  std::string text;
  converter.Convert(
      "{\\rtf1 Name: " + MergeField(" MERGEFIELD ENT_FAMILY \\\\* MERGEFORMAT ", "Citizen") + ", " +
          MergeField(" MERGEFIELD ENT_GIVEN ", "Jane") + " born " +
          MergeField(" MERGEFIELD PAT_BORN \\\\@ \"d MMM yyyy\" ", "5 Mar 1970") + " seen " +
          MergeField(" MERGEFIELD SEEN \\\\@ \"d MMM yyyy\" ", "soon") + "}",
      text);
  EXPECT_EQ(text, "Name: Citizen, Jane born 5 Mar 1970 seen soon\r\n");
  ASSERT_EQ(converter.FieldCount(), 4);
  EXPECT_TRUE(converter.HasPatientFields());
  EXPECT_EQ(converter.GetFieldValue("ent_family"), "Citizen");
  EXPECT_EQ(converter.GetFieldValue("PAT_BORN"), "19700305");
  EXPECT_EQ(converter.GetFieldValue("SEEN"), "");  // unreadable: no date, not today's

  auto draft = THL7_Message::Create();
  draft->SetHL7MessageString("MSH|^~\\&|EDIT\rPID|1||55^^^HOSP||Old^Name||19000101\r");
  converter.FillPatient(*draft);
  const std::string message = draft->GetHL7MessageString();
  EXPECT_NE(message.find("\rPID|1||55^^^HOSP||Citizen^Jane||19700305"), std::string::npos)
      << message;
  EXPECT_EQ(test::OracleField(message, "PID", 5, 2), "Jane");

  // A second document lists its own fields only.
  converter.Convert("{\\rtf1 " + MergeField(" MERGEFIELD OTHER ", "x") + "}", text);
  EXPECT_EQ(converter.FieldCount(), 1);
  EXPECT_FALSE(converter.HasPatientFields());
}

TEST(RTF2HL7, DropDownsChooseWithoutAsking) {
  const struct {
    const char* Name;
    std::string FormField;
    std::string Expected;
  } cases[] = {
      {"the chosen entry", "\\fftype2\\ffres1", "Route: Eye Drops"},
      {"no choice takes the first entry", "\\fftype2", "Route: Oral"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(
        Convert("{\\rtf1 Route: {\\field{\\*\\fldinst {FORMDROPDOWN {\\*\\formfield{" +
                c.FormField + "{\\*\\ffname Route}{\\ffl Oral}{\\ffl Eye Drops}}}}}{\\fldrslt }}}"),
        c.Expected + "\r\n");
  }
}

TEST(RTF2HL7, RowOutsideATableIsRefused) {
  EXPECT_THROW(Convert("{\\rtf1 a\\row b}"), EAssertionFailed);
}

// The editing model's part the data tables write to: a real message and the
// medication orders as they arrive.
class TRecordingModel : public IDataTableModel {
 public:
  bool EHREdit = false;
  bool AsOrders = false;
  THL7_MessagePtr Draft = THL7_Message::Create();
  std::vector<TTableMedicationOrder> Orders;
  int Clears = 0;

  TRecordingModel() { Draft->SetHL7MessageString("MSH|^~\\&|EDIT\r"); }
  bool AllowEHREdit() const override { return EHREdit; }
  bool CaptureAsRef() const override { return AsOrders; }
  IHL7Message& Message() override { return *Draft; }
  void ClearMedications() override {
    ++Clears;
    Orders.clear();
  }
  void AddMedication(const TTableMedicationOrder& Order) override { Orders.push_back(Order); }
  // The segments after the MSH.
  std::vector<std::string> Segments() {
    const auto segments = Lines(Draft->GetHL7MessageString(), "\r");
    return std::vector<std::string>(segments.begin() + 1, segments.end());
  }
};

// Captures every special table as the editing model does.
void Capture(TRTF2OV& converter, TRecordingModel& model) {
  int counter = 1;
  for (int n = 0; n < converter.DataTableCount(); ++n) {
    const auto table = converter.GetDataTable(n);
    if (!table->IsSpecial()) continue;
    table->AddTableHeader(model, n, std::to_string(n), counter);
    for (int r = 0; r < table->RowCount(); ++r)
      table->AddTableRow(model, r, std::to_string(n), counter);
  }
}

const std::string kMedications =
    "{\\rtf1 current medications:\\par " +
    Table({{"Drug", "Dose", "Directions"},
           {"Paracetamol 500mg tablet", "1-2 tablets", "qid prn"},
           {"Chloramphenicol Eye Drops", "1/2 drop", "tds"},
           {"Cream Z", "2", "bd"}}) +
    "\\pard Past History\\par " +
    Table({{"Date", "Condition"}, {"12 March 2001", "Asthma"}, {"around 1990", "Fracture"}}) + "}";

TEST(RTF2HL7, DataTablesAsObservations) {
  TRTF2OV converter;
  std::string text;
  converter.Convert(kMedications, text);
  ASSERT_EQ(converter.DataTableCount(), 2);
  const auto meds = converter.GetDataTable(0);
  EXPECT_EQ(meds->GetTitle(), "current medications");
  EXPECT_EQ(meds->RowCount(), 4);
  EXPECT_EQ(meds->ColumnCount(), 2);
  EXPECT_EQ(meds->GetCell(1, 1), "1-2 tablets");
  EXPECT_EQ(meds->GetCell(1, 7), "");
  EXPECT_THROW(meds->GetCell(4, 0), EAssertionFailed);
  EXPECT_EQ(meds->RowText(1), "1-2 tablets\x02 Sig:\x03qid prn");

  TRecordingModel model;
  Capture(converter, model);
  const auto obx = model.Segments();
  ASSERT_EQ(obx.size(), 1u + 4u + 1u + 3u);
  EXPECT_EQ(obx[0], "OBX|1|ST|15431-0^^LN|0|current medications");
  EXPECT_EQ(obx[2],
            "OBX|3|ST|Paracetamol 500mg tablet^Paracetamol 500mg tablet^MD|0|"
            "1-2 tablets\\H\\ Sig:\\N\\qid prn||||||F");
  EXPECT_EQ(obx[5], "OBX|6|ST|8251-1^^LN|1|Past History");
  EXPECT_EQ(test::OracleField(model.Draft->GetHL7MessageString(), "OBX", 5, 0),
            "current medications");
  EXPECT_EQ(obx[7], "OBX|8|ST|11348-0^^LN|1|Asthma||||||F|||20010312");
  EXPECT_EQ(obx[8], "OBX|9|ST|11348-0^^LN|1|Fracture||||||F");  // unreadable date: none
  EXPECT_TRUE(model.Orders.empty());
}

TEST(RTF2HL7, DataTablesAsOrdersAndArchetypes) {
  TRTF2OV converter;
  std::string text;
  converter.Convert(kMedications, text);
  TRecordingModel model;
  model.AsOrders = true;
  model.EHREdit = true;
  Capture(converter, model);
  EXPECT_EQ(model.Clears, 1);
  ASSERT_EQ(model.Orders.size(), 3u);
  const struct {
    const char* Amount;
    const char* Max;
    const char* Units;
    const char* Route;
  } expected[] = {{"1", "2", "tablets", "PO"}, {"0.5", "", "drop", "OP"}, {"2", "", "", "AP"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model.Orders[i].Amount, expected[i].Amount);
    EXPECT_EQ(model.Orders[i].Max, expected[i].Max);
    EXPECT_EQ(model.Orders[i].Units, expected[i].Units);
    EXPECT_EQ(model.Orders[i].Route.Identifier, expected[i].Route);
  }
  EXPECT_EQ(model.Orders[0].Directions, "qid prn");
  EXPECT_EQ(model.Orders[0].GiveCode.CodingSystem, "MD");
  // No header for orders; the history in archetype form: RP, CE, a CE per row.
  const auto obx = model.Segments();
  ASSERT_EQ(obx.size(), 4u);
  EXPECT_EQ(obx[0],
            "OBX|1|RP|60572-5^^LN^ENTRY^^EN 13606|1|CEN-LegacyHistory.v1^Legacy "
            "History&CEN-LegacyHistory.v1&L^TX^Octet-stream||||||F");
  EXPECT_EQ(obx[1],
            "OBX|2|CE|15431-0^^LN^CLUSTER^^EN 13606|1.1|^Patient "
            "History^^at0005^^CEN-LegacyHistory.v1||||||F");
  EXPECT_EQ(obx[2],
            "OBX|3|CE|11348-0^^LN^at0004^^CEN-LegacyHistory.v1|1.1.1.1.1.1|^Asthma||||||F|||"
            "20010312");
}

TEST(RTF2HL7, DataTableTitles) {
  TRTF2OV converter;
  std::string text;
  converter.Convert("{\\rtf1 Notes\\par " + Table({{"a", "b"}}) + Table({{"c", "d"}}) +
                        "\\pard x\\par " + Table({{"e", "f"}}) + "}",
                    text);
  ASSERT_EQ(converter.DataTableCount(), 2);  // rows run on in one table until text comes
  EXPECT_EQ(converter.GetDataTable(0)->GetTitle(), "Notes");
  EXPECT_EQ(converter.GetDataTable(1)->GetTitle(), "x");
  TRecordingModel model;
  int counter = 1;
  const auto other = converter.GetDataTable(0);
  EXPECT_FALSE(other->IsSpecial());
  other->AddTableRow(model, 0, "0", counter);
  EXPECT_TRUE(model.Segments().empty());
  other->AddTableHeader(model, 3, "0", counter);
  ASSERT_EQ(model.Segments().size(), 1u);
  EXPECT_EQ(model.Segments()[0], "OBX|1|ST|8264-4^^LN|0|Notes");

  TRTF2OV adjacent;
  adjacent.Convert("{\\rtf1 Title\\par " + Table({{"a"}}) + "\\pard\\par " + Table({{"b"}}) + "}",
                   text);
  ASSERT_EQ(adjacent.DataTableCount(), 2);
  EXPECT_EQ(adjacent.GetDataTable(1)->GetTitle(), "Table 4");  // paragraphs count too
}

}  // namespace
}  // namespace kx
