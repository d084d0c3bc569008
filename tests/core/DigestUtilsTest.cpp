#include "core/system/DigestUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "support/Process.h"
#include "support/TimeZone.h"

namespace kx::digestutils_test {

TEST(DigestUtilsTest, GUIDTexts) {
  const std::string a = CreateGUIDString();
  const std::string b = CreateGUIDString();
  EXPECT_TRUE(std::regex_match(
      a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << a;
  EXPECT_NE(a, b);
  const std::string lower = CreateLowerGUIDString();
  EXPECT_TRUE(std::regex_match(
      lower, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << lower;
}

using test::TScopedTimeZone;

TEST(DigestUtilsTest, RFC822DateMatchesTheSystemsMailDate) {
  struct TCase {
    const char* Zone;
    const char* Offset;
  };
  const TCase cases[] = {{"XST-9:30", "+0930"}, {"EST5", "-0500"}, {"UTC0", "+0000"}};
  for (const TCase& c : cases) {
    TScopedTimeZone zone(c.Zone);
    std::string ours = RFC822DateTime();
    std::string system =
        test::CheckedOutput({"env", "LC_ALL=C", std::string("TZ=") + c.Zone, "date", "-R"});
    // The day may turn between the two readings: read ours once more then.
    if (ours.substr(0, 16) != system.substr(0, 16)) ours = RFC822DateTime();
    EXPECT_TRUE(
        std::regex_match(ours, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d [A-Z][a-z][a-z] "
                                          "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
        << ours;
    EXPECT_EQ(ours.substr(0, 16), system.substr(0, 16)) << c.Zone;
    EXPECT_EQ(ours.substr(ours.size() - 5), c.Offset) << c.Zone;
  }
}

TEST(DigestUtilsTest, EMailAddressCheck) {
  struct TCase {
    const char* Address;
    bool Valid;
  };
  const TCase cases[] = {
      {"john.smith@clinic.example", true},
      {"a_b-c~d&e@lab.example.org", true},
      {"x@abc.de", true},
      {"@clinic.example", false},          // "@" first
      {"john+tag@clinic.example", false},  // "+" is not allowed
      {"john@clinic.example1", false},     // ends in a digit
      {"john@localhost", false},           // no "." in the domain
      {"john@.example", false},            // "@."
      {"john.@example.com", false},        // ".@"
      {"jo..hn@example.com", false},       // ".."
      {"-john@example.com", false},        // starts with "-"
      {".john@example.com", false},        // starts with "."
      {"john@example.com.", false},        // ends with "."
      {"john@a.b", false},                 // domain of 3 characters
      {"john", false},
      {"", false},
      {"john smith@example.com", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsValidEMailAddress(c.Address), c.Valid) << c.Address;
}

TEST(DigestUtilsTest, ComputerNameIsTheHostName) {
  std::string expected = test::CheckedOutput({"uname", "-n"});
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
    expected.pop_back();
  EXPECT_EQ(ComputerName(), expected);
}

}  // namespace kx::digestutils_test
