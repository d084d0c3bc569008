// The RTF tokenizer for report text: what reaches the output (and of which
// kind), what is skipped, how bold and italic follow the groups, hex escapes,
// "\bin" data and the delimiters that end control words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hl7/RTFReader.h"
#include "platform/Exception.h"

namespace kx {
namespace {

using namespace rtf_read;

// Records every event as text: visible output as it is, breaks as "<br>"
// pieces, skipped output and formatting changes in their own lists.
class TRecordingReader : public TkxRTFReader {
 public:
  using TkxRTFReader::TkxRTFReader;
  std::string Text;
  std::string Skipped;
  std::vector<std::string> Events;

 protected:
  void OutputText(const std::string& text, TOutputKind kind) override {
    Text += kind == TOutputKind::Break ? "<br:" + text + ">" : text;
  }
  void OutputSkipped(const std::string& text, TOutputKind) override { Skipped += text; }
  void CharStateChanged(const TkxRTFCharState&, const TkxRTFCharState& now) override {
    Events.push_back(std::string(now.Bold ? "B" : "-") + (now.Italic ? "I" : "-"));
  }
};

std::string Visible(const std::string& rtf, const std::vector<std::string>& skipWords = {}) {
  TRecordingReader reader(skipWords);
  reader.Parse(rtf);
  return reader.Text;
}

TEST(RTFReader, TextBreaksAndSymbols) {
  const struct {
    const char* Name;
    std::string RTF;
    std::string Expected;
  } cases[] = {
      {"paragraph and line", "{\\rtf1 A\\par B\\line C}", "A<br:\r\n><br:\r\n>B<br:\n\r>C"},
      {"source line breaks are ignored", "{\\rtf1 A\r\nB}", "AB"},
      {"escaped backslash and braces", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
      {"symbols", "{\\rtf1 a\\~b\\_c\\emdash d\\lquote e\\rdblquote}", "a b-c-d'e\""},
      {"tab and bullet", "{\\rtf1 \\tab\\bullet x}", "        . x"},
      {"hex escape is Windows-1252", "{\\rtf1 caf\\'e9}", "caf\xC3\xA9"},
      {"a delimiter other than a blank is text", "{\\rtf1 A\\par.B}", "A<br:\r\n><br:\r\n>.B"},
      {"a parameter ends at its delimiter", "{\\rtf1 \\fs20;x}", ";x"},
      {"binary data is passed over", "{\\rtf1 a\\bin3 \x01\xff}b}", "ab"},
      {"negative count reads nothing", "{\\rtf1 a\\bin-5 b}", "ab"},
      {"count past the end stops there", "{\\rtf1 a\\bin99 bc}", "a"},
      {"unbalanced brace is ignored", "}{\\rtf1 a}}b", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Visible(c.RTF), c.Expected);
  }
  EXPECT_THROW(Visible("{\\rtf1 \\bin'3 abc}"), EConvertError);
}

TEST(RTFReader, DestinationsAreSkipped) {
  TRecordingReader reader({"field"});
  reader.Parse(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator Writer;}{\\header Head}"
      "{\\field{\\fldinst PAGE}}Body{\\v hidden}.}");
  EXPECT_EQ(reader.Text, "Body.");
  EXPECT_EQ(reader.Skipped, "Arial;Writer;HeadPAGEhidden");
  EXPECT_EQ(TkxRTFReader::SplitSkipWords(" field; xe,tc:\t|bkmkstart "),
            (std::vector<std::string>{"field", "xe", "tc", "bkmkstart"}));
}

TEST(RTFReader, FormattingFollowsGroups) {
  TRecordingReader reader;
  reader.Parse("{\\rtf1 {\\b A{\\i B\\b0 C}D}\\b E\\plain F}");
  EXPECT_EQ(reader.Text, "ABCDEF");
  EXPECT_EQ(reader.Events, (std::vector<std::string>{"B-", "BI", "-I", "B-", "--", "B-", "--"}));
}

}  // namespace
}  // namespace kx
