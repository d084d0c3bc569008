#include "xml/XMLTextIO.h"

#include <limits>

#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "xml/LibXMLHandles.h"
#include "xml/LibXMLSupport.h"

namespace kx {

namespace xml_text_io_detail {

using namespace libxml_detail;

int ReadCallback(void* context, char* buffer, int length) {
  auto* reader = static_cast<TlibXMLTextReader*>(context);
  try {
    return static_cast<int>(reader->InputStream()->Read(buffer, length));
  } catch (const std::exception& e) {
    reader->StreamError = "XML stream read error:" + ExceptionMessage(e);
  } catch (...) {
    reader->StreamError = "XML stream read error: unknown";
  }
  return -1;
}

int CloseNothing(void*) {
  return 0;
}

int StreamWriteCallback(void* context, const char* buffer, int length) {
  auto* writer = static_cast<TlibXMLTextWriter*>(context);
  try {
    writer->OutputStream()->WriteBuffer(buffer, length);
    return length;
  } catch (const std::exception& e) {
    writer->StreamError = "XML stream write error: " + ExceptionMessage(e);
  } catch (...) {
    writer->StreamError = "XML stream write error: unknown";
  }
  return -1;
}

int StringWriteCallback(void* context, const char* buffer, int length) {
  static_cast<TlibXMLTextWriter*>(context)->OutputString()->append(buffer,
                                                                   static_cast<size_t>(length));
  return length;
}

const xmlChar* OrNull(const std::string& text) {
  return text.empty() ? nullptr : XmlStr(text);
}

constexpr int kElement = 1;
constexpr int kText = 3;
constexpr int kSignificantWhiteSpace = 14;
constexpr int kEndElement = 15;

}  // namespace xml_text_io_detail

using namespace xml_text_io_detail;

// ---------------------------------------------------------------------------
// TlibXMLTextReader

IXMLTextReaderPtr TlibXMLTextReader::CreateForFile(const std::string& FileName) {
  EnsureInitialised();
  auto reader = TkxInterfacedObject::Create<TlibXMLTextReader>();
  reader->FReader = xmlReaderForFile(FileName.c_str(), nullptr, kOutsideParseOptions);
  if (!reader->FReader) throw EXMLTextReader("unable to open " + FileName);
  return reader;
}

IXMLTextReaderPtr TlibXMLTextReader::CreateForStream(TStream& Stream) {
  EnsureInitialised();
  auto reader = TkxInterfacedObject::Create<TlibXMLTextReader>();
  reader->OpenStream(Stream);
  return reader;
}

IXMLTextReaderPtr TlibXMLTextReader::CreateForText(const std::string& Text) {
  EnsureInitialised();
  auto reader = TkxInterfacedObject::Create<TlibXMLTextReader>();
  if (Text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    // Beyond what a memory reader can address: read it in chunks.
    reader->FOwnedStream = std::make_unique<TStringStream>(Text);
    reader->OpenStream(*reader->FOwnedStream);
    return reader;
  }
  // The reader parses the text where it is, without input callbacks.
  reader->FText = Text;
  reader->FReader = xmlReaderForMemory(reader->FText.data(), static_cast<int>(reader->FText.size()),
                                       nullptr, nullptr, kOutsideParseOptions);
  if (!reader->FReader) throw EXMLTextReader("unable to Create XML stream reader");
  return reader;
}

void TlibXMLTextReader::OpenStream(TStream& Stream) {
  FStream = &Stream;
  // Outside input keeps libxml2's default size and depth limits.
  FReader =
      xmlReaderForIO(ReadCallback, CloseNothing, this, nullptr, nullptr, kOutsideParseOptions);
  if (!FReader) throw EXMLTextReader("unable to Create XML stream reader");
}

TlibXMLTextReader::~TlibXMLTextReader() {
  if (FReader) xmlFreeTextReader(FReader);
}

void TlibXMLTextReader::RemoveLastSegment() {
  if (!FOpenNames.empty()) FOpenNames.pop_back();
}

std::string TlibXMLTextReader::Path() {
  std::string path;
  for (const unsigned char* name : FOpenNames) {
    path += '/';
    path += FromXml(name);
  }
  return path;
}

bool TlibXMLTextReader::Read() {
  if (FLastEmpty) {
    RemoveLastSegment();
    FLastEmpty = false;
  }
  xmlResetLastError();
  const int result = xmlTextReaderRead(FReader);
  if (result < 0) {
    std::string message;
    xmlErrorPtr error = xmlGetLastError();
    if (error && error->message)
      message = "parse error on Read " + Trim(std::string(error->message));
    else
      message = Format(
          "parse error on Read (Unkown error occured/Unable to retrieve error message) "
          "xmlTextReaderRead Result: %d",
          {result});
    if (!StreamError.empty()) message += " (" + StreamError + ")";
    throw EXMLTextReader(message);
  }
  if (result == 0) return false;
  const int type = xmlTextReaderNodeType(FReader);
  if (type == kElement) {
    FOpenNames.push_back(xmlTextReaderConstName(FReader));
    FLastEmpty = xmlTextReaderIsEmptyElement(FReader) == 1;
  } else if (type == kEndElement) {
    RemoveLastSegment();
  }
  return true;
}

int TlibXMLTextReader::Depth() {
  return xmlTextReaderDepth(FReader);
}
bool TlibXMLTextReader::IsEmptyElement() {
  return xmlTextReaderIsEmptyElement(FReader) == 1;
}
std::string TlibXMLTextReader::LocalName() {
  return FromXml(xmlTextReaderConstLocalName(FReader));
}
std::string TlibXMLTextReader::Name() {
  return FromXml(xmlTextReaderConstName(FReader));
}
std::string TlibXMLTextReader::NamespaceURI() {
  return FromXml(xmlTextReaderConstNamespaceUri(FReader));
}
int TlibXMLTextReader::NodeType() {
  return xmlTextReaderNodeType(FReader);
}
std::string TlibXMLTextReader::Prefix() {
  return FromXml(xmlTextReaderConstPrefix(FReader));
}
std::string TlibXMLTextReader::Value() {
  return FromXml(xmlTextReaderConstValue(FReader));
}
bool TlibXMLTextReader::HasAttributes() {
  return xmlTextReaderHasAttributes(FReader) == 1;
}

std::string TlibXMLTextReader::QualifiedDescription() {
  return "'" + NamespaceURI() + "':" + LocalName();
}

bool TlibXMLTextReader::IsNode(const std::string& NamespaceURIText,
                               const std::string& LocalNameText) {
  return LocalName() == LocalNameText && NamespaceURI() == NamespaceURIText;
}

bool TlibXMLTextReader::MoveToFirstAttribute() {
  const int result = xmlTextReaderMoveToFirstAttribute(FReader);
  if (result < 0) throw EXMLTextReader("parse error on MoveToFirstAttribute");
  return result == 1;
}

bool TlibXMLTextReader::MoveToNextAttribute() {
  const int result = xmlTextReaderMoveToNextAttribute(FReader);
  if (result < 0) throw EXMLTextReader("parse error on MoveToNextAttribute");
  return result == 1;
}

std::string TlibXMLTextReader::LookupNamespace(const std::string& PrefixText) {
  xmlNodePtr node = xmlTextReaderCurrentNode(FReader);
  if (!node) return {};
  xmlNsPtr ns = nullptr;
  if (node->type == XML_NAMESPACE_DECL) {
    ns = reinterpret_cast<xmlNsPtr>(node);
  } else {
    if (node->type == XML_ATTRIBUTE_NODE) node = node->parent;
    ns = node ? node->ns : nullptr;
  }
  for (; ns; ns = ns->next) {
    const bool match = PrefixText.empty()
                           ? ns->prefix == nullptr
                           : ns->prefix && PrefixText == reinterpret_cast<const char*>(ns->prefix);
    if (match) return FromXml(ns->href);
  }
  return {};
}

void TlibXMLTextReader::OpenElement(const std::string& NamespaceURIText,
                                    const std::string& LocalNameText) {
  for (;;) {
    if (NodeType() == kElement && IsNode(NamespaceURIText, LocalNameText)) {
      Read();
      return;
    }
    if (!Read())
      throw EXMLTextReader("XML reader (OpenElement): node " + NamespaceURIText + ":" +
                           LocalNameText + " not found.");
  }
}

bool TlibXMLTextReader::TryOpenElement(const std::string& NamespaceURIText,
                                       const std::string& LocalNameText, bool& IsEmpty) {
  IsEmpty = false;
  while (NodeType() == kSignificantWhiteSpace)
    if (!Read()) return false;
  if (NodeType() != kElement || !IsNode(NamespaceURIText, LocalNameText)) return false;
  IsEmpty = IsEmptyElement();
  Read();
  return true;
}

bool TlibXMLTextReader::TryOpenElement(const std::string& NamespaceURIText,
                                       const std::string& LocalNameText) {
  bool isEmpty = false;
  return TryOpenElement(NamespaceURIText, LocalNameText, isEmpty);
}

void TlibXMLTextReader::CloseElement(const std::string& NamespaceURIText,
                                     const std::string& LocalNameText) {
  auto notFound = [&]() {
    throw EXMLTextReader("XML reader (CloseElement): node " + NamespaceURIText + ":" +
                         LocalNameText + " not found.");
  };
  for (;;) {
    const int type = NodeType();
    if (type == kEndElement && IsNode(NamespaceURIText, LocalNameText)) {
      Read();
      return;
    }
    if (type == kElement && !IsEmptyElement()) {
      // A nested element is skipped whole: on to its own end tag.
      const int depth = Depth();
      do {
        if (!Read()) notFound();
      } while (!(NodeType() == kEndElement && Depth() == depth));
    }
    if (!Read()) notFound();
  }
}

std::string TlibXMLTextReader::FindText() {
  for (;;) {
    if (NodeType() == kText) return Value();
    if (!Read()) throw EXMLTextReader("XML reader (FindText): text node not found.");
  }
}

void TlibXMLTextReader::CopyTo(const IXMLTextWriterPtr& Writer) {
  while (Read()) {
    switch (NodeType()) {
      case kElement: {
        const bool empty = IsEmptyElement();
        Writer->StartElement(Name());
        if (HasAttributes() && MoveToFirstAttribute()) {
          do {
            Writer->WriteAttribute(Name(), Value());
          } while (MoveToNextAttribute());
        }
        if (!empty) CopyTo(Writer);
        Writer->EndElement();
        break;
      }
      case kText:
        Writer->WriteString(Value());
        break;
      case kEndElement:
        return;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// TlibXMLTextWriter

IXMLTextWriterPtr TlibXMLTextWriter::CreateForFile(const std::string& FileName, bool Indent) {
  EnsureInitialised();
  auto writer = TkxInterfacedObject::Create<TlibXMLTextWriter>();
  writer->FWriter = xmlNewTextWriterFilename(FileName.c_str(), 0);
  if (!writer->FWriter) throw Exception("unable to open " + FileName);
  writer->Start(Indent);
  return writer;
}

IXMLTextWriterPtr TlibXMLTextWriter::CreateForStream(TStream& Stream, bool Indent) {
  EnsureInitialised();
  auto writer = TkxInterfacedObject::Create<TlibXMLTextWriter>();
  writer->FStream = &Stream;
  TXmlOutputBufferOwner output(
      xmlOutputBufferCreateIO(StreamWriteCallback, nullptr, writer.get(), nullptr));
  if (!output) throw Exception("unable to create XML stream writer");
  writer->FWriter = xmlNewTextWriter(output.get());
  if (!writer->FWriter) throw Exception("unable to create XML stream writer");
  output.release();  // the text writer owns its output buffer
  writer->Start(Indent);
  return writer;
}

IXMLTextWriterPtr TlibXMLTextWriter::CreateForString(std::string& Target, bool Indent,
                                                     bool Fragment) {
  EnsureInitialised();
  auto writer = TkxInterfacedObject::Create<TlibXMLTextWriter>();
  writer->FTarget = &Target;
  writer->Fragment = Fragment;
  TXmlOutputBufferOwner output(
      xmlOutputBufferCreateIO(StringWriteCallback, nullptr, writer.get(), nullptr));
  if (!output) throw Exception("unable to create XML stream writer");
  writer->FWriter = xmlNewTextWriter(output.get());
  if (!writer->FWriter) throw Exception("unable to create XML stream writer");
  output.release();
  writer->Start(Indent);
  return writer;
}

void TlibXMLTextWriter::Start(bool Indent) {
  if (Fragment) return;  // a fragment has no declaration and is never indented
  if (xmlTextWriterStartDocument(FWriter, nullptr, nullptr, nullptr) < 0)
    throw Exception("failed to start text document");
  if (Indent) {
    FIndent = 1;
    xmlTextWriterSetIndent(FWriter, 1);
  }
}

TlibXMLTextWriter::~TlibXMLTextWriter() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; callers that need the outcome call Close.
  }
  if (FWriter) xmlFreeTextWriter(FWriter);
}

void TlibXMLTextWriter::Close() {
  if (!FWriter) return;
  xmlTextWriterPtr writer = FWriter;
  FWriter = nullptr;
  TXmlTextWriterOwner owner(writer);
  const bool ended = Fragment || xmlTextWriterEndDocument(writer) >= 0;
  const bool flushed = xmlTextWriterFlush(writer) >= 0;
  if (!ended || !flushed || !StreamError.empty())
    throw EXMLTextWriter(StreamError.empty() ? std::string("write error in Close") : StreamError);
}

std::string* TlibXMLTextWriter::OutputString() {
  return FTarget;
}

void TlibXMLTextWriter::Check(int Result, const char* Message) {
  if (!FWriter) throw EXMLTextWriter(Message);
  if (Result < 0) throw EXMLTextWriter(Message);
}

void TlibXMLTextWriter::EndElement() {
  Check(FWriter ? xmlTextWriterEndElement(FWriter) : -1, "write error in EndElement");
}

void TlibXMLTextWriter::FullEndElement() {
  Check(FWriter ? xmlTextWriterFullEndElement(FWriter) : -1, "write error in FullEndElement");
}

void TlibXMLTextWriter::StartElement(const std::string& Name) {
  Check(FWriter ? xmlTextWriterStartElement(FWriter, XmlStr(Name)) : -1,
        "write error in StartElement");
}

void TlibXMLTextWriter::StartElementNS(const std::string& Prefix, const std::string& Name,
                                       const std::string& NamespaceURI) {
  // Two double quotes declare the empty default namespace.
  static const xmlChar kEmpty[] = "";
  const xmlChar* uri = NamespaceURI == "\"\"" ? kEmpty : OrNull(NamespaceURI);
  Check(FWriter ? xmlTextWriterStartElementNS(FWriter, OrNull(Prefix), XmlStr(Name), uri) : -1,
        "write error in StartElementNS");
}

void TlibXMLTextWriter::WriteAttribute(const std::string& Name, const std::string& Value) {
  Check(FWriter ? xmlTextWriterWriteAttribute(FWriter, XmlStr(Name), XmlStr(Value)) : -1,
        "write error in WriteAttribute");
}

void TlibXMLTextWriter::WriteAttributeNS(const std::string& Prefix, const std::string& Name,
                                         const std::string& NamespaceURI,
                                         const std::string& Value) {
  Check(FWriter ? xmlTextWriterWriteAttributeNS(FWriter, OrNull(Prefix), XmlStr(Name),
                                                OrNull(NamespaceURI), XmlStr(Value))
                : -1,
        "write error in WriteAttributeNS");
}

void TlibXMLTextWriter::WriteBase64(const std::string& Data) {
  Check(FWriter ? xmlTextWriterWriteBase64(FWriter, Data.data(), 0, static_cast<int>(Data.size()))
                : -1,
        "write error in WriteBase64");
}

void TlibXMLTextWriter::WriteCDATA(const std::string& Text) {
  Check(FWriter ? xmlTextWriterWriteCDATA(FWriter, XmlStr(Text)) : -1, "write error in WriteCDATA");
}

void TlibXMLTextWriter::WriteElement(const std::string& Name, const std::string& Content) {
  Check(FWriter ? xmlTextWriterWriteElement(FWriter, XmlStr(Name), XmlStr(Content)) : -1,
        "write error in WriteElement");
}

void TlibXMLTextWriter::WriteString(const std::string& Text) {
  Check(FWriter ? xmlTextWriterWriteString(FWriter, XmlStr(Text)) : -1,
        "write error in WriteString");
}

// ---------------------------------------------------------------------------
// TXMLIOFactoryDIXml

IXMLTextReaderPtr TXMLIOFactoryDIXml::CreateFileReader(const std::string& FileName) {
  return TlibXMLTextReader::CreateForFile(FileName);
}
IXMLTextReaderPtr TXMLIOFactoryDIXml::CreateTextReader(const std::string& Text) {
  return TlibXMLTextReader::CreateForText(Text);
}
IXMLTextReaderPtr TXMLIOFactoryDIXml::CreateStreamReader(TStream& Stream) {
  return TlibXMLTextReader::CreateForStream(Stream);
}
IXMLTextWriterPtr TXMLIOFactoryDIXml::CreateFileWriter(const std::string& FileName, bool Indent) {
  return TlibXMLTextWriter::CreateForFile(FileName, Indent);
}
IXMLTextWriterPtr TXMLIOFactoryDIXml::CreateStreamWriter(TStream& Stream, bool Indent) {
  return TlibXMLTextWriter::CreateForStream(Stream, Indent);
}
IXMLTextWriterPtr TXMLIOFactoryDIXml::CreateStringWriter(std::string& Target, bool Indent,
                                                         bool Fragment) {
  return TlibXMLTextWriter::CreateForString(Target, Indent, Fragment);
}

}  // namespace kx
