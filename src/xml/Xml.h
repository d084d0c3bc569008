// Registration of the XML library: the XMLLite parser tables ("BIN" resources
// XMLLITELEX and XMLLITEYACC), the process-wide set-up of libxml2, libxslt and
// EXSLT, and the XML stream reader and writer factory of the typed object
// model. Called by the program's start-up and by tests before XML is read or
// written; calling it again does no harm. Thread safe.
#pragma once

namespace kx {

void RegisterXml();
// Removes the factory and releases libxml2's and libxslt's global state. For
// the very end of the process, when no thread uses XML any more.
void FinaliseXml();

}  // namespace kx
