// Shared pieces of the XML tests: the library registered once for the run (as
// the program's start-up does) and the canonical form of an XML file through
// the outside programs xsltproc and xmllint. The shared test helpers (folders,
// files, child processes) come with this header.
#pragma once

#include <string>

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx::test {

// xmllint's canonical form (C14N 1.0 with comments) of a file after its
// whitespace-only text nodes are dropped (identity transform with
// xsl:strip-space through xsltproc). Fails the test when a tool fails.
std::string CanonicalWithoutBlankText(const std::string& fileName, const TTempFolder& temp);

}  // namespace kx::test
