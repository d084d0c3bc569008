#include "HTMLToXHTMLFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xml/XHTMLParser.h"
#include "xml/XMLLite.h"
#include "xml/Xml.h"

namespace kx::test {

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "HTML to XHTML fuzz invariant broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

int ElementDepth(TXMLNode* node) {
  int deepest = 0;
  for (int i = 0; i < node->GetElementCount(); ++i)
    deepest = std::max(deepest, ElementDepth(node->Children()->GetElement(i)));
  return deepest + 1;
}

}  // namespace

int FuzzHTMLToXHTML(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterXml(), true);
  (void)registered;
  const std::string html(reinterpret_cast<const char*>(data), size);
  const THTMLNesting nesting = ScanHTMLNesting(html);
  const int scanned = nesting.Depth;
  const bool withinLimits = size <= HTMLToXHTMLMaxBytes && scanned <= HTMLToXHTMLMaxDepth &&
                            nesting.Reopened <= HTMLToXHTMLMaxReopened(size);
  std::string xhtml;
  try {
    xhtml = HTMLToXHTML(html);
  } catch (const EHTMLToXHTMLException& e) {
    if (withinLimits && e.Message().rfind("A severe error", 0) != 0)
      Broken("refused within the limits", e.Message());
    return 0;
  } catch (const EXMLParseError&) {
    return 0;  // Tidy wrote text the XMLLite reader does not take
  }
  if (!withinLimits) Broken("converted beyond the limits", std::to_string(scanned));
  if (xhtml == html) return 0;  // Tidy could not take it
  TXMLDoc doc;
  doc.LoadFromString(xhtml);
  const int depth = ElementDepth(doc.GetRoot());
  if (depth > 2 * scanned + 3)
    Broken("Tidy nested deeper than the scan allows",
           std::to_string(depth) + " for " + std::to_string(scanned));
  return 0;
}

}  // namespace kx::test
