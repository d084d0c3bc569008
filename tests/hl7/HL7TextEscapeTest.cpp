#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hl7/HL7Decoder.h"
#include "hl7/HL7TextEscape.h"

namespace kx::test {
namespace {

struct TEscapeCase {
  const char* Name;
  std::string Text;
  THL7LineBreakEscape LineBreaks;
  bool Highlight;
  std::string Expected;
};

TEST(HL7TextEscape, DelimitersAndLineBreaksByMode) {
  using L = THL7LineBreakEscape;
  const std::vector<TEscapeCase> cases = {
      {"every delimiter", "a|b^c&d~e\\f", L::FormattedPerLine, false,
       "a\\F\\b\\S\\c\\T\\d\\R\\e\\E\\f"},
      {"CR LF is one break per line", "a\r\nb\nc\rd", L::FormattedPerLine, false,
       "a\\.br\\b\\.br\\c\\.br\\d"},
      {"every break character", "a\r\nb", L::FormattedPerChar, false, "a\\.br\\\\.br\\b"},
      {"hex codes keep the bytes", "a\r\nb", L::HexCodes, false, "a\\X0D\\\\X0A\\b"},
      {"highlight marks", "\x02hi\x03", L::FormattedPerLine, true, "\\H\\hi\\N\\"},
      {"marks left alone unless asked", "\x02", L::FormattedPerLine, false, "\x02"},
      {"empty", "", L::HexCodes, false, ""},
  };
  for (const TEscapeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(HL7EscapeStandardText(c.Text, c.LineBreaks, c.Highlight), c.Expected);
  }
}

// The oracle: an escaped value written as one field reads back as the text
// and leaves the fields after it where they were.
TEST(HL7TextEscape, AnEscapedValueReadsBackAsOneField) {
  const std::string text = "x|y^z&w~v\\u";
  auto message = THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|A|B|||20240101||ADT^A08|1|P|2.3.1\rNTE|1||" +
                               HL7EscapeStandardText(text, THL7LineBreakEscape::HexCodes) +
                               "|after\r");
  const auto fieldValue = [&](int32_t field) {
    message->SetSegmentIndex(1);
    message->SetHL7Field(field);
    message->SetHL7RepeatNo(0);
    message->SetHL7Component(0);
    message->SetHL7SubComponent(0);
    return message->GetValue();
  };
  EXPECT_EQ(fieldValue(3), text);
  EXPECT_EQ(fieldValue(4), "after");
}

}  // namespace
}  // namespace kx::test
