// Names of the XML library's documents, nodes, readers and writers, for headers
// that only pass them on. The defining headers take them from here or declare
// the same aliases.
#pragma once

#include <memory>

namespace kx {

class IkxDOM;
class IkxDOMImplementation;
class IkxDocument;
class IkxDocumentType;
class IkxNode;
class IkxElement;
class IkxAttr;
class IkxNodeList;
class IkxNamedNodeMap;
class ILibxmlDocument;
class ILibxmlNode;
class ILibxmlAttribute;
class ILibxmlNodeList;
class ILibxmlDocumentList;
class ILibxmlIterator;
class ILibxmlStyle;
class ILibxmlXPath;
class ILibxmlXsltParams;
class IXHTMLFlag;
class IXHTMLParser;
class IXMLTextReader;
class IXMLTextWriter;
class TXMLIOFactory;

using IkxDOMPtr = std::shared_ptr<IkxDOM>;
using IkxDOMImplementationPtr = std::shared_ptr<IkxDOMImplementation>;
using IkxDocumentPtr = std::shared_ptr<IkxDocument>;
using IkxDocumentTypePtr = std::shared_ptr<IkxDocumentType>;
using IkxNodePtr = std::shared_ptr<IkxNode>;
using IkxElementPtr = std::shared_ptr<IkxElement>;
using IkxAttrPtr = std::shared_ptr<IkxAttr>;
using IkxNodeListPtr = std::shared_ptr<IkxNodeList>;
using IkxNamedNodeMapPtr = std::shared_ptr<IkxNamedNodeMap>;
using ILibxmlDocumentPtr = std::shared_ptr<ILibxmlDocument>;
using ILibxmlNodePtr = std::shared_ptr<ILibxmlNode>;
using ILibxmlAttributePtr = std::shared_ptr<ILibxmlAttribute>;
using ILibxmlNodeListPtr = std::shared_ptr<ILibxmlNodeList>;
using ILibxmlDocumentListPtr = std::shared_ptr<ILibxmlDocumentList>;
using ILibxmlIteratorPtr = std::shared_ptr<ILibxmlIterator>;
using ILibxmlStylePtr = std::shared_ptr<ILibxmlStyle>;
using ILibxmlXPathPtr = std::shared_ptr<ILibxmlXPath>;
using ILibxmlXsltParamsPtr = std::shared_ptr<ILibxmlXsltParams>;
using IXHTMLFlagPtr = std::shared_ptr<IXHTMLFlag>;
using IXHTMLParserPtr = std::shared_ptr<IXHTMLParser>;
using IXMLTextReaderPtr = std::shared_ptr<IXMLTextReader>;
using IXMLTextWriterPtr = std::shared_ptr<IXMLTextWriter>;
using TXMLIOFactoryPtr = std::shared_ptr<TXMLIOFactory>;

}  // namespace kx
