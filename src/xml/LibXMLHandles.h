// Owners of the libxml2 and libxslt handles used by this library: every handle
// gets one the moment it is acquired. For the library's own .cpp files only.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlwriter.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>

namespace kx {
namespace libxml_detail {

template <auto FreeFunction>
struct TCFree {
  template <class T>
  void operator()(T* handle) const {
    if (handle) FreeFunction(handle);
  }
};

// xmlFree is a variable of libxml2 (its allocator), not a function.
struct TXmlFree {
  void operator()(void* memory) const {
    if (memory) xmlFree(memory);
  }
};

using TXmlDocOwner = std::unique_ptr<xmlDoc, TCFree<&xmlFreeDoc>>;
using TXmlNodeOwner = std::unique_ptr<xmlNode, TCFree<&xmlFreeNode>>;
using TXmlCharOwner = std::unique_ptr<xmlChar, TXmlFree>;
using TXPathContextOwner = std::unique_ptr<xmlXPathContext, TCFree<&xmlXPathFreeContext>>;
using TXPathObjectOwner = std::unique_ptr<xmlXPathObject, TCFree<&xmlXPathFreeObject>>;
using TXsltStylesheetOwner = std::unique_ptr<xsltStylesheet, TCFree<&xsltFreeStylesheet>>;
using TXsltContextOwner = std::unique_ptr<xsltTransformContext, TCFree<&xsltFreeTransformContext>>;
using TXmlOutputBufferOwner = std::unique_ptr<xmlOutputBuffer, TCFree<&xmlOutputBufferClose>>;
using TXmlSaveOwner = std::unique_ptr<xmlSaveCtxt, TCFree<&xmlSaveClose>>;
using TXmlTextReaderOwner = std::unique_ptr<xmlTextReader, TCFree<&xmlFreeTextReader>>;
using TXmlTextWriterOwner = std::unique_ptr<xmlTextWriter, TCFree<&xmlFreeTextWriter>>;

inline const xmlChar* XmlStr(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}
inline std::string FromXml(const xmlChar* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace libxml_detail
}  // namespace kx
