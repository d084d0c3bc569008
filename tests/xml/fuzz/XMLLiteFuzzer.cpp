// Fuzz entry point of the XMLLite reader. Any input either reads or raises
// EXMLParseError; a document that reads (in either white-space mode) and can
// be written must write a root element that reads back to the same text.
// Anything else is a crash for the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/XMLLite.h"
#include "xml/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (kx::RegisterXml(), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool preserve : {false, true}) {
    kx::TXMLDoc doc;
    doc.PreserveWhitespace = preserve;
    try {
      doc.LoadFromString(text);
    } catch (const kx::EXMLParseError&) {
      continue;
    }
    const std::string root = doc.GetRoot()->GetXML();
    if (!doc.DeclarationAttributes()) continue;
    const std::string written = doc.GetXML();
    kx::TXMLDoc again;
    again.PreserveWhitespace = preserve;
    try {
      again.LoadFromString(written);
    } catch (const kx::EXMLParseError&) {
      // Text that is not XML (character data before the root after a DOCTYPE)
      // is kept as read but does not read back; the tree itself must.
      kx::TXMLDoc rootOnly;
      rootOnly.PreserveWhitespace = preserve;
      rootOnly.LoadFromString(root);
      if (rootOnly.GetRoot()->GetXML() != root) std::abort();
      continue;
    }
    if (again.GetRoot()->GetXML() != root) std::abort();
  }
  return 0;
}
