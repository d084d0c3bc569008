// The texts of the PIT writer that stand apart from the message model: safe
// file names from received names, run numbers, ages, doctor name styles and
// the balancing of the formatting markers.
#include <gtest/gtest.h>

#include <string>

#include "hl7/PITWriterText.h"

namespace kx {
namespace {

TEST(PITWriterText, FileNamesAreSafeBaseNames) {
  const struct {
    const char* FHS9;
    const char* MSH10;
    const char* Expected;
  } cases[] = {
      {"x.hl7", "CTL1", "x.PIT"},
      {"../../x.hl7", "CTL1", "x.PIT"},
      {"..\\..\\x.hl7", "CTL1", "x.PIT"},
      {"/etc/passwd", "CTL1", "passwd.PIT"},
      {"results.2020.hl7", "CTL1", "results.2020.PIT"},
      {"", "CTL1", "CTL1.PIT"},
      {"", "../CTL2", "CTL2.PIT"},
      {"\x01\x02", "CTL1", "CTL1.PIT"},  // nothing but control characters: none given
  };
  for (const auto& c : cases) EXPECT_EQ(PITFileName(c.FHS9, c.MSH10), c.Expected) << c.FHS9;
  for (const char* refused : {"..", "../..", "a/", "<:>/"})
    EXPECT_THROW(PITFileName(refused, "CTL1"), EPITFileName) << refused;
  EXPECT_THROW(PITFileName("", ""), EPITFileName);
}

TEST(PITWriterText, RunNumbersAndAges) {
  EXPECT_EQ(PITRunNumber(-1, "10003"), 3);
  EXPECT_EQ(PITRunNumber(-1, ""), 1);
  EXPECT_EQ(PITRunNumber(-1, "x7"), 1);
  EXPECT_EQ(PITRunNumber(1, "10003"), 1);
  EXPECT_EQ(PITRunNumber(-1, "-3"), 9997);
  EXPECT_EQ(PITAgeText("20200112", "20200201"), "D20");
  EXPECT_EQ(PITAgeText("20181201", "20200201"), "Y1");
  EXPECT_EQ(PITAgeText("20191001", "20200201"), "M4");
  EXPECT_EQ(PITAgeText(" ", "20200201"), "");
}

TEST(PITWriterText, DoctorNameStyles) {
  const char* const expected[] = {"Dr John A Smith", "Dr John Smith",    "Dr J A Smith",
                                  "Dr J Smith",      "Smith, Dr John A", "Smith, Dr John",
                                  "Smith, Dr J A",   "Smith, Dr J"};
  for (int style = 0; style < 8; ++style)
    EXPECT_EQ(PITDoctorName("Dr", "John", "Alan", "Smith", style), expected[style]) << style;
  EXPECT_EQ(PITDoctorName("Dr", "John", "Alan", "Smith", 9), expected[0]);
  EXPECT_EQ(PITDoctorName("", "John", "", "Smith", 0), "John Smith");
  EXPECT_EQ(PITDoctorName("", "", "", "Smith", 4), "Smith");
}

TEST(PITWriterText, MarkersAreBalanced) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"unclosed bold is closed", "~SBLD~A\r\nB\r\n", "~SBLD~A\r\nB~EBLD~\r\n"},
      {"stray end is dropped", "A~EBLD~B\r\n", "AB\r\n"},
      {"repeated start is dropped", "~SBLD~A~SBLD~B~EBLD~\r\n", "~SBLD~AB~EBLD~\r\n"},
      {"bold and colour both closed", "~SBLD~~FG04~H\r\n", "~SBLD~~FG04~H~EBLD~~FG99~\r\n"},
      {"stray colour end is dropped", "A~FG99~\r\n", "A\r\n"},
      {"other markers and tildes stay", "~BG04~5 ~ 6~BG99~\r\n", "~BG04~5 ~ 6~BG99~\r\n"},
      {"balanced text is unchanged", "~FG04~1~FG99~ ~SBLD~2~EBLD~\r\n",
       "~FG04~1~FG99~ ~SBLD~2~EBLD~\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(BalancePITMarkers(c.Text), c.Expected) << c.Name;
}

}  // namespace
}  // namespace kx
