// The RTF rewriting converters over small hand-made documents: "\bin" data
// becomes hex and nothing else changes, non-displaying pictures are emptied,
// the branding stands once before the closing brace, and the ED observations
// of a message are rewritten only when they carry Base64 RTF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/digests/Base64.h"
#include "hl7/HL7Decoder.h"
#include "hl7/RTFRewriter.h"
#include "platform/Exception.h"
#include "support/Files.h"

namespace kx {
namespace {

using namespace rtf_rewrite;

std::string Fixture(const std::string& name) {
  return test::ReadFileBytes(test::TestDataPath("rtf/" + name));
}

// The document up to and including its last "}".
std::string UpToLastBrace(const std::string& rtf) {
  return rtf.substr(0, rtf.rfind('}') + 1);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

template <class TConverter>
std::string Rewrite(const std::string& rtf) {
  TConverter converter;
  return converter.Convert(rtf);
}

TEST(RTFRewriter, BinaryDataBecomesHexAndNothingElseChanges) {
  const std::string bin = Fixture("bin.rtf");
  EXPECT_EQ(Rewrite<TkxRTF_Bin2Ascii>(bin),
            Replaced(UpToLastBrace(bin), "\\bin3 \x01\xff\x41", "01ff41 "));
  // Documents without "\bin" come out as they went in, up to the last brace
  // (trailing line breaks and NUL padding are dropped).
  for (const char* name : {"pictures.rtf", "formfield.rtf"}) {
    SCOPED_TRACE(name);
    const std::string rtf = Fixture(name);
    EXPECT_EQ(Rewrite<TkxRTF_Bin2Ascii>(rtf), UpToLastBrace(rtf));
    EXPECT_EQ(Rewrite<TkxRTF_Bin2Ascii>(rtf + "\r\n\r\n"), UpToLastBrace(rtf));
  }
  // Control symbols, hex escapes and parameters with their delimiters survive.
  const std::string symbols = "{\\rtf1 caf\\'e9\\~x\\-y\\_z\\{\\}\\\\ \\fs-20 a\\par\r\n}";
  EXPECT_EQ(Rewrite<TkxRTF_Bin2Ascii>(symbols), symbols);
}

TEST(RTFRewriter, BinaryCountsOutsideTheDocumentStopAtItsEnd) {
  const struct {
    const char* Name;
    std::string RTF;
    std::string Expected;
  } cases[] = {
      {"negative count reads nothing", "{\\rtf1 \\bin-5 abc}", "{\\rtf1  abc}"},
      {"count past the end reads to the end", "{\\rtf1 \\bin99 ab}", "{\\rtf1 61627d "},
      {"count beyond any number", "{\\rtf1 \\bin99999999999999999999999 a}", "{\\rtf1 617d "},
      {"count at the very end", "{\\rtf1 \\bin5", "{\\rtf1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Rewrite<TkxRTF_Bin2Ascii>(c.RTF), c.Expected);
  }
}

TEST(RTFRewriter, NonDisplayingPicturesAreEmptied) {
  const std::string rtf = Fixture("pictures.rtf");
  const std::string out = Rewrite<TRemoveNonDisplayingImagesFromRTF>(rtf);
  EXPECT_EQ(out,
            Replaced(UpToLastBrace(rtf), "{\\nonshppict{\\pict\\wmetafile8 0100090000}}", "{{}}"));
  EXPECT_NE(out.find("{\\*\\shppict{\\pict\\pngblip 89504e47}}"), std::string::npos);
}

TEST(RTFRewriter, BrandingStandsOnceBeforeTheLastBrace) {
  const std::string branding = TAddMessageBrandingToRTF::kBranding;
  const std::string bin = Fixture("bin.rtf");
  const std::string body = Replaced(UpToLastBrace(bin), "\\bin3 \x01\xff\x41", "01ff41 ");
  EXPECT_EQ(Rewrite<TAddMessageBrandingToRTF>(bin),
            body.substr(0, body.size() - 1) + branding + "}");
  // Two outermost groups: only the document's last brace gets it.
  EXPECT_EQ(Rewrite<TAddMessageBrandingToRTF>("{a}{b}\r\n"), "{a}{b" + branding + "}");
}

TEST(RTFRewriter, UnbalancedBraceFails) {
  EXPECT_THROW(Rewrite<TkxRTF_Bin2Ascii>("}{\\rtf1 a}"), EAssertionFailed);
}

// The base converter: text, paragraph marks and the selected entry of a
// drop-down form field.
TEST(RTFRewriter, BaseReaderOutputsTextAndFormFieldResult) {
  const std::string out = Rewrite<TkxRTFConverter>(Fixture("formfield.rtf"));
  EXPECT_EQ(out, "Route: Eye Drops\n\r\n\r");
  EXPECT_EQ(Rewrite<TkxRTFConverter>("{\\rtf1{\\fonttbl{\\f0 Arial;}}A\\tab B\\line C}"),
            "A        B\n\rC");
}

TEST(RTFRewriter, EDObservationsCarryingBase64RTFAreRewritten) {
  const std::string bin = Fixture("bin.rtf");
  const std::string encoded = Base64Encode(bin);
  const std::string rewritten =
      Base64Encode(Replaced(UpToLastBrace(bin), "\\bin3 \x01\xff\x41", "01ff41 "));
  const struct {
    const char* Name;
    std::string OBX3;
    std::string TypeSubtypeEncoding;
    bool Rewritten;
  } cases[] = {
      {"identifier RTF, encoding in capitals", "RTF^Report", "^TEXT^PDF^BASE64", true},
      {"subtype RTF with type FT", "REP^Report", "^FT^RTF^Base64", true},
      {"subtype RTF with type text", "REP^Report", "^text^RTF^base64", true},
      {"encoding Hex is left alone", "RTF^Report", "^FT^RTF^Hex", false},
      {"an image with subtype RTF is left alone", "REP^Report", "^IM^RTF^Base64", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = "MSH|^~\\&|LAB||||20200101||ORU^R01|1|P|2.4\rOBX|1|ED|" + c.OBX3 +
                             "||" + c.TypeSubtypeEncoding + "^" + encoded + "||||||F\r";
    const std::string out = THL7RTFToAsciiHexConverter::ConvertMessageText(text);
    const std::string expectedData = c.Rewritten ? rewritten : encoded;
    EXPECT_EQ(out, "MSH|^~\\&|LAB||||20200101||ORU^R01|1|P|2.4\rOBX|1|ED|" + c.OBX3 + "||" +
                       c.TypeSubtypeEncoding + "^" + expectedData + "||||||F\r");
  }
}

}  // namespace
}  // namespace kx
