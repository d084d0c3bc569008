// The streaming XML reader and writer over libxml2's text reader and text
// writer, and the factory that the typed object model uses to create them
// (installed by RegisterXml).
//
// Readers parse outside input without DTD loading, entity substitution or
// network access and within libxml2's default limits. Texts pass byte for byte
// (UTF-8) in both directions. A reader or writer belongs to one thread.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "xml/XMLIOFactory.h"

struct _xmlTextReader;
struct _xmlTextWriter;

namespace kx {

class TlibXMLTextReader : public TkxInterfacedObject, public virtual IXMLTextReader {
 public:
  // Raises EXMLTextReader "unable to open <file>".
  static IXMLTextReaderPtr CreateForFile(const std::string& FileName);
  // Raises EXMLTextReader "unable to Create XML stream reader".
  static IXMLTextReaderPtr CreateForStream(TStream& Stream);
  static IXMLTextReaderPtr CreateForText(const std::string& Text);

  TlibXMLTextReader() = default;
  ~TlibXMLTextReader() override;

  void CloseElement(const std::string& NamespaceURI, const std::string& LocalName) override;
  void CopyTo(const IXMLTextWriterPtr& Writer) override;
  void OpenElement(const std::string& NamespaceURI, const std::string& LocalName) override;
  bool TryOpenElement(const std::string& NamespaceURI, const std::string& LocalName) override;
  std::string FindText() override;
  int Depth() override;
  bool IsEmptyElement() override;
  std::string LocalName() override;
  std::string Name() override;
  std::string NamespaceURI() override;
  int NodeType() override;
  std::string Path() override { return FPath; }
  std::string Prefix() override;
  std::string QualifiedDescription() override;
  std::string Value() override;
  bool HasAttributes() override;
  bool TryOpenElement(const std::string& NamespaceURI, const std::string& LocalName,
                      bool& IsEmpty) override;
  std::string LookupNamespace(const std::string& Prefix) override;
  bool IsNode(const std::string& NamespaceURI, const std::string& LocalName) override;
  bool MoveToFirstAttribute() override;
  bool MoveToNextAttribute() override;
  bool Read() override;

  // Filled by the input callback when the stream raises.
  std::string StreamError;
  TStream* InputStream() const { return FStream; }

 private:
  void OpenStream(TStream& Stream);
  void RemoveLastSegment();

  std::string FPath;
  std::unique_ptr<TStream> FOwnedStream;
  TStream* FStream = nullptr;
  _xmlTextReader* FReader = nullptr;
  bool FLastEmpty = false;
};

class TlibXMLTextWriter : public TkxInterfacedObject, public virtual IXMLTextWriter {
 public:
  // Creation failures raise a plain Exception ("unable to open <file>",
  // "unable to create XML stream writer", "failed to start text document").
  static IXMLTextWriterPtr CreateForFile(const std::string& FileName, bool Indent);
  static IXMLTextWriterPtr CreateForStream(TStream& Stream, bool Indent);
  // Target must outlive the writer.
  static IXMLTextWriterPtr CreateForString(std::string& Target, bool Indent, bool Fragment);

  TlibXMLTextWriter() = default;
  // Closes the writer (errors of that last flush are dropped).
  ~TlibXMLTextWriter() override;

  void Close() override;
  void EndElement() override;
  void FullEndElement() override;
  void StartElement(const std::string& Name) override;
  void StartElementNS(const std::string& Prefix, const std::string& Name,
                      const std::string& NamespaceURI) override;
  void WriteAttribute(const std::string& Name, const std::string& Value) override;
  void WriteAttributeNS(const std::string& Prefix, const std::string& Name,
                        const std::string& NamespaceURI, const std::string& Value) override;
  void WriteBase64(const std::string& Data) override;
  void WriteCDATA(const std::string& Text) override;
  void WriteElement(const std::string& Name, const std::string& Content) override;
  void WriteString(const std::string& Text) override;

  // Filled by the output callback when the stream raises.
  std::string StreamError;
  bool Fragment = false;
  TStream* OutputStream() const { return FStream; }
  std::string* OutputString();

 private:
  void Start(bool Indent);
  void Check(int Result, const char* Message);

  int FIndent = 0;
  TStream* FStream = nullptr;
  std::string* FTarget = nullptr;
  _xmlTextWriter* FWriter = nullptr;
};

class TXMLIOFactoryDIXml : public TXMLIOFactory {
 public:
  IXMLTextReaderPtr CreateFileReader(const std::string& FileName) override;
  IXMLTextReaderPtr CreateTextReader(const std::string& Text) override;
  IXMLTextReaderPtr CreateStreamReader(TStream& Stream) override;
  IXMLTextWriterPtr CreateFileWriter(const std::string& FileName, bool Indent) override;
  IXMLTextWriterPtr CreateStreamWriter(TStream& Stream, bool Indent) override;
  IXMLTextWriterPtr CreateStringWriter(std::string& Target, bool Indent, bool Fragment) override;
};

}  // namespace kx
