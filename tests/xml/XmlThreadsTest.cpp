// The shared parts used from several threads at once: the XMLLite tables, the
// libxml2 set-up and the diagnostics, which must reach only the thread that
// caused them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "xml/LibXML.h"
#include "xml/XMLLite.h"

namespace kx {
namespace {

TEST(XmlThreads, ReadersAndTransformsOnSeveralThreads) {
  const std::string styleSheet =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:output method='text'/><xsl:template match='/'><xsl:value-of "
      "select='/r/@n'/></xsl:template>"
      "</xsl:stylesheet>";
  std::atomic<int> failures{0};
  std::atomic<int> misrouted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(t * 1000 + i);
        TXMLDoc lite;
        lite.LoadFromString("<?xml version=\"1.0\"?><r n=\"" + n + "\"><c>" + n + "</c></r>");
        if (lite.GetRoot()->FindChild("c")->ReadString() != n) ++failures;

        auto doc = CreateLibXMLDoc();
        doc->LoadFromString("<r n=\"" + n + "\"/>");
        std::string output;
        if (!ApplyStyleSheetText(doc, styleSheet, output) || output != n) ++failures;

        // Odd threads cause errors; even threads must never see them.
        try {
          if (t % 2) {
            doc->LoadFromString("<broken");
            ++failures;
          } else {
            CreateLibxmlXPath(doc)->SelectNode("/r");
          }
        } catch (const ElibxmlError&) {
          if (t % 2 == 0) ++misrouted;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(misrouted.load(), 0);
}

}  // namespace
}  // namespace kx
