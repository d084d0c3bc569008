// The streaming XML reader and writer over libxml2 and the factory the typed
// object model creates them through.
#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "xml/XMLIOFactory.h"
#include "xml/XMLTextIO.h"

namespace kx {
namespace {

IXMLTextReaderPtr TextReader(const std::string& text) {
  return GetXMLIOFactory()->CreateTextReader(text);
}

// A stream whose reads fail after some bytes, as a broken connection does.
class TFailingStream : public TStringStream {
 public:
  TFailingStream(std::string data, int64_t failAfter)
      : TStringStream(std::move(data)), FFailAfter(failAfter) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (Position() >= FFailAfter) throw EReadError("connection reset");
    return TStringStream::Read(buffer, std::min(count, FFailAfter - Position()));
  }
  int64_t Write(const void*, int64_t) override { throw EWriteError("disk full"); }

 private:
  int64_t FFailAfter;
};

// --- the factory -----------------------------------------------------------------

TEST(XMLIOFactory, InstalledOnceByRegistration) {
  TXMLIOFactoryPtr installed = GetXMLIOFactory();
  ASSERT_NE(installed, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TXMLIOFactoryDIXml>(installed), nullptr);
  EXPECT_EQ(test::MessageOf<Exception>(
                [&] { InstallXMLIOFactory(std::make_shared<TXMLIOFactoryDIXml>()); }),
            "XML I/O factory is already installed.");
  InstallXMLIOFactory(nullptr);
  EXPECT_EQ(GetXMLIOFactory(), nullptr);
  InstallXMLIOFactory(installed);
  EXPECT_EQ(GetXMLIOFactory(), installed);
}

// --- reading -----------------------------------------------------------------

TEST(XMLTextReader, PathFollowsStartAndEndTags) {
  IXMLTextReaderPtr reader = TextReader("<a><b/><c>x</c></a>");
  std::string trail;
  for (int guard = 0; guard < 20 && reader->Read(); ++guard)
    trail += std::to_string(reader->NodeType()) + ":" + reader->Path() + " ";
  EXPECT_EQ(trail, "1:/a 1:/a/b 1:/a/c 3:/a/c 15:/a 15: ");
}

TEST(XMLTextReader, NamesNamespacesAndAttributes) {
  IXMLTextReaderPtr reader =
      TextReader("<r xmlns='urn:d' xmlns:p='urn:p'><p:e p:a='1' b='&lt;2'>t</p:e></r>");
  reader->OpenElement("urn:d", "r");
  EXPECT_EQ(reader->Name(), "p:e");
  EXPECT_EQ(reader->LocalName(), "e");
  EXPECT_EQ(reader->Prefix(), "p");
  EXPECT_EQ(reader->NamespaceURI(), "urn:p");
  EXPECT_EQ(reader->QualifiedDescription(), "'urn:p':e");
  EXPECT_EQ(reader->Depth(), 1);
  EXPECT_TRUE(reader->IsNode("urn:p", "e"));
  EXPECT_FALSE(reader->IsNode("urn:d", "e"));
  EXPECT_TRUE(reader->HasAttributes());
  EXPECT_EQ(reader->LookupNamespace("p"), "urn:p");
  std::string attributes;
  ASSERT_TRUE(reader->MoveToFirstAttribute());
  do {
    attributes += reader->Name() + "=" + reader->Value() + ";";
  } while (reader->MoveToNextAttribute());
  EXPECT_EQ(attributes, "p:a=1;b=<2;");
  EXPECT_EQ(reader->FindText(), "t");
  EXPECT_EQ(reader->Path(), "/r/p:e");
}

TEST(XMLTextReader, OpenTryOpenCloseAndFindText) {
  IXMLTextReaderPtr reader =
      TextReader("<a>\n  <b/>\n  <c>x<d><e>y</e></d>z</c>\n  <f><![CDATA[cd]]></f>\n</a>");
  EXPECT_TRUE(reader->Read());
  EXPECT_FALSE(reader->TryOpenElement("", "b"));  // the current node is a itself
  reader->Read();
  bool empty = false;
  EXPECT_TRUE(reader->TryOpenElement("", "b", empty));
  EXPECT_TRUE(empty);
  reader->OpenElement("", "c");
  EXPECT_EQ(reader->Value(), "x");
  reader->CloseElement("", "c");  // skips <d> whole
  EXPECT_EQ(reader->Path(), "/a");
  reader->OpenElement("", "f");
  try {
    reader->FindText();  // CDATA is not a text node
    ADD_FAILURE() << "no exception";
  } catch (const EXMLTextReader& e) {
    EXPECT_EQ(e.Message(), "XML reader (FindText): text node not found.");
  }
  EXPECT_EQ(
      test::MessageOf<EXMLTextReader>([&] { TextReader("<a/>")->OpenElement("urn:x", "missing"); }),
      "XML reader (OpenElement): node urn:x:missing not found.");
  EXPECT_EQ(
      test::MessageOf<EXMLTextReader>([&] { TextReader("<a><b/></a>")->CloseElement("", "zz"); }),
      "XML reader (CloseElement): node :zz not found.");
}

TEST(XMLTextReader, CloseElementSkipsNestedElementsWithTheSameName) {
  IXMLTextReaderPtr reader = TextReader("<r><a><a><a/></a>in</a><next/></r>");
  reader->OpenElement("", "a");
  reader->CloseElement("", "a");
  EXPECT_EQ(reader->Name(), "next");
}

TEST(XMLTextReader, ErrorsCarryTheReason) {
  IXMLTextReaderPtr reader = TextReader("<a><b></a>");
  try {
    for (int guard = 0; guard < 10; ++guard) reader->Read();
    ADD_FAILURE() << "no exception";
  } catch (const EXMLTextReader& e) {
    EXPECT_EQ(e.Message().rfind("parse error on Read ", 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find("mismatch"), std::string::npos) << e.Message();
  }
  TFailingStream stream("<a>" + std::string(10000, 'x') + "</a>", 100);
  IXMLTextReaderPtr broken = GetXMLIOFactory()->CreateStreamReader(stream);
  try {
    for (int guard = 0; guard < 10; ++guard) broken->Read();
    ADD_FAILURE() << "no exception";
  } catch (const EXMLTextReader& e) {
    EXPECT_NE(e.Message().find("(XML stream read error:connection reset)"), std::string::npos)
        << e.Message();
  }
  EXPECT_THROW(GetXMLIOFactory()->CreateFileReader("/nonexistent-kx/in.xml")->Read(),
               EXMLTextReader);
}

TEST(XMLTextReader, OutsideInputKeepsDefaultLimitsAndReadsNoLocalFiles) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("secret.txt"), "TOPSECRET");
  IXMLTextReaderPtr reader = TextReader("<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" +
                                        temp.File("secret.txt") + "'>]><r>&x;</r>");
  std::string seen;
  try {
    for (int guard = 0; guard < 20 && reader->Read(); ++guard) seen += reader->Value();
  } catch (const EXMLTextReader&) {
  }
  EXPECT_EQ(seen.find("TOPSECRET"), std::string::npos);

  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<d>";
  IXMLTextReaderPtr deepReader = TextReader(deep);
  EXPECT_THROW(
      {
        for (int guard = 0; guard < 400; ++guard) deepReader->Read();
      },
      EXMLTextReader);
}

TEST(XMLTextReader, FileReader) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("in.xml"), "<?xml version='1.0'?><a><b>1</b></a>");
  IXMLTextReaderPtr reader = GetXMLIOFactory()->CreateFileReader(temp.File("in.xml"));
  reader->OpenElement("", "b");
  EXPECT_EQ(reader->FindText(), "1");
}

// --- writing -------------------------------------------------------------------

TEST(XMLTextWriter, DocumentAndFragmentStrings) {
  std::string document;
  {
    IXMLTextWriterPtr writer = GetXMLIOFactory()->CreateStringWriter(document, false, false);
    writer->StartElementNS("p", "root", "urn:p");
    writer->WriteAttribute("a", "x\"<&");
    writer->WriteAttributeNS("q", "b", "urn:q", "1");
    writer->WriteElement("child", "1 < 2");
    writer->StartElement("empty");
    writer->EndElement();
    writer->StartElement("full");
    writer->FullEndElement();
    writer->WriteCDATA("raw <x>");
    writer->WriteBase64("\x01\x02\xFF");
    writer->WriteString("t&");
    writer->EndElement();
    writer->Close();
    writer->Close();  // a second close does nothing
  }
  EXPECT_EQ(document,
            "<?xml version=\"1.0\"?>\n<p:root a=\"x&quot;&lt;&amp;\" q:b=\"1\" xmlns:q=\"urn:q\" "
            "xmlns:p=\"urn:p\">"
            "<child>1 &lt; 2</child><empty/><full></full><![CDATA[raw <x>]]>AQL/t&amp;</p:root>\n");

  std::string fragment = "prefix:";
  {
    IXMLTextWriterPtr writer = GetXMLIOFactory()->CreateStringWriter(fragment, true, true);
    writer->StartElementNS("", "x", "\"\"");
    writer->StartElement("y");
    writer->EndElement();
    writer->EndElement();
  }  // destroying the writer closes it
  EXPECT_EQ(fragment, "prefix:<x xmlns=\"\"><y/></x>");
}

TEST(XMLTextWriter, IndentedStreamAndFile) {
  TStringStream stream;
  {
    IXMLTextWriterPtr writer = GetXMLIOFactory()->CreateStreamWriter(stream, true);
    writer->StartElement("a");
    writer->WriteElement("b", "1");
    writer->EndElement();
    writer->Close();
  }
  EXPECT_EQ(stream.DataString(), "<?xml version=\"1.0\"?>\n<a>\n <b>1</b>\n</a>\n");

  test::TTempFolder temp;
  {
    IXMLTextWriterPtr writer = GetXMLIOFactory()->CreateFileWriter(temp.File("out.xml"), false);
    writer->WriteElement("r", "v");
  }
  EXPECT_EQ(test::ReadFileBytes(temp.File("out.xml")), "<?xml version=\"1.0\"?>\n<r>v</r>\n");
  EXPECT_EQ(test::MessageOf<Exception>(
                [&] { GetXMLIOFactory()->CreateFileWriter(temp.File("missing/out.xml"), false); }),
            "unable to open " + temp.File("missing/out.xml"));
}

TEST(XMLTextWriter, FailuresRaiseWithTheOperationName) {
  std::string text;
  IXMLTextWriterPtr writer = GetXMLIOFactory()->CreateStringWriter(text, false, true);
  try {
    writer->EndElement();  // nothing is open
    ADD_FAILURE() << "no exception";
  } catch (const EXMLTextWriter& e) {
    EXPECT_EQ(e.Message(), "write error in EndElement");
  }
  TFailingStream failing("", 0);
  IXMLTextWriterPtr streamWriter = GetXMLIOFactory()->CreateStreamWriter(failing, false);
  try {
    // More than libxml2 buffers: the stream's failure shows at this write.
    streamWriter->WriteElement("a", std::string(100000, 'x'));
    streamWriter->Close();
    ADD_FAILURE() << "no exception";
  } catch (const EXMLTextWriter& e) {
    EXPECT_EQ(e.Message(), "write error in WriteElement");
  }
  // A failure that only the final flush meets is reported by Close.
  TFailingStream late("", 0);
  IXMLTextWriterPtr lateWriter = GetXMLIOFactory()->CreateStreamWriter(late, false);
  lateWriter->WriteElement("small", "v");
  EXPECT_EQ(test::MessageOf<EXMLTextWriter>([&] { lateWriter->Close(); }),
            "XML stream write error: disk full");
}

TEST(XMLTextIO, CopyToWritesTheElementAndItsContent) {
  IXMLTextReaderPtr reader = TextReader(
      "<env><body><p:item xmlns:p='urn:p' a='1'>text<inner/><![CDATA[skipped]]><!--gone--></p:item>"
      "<second/></body><after/></env>");
  reader->OpenElement("", "env");
  ASSERT_EQ(reader->Name(), "body");
  std::string copy;
  {
    IXMLTextWriterPtr writer = GetXMLIOFactory()->CreateStringWriter(copy, false, true);
    writer->StartElement("copy");
    reader->CopyTo(writer);
    writer->EndElement();
  }
  EXPECT_EQ(copy, "<copy><p:item xmlns:p=\"urn:p\" a=\"1\">text<inner/></p:item><second/></copy>");
  EXPECT_EQ(reader->NodeType(), 15);  // stopped on the end tag of body
}

}  // namespace
}  // namespace kx
