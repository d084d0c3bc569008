// Word wrap of report text: widths count visible characters only, long words
// are hyphenated when there is room, line breaks are kept or collapsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/Wordwrapper.h"
#include "platform/StringList.h"

namespace kx {
namespace {

TCharacterSet Highlights() {
  TCharacterSet set;
  set.set(2);
  set.set(3);
  return set;
}

std::vector<std::string> Wrap(const std::string& text, int width, bool collapse = false) {
  TStringList lines;
  CreateWordwrapper(text, Highlights(), width)->Wrap(lines, collapse);
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

using TLines = std::vector<std::string>;

struct TWrapCase {
  const char* Name;
  std::string Text;
  int Width;
  bool Collapse;
  TLines Expected;
};

TEST(Wordwrapper, WrapsToVisibleWidth) {
  const std::vector<TWrapCase> cases = {
      {"fits, line breaks counted", "one\r\ntwo three", 14, false, {"one\r\ntwo three"}},
      {"empty text adds nothing", "", 20, false, {}},
      {"words move whole to the next line",
       "alpha beta gamma delta epsilon",
       12,
       false,
       {"alpha beta ", "gamma delta ", "epsilon"}},
      {"markers take no width and stay with their word",
       "aaaaa \x02"
       "bbbbb\x03 ccccc",
       11,
       false,
       {"aaaaa \x02"
        "bbbbb\x03",
        "ccccc"}},
      {"a long word is hyphenated when 6 places are left",
       "ab abcdefghijklmnop",
       12,
       false,
       {"ab abcdefghi-", "jklmnop"}},
      {"a word of 10 moves whole", "abcdef abcdefghij", 12, false, {"abcdef ", "abcdefghij"}},
      {"a word longer than a line spans lines",
       "abcdefghijklmnopqrstuvwxyzabcdefghijkl",
       11,
       false,
       {"abcdefghijk-", "lmnopqrstuv-", "wxyzabcdefg-", "hijkl"}},
      {"CR LF breaks, two give an empty line, lone LF does not",
       "first line here\r\n\r\nsecond\nthird",
       11,
       false,
       {"first line ", "here", "", "secondthird"}},
      {"a blank past the width is dropped", "abcdefghij  k", 11, false, {"abcdefghij ", "k"}},
      {"collapsed breaks become blanks", "abcdef\r\nghijk\r\n", 12, true, {"abcdef ghijk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Wrap(c.Text, c.Width, c.Collapse), c.Expected);
  }
}

TEST(Wordwrapper, WrapTextJoinsWithCRLF) {
  EXPECT_EQ(WrapText("short text", 11), "short text");
  EXPECT_EQ(WrapText("alpha beta gamma delta", 11), "alpha beta \r\ngamma delta");
}

TEST(Wordwrapper, RefusesNarrowWidths) {
  EXPECT_THROW(CreateWordwrapper("text", Highlights(), 10), EAssertionFailed);
}

// One word of a megabyte wraps (measured once, not once per line).
TEST(Wordwrapper, HugeWordWraps) {
  const std::string word(1 << 20, 'x');
  const auto lines = Wrap(word, 11);
  ASSERT_EQ(lines.size(), (word.size() + 10) / 11);
  EXPECT_EQ(lines.front(), std::string(11, 'x') + "-");
}

}  // namespace
}  // namespace kx
