// PIT listings to HL7 batches: every batch is parsed again by python3-hl7,
// and the listing is made from HL7 by the PIT writer so that the way back is
// checked against the way there.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hl7/HL72PIT.h"
#include "hl7/PITToHL7.h"
#include "support/Process.h"

namespace kx {
namespace {

// One batch as python3-hl7 reads it: the file and batch headers, and per
// message its segment names and every field "SEG-n" of its segments (the
// first segment of that name) as received.
struct TParsedBatch {
  std::string FileHeader, BatchHeader, BatchTrailer, FileTrailer;
  std::vector<std::string> SegmentNames;  // "MSH PID ..." per message
  std::vector<std::map<std::string, std::string>> Fields;
};

TParsedBatch ParseWithPython(const std::string& HL7) {
  static const char* Reader =
      "import sys, hl7\n"
      "f = hl7.parse_file(sys.stdin.read())\n"
      "print('F', str(f.header), sep='\\t')\n"
      "b = f[0]\n"
      "print('B', str(b.header), sep='\\t')\n"
      "for m in b:\n"
      "    print('M', ' '.join(str(s[0]) for s in m), sep='\\t')\n"
      "    seen = set()\n"
      "    for s in m:\n"
      "        name = str(s[0])\n"
      "        if name in seen: continue\n"
      "        seen.add(name)\n"
      "        for n in range(1, len(s)):\n"
      "            print('V', '%s-%d' % (name, n), "
      "str(s[n]).replace('\\r', '<CR>'), sep='\\t')\n"
      "print('T', str(b.trailer), sep='\\t')\n"
      "print('E', str(f.trailer), sep='\\t')\n";
  test::TProcessOptions options;
  options.Input = HL7;
  const std::string output = test::CheckedOutput({test::Python3(), "-c", Reader}, options);
  TParsedBatch batch;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = output.substr(start, end - start);
    const std::string kind = line.substr(0, 1);
    const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    if (kind == "F") batch.FileHeader = rest;
    if (kind == "B") batch.BatchHeader = rest;
    if (kind == "T") batch.BatchTrailer = rest;
    if (kind == "E") batch.FileTrailer = rest;
    if (kind == "M") {
      batch.SegmentNames.push_back(rest);
      batch.Fields.emplace_back();
    }
    if (kind == "V" && !batch.Fields.empty()) {
      const std::size_t tab = rest.find('\t');
      batch.Fields.back()[rest.substr(0, tab)] = rest.substr(tab + 1);
    }
  }
  return batch;
}

std::string Message(const std::string& ID, const std::string& Test, const std::string& Flag) {
  return "MSH|^~\\&|LAB|LABFAC|||20200201||ORU^R01|" + ID + "|P|2.3.1\r" + "PID|1||R" + ID +
         "^^^^SR~2950123481^^^AUSHIC^MC||Alpha^Anne^B||19800115|F|||" +
         "1 High St^^Brisbane^QLD^4000||^PRN^PH^^^07^33334444\r" +
         "PV1|1|O|||||||0212346J^Smith^John^^^Dr\r" + "OBR|1||LAB" + ID + "|^" + Test +
         "|||20200131080000||||||||&Blood|0212346J^Jones^Peter^^^Dr||||LN=L" + ID +
         "||202002011000|||F||^^^^^S\r" + "OBX|1|NM|718-7^Haemoglobin^LN||155|g/L|120-160|" + Flag +
         "|||F\r";
}

std::string Listing(const std::vector<std::string>& Messages) {
  std::string text = "FHS|^~\\&|LAB|LABFAC|||20200203093000||x.hl7||0003\rBHS|^~\\&|LAB\r";
  for (const auto& m : Messages) text += m;
  text += "BTS|" + std::to_string(Messages.size()) + "\rFTS|1\r";
  std::string name, pit;
  HL72PITIntf("Sunrise Pathology", -1)->ConvertMessage(text, name, pit, nullptr);
  return pit;
}

TEST(PITToHL7, ThreeReportsGiveABatchOfThreeResultMessages) {
  const std::string pit =
      Listing({Message("1", "Full blood count", "N"), Message("2", "histopathology", "N"),
               Message("3", "Full blood count", "H")});
  TPITtoHL7 converter;
  TPITToHL7Options options;
  options.SectionID = "HM";
  options.PITValueMode = 0;
  const TParsedBatch batch = ParseWithPython(converter.Convert(pit, options));
  EXPECT_TRUE(batch.FileHeader.starts_with("FHS|")) << batch.FileHeader;
  EXPECT_NE(batch.FileHeader.find("|3.ORU"), std::string::npos) << batch.FileHeader;
  EXPECT_TRUE(batch.BatchHeader.find("BHS") != std::string::npos);
  EXPECT_EQ(batch.BatchTrailer, "BTS|3");
  EXPECT_EQ(batch.FileTrailer, "FTS|1");
  ASSERT_EQ(batch.SegmentNames.size(), 3u);
  for (const auto& names : batch.SegmentNames) EXPECT_EQ(names, "MSH PID PV1 OBR OBX");

  // The way back keeps what the listing carries.
  const auto& first = batch.Fields[0];
  EXPECT_EQ(first.at("MSH-4"), "Sunrise Pathology");
  EXPECT_EQ(first.at("MSH-9"), "ORU^R01");
  EXPECT_EQ(first.at("PID-5"), "Alpha^Anne");
  EXPECT_EQ(first.at("PID-7"), "19800115");
  EXPECT_EQ(first.at("PID-3"), "2950123481^^^AUSHIC^MC~R1^^^^SR");
  EXPECT_EQ(first.at("PID-11"), "1 HIGH ST^^BRISBANE^QLD^4000^^H");  // the state survives
  EXPECT_EQ(first.at("PID-13"), "^PRN^PH^^^^07 33334444");
  EXPECT_EQ(first.at("PV1-9"), "0212346J^SMITH^JOHN^^^Dr");
  EXPECT_EQ(first.at("OBR-4"), "^Full blood count");
  EXPECT_EQ(first.at("OBR-24"), "HM");
  EXPECT_EQ(first.at("OBR-20"), "LN=LAB1");  // line 111 carries OBR-3
  EXPECT_TRUE(first.at("OBR-22").starts_with("202002011000")) << first.at("OBR-22");
  EXPECT_TRUE(first.at("OBR-7").starts_with("202001310800")) << first.at("OBR-7");
  EXPECT_EQ(first.at("OBR-15"), "&Blood");
  EXPECT_EQ(first.at("OBX-2"), "FT");
  EXPECT_NE(first.at("OBX-5").find("Haemoglobin"), std::string::npos);

  // "histopathology" in any case is the LOINC histopathology report in "SP".
  EXPECT_EQ(batch.Fields[1].at("OBR-4"), "22036-8^Histopathology^LN");
  EXPECT_EQ(batch.Fields[1].at("OBR-24"), "SP");

  // The tree's own reader takes the batch back to a listing of three.
  std::string name, again;
  HL72PITIntf("Sunrise Pathology", -1)
      ->ConvertMessage(converter.Convert(pit, options), name, again, nullptr);
  EXPECT_EQ(name, "3.PIT");
  EXPECT_EQ(again.find("100 Start Patient"), pit.find("100 Start Patient"));

  // The normal indicator becomes the abnormal flag.
  EXPECT_EQ(batch.Fields[0].at("OBX-8"), "N");
  EXPECT_EQ(batch.Fields[2].at("OBX-8"), "A");
}

TEST(PITToHL7, WholeReportBlockAsTheValue) {
  const std::string pit = Listing({Message("1", "Full blood count", "N")});
  TPITtoHL7 converter;
  const TParsedBatch batch = ParseWithPython(converter.Convert(pit, {}));
  ASSERT_EQ(batch.Fields.size(), 1u);
  const auto& fields = batch.Fields[0];
  EXPECT_EQ(fields.at("OBX-3"), "^^PIT");
  const std::string& value = fields.at("OBX-5");
  EXPECT_TRUE(value.starts_with("100 Start Patient  :      Alpha,Anne")) << value;
  EXPECT_NE(value.find("\\.br\\299   \\.br\\"), std::string::npos) << value;
  EXPECT_EQ(value.find("390 End"), std::string::npos) << value;
  // The filler order number is made up when the laboratory reference is not
  // trusted, and is the reference when it is.
  EXPECT_NE(fields.at("OBR-3"), "LAB1");
  TPITToHL7Options trusted;
  trusted.TrustLabReference = true;
  EXPECT_EQ(ParseWithPython(converter.Convert(pit, trusted)).Fields.at(0).at("OBR-3"), "LAB1");
}

}  // namespace
}  // namespace kx
