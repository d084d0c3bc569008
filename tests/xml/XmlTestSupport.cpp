#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/Environment.h"
#include "xml/Xml.h"

namespace {

// The library is registered once for the whole test run.
testing::Environment* const kXmlEnvironment = kx::test::AddSetUpEnvironment(kx::RegisterXml);

}  // namespace

namespace kx::test {

std::string CanonicalWithoutBlankText(const std::string& fileName, const TTempFolder& temp) {
  static int counter = 0;
  const std::string strip = temp.File("strip-blank-text.xsl");
  WriteFileBytes(
      strip,
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:strip-space elements=\"*\"/>"
      "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/>"
      "</xsl:copy></xsl:template></xsl:stylesheet>");
  // Written into the temporary folder: the source may be a checked-in fixture.
  const std::string stripped = temp.File(std::filesystem::path(fileName).filename().string() + "." +
                                         std::to_string(++counter) + ".stripped.xml");
  TProcessResult transformed = RunProcess({"xsltproc", "--nonet", "-o", stripped, strip, fileName});
  EXPECT_EQ(transformed.ExitCode, 0) << transformed.Errors;
  TProcessResult canonical = RunProcess({"xmllint", "--nonet", "--c14n", stripped});
  EXPECT_EQ(canonical.ExitCode, 0) << canonical.Errors;
  return canonical.Output;
}

}  // namespace kx::test
