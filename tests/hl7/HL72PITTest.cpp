// HL7 result messages to PIT listings: the listing is read back by the PIT
// reader, so columns and counts are checked by an independent parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hl7/HL72PIT.h"
#include "hl7/PITFile.h"
#include "hl7/PITLineFactory.h"
#include "platform/DateTime.h"

namespace kx {
namespace {

std::string Header(const std::string& FileName, const std::string& FileControlID) {
  return "FHS|^~\\&|LAB|LABFAC|||20200203093000||" + FileName + "||" + FileControlID +
         "\rBHS|^~\\&|LAB|LABFAC\r";
}

std::string Message(const std::string& ID, const std::string& Family, const std::string& Doctor,
                    const std::string& ReportTS, const std::string& OBX) {
  return "MSH|^~\\&|LAB|LABFAC|||20200201||ORU^R01|" + ID + "|P|2.3.1\r" + "PID|1||R" + ID +
         "^^^^SR~2950123456^^^AUSHIC^MC||" + Family +
         "^Anne^B||19800115|F|||1 High St^^Brisbane^QLD^4000||^PRN^PH^^^07^33334444\r" +
         "PV1|1|O|||||||" + Doctor + "^Smith^John^^^Dr\r" + "OBR|1||LAB" + ID +
         "|^Full blood count|||20200131080000||||||||&Blood|" +
         "0212345A^Jones^Peter^^^Dr||||LN=L" + ID + "||" + ReportTS + "\r" + OBX;
}

const std::string kNumericOBX = "OBX|1|NM|718-7^Haemoglobin^LN||155|g/L|120-160|N|||F\r";

std::string Batch(const std::vector<std::string>& Messages, const std::string& FileName = "x.hl7",
                  const std::string& FileControlID = "10003") {
  std::string text = Header(FileName, FileControlID);
  for (const auto& m : Messages) text += m;
  return text + "BTS|" + std::to_string(Messages.size()) + "\rFTS|1\r";
}

void Convert(const std::string& Text, std::string& FileName, std::string& PIT) {
  HL72PITIntf("Sunrise Pathology", -1)->ConvertMessage(Text, FileName, PIT, nullptr);
}

std::vector<std::string> LinesWithCode(const std::string& PIT, const std::string& Code) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < PIT.size()) {
    std::size_t end = PIT.find("\r\n", start);
    if (end == std::string::npos) end = PIT.size();
    if (PIT.compare(start, 3, Code) == 0) lines.push_back(PIT.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(HL72PIT, BatchOfThreeGivesThreeReportsTheReaderAccepts) {
  const std::string text = Batch({Message("1", "Alpha", "0212345A", "202002011000", kNumericOBX),
                                  Message("2", "Beta", "0212345A", "202002030930", kNumericOBX),
                                  Message("3", "Gamma", "", "202002021200", kNumericOBX)});
  std::string name, pit;
  Convert(text, name, pit);
  EXPECT_EQ(name, "x.PIT");
  ASSERT_EQ(LinesWithCode(pit, "021").size(), 3u);
  // The same addressee twice and one without ID: one surgery doctor.
  EXPECT_EQ(LinesWithCode(pit, "010").size(), 1u);

  TPITFile file;
  file.LoadFromText(pit);
  ASSERT_EQ(file.RecordCount(), 3);
  EXPECT_EQ(file.RunNumber(), 3);
  EXPECT_EQ(file.Header().FirstTime, "10:00:00");
  EXPECT_EQ(file.Header().LastTime, "09:30:00");
  EXPECT_EQ(file.Header().LabName, "Sunrise Pathology");
  const std::vector<std::string> families = {"Alpha", "Beta", "Gamma"};
  for (int i = 0; i < 3; ++i) {
    const TPITRecord& r = file.Records(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(r.FamilyName, families[i]);
    EXPECT_EQ(r.YourReference, "R" + std::to_string(i + 1));
    EXPECT_EQ(r.MedicareNumber, "2950123456");
    EXPECT_EQ(r.Address.Postcode, "4000");
    EXPECT_EQ(r.Address.State, "QLD");
    EXPECT_EQ(r.Phone.Number, "07 33334444");
    EXPECT_EQ(r.TestName, "Full blood count");
    EXPECT_EQ(r.Specimen, "Blood");
    EXPECT_EQ(r.NormalIndicator, "Y");
    EXPECT_EQ(r.AgeUnit, "Y");
    EXPECT_EQ(r.AgeNumber, 40);
  }
  EXPECT_EQ(file.Records(0).Addressee.FamilyName, "SMITH");
  EXPECT_EQ(file.Records(2).Addressee.FamilyName, "SMITH");
  EXPECT_EQ(file.Records(0).ReferringDoctor.FamilyName, "JONES");
}

TEST(HL72PIT, FileNamesAndRunNumbersFromTheFileHeader) {
  struct TCase {
    const char* FileName;
    const char* ControlID;
    const char* Expected;
    const char* Run;
  };
  const TCase cases[] = {{"x.hl7", "10003", "x.PIT", "3   "},
                         {"../../x.hl7", "", "x.PIT", "1   "},
                         {"", "7", "1.PIT", "7   "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    std::string name, pit;
    Convert(Batch({Message("1", "Alpha", "0212345A", "202002011000", kNumericOBX)}, c.FileName,
                  c.ControlID),
            name, pit);
    EXPECT_EQ(name, c.Expected);
    ASSERT_EQ(LinesWithCode(pit, "003").size(), 1u);
    EXPECT_EQ(LinesWithCode(pit, "003")[0].substr(23, 4), c.Run);
  }
}

TEST(HL72PIT, AgesInDaysAndYears) {
  struct TCase {
    const char* Birth;
    const char* Age;
  };
  for (const TCase& c : {TCase{"20200112", "D20 "}, TCase{"20181201", "Y1  "}}) {
    std::string msg = Message("1", "Alpha", "0212345A", "202002011000", kNumericOBX);
    msg.replace(msg.find("19800115"), 8, c.Birth);
    std::string name, pit;
    Convert(Batch({msg}), name, pit);
    ASSERT_EQ(LinesWithCode(pit, "104").size(), 1u);
    EXPECT_EQ(LinesWithCode(pit, "104")[0].substr(56, 4), c.Age) << c.Birth;
  }
}

TEST(HL72PIT, RefusedMessages) {
  struct TCase {
    std::string Text, Error;
  };
  std::string noPV1 = Message("1", "Alpha", "0212345A", "202002011000", kNumericOBX);
  noPV1.erase(noPV1.find("PV1|"), noPV1.find("OBR|") - noPV1.find("PV1|"));
  const TCase cases[] = {
      {"MSH|^~\\&|A|B|||20200101||ADT^A08|1|P|2.3.1\rPID|1\r",
       "PIT conversion is not available for ADT messages."},
      {"FHS|^~\\&|A\rPID|1\r", "The message to be converted does not contain an MSH"},
      {Batch({noPV1}), "No PV1 segment to address message"}};
  for (const auto& c : cases) {
    std::string name = "kept", pit = "kept";
    try {
      Convert(c.Text, name, pit);
      ADD_FAILURE() << "accepted: " << c.Error;
    } catch (const EHL72PIT& e) {
      EXPECT_EQ(std::string(e.what()), c.Error);
    }
    EXPECT_TRUE(pit.empty()) << c.Error;
  }
}

TEST(HL72PIT, ResultLinesByValueType) {
  struct TCase {
    const char* Name;
    std::string OBX;
    std::string Expected;  // a result line that must be present
  };
  const TCase cases[] = {
      {"abnormal number coloured", "OBX|1|NM|718-7^Haemoglobin^LN||185|g/L|120-160|H|||F\r",
       "301 ~FG04~Haemoglobin 185 H        g/L (120-160)~FG99~"},
      {"unknown type", "OBX|1|XX|1^Thing^L||abc||||||F\r",
       "301  Alert: Unable to convert data of type XX"},
      {"unreadable time stamp", "OBX|1|TS|1^When^L||notatime||||||F\r", "301 Invalid date"},
      {"structured number", "OBX|1|SN|1^Ratio^L||<^5|||||F\r", "301 Ratio      <5"},
      {"date range", "OBX|1|DR|1^Stay^L||202001020304^202001050607||||||F\r",
       "301 Stay       2.1.2020 03:04 - 5.1.2020 06:07"},
      {"open date range", "OBX|1|DR|1^Stay^L||202001020304||||||F\r",
       "301 Stay       Starting: 2.1.2020 03:04"},
      {"RTF document", "OBX|1|ED|RTF^Report^L||^TEXT^RTF^Base64^e1xydGYxIFJlcG9ydH0=||||||F\r",
       "301 {\\rtf1 Report}"},
      {"other encapsulated data", "OBX|1|ED|1^Scan^L||^IM^JPEG^Base64^AAAA||||||F\r",
       "301 Scan       Could Not Convert Value of type: ED"},
      {"unreadable date range", "OBX|1|DR|1^Stay^L||2020AB^2021||||||F\r",
       "301 Invalid date range"},
      {"reference pointer", "OBX|1|RP|1^Image^L||img/1.jpg^PACS&1.2.3&ISO^IM^JPEG||||||F\r",
       "301 ~SBLD~PACS:img/1.jpg~EBLD~"},
      {"abnormal reference pointer",
       "OBX|1|RP|1^Image^L||img/1.jpg^PACS&1.2.3&ISO^IM^JPEG|||A|||F\r",
       "301 ~FG04~PACS:img/1.jpg~FG99~"},
      {"formatted text keeps its highlights",
       "OBX|1|FT|1^Report^L||Line one\\.br\\Result \\H\\high\\N\\ end||||||F\r",
       "301 Result ~SBLD~high~EBLD~ end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string name, pit;
    Convert(Batch({Message("1", "Alpha", "0212345A", "202002011000", c.OBX)}), name, pit);
    const auto lines = LinesWithCode(pit, "301");
    bool found = false;
    for (const auto& line : lines) found = found || line.starts_with(c.Expected);
    EXPECT_TRUE(found) << pit;
  }
}

TEST(HL72PIT, FormattedTextWrapsAndArchetypeHeadersAreSilent) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += "result" + std::to_string(i) + " ";
  const std::string obx =
      "OBX|1|RP|60572-5^^LN^ENTRY^^EN 13606||CEN-X.v1^Hidden&X&L^TX^Octet-stream||||||F\r"
      "OBX|2|FT|1^Report^L||" +
      words + "\\.br\\second line||||||F\r";
  std::string name, pit;
  Convert(Batch({Message("1", "Alpha", "0212345A", "202002011000", obx)}), name, pit);
  const auto lines = LinesWithCode(pit, "301");
  EXPECT_EQ(pit.find("Hidden"), std::string::npos) << pit;
  std::string text;
  for (const auto& line : lines) {
    EXPECT_LE(line.size(), 4u + 85u) << line;  // wrapped at the FT line width
    text += line.substr(4) + " ";
  }
  EXPECT_NE(text.find("result0 result1"), std::string::npos) << pit;
  EXPECT_NE(text.find("result29"), std::string::npos) << pit;
  EXPECT_NE(pit.find("301 second line"), std::string::npos) << pit;
}

TEST(HL72PIT, PercentagePairsWithTheCountEvenAsTheLastTwoResults) {
  const std::string obx =
      "OBX|1|NM|1^Neutrophils%^L||60|%|40-75||||F\r"
      "OBX|2|NM|2^Neutrophils Count^L||4.2|x10*9/L|2.0-7.5||||F\r";
  std::string name, pit;
  Convert(Batch({Message("1", "Alpha", "0212345A", "202002011000", obx)}), name, pit);
  std::string results;
  for (const auto& line : LinesWithCode(pit, "301")) results += line + "\n";
  EXPECT_NE(results.find("4.2 (60 %)"), std::string::npos) << results;
  EXPECT_EQ(results.find("Neutrophils %"), std::string::npos) << results;
}

TEST(HL72PIT, EmbeddedPITLinesAreCopiedAndBalanced) {
  // The last OBX carries PIT text: only its 301 to 319 lines are taken.
  const std::string obx =
      "OBX|1|FT|PIT^Report^AUSPDI||301 \\R\\EBLD\\R\\stray\\.br\\302 skipped\\.br\\301 "
      "\\R\\SBLD\\R\\Bold line||||||F\r";
  std::string msg = Message("1", "Alpha", "0212345A", "202002011000", obx);
  std::string name, pit;
  Convert(Batch({msg}), name, pit);
  TPITFile file;
  file.LoadFromText(pit);
  ASSERT_EQ(file.RecordCount(), 1);
  const auto& lines = file.Records(0).ResultLines;
  ASSERT_GE(lines.size(), 2u);
  // The stray end of bold is dropped, the open bold closed at the end.
  EXPECT_EQ(lines[0].Text, "stray");
  EXPECT_EQ(lines[1].Text, "~SBLD~Bold line~EBLD~");
}

TEST(HL72PIT, ReportOfTheFirstMessageOnly) {
  const std::string text = Batch({Message("1", "Alpha", "0212345A", "202002011000", kNumericOBX),
                                  Message("2", "Beta", "0212345A", "202002011000", kNumericOBX)});
  std::string report;
  HL72PITIntf("Sunrise Pathology", -1)->ConvertMessageReport(text, report);
  EXPECT_TRUE(report.starts_with("100 Start Patient  :      Alpha,Anne"));
  EXPECT_TRUE(report.ends_with("390 End of Report  :\r\n"));
  EXPECT_EQ(report.find("Beta"), std::string::npos);
}

TEST(PITLineFactory, NormalIndicator) {
  auto obx = [](const char* System, const char* Flag) {
    TPITObservation o;
    o.ValueType = "NM";
    o.Identifier = "x";
    o.System = System;
    o.Flag = Flag;
    return o;
  };
  struct TCase {
    const char* Name;
    std::vector<TPITObservation> Observations;
    const char* Expected;
  };
  const TCase cases[] = {
      {"all normal", {obx("LN", "N"), obx("LN", "N")}, "Y"},
      {"one high", {obx("LN", "N"), obx("LN", "H")}, "N"},
      {"display without flags", {obx("AUSPDI", "")}, ""},
      {"display flagged abnormal", {obx("LN", "N"), obx("AUSPDI", "A")}, "N"},
  };
  for (const auto& c : cases) {
    TPITReportResults report;
    report.Observations = c.Observations;
    EXPECT_EQ(TPITLineFactory::NormalIndicator(report), c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(HL72PIT, LongStringValueWrapsWithinTheLine) {
  std::string words;
  while (words.size() < 200) words += "abnormal cells ";
  const std::string obx = "OBX|1|ST|1^Film^L||" + words + "|mm|1-2|A|||F\r";
  std::string name, pit;
  Convert(Batch({Message("1", "Alpha", "0212345A", "202002011000", obx)}), name, pit);
  std::vector<std::string> valueLines;
  for (const auto& line : LinesWithCode(pit, "301"))
    if (line.find("abnormal") != std::string::npos) valueLines.push_back(line);
  ASSERT_GE(valueLines.size(), 3u);
  EXPECT_NE(valueLines[0].find("mm (1-2)"), std::string::npos) << valueLines[0];
  for (const auto& line : valueLines) {
    std::string text = line.substr(4);
    for (const char* marker : {"~FG04~", "~FG99~"})
      if (const auto at = text.find(marker); at != std::string::npos) text.erase(at, 6);
    EXPECT_LE(text.size(), 76u) << line;
  }
  // Further lines are indented by the name column.
  const std::string indent = "301 ~FG04~" + std::string(10, ' ');
  EXPECT_TRUE(valueLines[1].starts_with(indent) && valueLines[1][indent.size()] != ' ')
      << valueLines[1];
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(HL72PIT, LongLaboratoryNameStaysInItsColumns) {
  const std::string longName(60, 'L');
  std::string name, pit;
  HL72PITIntf(longName, -1)
      ->ConvertMessage(Batch({Message("1", "Alpha", "0212345A", "202002011000", kNumericOBX)}),
                       name, pit, nullptr);
  const std::string header = LinesWithCode(pit, "001").at(0);
  EXPECT_EQ(header.substr(61, 5), "  07 ");  // columns 62 to 66
  EXPECT_EQ(header.substr(66), "01/07/1996");
  TPITFile file;
  file.LoadFromText(pit);
  EXPECT_EQ(file.Header().LabName, std::string(57, 'L'));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(HL72PIT, ReferralsAndResultQueryAnswersConvertLikeResults) {
  for (const std::string type : {"REF^I12", "ORF^R04"}) {
    std::string text;
    for (const char* id : {"1", "2", "3"}) {
      std::string m = Message(id, "Alpha", "0212345A", "202002011000", kNumericOBX);
      m.replace(m.find("ORU^R01"), 7, type);
      text += m;
    }
    std::string name, pit;
    Convert(text, name, pit);
    EXPECT_EQ(name, "1.PIT") << type;  // no file header: the first control ID
    TPITFile file;
    file.LoadFromText(pit);
    EXPECT_EQ(file.RecordCount(), 3) << type;
  }
}

}  // namespace
}  // namespace kx
