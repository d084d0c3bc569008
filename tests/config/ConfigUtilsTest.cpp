// The split, join and archetype-path helpers and the time-zone bias.
#include "config/ConfigUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Exception.h"
#include "support/TimeZone.h"

namespace kx::config {
namespace {

std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

TEST(ConfigUtils, SplitKeepsEmptyPiecesButNotOneAfterAFinalSeparator) {
  struct TCase {
    const char* Text;
    const char* Separators;
    std::vector<std::string> Pieces;
  };
  const TCase cases[] = {
      {"a,b,", ",", {"a", "b"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"", ",", {}},
      {"a; b ;c", ";", {"a", "b", "c"}},
      {"a; b ;c", "; ", {"a", "", "b", "", "c"}},
      {"   ", ",", {""}},
      {"x", ",", {"x"}},
  };
  TConfigList list;
  list.Add("old");
  for (const TCase& c : cases) {
    SplitToStrings(list, c.Text, c.Separators);
    EXPECT_EQ(Lines(list), c.Pieces) << "'" << c.Text << "' by '" << c.Separators << "'";
  }
}

TEST(ConfigUtils, ArchetypePathsGiveNamesAndQualifiers) {
  struct TCase {
    const char* Path;
    std::vector<std::string> Steps;
  };
  const TCase cases[] = {
      {"/data[at0001]/items[at0002]/value",
       {"Name:data", "Qualifier:at0001", "Name:items", "Qualifier:at0002", "Name:value"}},
      {"items[at0001 and name/value='x']", {"Name:items", "Qualifier:at0001 and name/value='x'"}},
      {"//a", {"Name:a"}},
      {"a[[b]/c", {"Name:a", "Qualifier:[b", "Name:c"}},
      {"", {}},
  };
  THL7IndexList list;
  for (const TCase& c : cases) {
    ParseArchetypePath(list, c.Path);
    EXPECT_EQ(Lines(list), c.Steps) << c.Path;
  }
}

TEST(ConfigUtils, JoinTrimsAndIntegerAtReadsStrictly) {
  TConfigList list;
  EXPECT_EQ(JoinStrings(list, ','), "");
  list.Add(" a");
  list.Add("b ");
  EXPECT_EQ(JoinStrings(list, ','), "a,b");
  THL7IndexList index;
  SplitToStrings(index, "OBX.5 2", ". ");
  EXPECT_EQ(IntegerAt(index, 1), 5);
  EXPECT_EQ(IntegerAt(index, 2), 2);
  EXPECT_EQ(IntegerAt(index, 3), 0) << "past the end";
  EXPECT_THROW(IntegerAt(index, 0), EConvertError) << "OBX is no integer";
}

TEST(ConfigUtils, TheBiasIsTheMinutesFromLocalTimeToUTC) {
  {
    test::TScopedTimeZone brisbane("AEST-10");
    EXPECT_EQ(GetTimeZoneBias(), -600);
    const TDateTime noon = EncodeDateTime(2026, 5, 4, 12, 0, 0, 0);
    EXPECT_TRUE(SameDateTime(LocalTimeToUTC(noon), EncodeDateTime(2026, 5, 4, 2, 0, 0, 0)));
    EXPECT_TRUE(SameDateTime(UTCToLocalTime(LocalTimeToUTC(noon)), noon));
  }
  test::TScopedTimeZone newYork("EST5");
  EXPECT_EQ(GetTimeZoneBias(), 300);
}

}  // namespace
}  // namespace kx::config
