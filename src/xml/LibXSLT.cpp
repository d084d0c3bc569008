// XPath queries, XSLT style sheets, parameters and the transform functions.
#include <libxml/xpathInternals.h>

#include <libxslt/security.h>
#include <libxslt/variables.h>
#include <libxslt/xsltutils.h>
#include <cstdint>

#include "platform/Files.h"
#include "platform/StringList.h"
#include "xml/LibXML.h"
#include "xml/LibXMLHandles.h"
#include "xml/LibXMLObjects.h"
#include "xml/LibXMLSupport.h"

namespace kx {

namespace libxslt_wrapper_detail {

using namespace libxml_detail;

// Documents parsed by document() during a transformation: no network, no
// DTDs, no entity substitution.
constexpr int kTransformParseOptions = XML_PARSE_PEDANTIC | kOutsideParseOptions;

// A transformation context with the system's parse options and security preferences.
TXsltContextOwner NewContext(xsltStylesheetPtr style, xmlDocPtr document) {
  TXsltContextOwner context(xsltNewTransformContext(style, document));
  if (!context) return context;
  xsltSetCtxtParseOptions(context.get(), kTransformParseOptions);
  if (xsltSetCtxtSecurityPrefs(SecurityPrefs(), context.get()) != 0) return nullptr;
  return context;
}

bool Failed(const xsltTransformContext* context) {
  return context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
}

// The base URL of a style sheet trusted with a folder; none for one from outside.
std::string FolderUrl(const std::string& folder) {
  if (folder.empty()) return {};
  const std::string full = ExpandFileName(folder);
  return full.back() == '/' ? full : full + "/";
}

// A style-sheet document, read inside the caller's TStyleSheetScope.
TXmlDocOwner ParseStyleSheet(const char* text, int length, const std::string& url) {
  return TXmlDocOwner(xmlReadMemory(text, length, url.empty() ? nullptr : url.c_str(), "UTF-8",
                                    kStyleSheetParseOptions));
}

bool ApplyCore(const ILibxmlDocumentPtr& document, const void* styleSheet, int64_t length,
               const char** params, const std::vector<std::pair<std::string, std::string>>& strings,
               const std::string& trustedFolder, std::string& output) {
  output.clear();
  xmlDocPtr source = document ? document->GetXmlDoc() : nullptr;
  if (!source || !styleSheet || length <= 0 || length > INT32_MAX) return false;
  TDiagnosticScope scope;
  TStyleSheetScope reading(trustedFolder);
  TXmlDocOwner styleDoc = ParseStyleSheet(static_cast<const char*>(styleSheet),
                                          static_cast<int>(length), FolderUrl(trustedFolder));
  scope.RaiseIfInstalled();
  if (!styleDoc) return false;
  TXsltStylesheetOwner style(xsltParseStylesheetDoc(styleDoc.get()));
  if (!style) {
    scope.RaiseFailureIfInstalled("Failed to create style sheet object");
    return false;
  }
  styleDoc.release();  // the style sheet owns its document now
  TXsltContextOwner context = NewContext(style.get(), source);
  if (!context) {
    scope.RaiseFailureIfInstalled("Failed to create the transformation context");
    return false;
  }
  for (const auto& [name, value] : strings) {
    if (xsltQuoteOneUserParam(context.get(), XmlStr(name), XmlStr(value)) != 0) {
      scope.RaiseFailureIfInstalled("Failed to set the parameter " + name);
      return false;
    }
  }
  TXmlDocOwner result(
      xsltApplyStylesheetUser(style.get(), source, params, nullptr, nullptr, context.get()));
  if (!result || Failed(context.get())) {
    scope.RaiseFailureIfInstalled("Transformation failed");
    return false;
  }
  scope.RaiseIfInstalled();
  xmlChar* buffer = nullptr;
  int size = 0;
  if (xsltSaveResultToString(&buffer, &size, result.get(), style.get()) != 0) {
    scope.RaiseFailureIfInstalled("Failed to write the transformation result");
    return false;
  }
  TXmlCharOwner owner(buffer);
  if (buffer && size > 0)
    output.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
  return true;
}

bool ApplyWithParams(const ILibxmlDocumentPtr& document, const void* styleSheet, int64_t length,
                     const ILibxmlXsltParamsPtr& params, const std::string& trustedFolder,
                     std::string& output) {
  static const std::vector<std::pair<std::string, std::string>> none;
  return ApplyCore(document, styleSheet, length, params ? params->GetParams() : nullptr,
                   params ? params->GetStringParams() : none, trustedFolder, output);
}

}  // namespace libxslt_wrapper_detail

using namespace libxslt_wrapper_detail;

// ---------------------------------------------------------------------------
// TLibXMLDoc::Transform

ILibxmlDocumentPtr TLibXMLDoc::Transform(const ILibxmlStylePtr& Style) {
  Assert(FDocument != nullptr && Style && Style->GetStylesheet(), "Assertion failure", kLibXMLUnit,
         __LINE__);
  TDiagnosticScope scope;
  TStyleSheetScope reading(Style->GetTrustedFolder());
  TXsltContextOwner context = NewContext(Style->GetStylesheet(), FDocument);
  if (!context) {
    scope.RaiseFailureIfInstalled("Failed to create the transformation context");
    return nullptr;
  }
  TXmlDocOwner result(xsltApplyStylesheetUser(Style->GetStylesheet(), FDocument, nullptr, nullptr,
                                              nullptr, context.get()));
  if (!result || Failed(context.get())) {
    scope.RaiseFailureIfInstalled("Transformation failed");
    return nullptr;
  }
  scope.RaiseIfInstalled();
  return CreateFromResult(result.release(), Style);
}

// ---------------------------------------------------------------------------
// XPath

ILibxmlXPathPtr CreateLibxmlXPath(const ILibxmlDocumentPtr& Document) {
  return TkxInterfacedObject::Create<TLibxmlXpath>(Document);
}

TLibxmlXpath::TLibxmlXpath(const ILibxmlDocumentPtr& Document)
    : FDocument(Document ? Document->GetXmlDoc() : nullptr), FHolder(Document) {
  Assert(FDocument != nullptr, "Assertion failure", kLibXMLUnit, __LINE__);
  FContext = xmlXPathNewContext(FDocument);
  if (!FContext) throw ElibxmlError("Unable to create an XPath context");
}

TLibxmlXpath::~TLibxmlXpath() {
  if (FContext) xmlXPathFreeContext(FContext);
}

void TLibxmlXpath::RegisterNamespace(const std::string& Prefix, const std::string& URI) {
  TDiagnosticScope scope;
  xmlXPathRegisterNs(FContext, XmlStr(Prefix), XmlStr(URI));
  scope.RaiseIfInstalled();
}

namespace libxslt_wrapper_detail {

// The result's node set, or nullptr for any other result.
xmlNodeSetPtr NodeSet(const TXPathObjectOwner& result) {
  return result && result->type == XPATH_NODESET ? result->nodesetval : nullptr;
}

// Namespace nodes are not nodes of the tree: they are left out.
bool Wrappable(xmlNodePtr node) {
  return node && node->type != XML_NAMESPACE_DECL;
}

}  // namespace libxslt_wrapper_detail

ILibxmlNodePtr TLibxmlXpath::SelectNode(const std::string& Expression) {
  TDiagnosticScope scope;
  TXPathObjectOwner result(xmlXPathEvalExpression(XmlStr(Expression), FContext));
  scope.RaiseIfInstalled();
  if (xmlNodeSetPtr set = NodeSet(result))
    for (int i = 0; i < set->nodeNr; ++i)
      if (Wrappable(set->nodeTab[i])) return TLibxmlNode::Wrap(set->nodeTab[i]);
  return nullptr;
}

ILibxmlNodeListPtr TLibxmlXpath::SelectNodes(const std::string& Expression) {
  auto list = CreateLibxmlNodeList();
  TDiagnosticScope scope;
  TXPathObjectOwner result(xmlXPathEvalExpression(XmlStr(Expression), FContext));
  scope.RaiseIfInstalled();
  if (xmlNodeSetPtr set = NodeSet(result))
    for (int i = 0; i < set->nodeNr; ++i)
      if (Wrappable(set->nodeTab[i])) list->Add(TLibxmlNode::Wrap(set->nodeTab[i]));
  return list;
}

std::string TLibxmlXpath::EvaluateString(const std::string& Expression) {
  TDiagnosticScope scope;
  TXPathObjectOwner result(xmlXPathEvalExpression(XmlStr(Expression), FContext));
  scope.RaiseIfInstalled();
  xmlNodeSetPtr set = NodeSet(result);
  if (!set) return {};
  TXmlCharOwner text(xmlXPathCastNodeSetToString(set));
  return FromXml(text.get());
}

// ---------------------------------------------------------------------------
// Style sheets

ILibxmlStylePtr CreateLibXMLStyle() {
  return TkxInterfacedObject::Create<TLibXMLStyle>();
}

ILibxmlStylePtr CreateLibXMLStyleFromFile(const std::string& Path) {
  auto style = CreateLibXMLStyle();
  style->LoadFromFile(Path);
  return style;
}

TLibXMLStyle::~TLibXMLStyle() {
  if (FStylesheet) xsltFreeStylesheet(FStylesheet);
}

void TLibXMLStyle::Load(const std::string& Text, const std::string& Url) {
  MarkHandlerInstalled();
  Assert(!Text.empty(), "Blank xmlDoc String", kLibXMLUnit, __LINE__);
  TDiagnosticScope scope;
  TStyleSheetScope reading(FTrustedFolder);
  TXmlDocOwner doc = ParseStyleSheet(Text.data(), static_cast<int>(Text.size()), Url);
  scope.RaiseIfInstalled();
  if (!doc) RaiseAssertion("Failed to parse xmlDoc string", kLibXMLUnit, __LINE__);
  xsltStylesheetPtr compiled = xsltParseStylesheetDoc(doc.get());
  if (!compiled) throw ELibxlstError("Failed to create style sheet object");
  doc.release();  // the style sheet owns its document now
  if (FStylesheet) xsltFreeStylesheet(FStylesheet);
  FStylesheet = compiled;
}

void TLibXMLStyle::LoadFromFile(const std::string& Path) {
  const std::string fullPath = ExpandFileName(Path);
  std::string text;
  if (!FileExists(fullPath) || !TryReadFileToString(fullPath, text))
    throw ElibxmlError("File \"" + fullPath + "\" does not exist");
  if (text.size() > INT32_MAX) throw ElibxmlError("File \"" + fullPath + "\" is too large");
  Load(text, fullPath);
}

void TLibXMLStyle::LoadFromString(const std::string& Text) {
  if (Text.size() > INT32_MAX) throw ElibxmlError("The style sheet is too large");
  Load(Text, FolderUrl(FTrustedFolder));
}

// ---------------------------------------------------------------------------
// Parameters

ILibxmlXsltParamsPtr CreateLibxmlXsltParams(const TStrings* Params) {
  return TkxInterfacedObject::Create<TLibxmlXsltParams>(Params);
}

TLibxmlXsltParams::TLibxmlXsltParams(const TStrings* Params) {
  if (!Params) return;
  for (int i = 0; i < Params->Count(); ++i)
    AddExpression(Params->Names(i), Params->ValueFromIndex(i));
}

void TLibxmlXsltParams::AddExpression(const std::string& Name, const std::string& Expression) {
  if (!FParams.empty()) FParams.pop_back();  // the terminating nullptr
  FTexts.push_back(std::make_unique<std::string>(Name));
  FParams.push_back(FTexts.back()->c_str());
  FTexts.push_back(std::make_unique<std::string>(Expression));
  FParams.push_back(FTexts.back()->c_str());
  FParams.push_back(nullptr);
}

const char** TLibxmlXsltParams::GetParams() {
  return FParams.empty() ? nullptr : FParams.data();
}

void TLibxmlXsltParams::AddString(const std::string& Name, const std::string& Value) {
  FStrings.emplace_back(Name, Value);
}

void TLibxmlXsltParams::AddInteger(const std::string& Name, int64_t Value) {
  AddExpression(Name, IntToStr(Value));
}

// ---------------------------------------------------------------------------
// Transform functions

bool ApplyStyleSheetData(const ILibxmlDocumentPtr& Document, const void* StyleSheet, int64_t Length,
                         const TStrings* Params, std::string& Output) {
  TLibxmlXsltParams params(Params);
  return ApplyCore(Document, StyleSheet, Length, params.GetParams(), params.GetStringParams(), {},
                   Output);
}

bool ApplyStyleSheetWithParams(const ILibxmlDocumentPtr& Document, const void* StyleSheet,
                               int64_t Length, const ILibxmlXsltParamsPtr& Params,
                               std::string& Output) {
  return ApplyWithParams(Document, StyleSheet, Length, Params, {}, Output);
}

bool ApplyTrustedStyleSheet(const ILibxmlDocumentPtr& Document, const std::string& StyleSheet,
                            const std::string& TrustedFolder, const ILibxmlXsltParamsPtr& Params,
                            std::string& Output) {
  return ApplyWithParams(Document, StyleSheet.data(), static_cast<int64_t>(StyleSheet.size()),
                         Params, TrustedFolder, Output);
}

bool ApplyStyleSheetText(const ILibxmlDocumentPtr& Document, const std::string& StyleSheet,
                         std::string& Output, const TStrings* Params) {
  return ApplyStyleSheetData(Document, StyleSheet.data(), static_cast<int64_t>(StyleSheet.size()),
                             Params, Output);
}

bool ApplyStyleSheetBytes(const ILibxmlDocumentPtr& Document, const TBytes& StyleSheet,
                          std::string& Output, const TStrings* Params) {
  return ApplyStyleSheetData(Document, StyleSheet.data(), static_cast<int64_t>(StyleSheet.size()),
                             Params, Output);
}

bool ApplyStyleSheetBuffer(const ILibxmlDocumentPtr& Document, const void* Buffer, int64_t Length,
                           const TStrings* Params, std::string& Output) {
  return ApplyStyleSheetData(Document, Buffer, Length, Params, Output);
}

bool TransformTextWithStyleSheet(const TBytes& XML, const void* StyleSheet, int64_t Length,
                                 const TStrings* Params, std::string& Output) {
  auto document = CreateLibXMLDoc();
  document->LoadFromString(std::string(XML.begin(), XML.end()));
  return ApplyStyleSheetData(document, StyleSheet, Length, Params, Output);
}

}  // namespace kx
