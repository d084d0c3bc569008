#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hl7/HL7FTConverter.h"

namespace kx {
namespace {

const std::string FTCRLF = "\r\n";

std::string FTDecodeText(const std::string& text, bool wordwrap = false,
                         const std::string& location = "") {
  return DecodeFT(text, wordwrap, location);
}

// A text of at least 80 characters takes the full decoder whatever it holds.
std::string LongText(const std::string& text) {
  return text + std::string(80, 'x');
}

struct TDecodeCase {
  const char* Name;
  std::string Stored;
  std::string Expected;
};

class FTDecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(FTDecodeTest, Decodes) {
  EXPECT_EQ(FTDecodeText(GetParam().Stored), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    FT, FTDecodeTest,
    ::testing::Values(
        TDecodeCase{"Empty", "", ""}, TDecodeCase{"LoneEscape", "\\", ""},
        TDecodeCase{"PlainWithControls", "a\tb\x01", "a\tb\x01"},
        TDecodeCase{"LongPlainWithoutWrap", std::string(300, 'p'), std::string(300, 'p')},
        TDecodeCase{"Delimiters", "A\\T\\B\\S\\C\\R\\D\\F\\E\\E\\", "A&B^C~D|E\\"},
        TDecodeCase{"DelimitersFullPath", LongText("A\\T\\B\\S\\C\\R\\D\\F\\E\\E\\"),
                    LongText("A&B^C~D|E\\")},
        TDecodeCase{"HighlightSimple", "\\H\\bold\\N\\",
                    "\x02"
                    "bold\x03"},
        TDecodeCase{"HighlightFull", LongText("\\H\\bold\\N\\"),
                    LongText("\x02"
                             "bold\x03")},
        TDecodeCase{"LowerCaseCodes", "\\h\\x\\n\\", "\x02x\x03"},
        TDecodeCase{"Hex", "\\X41\\", "A"}, TDecodeCase{"HexEveryByte", "a\\X0D0A\\b", "a\r\nb"},
        TDecodeCase{"HexUTF8", "caf\\XC3A9\\", "caf\xc3\xa9"},
        TDecodeCase{"HexSameValueAnyLength", "\\X000041\\\\X41\\\\X041\\", "AAA"},
        TDecodeCase{"HexZero", "a\\X00\\b", "ab"},
        TDecodeCase{"HexLongRun", "\\X" + std::string(40, 'F') + "\\", std::string(20, '\xff')},
        // Escapes this converter does not carry out stay as written, in
        // either decoding path.
        TDecodeCase{"LocalEscapeKept", "a\\Z2842\\b", "a\\Z2842\\b"},
        TDecodeCase{"LocalEscapeWithText", "\\Zfoo\\", "\\Zfoo\\"},
        TDecodeCase{"CharsetEscapeInLongText", LongText("a\\C2842\\b\\M284242\\c"),
                    LongText("a\\C2842\\b\\M284242\\c")},
        TDecodeCase{"CharsetEscapeInShortText", "a\\C2842\\b", "a\\C2842\\b"},
        TDecodeCase{"UnknownCode", "a\\Q\\b", "a\\Q\\b"},
        TDecodeCase{"UnknownCodeInLongText", LongText("a\\Q\\b"), LongText("a\\Q\\b")},
        TDecodeCase{"NotHexInX", "\\X4G\\", "\\X4G\\"},
        TDecodeCase{"EncodingCharacters", "^~\\&", "^~\\&"},
        TDecodeCase{"UnterminatedHex", LongText("a\\X41"), LongText("a\\X41")},
        TDecodeCase{"Truncation", "ab\\P\\", "ab#"},
        TDecodeCase{"KnownCodesBesideUnknownOnes", "\\T\\\\Q\\\\.br\\x", "&\\Q\\\r\nx"},
        TDecodeCase{"LineBreak", "line1\\.br\\line2", "line1\r\nline2"},
        TDecodeCase{"TrailingLineBreak", "end\\.br\\", "end\r\n"},
        TDecodeCase{"SkipLines", "a\\.sp2\\b", "a\r\n\r\n b"},
        TDecodeCase{"SkipSpellings", "a\\.sp+2\\b|c\\.s2p\\d", "a\r\n\r\n b|c\r\n\r\n    d"},
        TDecodeCase{"Indent", "\\.in4\\text\\.br\\more", "    text\r\n    more"},
        TDecodeCase{"IndentBack", "\\.in4\\text\\.in-8\\x\\.br\\y", "    textx\r\ny"},
        TDecodeCase{"TemporaryIndent", "a\\.br\\\\.ti3\\b\\.br\\c", "a\r\n   b\r\nc"},
        TDecodeCase{"SkipBlanks", "a\\.sk3\\b", "a   b"},
        TDecodeCase{"ControlCharactersDroppedInFullPath", LongText("a\tb\rc\\.br\\"),
                    "abc\r\n" + std::string(80, 'x')},
        TDecodeCase{"EmptyEscapeDoesNothing", LongText("a\\\\b"), LongText("ab")},
        TDecodeCase{"UnclosedEscapeAtTheEnd", LongText("ab") + "\\abc", LongText("ab") + "\\abc"},
        TDecodeCase{"FillCommands", "\\.nf\\a\\.fi\\b", "ab"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TErrorCase {
  const char* Name;
  std::string Stored;
  const char* ClassName;
  std::string Message;
};

class FTDecodeErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(FTDecodeErrorTest, RaisesThePartsError) {
  const auto& c = GetParam();
  try {
    FTDecodeText(c.Stored, false, "Here");
    FAIL() << "no error";
  } catch (const EFTException& e) {
    EXPECT_EQ(e.ClassName(), c.ClassName);
    EXPECT_EQ(e.Message(), c.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FT, FTDecodeErrorTest,
    ::testing::Values(TErrorCase{"BackwardSkip", "\\.sp0\\", "EFTOnlyForwardLineSkipsAllowed",
                                 "Only forward line skips are allowed (Here)"},
                      TErrorCase{"BlankInsideACommand", "\\.br 2\\", "EFTInvalidEscapeSequence",
                                 "Invalid escape sequence found \"\\ \""},
                      TErrorCase{"UnknownCommand", "\\.xx\\", "EFTInvalidFormatCode",
                                 "Invalid escape sequence format code \".XX\""},
                      TErrorCase{"NegativeIndentBeyondTheLine", "\\.in4\\text\\.in-9\\",
                                 "EFTCannotIndentToNegativeNumber",
                                 "You cannot indent to a negative number (Here)"},
                      TErrorCase{"SkipBomb", "a\\.sp2000000000\\", "EFTException",
                                 "Formatted text expands beyond its limit (Here)"},
                      TErrorCase{"IndentsAddUp", "x\\.in600000\\\\.in600000\\", "EFTException",
                                 "Formatted text expands beyond its limit (Here)"},
                      TErrorCase{"IndentBomb",
                                 "\\.in99999999\\" + std::string(40, 'w') + "\\.br\\\\.br\\\\.br\\",
                                 "EFTException", "Formatted text expands beyond its limit (Here)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FTDecode, NegativeBlankSkipIsAnAssertion) {
  EXPECT_THROW(FTDecodeText("\\.sk-1\\"), EAssertionFailed);
}

TEST(FTDecode, ErrorTextsWithoutLocationHaveNoSuffix) {
  try {
    FTDecodeText("\\.sp0\\");
    FAIL();
  } catch (const EFTOnlyForwardLineSkipsAllowed& e) {
    EXPECT_EQ(e.Message(), "Only forward line skips are allowed");
  }
}

TEST(FTDecode, OtherDelimitersAndHighlightSwitch) {
  TFTConverter converter("#$%!@", false);
  EXPECT_EQ(converter.Decode("a!F!b!S!c!T!d!R!e!E!", false), "a#b$c@d%e!");
  // Without KeepHighlight the full decoder drops H and N; the simple one keeps them.
  EXPECT_EQ(converter.Decode("!H!x!N!", false), "\x02x\x03");
  EXPECT_EQ(converter.Decode(LongText("!H!x!N!"), false), LongText("x"));
  EXPECT_EQ(converter.Encode("a#b$c@d%e!\x02"), "a!F!b!S!c!T!d!R!e!E!!H!");
  // A delimiter text shorter than five characters means the standard ones.
  TFTConverter standard("|^", true);
  EXPECT_EQ(standard.Decode("\\F\\", false), "|");
}

// ---------------------------------------------------------------------------
// Word wrap

TEST(FTWrap, BreaksAfterTheLastBreakCharacterWithinTheWidth) {
  std::string sentence;
  while (sentence.size() < 200) sentence += "lorem ipsum, dolor-sit amet. ";
  const std::string decoded = FTDecodeText(sentence, true);
  ASSERT_NE(decoded.find(FTCRLF), std::string::npos);
  size_t start = 0;
  std::vector<std::string> lines;
  for (size_t end; (end = decoded.find(FTCRLF, start)) != std::string::npos; start = end + 2)
    lines.push_back(decoded.substr(start, end - start));
  lines.push_back(decoded.substr(start));
  std::string joined;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 85u);
    EXPECT_GE(lines[i].size(), 41u);
    EXPECT_NE(std::string(" ,-.").find(lines[i].back()), std::string::npos) << lines[i];
    // The next character of the text would not have fitted another break point.
    joined += lines[i];
  }
  joined += lines.back();
  EXPECT_EQ(joined, sentence);
  // Without word wrap the text comes back unchanged.
  EXPECT_EQ(FTDecodeText(sentence, false), sentence);
}

TEST(FTWrap, WebAddressesAreNeverBroken) {
  const std::string address = "https://example.org/" + std::string(120, 'a') + "/index.html?q=1";
  const std::string text = std::string(50, 'w') + " " + address + " tail words here";
  const std::string decoded = FTDecodeText(text, true);
  EXPECT_NE(decoded.find(address), std::string::npos) << decoded;
  const std::string upper = "HTTP://EXAMPLE.ORG/" + std::string(100, 'B');
  EXPECT_NE(FTDecodeText(std::string(30, 'w') + " " + upper + " x", true).find(upper),
            std::string::npos);
}

TEST(FTWrap, NeverSplitsTheBytesOfOneCharacter) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "\xc3\xa9";  // 120 bytes of é without a break point
  const std::string decoded = FTDecodeText(text, true);
  const size_t cut = decoded.find(FTCRLF);
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(cut % 2, 0u);
  std::string rejoined = decoded;
  rejoined.erase(cut, 2);
  EXPECT_EQ(rejoined, text);
}

TEST(FTWrap, IndentWiderThanTheWidthEnds) {
  const std::string text = "\\.in200\\" + std::string(300, 'z') + " and more words";
  const std::string decoded = FTDecodeText(text, true);
  EXPECT_EQ(decoded, std::string(200, ' ') + std::string(300, 'z') + " and more words");
}

TEST(FTWrap, LongBlankRunsDoNotStallWrapping) {
  // Blanks of a skip command cannot be wrapped away; the text after them
  // still comes out whole, once.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word ";
  text += "\\.sk60000\\" + std::string(3000, 'x') + " and " + std::string(100, ' ') + "end";
  const std::string decoded = FTDecodeText(text, true);
  EXPECT_NE(decoded.find(std::string(3000, 'x')), std::string::npos);
  EXPECT_EQ(decoded.substr(decoded.size() - 3), "end");
  EXPECT_LT(decoded.size(), 70000u);
}

TEST(FTWrap, CentredLines) {
  const std::string decoded = FTDecodeText("\\.ce\\Title\\.br\\body", true);
  EXPECT_EQ(decoded, FTCRLF + std::string(40, ' ') + "Title" + FTCRLF + "body");
}

// ---------------------------------------------------------------------------
// Encode and the helpers

TEST(FTEncode, EscapesDelimitersAndBreaks) {
  struct TCase {
    std::string Text, Stored;
  };
  for (const TCase& c : std::vector<TCase>{{"a|b^c", "a\\F\\b\\S\\c"},
                                           {"x\\y", "x\\E\\y"},
                                           {"1~2&3", "1\\R\\2\\T\\3"},
                                           {"a\r\nb", "a\\.br\\b"},
                                           {"a\n\rb", "a\\.br\\\\.br\\b"},
                                           {"a\nb\rc", "a\\.br\\b\\.br\\c"},
                                           {"abc\td", "abc     d"},
                                           {"\tx", "        x"},
                                           {"l1\r\nab\tc", "l1\\.br\\ab      c"},
                                           {"\x02"
                                            "b\x03",
                                            "\\H\\b\\N\\"},
                                           {"plain \x01 text", "plain \x01 text"}}) {
    EXPECT_EQ(EncodeFT(c.Text), c.Stored) << c.Text;
  }
  // What Encode writes, Decode reads back (line breaks as CR LF, tabs as blanks).
  const std::string text = "p|q^r~s&t\\u\x02v\x03";
  EXPECT_EQ(FTDecodeText(EncodeFT(text)), text);
}

TEST(FTHelpers, StripAndBalance) {
  std::string all;
  for (int c = 1; c < 32; ++c) all += static_cast<char>(c);
  std::string expected;
  for (int c = 1; c < 32; ++c)
    if (c != 2 && c != 3 && (c < 14 || c > 18)) expected += static_cast<char>(c);
  EXPECT_EQ(StripEncodingSpecialChars(all), expected);
  EXPECT_EQ(BalanceBoldcodes("\x02"
                             "A\x02"
                             "B\x03\x03"
                             "C"),
            "\x02"
            "AB\x03"
            "C");
  EXPECT_EQ(BalanceBoldcodes("\x02"
                             "A"),
            "\x02"
            "A\x03");
  EXPECT_EQ(BalanceBoldcodes("\x03x"), "x");
  EXPECT_EQ(BalanceBoldcodes(""), "");
}

}  // namespace
}  // namespace kx
