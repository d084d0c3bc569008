// The Soundex codes that person-name searches compare: the classic cases of
// the American rules, and agreement with an independent implementation (the
// python3-jellyfish library) over a table of surnames.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Soundex.h"

namespace kx::test {
namespace {

TEST(SoundexTest, AmericanRules) {
  const struct {
    const char* Name;
    const char* Code;
  } cases[] = {
      {"Ashcraft", "A261"},  // H does not separate S and C
      {"Tymczak", "T522"},   // the vowel A separates the two Z/K digits
      {"Lee", "L000"},       // padded
      {"Pfister", "P236"},   // the first letter's digit counts as the previous one
      {"Robert", "R163"},
      {"Rupert", "R163"},
      {"lloyd", "L300"},   // first character upper-cased
      {"O'Hara", "O600"},  // the apostrophe separates nothing of its own
      {"", ""},
      {"Washington", "W252"},
  };
  for (const auto& c : cases) EXPECT_EQ(Soundex(c.Name), c.Code) << c.Name;
}

// The codes python3-jellyfish gives for the names; empty when it is missing.
std::vector<std::string> JellyfishCodes(const std::vector<std::string>& names) {
  std::string script = "import jellyfish\nfor n in [";
  for (const std::string& name : names) script += "'" + name + "',";
  script += "]: print(jellyfish.soundex(n))\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> codes;
  if (!pipe) return codes;
  char line[64];
  while (fgets(line, sizeof line, pipe.get())) {
    std::string code(line);
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    codes.push_back(code);
  }
  return codes;
}

TEST(SoundexTest, AgreesWithAnIndependentImplementationOnLettersOnlySurnames) {
  const std::vector<std::string> names = {
      "Ashcraft",  "Ashcroft",     "Tymczak",  "Lee",       "Pfister",  "Jackson",
      "Gutierrez", "Burroughs",    "Burrows",  "Honeyman",  "Schmidt",  "Schwartz",
      "Hawking",   "Whitworth",    "Nguyen",   "Smith",     "Smyth",    "Zhao",
      "Bhatt",     "Kowalczyk",    "Wojcik",   "Mackenzie", "McKenzie", "Ellery",
      "Euler",     "Gauss",        "Hilbert",  "Knuth",     "Lloyd",    "Lukasiewicz",
      "Ciccone",   "Szczepanski",  "Aa",       "B",         "Yy",       "Hwh",
      "Tsvetkova", "Papadopoulos", "Oyelaran", "Vanderberg"};
  const std::vector<std::string> expected = JellyfishCodes(names);
  if (expected.empty()) GTEST_SKIP() << "python3-jellyfish is not installed";
  ASSERT_EQ(expected.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Soundex(names[i]), expected[i]) << names[i];
}

}  // namespace
}  // namespace kx::test
