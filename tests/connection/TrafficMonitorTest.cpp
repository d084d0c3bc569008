// The traffic monitor on a real "Traffic.db3" in a temporary main folder:
// totals per direction, date and user, counting through the monitor's
// thread, the monthly report and the one-time import of a legacy INI file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "connection/TrafficMonitor.h"
#include "core/errors/Exceptions.h"
#include "server/TabularResponse.h"
#include "sqlite/DISQLite3IniFile.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::TTempFolder;
using test::WaitUntil;

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[9];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

class TTrafficMonitorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterSQLiteStores(); }
  std::string Stored(const std::string& section, const std::string& key) {
    TDISQLite3IniFile store(FFolder.File(TTrafficMonitor::StoreName));
    return store.ReadString(section, key, "<none>");
  }
  TTempFolder FFolder;
};

TEST_F(TTrafficMonitorTest, ARecordAddsToItsYearMonthDayAndUserTotals) {
  {
    // A total that is no number counts as 0.
    TDISQLite3IniFile store(FFolder.File(TTrafficMonitor::StoreName));
    store.WriteString("INCOMING", "TOTAL-YEAR-2024", "garbage");
  }
  TTrafficMonitor monitor(FFolder.Path());
  monitor.ProcessRecord({TTrafficRecord::Incoming, "lab", "20240305101112", 100});
  monitor.ProcessRecord({TTrafficRecord::Outgoing, "lab", "20240305101113", 20});
  monitor.ProcessRecord({TTrafficRecord::Incoming, "lab", "20240331235959+1100", 5});
  monitor.ProcessRecord({TTrafficRecord::Outgoing, "practice", "20240401000000", 0});
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Value;
  };
  const TCase cases[] = {
      {"INCOMING", "TOTAL-YEAR-2024", "105"},    {"INCOMING", "TOTAL-MONTH-202403", "105"},
      {"INCOMING", "TOTAL-DAY-20240305", "100"}, {"INCOMING", "TOTAL-DAY-20240331", "5"},
      {"INCOMING/USERS", "lab/202403", "105"},   {"OUTGOING", "TOTAL-YEAR-2024", "20"},
      {"OUTGOING", "TOTAL-MONTH-202403", "20"},  {"OUTGOING", "TOTAL-DAY-20240305", "20"},
      {"OUTGOING/USERS", "lab/202403", "20"},    {"OUTGOING/USERS", "practice/202404", "0"},
      {"OUTGOING", "TOTAL-DAY-20240401", "0"},   {"INCOMING/USERS", "practice/202404", "<none>"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Stored(c.Section, c.Key), c.Value) << c.Section << " " << c.Key;
  EXPECT_THROW(monitor.ProcessRecord({TTrafficRecord::Incoming, "lab", "2024", 1}),
               EHL7ParameterError);
}

TEST_F(TTrafficMonitorTest, CountingGoesThroughTheThreadAndStopsWhenAsked) {
  const std::string day = "TOTAL-DAY-" + Today();
  {
    TTrafficMonitor monitor(FFolder.Path());
    monitor.CountIncoming("lab", 40);
    monitor.CountOutgoing("lab", 7);
    ASSERT_TRUE(WaitUntil([&] { return monitor.Processed() == 2; }));
    EXPECT_EQ(Stored("INCOMING", day), "40");
    EXPECT_EQ(Stored("OUTGOING/USERS", "lab/" + Today().substr(0, 6)), "7");
    monitor.StopCounting();
    monitor.CountIncoming("lab", 1000);
    monitor.Stop();
    EXPECT_EQ(monitor.Processed(), 2);
    // Records queued before a stop are still added.
    monitor.Start();
    for (int i = 0; i < 50; ++i) monitor.CountIncoming("lab", 1);
  }
  EXPECT_EQ(Stored("INCOMING", day), "90");
}

TEST_F(TTrafficMonitorTest, TheMonthlyReportHasTheTotalsAndEveryUserOfTheMonth) {
  TTrafficMonitor monitor(FFolder.Path());
  EXPECT_EQ(monitor.Report("202402"), (std::vector<TTrafficReportRow>{{"TOTAL-202402", "0", "0"}}));
  monitor.ProcessRecord({TTrafficRecord::Incoming, "lab", "20240305", 100});
  monitor.ProcessRecord({TTrafficRecord::Outgoing, "lab", "20240305", 20});
  monitor.ProcessRecord({TTrafficRecord::Incoming, "reader", "20240306", 3});
  monitor.ProcessRecord({TTrafficRecord::Outgoing, "hub", "20240307", 9});
  monitor.ProcessRecord({TTrafficRecord::Incoming, "lab", "20240401", 1});
  const std::vector<TTrafficReportRow> expected = {
      {"TOTAL-202403", "103", "29"}, {"hub", "", "9"}, {"lab", "100", "20"}, {"reader", "3", ""}};
  EXPECT_EQ(monitor.Report("20240315"), expected);
  // The same rows as an HL7 table.
  TdmTBR response;
  response.BeginResponse("AA", false);
  monitor.Report("202403", response);
  const std::string text = response.ResponseText();
  EXPECT_NE(text.find("\rRDF|3|Traffic For^ST^0~Incoming^NM^0~Outgoing^NM^0\r"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\rRDT|TOTAL-202403|103|29\rRDT|hub||9\rRDT|lab|100|20\rRDT|reader|3\r"),
            std::string::npos)
      << text;
}

TEST_F(TTrafficMonitorTest, ALegacyIniFileIsImportedOnceWhenTheStoreIsMade) {
  const auto writeLegacy = [&](const std::string& year) {
    std::ofstream(FFolder.File(TTrafficMonitor::LegacyName))
        << "[INCOMING]\nTOTAL-YEAR-2023=" << year << "\n[INCOMING/USERS]\nlab/202312=" << year
        << "\n";
  };
  writeLegacy("500");
  {
    TTrafficMonitor monitor(FFolder.Path());
    monitor.ProcessRecord({TTrafficRecord::Incoming, "lab", "20231201", 1});
  }
  EXPECT_EQ(Stored("INCOMING", "TOTAL-YEAR-2023"), "501");
  EXPECT_EQ(Stored("INCOMING/USERS", "lab/202312"), "501");
  EXPECT_FALSE(std::filesystem::exists(FFolder.File(TTrafficMonitor::LegacyName)));
  EXPECT_TRUE(std::filesystem::exists(FFolder.File(TTrafficMonitor::ImportedName)));
  // An existing store is never overwritten by a legacy file.
  writeLegacy("7");
  { TTrafficMonitor monitor(FFolder.Path()); }
  EXPECT_EQ(Stored("INCOMING", "TOTAL-YEAR-2023"), "501");
}

}  // namespace
}  // namespace kx
