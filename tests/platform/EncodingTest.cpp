#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Exception.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

TEST(Encoding, EveryEncodingPassesBytesThroughUnchanged) {
  const std::string text = "caf\xE9 \xC3\xA9 \x01\xFF";
  for (const TEncodingPtr& e :
       {TEncoding::GetUTF8(), TEncoding::GetASCII(), TEncoding::GetEncoding(1252)}) {
    const TBytes bytes = e->GetBytes(text);
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(bytes[3], 0xE9);
    EXPECT_EQ(e->GetString(bytes), text);
  }
  const uint8_t raw[] = {'a', 0, 'b'};
  EXPECT_EQ(TEncoding::GetDefault()->GetString(raw, 3), std::string("a\0b", 3));
}

TEST(Encoding, OnlyTheSharedInstanceIsStandard) {
  EXPECT_EQ(TEncoding::GetUTF8(), TEncoding::GetASCII());
  EXPECT_EQ(TEncoding::GetUTF8(), TEncoding::GetDefault());
  EXPECT_TRUE(TEncoding::IsStandardEncoding(TEncoding::GetUTF8()));
  EXPECT_FALSE(TEncoding::IsStandardEncoding(TEncoding::GetEncoding(1252)));
  EXPECT_FALSE(TEncoding::IsStandardEncoding(TEncoding::CreateOwned()));
  EXPECT_NE(TEncoding::GetEncoding(28591), TEncoding::GetEncoding(28591));
  EXPECT_FALSE(TEncoding::IsStandardEncoding(static_cast<const TEncoding*>(nullptr)));
}

TEST(Charsets, ConvertsBetweenNamedSets) {
  EXPECT_EQ(CodePageToCharsetName(1252), "WINDOWS-1252");
  EXPECT_EQ(CodePageToCharsetName(28591), "ISO-8859-1");
  EXPECT_EQ(CodePageToCharsetName(28605), "ISO-8859-15");
  EXPECT_EQ(CodePageToCharsetName(65001), "UTF-8");
  EXPECT_EQ(CodePageToCharsetName(437), "CP437");

  // Windows-1252 0x80 is the euro sign; ISO 8859-1 0xE9 is e acute.
  EXPECT_EQ(ConvertCharset("\x80 caf\xE9", "WINDOWS-1252", "UTF-8"), "\xE2\x82\xAC caf\xC3\xA9");
  EXPECT_EQ(ConvertCharset("caf\xC3\xA9", "UTF-8", "ISO-8859-1"), "caf\xE9");
  EXPECT_EQ(ConvertCharset("", "UTF-8", "ISO-8859-1"), "");
  std::string big;
  for (int i = 0; i < 50000; ++i) big += "\xE9";
  EXPECT_EQ(ConvertCharset(big, "ISO-8859-1", "UTF-8").size(), 100000u);

  ASSERT_EQ(
      test::MessageOf<EEncodingError>([&] { ConvertCharset("caf\xE9", "UTF-8", "ISO-8859-1"); }),
      "Invalid UTF-8 text");
  EXPECT_THROW(ConvertCharset("\xE2\x82\xAC", "UTF-8", "ISO-8859-1"), EEncodingError)
      << "no euro in Latin-1";
  EXPECT_THROW(ConvertCharset("x", "NO-SUCH-SET", "UTF-8"), EEncodingError);
  std::string out = "unchanged";
  EXPECT_FALSE(TryConvertCharset("\xC3", "UTF-8", "UTF-16LE", out)) << "a truncated sequence";
  EXPECT_EQ(out, "unchanged");
}

TEST(Charsets, Utf8AndUtf16) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, e acute, euro, emoji
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_TRUE(IsValidUtf8(text));

  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "a\x80z"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    std::u16string strict;
    EXPECT_FALSE(TryUtf8ToUtf16(bad, strict));
  }
  EXPECT_EQ(Utf8ToUtf16("a\x80z"), (std::u16string{u'a', 0xFFFD, u'z'}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', 0xD800}), "x\xEF\xBF\xBD");
  std::string narrow;
  EXPECT_FALSE(TryUtf16ToUtf8(std::u16string{0xDC00}, narrow));
}

TEST(Charsets, ReadUtf8CharNamesEachFaultAndWhatTheBytesSpell) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    TUtf8Fault Fault;
    char32_t CodePoint;
    int LeadLength;
    int Length;
  };
  const TCase cases[] = {
      {"ascii", "A", TUtf8Fault::None, U'A', 1, 1},
      {"two bytes", "\xC3\xA9x", TUtf8Fault::None, 0xE9, 2, 2},
      {"three bytes", "\xE2\x82\xAC", TUtf8Fault::None, 0x20AC, 3, 3},
      {"four bytes", "\xF0\x9F\x98\x80", TUtf8Fault::None, 0x1F600, 4, 4},
      {"highest code point", "\xF4\x8F\xBF\xBF", TUtf8Fault::None, 0x10FFFF, 4, 4},
      {"stray continuation", "\xA9", TUtf8Fault::Stray, 0, 1, 1},
      {"no sequence starts with 0xF8", "\xF8\x88\x80\x80", TUtf8Fault::BadLead, 0, 1, 1},
      {"cut off by the end", "\xE2\x82", TUtf8Fault::CutShort, 0, 3, 1},
      {"cut off by a character",
       "\xC3"
       "A",
       TUtf8Fault::CutShort, 0, 2, 1},
      {"overlong lead 0xC0", "\xC0\xAF", TUtf8Fault::Overlong, U'/', 2, 2},
      {"overlong three bytes", "\xE0\x80\x80", TUtf8Fault::Overlong, 0, 3, 3},
      {"surrogate", "\xED\xA0\x80", TUtf8Fault::Surrogate, 0xD800, 3, 3},
      {"beyond Unicode", "\xF4\x90\x80\x80", TUtf8Fault::BeyondUnicode, 0x110000, 4, 4},
  };
  for (const TCase& c : cases) {
    const TUtf8Char read = ReadUtf8Char(c.Bytes, 0);
    EXPECT_EQ(read.Fault, c.Fault) << c.Name;
    EXPECT_EQ(read.LeadLength, c.LeadLength) << c.Name;
    EXPECT_EQ(read.Length, c.Length) << c.Name;
    if (c.Fault != TUtf8Fault::Stray && c.Fault != TUtf8Fault::BadLead &&
        c.Fault != TUtf8Fault::CutShort) {
      EXPECT_EQ(read.CodePoint, c.CodePoint) << c.Name;
    }
  }
}

TEST(Charsets, CharacterCountSkipsContinuationBytesOnly) {
  EXPECT_EQ(Utf8CharacterCount(""), 0u);
  EXPECT_EQ(Utf8CharacterCount("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
  EXPECT_EQ(Utf8CharacterCount("\xFF"
                               "a\xC3"),
            3u)
      << "a malformed byte shows as one character";
}

TEST(Charsets, DecodeUtf8StopsOrReplacesByPolicy) {
  const std::string text = "a\xE2\x82\xAC\xC3z\xF0\x9F\x98\x80";
  std::u32string decoded;
  auto collect = [&decoded](char32_t cp) { decoded += cp; };
  EXPECT_TRUE(DecodeUtf8(text, TUtf8Policy::Replace, collect));
  EXPECT_EQ(decoded, (std::u32string{U'a', 0x20AC, 0xFFFD, U'z', 0x1F600}));
  decoded.clear();
  EXPECT_FALSE(DecodeUtf8(text, TUtf8Policy::Strict, collect));
  EXPECT_EQ(decoded, (std::u32string{U'a', 0x20AC})) << "the characters before the fault";
}

}  // namespace
}  // namespace kx
