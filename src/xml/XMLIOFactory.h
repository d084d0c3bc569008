// The streaming XML reader and writer interfaces and the one factory that
// creates them. The typed object model above reads and writes its XML through
// these interfaces only; the implementation over libxml2's text reader and
// writer (XMLTextIO.h) installs itself as the factory when this library registers.
//
// Thread safety: installing and fetching the factory take one lock; the factory
// itself has no state. Readers and writers belong to one thread.
#pragma once

#include <memory>
#include <string>

#include "platform/Exception.h"
#include "platform/Interface.h"
#include "xml/XmlFwd.h"

namespace kx {

class TStream;

class EXMLTextReader : public Exception {
  using Exception::Exception;
};
class EXMLTextWriter : public Exception {
  using Exception::Exception;
};

// Node types are libxml2's reader node types: 1 element, 3 text, 4 CDATA,
// 8 comment, 14 significant white space, 15 end element.
class IXMLTextReader : public virtual IInterface {
 public:
  // Moves on until the current node is the end tag (local name, namespace URI),
  // skipping nested non-empty elements whole, then reads past it.
  virtual void CloseElement(const std::string& NamespaceURI, const std::string& LocalName) = 0;
  // Copies the nodes up to the matching end tag into the writer.
  virtual void CopyTo(const IXMLTextWriterPtr& Writer) = 0;
  // Moves on (current node included) to the start tag and reads past it.
  virtual void OpenElement(const std::string& NamespaceURI, const std::string& LocalName) = 0;
  // True (and past it) when the current node, after significant white space, is that start tag.
  virtual bool TryOpenElement(const std::string& NamespaceURI, const std::string& LocalName) = 0;
  // The value of the next text node (current node included); the reader stays on it.
  virtual std::string FindText() = 0;
  virtual int Depth() = 0;
  virtual bool IsEmptyElement() = 0;
  virtual std::string LocalName() = 0;
  virtual std::string Name() = 0;
  virtual std::string NamespaceURI() = 0;
  virtual int NodeType() = 0;
  // The element path, "/a/b/c".
  virtual std::string Path() = 0;
  virtual std::string Prefix() = 0;
  // "'" + namespace URI + "':" + local name.
  virtual std::string QualifiedDescription() = 0;
  virtual std::string Value() = 0;
  virtual bool HasAttributes() = 0;
  virtual bool TryOpenElement(const std::string& NamespaceURI, const std::string& LocalName,
                              bool& IsEmpty) = 0;
  virtual std::string LookupNamespace(const std::string& Prefix) = 0;
  virtual bool IsNode(const std::string& NamespaceURI, const std::string& LocalName) = 0;
  virtual bool MoveToFirstAttribute() = 0;
  virtual bool MoveToNextAttribute() = 0;
  // False at the end of the input.
  virtual bool Read() = 0;
};

class IXMLTextWriter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DA0CB241-4529-4050-9A16-B331A28863E8}");
  // Ends the document (unless a fragment) and flushes; a second call does nothing.
  virtual void Close() = 0;
  virtual void EndElement() = 0;
  virtual void FullEndElement() = 0;
  virtual void StartElement(const std::string& Name) = 0;
  // An empty prefix is none; an empty URI is no namespace; a URI of two double
  // quotes declares the empty default namespace.
  virtual void StartElementNS(const std::string& Prefix, const std::string& Name,
                              const std::string& NamespaceURI) = 0;
  virtual void WriteAttribute(const std::string& Name, const std::string& Value) = 0;
  virtual void WriteAttributeNS(const std::string& Prefix, const std::string& Name,
                                const std::string& NamespaceURI, const std::string& Value) = 0;
  // The bytes of Data, Base64-encoded.
  virtual void WriteBase64(const std::string& Data) = 0;
  virtual void WriteCDATA(const std::string& Text) = 0;
  virtual void WriteElement(const std::string& Name, const std::string& Content) = 0;
  // Character data, escaped.
  virtual void WriteString(const std::string& Text) = 0;
};

// The abstract factory of streaming readers and writers. Streams and the target
// string are not owned: they must outlive the reader or writer.
class TXMLIOFactory : public TObject {
 public:
  virtual IXMLTextReaderPtr CreateFileReader(const std::string& FileName) = 0;
  virtual IXMLTextReaderPtr CreateTextReader(const std::string& Text) = 0;
  virtual IXMLTextReaderPtr CreateStreamReader(TStream& Stream) = 0;
  virtual IXMLTextWriterPtr CreateFileWriter(const std::string& FileName, bool Indent) = 0;
  virtual IXMLTextWriterPtr CreateStreamWriter(TStream& Stream, bool Indent) = 0;
  // Appends the text written to Target.
  virtual IXMLTextWriterPtr CreateStringWriter(std::string& Target, bool Indent, bool Fragment) = 0;
};
using TXMLIOFactoryPtr = std::shared_ptr<TXMLIOFactory>;

// Makes the factory the one every reader and writer creation uses. Raises
// Exception "XML I/O factory is already installed." when one is installed and
// Factory is set; nullptr removes the installed factory.
void InstallXMLIOFactory(TXMLIOFactoryPtr Factory);
// The installed factory, or nullptr.
TXMLIOFactoryPtr GetXMLIOFactory();

}  // namespace kx
