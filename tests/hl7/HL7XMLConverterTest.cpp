// The HL7 XML codec: every message of the project's and the shared corpus goes
// to XML (well-formed for xmllint) and back byte for byte; the element layout
// follows the v2 XML rules; hostile or malformed XML is refused with a clear
// error and never expands entities or reads outside files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7XMLConverter.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

std::string ToXML(const std::string& hl7) {
  std::string xml;
  GetHL7XMLConverter()->HL7ToXML(hl7, xml);
  return xml;
}

std::string ToHL7(const std::string& xml) {
  std::string hl7;
  GetHL7XMLConverter()->XMLToHL7(xml, hl7);
  return hl7;
}

// The canonical text of a message: what the string-level message writes.
std::string Canonical(const std::string& wire) {
  auto m = THL7_Message::Create();
  m->SetReadDelimitors(true);
  m->SetHL7MessageRawString(wire, nullptr);
  return m->GetHL7MessageString();
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(KX_TEST_DATA_DIR) / "hl7"))
    if (entry.path().extension() == ".hl7") files.push_back(entry.path());
  const fs::path shared = fs::path(KX_SHARED_DIR) / "hl7-corpus";
  for (const char* folder : {"messages", "batches", "responses"})
    for (const auto& entry : fs::directory_iterator(shared / folder))
      if (entry.path().extension() == ".hl7") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(HL7XMLConverter, CorpusRoundTripsByteForByteThroughWellFormedXML) {
  const auto files = CorpusFiles();
  ASSERT_GE(files.size(), 100u);
  test::TTempFolder folder;
  std::vector<std::string> lint = {"xmllint", "--noout", "--nonet"};
  int converted = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::string canonical;
    try {
      canonical = Canonical(test::ReadFileBytes(file.string()));
    } catch (const EHL7ParserException&) {
      continue;  // refused by the codec itself (its own tests say which)
    }
    const std::string xml = ToXML(canonical);
    EXPECT_EQ(ToHL7(xml), canonical);
    const std::string xmlFile = folder.File(std::to_string(converted++) + ".xml");
    std::ofstream(xmlFile, std::ios::binary) << xml;
    lint.push_back(xmlFile);
  }
  EXPECT_GT(converted, 100);
  const auto result = test::RunProcess(lint, {.MergeErrors = true});
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
}

// How values map onto elements: the delimiters of the message never show in
// the XML, other escapes become escape elements, and only the last empty item
// of a level is written.
struct TLayoutCase {
  const char* Name;
  const char* Segment;   // after the standard MSH
  const char* Expected;  // the segment's element as written
};

const char* const kMSH = "MSH|^~\\&|LAB||||20200101||ORU^R01|1|P|2.4\r";

const TLayoutCase kLayoutCases[] = {
    {"fields, components, sub-components", "PID|1||123^^^A&B&C",
     "<PID><PID.1>1</PID.1><PID.3><PID.3.1>123</PID.3.1><PID.3.4><PID.3.4.1>A</PID.3.4.1>"
     "<PID.3.4.2>B</PID.3.4.2><PID.3.4.3>C</PID.3.4.3></PID.3.4></PID.3></PID>"},
    {"repetitions keep their empty members", "PID|||a~~b",
     "<PID><PID.3>a</PID.3><PID.3/><PID.3>b</PID.3></PID>"},
    {"sub-components without components", "OBX|1||4.50&5.90",
     "<OBX.3><OBX.3.1><OBX.3.1.1>4.50</OBX.3.1.1><OBX.3.1.2>5.90</OBX.3.1.2></OBX.3.1></OBX.3>"},
    {"trailing empty items are kept", "PID|1^^||",
     "<PID><PID.1><PID.1.1>1</PID.1.1><PID.1.3/></PID.1><PID.3/></PID>"},
    {"delimiter escapes become characters", "NTE|1||a\\F\\b\\S\\c\\T\\d\\R\\e\\E\\f",
     "<NTE><NTE.1>1</NTE.1><NTE.3>a|b^c&amp;d~e\\f</NTE.3></NTE>"},
    {"other escapes become elements", "NTE|1||\\H\\bold\\N\\\\.br\\x\\X0D0A\\",
     "<NTE><NTE.1>1</NTE.1><NTE.3><escape V=\"H\"/>bold<escape V=\"N\"/><escape V=\".br\"/>x"
     "<escape V=\"X0D0A\"/></NTE.3></NTE>"},
    {"XML specials are escaped", "NTE|1||<a> \"b\"",
     "<NTE><NTE.1>1</NTE.1><NTE.3>&lt;a&gt; &quot;b&quot;</NTE.3></NTE>"},
    {"a segment without fields", "ZZZ", "<ZZZ/>"},
    {"blanks are values", "NTE| ||  ", "<NTE><NTE.1> </NTE.1><NTE.3>  </NTE.3></NTE>"},
};

TEST(HL7XMLConverter, ValuesMapOntoElements) {
  for (const auto& c : kLayoutCases) {
    SCOPED_TRACE(c.Name);
    const std::string hl7 = std::string(kMSH) + c.Segment + "\r";
    const std::string xml = ToXML(hl7);
    EXPECT_NE(xml.find(c.Expected), std::string::npos) << xml;
    EXPECT_EQ(ToHL7(xml), hl7);
  }
}

TEST(HL7XMLConverter, HeaderFieldsRootAndBatches) {
  const std::string xml = ToXML(std::string(kMSH) + "PID|1\r");
  EXPECT_EQ(
      xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORU_R01 xmlns=\"urn:hl7-org:v2xml\">",
                0),
      0u)
      << xml;
  EXPECT_NE(xml.find("<MSH><MSH.1>|</MSH.1><MSH.2>^~\\&amp;</MSH.2><MSH.3>LAB</MSH.3>"),
            std::string::npos);
  EXPECT_NE(xml.find("<MSH.9><MSH.9.1>ORU</MSH.9.1><MSH.9.2>R01</MSH.9.2></MSH.9>"),
            std::string::npos);

  // Each header sets the delimiters of the segments after it.
  const std::string batch =
      "FHS|^~\\&|A\rBHS|^~\\&\rMSH#*@!%#X#######ADT*A01\rPID#1#a|b*c\rMSH|^~\\&|Y\rPID|1|a\\F\\b^"
      "c\r"
      "BTS|2\rFTS|1\r";
  const std::string batchXML = ToXML(batch);
  EXPECT_EQ(batchXML.find("<BATCH "), batchXML.find('<', 5));
  EXPECT_NE(batchXML.find("<PID><PID.1>1</PID.1><PID.2><PID.2.1>a|b</PID.2.1><PID.2.2>c</PID.2.2>"),
            std::string::npos)
      << batchXML;
  EXPECT_EQ(ToHL7(batchXML), batch);
}

// Hand-written XML: indentation, comments, CDATA, prefixed elements, empty
// escape elements with end tags; read to the same text as the compact form.
TEST(HL7XMLConverter, ReadsIndentedAndPrefixedXML) {
  const std::string xml = R"(<?xml version="1.0"?>
<!-- a result -->
<h:ORU_R01 xmlns:h="urn:hl7-org:v2xml">
  <h:MSH>
    <h:MSH.1>|</h:MSH.1>
    <h:MSH.2>^~\&amp;</h:MSH.2>
    <h:MSH.9>
      <h:MSH.9.1>ORU</h:MSH.9.1>
      <h:MSH.9.2>R01</h:MSH.9.2>
    </h:MSH.9>
  </h:MSH>
  <h:OBX>
    <h:OBX.5><![CDATA[<5 & >2]]><h:escape V="H"></h:escape>x</h:OBX.5>
  </h:OBX>
</h:ORU_R01>
)";
  // The "&" of the text is the sub-component separator: written escaped.
  EXPECT_EQ(ToHL7(xml), "MSH|^~\\&|||||||ORU^R01\rOBX|||||<5 \\T\\ >2\\H\\x\r");
}

struct TRefusedCase {
  const char* Name;
  std::string XML;
  const char* Error;  // a part of the error text
};

std::string Nested(int depth) {
  std::string xml = "<M><PID><PID.1>";
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml + "</PID.1></PID></M>";
}

TEST(HL7XMLConverter, RefusesHostileAndMalformedXML) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE M [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><M><NTE><NTE.1>&d;</NTE.1></NTE></M>";
  const std::vector<TRefusedCase> cases = {
      {"entity expansion", laughs, "entity"},
      {"external entity",
       "<!DOCTYPE M [<!ENTITY x SYSTEM "
       "\"file:///etc/passwd\">]><M><NTE><NTE.1>&x;</NTE.1></NTE></M>",
       "document type declaration or entity"},
      {"external DTD", "<!DOCTYPE M SYSTEM \"http://127.0.0.1:1/x.dtd\"><M/>",
       "document type declaration or entity"},
      {"undeclared entity", "<M><NTE><NTE.1>&x;</NTE.1></NTE></M>", "not well-formed"},
      {"not well-formed", "<M><NTE></M>", "not well-formed"},
      {"empty input", "", "not well-formed"},
      {"deep nesting", Nested(100000), "is not a part of PID.1"},
      {"foreign namespace", "<M xmlns=\"urn:other\"/>", "foreign namespace"},
      {"text between segments", "<M>x<NTE/></M>", "text outside a value"},
      {"segment name with a dot", "<M><N.1/></M>", "is not a segment element"},
      {"field of another segment", "<M><NTE><PID.1>a</PID.1></NTE></M>", "is not a field of NTE"},
      {"fields out of order", "<M><NTE><NTE.3/><NTE.2/></NTE></M>", "out of order"},
      {"components out of order", "<M><NTE><NTE.3><NTE.3.2/><NTE.3.1/></NTE.3></NTE></M>",
       "out of order"},
      {"position too large", "<M><NTE><NTE.1000/></NTE></M>", "is not a field of NTE"},
      {"position with a leading zero", "<M><NTE><NTE.01/></NTE></M>", "is not a field of NTE"},
      {"text beside parts", "<M><NTE><NTE.3>a<NTE.3.1/></NTE.3></NTE></M>", "text beside"},
      {"line break in a value", "<M><NTE><NTE.3>a\nb</NTE.3></NTE></M>", "line break"},
      {"escape holding a delimiter", "<M><NTE><NTE.3><escape V=\"a|b\"/></NTE.3></NTE></M>",
       "holds a delimiter"},
      {"escape without V", "<M><NTE><NTE.3><escape/></NTE.3></NTE></M>", "without its V"},
      {"header without delimiters", "<M><MSH><MSH.3>x</MSH.3></MSH></M>", "must come first"},
      {"repeated encoding characters", "<M><MSH><MSH.1>|</MSH.1><MSH.2>^^\\&amp;</MSH.2></MSH></M>",
       "encoding characters"},
      {"sub-components without a separator",
       "<M><MSH><MSH.1>|</MSH.1><MSH.2>^~\\</MSH.2></MSH><NTE><NTE.1><NTE.1.1><NTE.1.1.2/>"
       "</NTE.1.1></NTE.1></NTE></M>",
       "cannot separate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ToHL7(c.XML);
      ADD_FAILURE() << "accepted";
    } catch (const EHL7XMLException& e) {
      EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
    }
  }
}

TEST(HL7XMLConverter, RefusesHL7ThatXMLCannotCarry) {
  const struct {
    const char* Name;
    std::string HL7;
    const char* Error;
  } cases[] = {
      {"control character",
       std::string(kMSH) + "NTE|1||a\x01"
                           "b\r",
       "control character 1"},
      {"invalid UTF-8", std::string(kMSH) + "NTE|1||\xC3(\r", "not valid UTF-8"},
      {"overlong UTF-8", std::string(kMSH) + "NTE|1||\xC0\xAF\r", "not valid UTF-8"},
      {"segment ID that is no name", std::string(kMSH) + "1AB|x\r", "cannot be an XML name"},
      {"header without encoding characters", "MSH|\r", "no valid delimiters"},
      {"header without any delimiters", "FHS\r", "no valid delimiters"},
      {"too many fields", std::string(kMSH) + "NTE" + std::string(1000, '|') + "x\r",
       "more than 999 fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ToXML(c.HL7);
      ADD_FAILURE() << "accepted";
    } catch (const EHL7XMLException& e) {
      EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
    }
  }
}

// A large message converts both ways (the work is linear: a quadratic pass
// over 4 MB would not finish within the test's time).
TEST(HL7XMLConverter, LargeMessageBothWays) {
  std::string hl7 = kMSH;
  for (int i = 0; i < 40000; ++i)
    hl7 += "OBX|" + std::to_string(i) + "|FT|A^B^LN||line \\.br\\ with a\\F\\b~rep||||||F\r";
  const std::string xml = ToXML(hl7);
  EXPECT_EQ(ToHL7(xml), hl7);
}

TEST(HL7XMLConverter, OneSharedInstance) {
  IHL7XMLConverterPtr first;
  IHL7XMLConverterPtr second;
  GetHL7XMLConverter(first);
  GetHL7XMLConverter(second);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
}

}  // namespace
}  // namespace kx
