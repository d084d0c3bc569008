#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "sqlite/SQLiteGenerators.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

TEST(SQLiteGeneratorTest, SequencesStartAtTheirInitialValuesAndAdvance) {
  test::TTempFolder folder;
  TSQLitegenerator generator(folder.Path());
  EXPECT_EQ(generator.FileName(), folder.Path() + "DB/Generators.db");
  struct TStep {
    const char* Name;
    int32_t Increment;
    int32_t Expected;
  };
  const TStep steps[] = {{"UNIQUEID", 1, 100000},  {"UNIQUEID", 1, 100001},
                         {"LOCALID", 5, 1},        {"LOCALID", 5, 6},
                         {"RESERVEDID", 1, 99999}, {"localid", 1, 1},  // case-sensitive names
                         {"LOCALID", -3, 3}};
  for (const TStep& step : steps)
    EXPECT_EQ(generator.NextValue(step.Name, step.Increment), step.Expected) << step.Name;
  // The file holds the last values handed out.
  EXPECT_EQ(test::CheckedOutput({"sqlite3", generator.FileName(),
                                 "SELECT GeneratorName || '=' || GeneratorValue FROM Generators "
                                 "ORDER BY GeneratorName"}),
            "LOCALID=3\nRESERVEDID=99999\nUNIQUEID=100001\nlocalid=1\n");
}

TEST(SQLiteGeneratorTest, AStoredMinusOneIsAnOrdinaryValue) {
  test::TTempFolder folder;
  TSQLitegenerator generator(folder.Path());
  EXPECT_EQ(generator.NextValue("LOCALID", 1), 1);
  test::CheckedOutput(
      {"sqlite3", generator.FileName(),
       "UPDATE Generators SET GeneratorValue = -1 WHERE GeneratorName = 'LOCALID'"});
  EXPECT_EQ(generator.NextValue("LOCALID", 1), 0);
  EXPECT_EQ(generator.NextValue("LOCALID", 1), 1);
}

TEST(SQLiteGeneratorTest, ValuesSurviveReopening) {
  test::TTempFolder folder;
  { EXPECT_EQ(TSQLitegenerator(folder.Path()).NextValue("UNIQUEID", 1), 100000); }
  EXPECT_EQ(TSQLitegenerator(folder.Path()).NextValue("UNIQUEID", 1), 100001);
}

TEST(SQLiteGeneratorTest, TwoConnectionsOnOneFileNeverHandOutAKeyTwice) {
  test::TTempFolder folder;
  TSQLitegenerator first(folder.Path());
  TSQLitegenerator second(folder.Path());
  constexpr int PerThread = 200;
  std::vector<int32_t> a, b;
  std::thread other([&] {
    for (int i = 0; i < PerThread; ++i) b.push_back(second.NextValue("LOCALID", 1));
  });
  for (int i = 0; i < PerThread; ++i) a.push_back(first.NextValue("LOCALID", 1));
  other.join();
  std::set<int32_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 2u * PerThread);
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 2 * PerThread);
}

}  // namespace
}  // namespace kx
