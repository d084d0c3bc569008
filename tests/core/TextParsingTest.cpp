#include "core/text/TextParsing.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kx {
namespace {

// The codec and transport names reach the scanners they were written against.
TEST(TextParsingTest, CodecNamesReachTheScanners) {
  std::string command = "MAIL  FROM:<a@b> SIZE=10";
  EXPECT_EQ(Fetch(command, ' '), "MAIL");
  EXPECT_EQ(command, "FROM:<a@b> SIZE=10");

  std::string header = "name=\"a; b\";  charset=x";
  EXPECT_EQ(FetchQuoted(header, "; "), "name=\"a; b\"");
  EXPECT_EQ(header, "charset=x");

  EXPECT_EQ(TrimControls("\r\n ab\x01"), "ab");
}

TEST(TextParsingTest, StrToIntLenientReadsOnlyPlainDecimals) {
  const struct {
    const char* Text;
    int32_t Expected;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {" 1", 0},
      {"1 ", 0},
      {"12x", 0},
      {"$1F", 0},
      {"0x10", 0},
      {"", 0},
      {"-", 0},
      {"2147483647", INT_MAX},
      {"2147483648", 0},
      {"-2147483648", INT_MIN},
      {"99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntLenient(c.Text), c.Expected) << c.Text;
}

}  // namespace
}  // namespace kx
