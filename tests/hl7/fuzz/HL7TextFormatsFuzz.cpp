#include "HL7TextFormatsFuzz.h"

#include <cstdlib>
#include <string>

#include "hl7/HL7XMLConverter.h"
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
  const std::string xml(reinterpret_cast<const char*>(data), size);
  const auto converter = GetHL7XMLConverter();
  std::string hl7;
  try {
    converter->XMLToHL7(xml, hl7);
  } catch (const EHL7XMLException&) {
    return 0;
  }
  std::string again;
  std::string back;
  converter->HL7ToXML(hl7, again);
  converter->XMLToHL7(again, back);
  if (back != hl7) Broken("XML written from HL7 reads back to the same HL7");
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

}  // namespace kx::test
