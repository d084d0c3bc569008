#include "HL7TextFormatsFuzz.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7XMLConverter.h"
#include "hl7/PITFile.h"
#include "hl7/RTF2HL7.h"
#include "hl7/RTFDataTables.h"
#include "hl7/RTFReader.h"
#include "hl7/RTFRewriter.h"
#include "platform/Exception.h"

namespace kx::test {

namespace {

[[noreturn]] void Broken(const char* invariant) {
  __builtin_trap();
  (void)invariant;
}

}  // namespace

int FuzzHL7XML(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto converter = GetHL7XMLConverter();
  // As XML: refused clearly, or HL7 that goes to XML and back unchanged.
  std::string hl7;
  bool readAsXML = true;
  try {
    converter->XMLToHL7(input, hl7);
  } catch (const EHL7XMLException&) {
    readAsXML = false;
  }
  if (readAsXML) {
    std::string again;
    std::string back;
    converter->HL7ToXML(hl7, again);
    converter->XMLToHL7(again, back);
    if (back != hl7) Broken("XML written from HL7 reads back to the same HL7");
  }
  // As HL7: refused clearly, or XML that always reads back, to a fixed point.
  std::string xml;
  try {
    converter->HL7ToXML(input, xml);
  } catch (const EHL7XMLException&) {
    return 0;
  }
  std::string canonical;
  std::string xmlAgain;
  std::string canonicalAgain;
  converter->XMLToHL7(xml, canonical);
  converter->HL7ToXML(canonical, xmlAgain);
  converter->XMLToHL7(xmlAgain, canonicalAgain);
  if (xmlAgain != xml || canonicalAgain != canonical)
    Broken("one conversion reaches the fixed point");
  return 0;
}

int FuzzRTFRewrite(const uint8_t* data, size_t size) {
  const std::string rtf(reinterpret_cast<const char*>(data), size);
  std::string copy;
  try {
    rtf_rewrite::TkxRTF_Bin2Ascii converter;
    copy = converter.Convert(rtf);
    rtf_rewrite::TRemoveNonDisplayingImagesFromRTF pictures;
    (void)pictures.Convert(rtf);
    rtf_rewrite::TAddMessageBrandingToRTF branding;
    (void)branding.Convert(rtf);
    rtf_rewrite::TkxRTFConverter text;
    (void)text.Convert(rtf);
  } catch (const EAssertionFailed&) {
    return 0;
  }
  if (copy.size() > 2 * rtf.size() + 16) Broken("the copy grows at most by the hex of its data");
  if (rtf.find("\\bin") == std::string::npos && rtf.find('}') != std::string::npos) {
    // Without "\bin" the copy is the document up to a "}" of it.
    if (rtf.compare(0, copy.size(), copy) != 0) Broken("a document without \\bin is copied");
  }
  return 0;
}

namespace {

class TCollectingReader : public rtf_read::TkxRTFReader {
 public:
  using rtf_read::TkxRTFReader::TkxRTFReader;
  size_t Visible = 0;
  size_t Skipped = 0;

 protected:
  void OutputText(const std::string& text, rtf_read::TOutputKind) override {
    Visible += text.size();
  }
  void OutputSkipped(const std::string& text, rtf_read::TOutputKind) override {
    Skipped += text.size();
  }
};

// The report text of the document through the converter to FT lines.
void FuzzRTFToFT(const std::string& rtf, bool wrap) {
  rtf_read::TRTF2OV converter;
  converter.SetWrap(wrap);
  std::string text;
  try {
    converter.Convert(rtf, text);
  } catch (const EConvertError&) {
    return;  // "\bin" without a number
  } catch (const EAssertionFailed&) {
    return;  // "\row" outside a table
  }
  // Tables are at most 63 columns of at most 90 characters and a tab stop
  // lies at most four lines out, so the text grows at most linearly.
  if (text.size() > 2048 * rtf.size() + 4096) Broken("report text grows at most linearly");
  const std::string encoded = EncodeFT(text);
  if (encoded.find_first_of("|^~&\r\n\x02\x03") != std::string::npos)
    Broken("the text reaches an FT field escaped");
  for (int i = 0; i < converter.DataTableCount(); ++i) {
    const auto table = converter.GetDataTable(i);
    for (int r = 0; r < table->RowCount(); ++r) (void)table->RowText(r);
  }
}

}  // namespace

int FuzzRTFRead(const uint8_t* data, size_t size) {
  const std::string rtf(reinterpret_cast<const char*>(data), size);
  TCollectingReader reader(std::vector<std::string>{"field"});
  try {
    reader.Parse(rtf);
  } catch (const EConvertError&) {
    return 0;
  }
  if (reader.Visible + reader.Skipped > 2 * rtf.size() + 16)
    Broken("output grows at most linearly");
  FuzzRTFToFT(rtf, false);
  FuzzRTFToFT(rtf, true);
  return 0;
}

int FuzzPITReader(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TPITFile file;
  try {
    file.LoadFromText(text);
  } catch (const EPathImportError&) {
    return 0;
  } catch (const EHL7ValidationError&) {
    return 0;
  } catch (const Exception& e) {
    if (std::string(e.what()) != "Actual and expected result numbers are different")
      Broken("only the reader's own failures");
    return 0;
  }
  if (file.Header().Patients.size() != static_cast<size_t>(file.RecordCount()))
    Broken("one patient entry per report");
  for (int i = 0; i < file.RecordCount(); ++i) {
    const TPITRecord& record = file.Records(i);
    if (record.RawLines.empty() || record.RawLines.front().compare(0, 3, "100") != 0)
      Broken("a report block starts at its 100 line");
    const std::string result = record.GetResultText({"A"});
    int depth = 0;
    for (char c : result) {
      if (c == '\x02') ++depth;
      if (c == '\x03') --depth;
      if (depth < 0 || depth > 2) Broken("highlights nest at most once per phrase");
    }
  }
  return 0;
}

}  // namespace kx::test
