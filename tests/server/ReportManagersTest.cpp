// The reports of the header and statistics managers on a real embedded
// database: hit reports and their rights, table counts, the daily server
// statistics records and the uptime report, and the delivery report's
// gateway rules.
#include <gtest/gtest.h>

#include "MessageStoreFixture.h"
#include "hl7/HL7ComboBase.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7SegmentsIntf.h"
#include "platform/StringList.h"
#include "server/HL7StatsManager.h"

namespace kx::test {
namespace {

class TReportManagersTest : public TMessageStoreTest {
 protected:
  void SetUp() override {
    TMessageStoreTest::SetUp();
    RegisterHL7SegmentClasses();
  }
  void LogHit(const std::string& application, const std::string& type, const std::string& event) {
    Manager<IMSHDataQuery>("HL7MSH")->LogHits(
        {TkxInterfacedObject::Create<TDefaultHD>(application, "", ""), type, event});
  }
  // A ZSS segment of a message of its own, kept for the test's life.
  IZSSPtr Zss(const std::string& text) {
    FMessages.push_back(std::make_unique<THL7ComboBase>());
    FMessages.back()->SetHL7MessageString("MSH|^~\\&|||||||ZSS^Z01|1|P|2.3.1\r" + text + "\r");
    auto zss = Supports<IZSS>(IInterfacePtr(FMessages.back()->HL7Decoder().SegmentAt(1)));
    EXPECT_NE(zss, nullptr) << text;
    return zss;
  }
  std::vector<std::unique_ptr<THL7ComboBase>> FMessages;
  std::string Value(const std::string& sql) {
    if (FItem) {
      if (FConnection->InTransaction()) Commit();
      Release();
    }
    return IsqlValueOf(FDatabase, sql);
  }
};

std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

TEST_F(TReportManagersTest, HitReportsNeedTheRightToEditTheServerConfiguration) {
  Lend(1 << hpViewAllResults);
  const auto msh = Manager<IMSHDataQuery>("HL7MSH");
  TCollectedTable table;
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"stats", [&] { msh->GetHitStats("", "", table, 10, "", "", ""); }},
      {"summary", [&] { msh->GetHitSummary("", "", table); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(Raised(call), "Access Denied") << name;
  EXPECT_TRUE(table.Columns.empty());
}

TEST_F(TReportManagersTest, HitSummaryCountsPerSenderAndKind) {
  Lend();
  LogHit("LAB", "ORU", "R01");
  LogHit("LAB", "ORU", "R01");
  LogHit("CLINIC", "ADT", "A01");
  const auto msh = Manager<IMSHDataQuery>("HL7MSH");
  TCollectedTable table;
  msh->GetHitSummary("", "", table);
  ASSERT_EQ(table.Columns.size(), 5u);
  EXPECT_EQ(table.Columns[1].Name, "Hit Count");
  std::vector<std::string> rows;
  for (const auto& row : table.Rows)
    rows.push_back(row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3] + "|" + row[4]);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"alice|1|CLINIC|ADT|A01", "alice|2|LAB|ORU|R01"}));
  // A period that ends before the hits counts none of them.
  TCollectedTable early;
  msh->GetHitSummary("20000101", "20000102", early);
  EXPECT_TRUE(early.Rows.empty());
  EXPECT_NE(Raised([&] { msh->GetHitSummary("not a time", "", early); }), "");
}

TEST_F(TReportManagersTest, LastHitIsEmptyWithoutAKeyOrAHit) {
  Lend();
  const auto msh = Manager<IMSHDataQuery>("HL7MSH");
  EXPECT_EQ(msh->GetLastHitTS("alice", "ORU", "R01"), "");
  LogHit("LAB", "ORU", "R01");
  EXPECT_EQ(msh->GetLastHitTS("nobody", "", ""), "");
  EXPECT_EQ(msh->GetLastHitTS("alice", "QRY", "Z02"), "");
  const std::string last = msh->GetLastHitTS("alice", "ORU", "R01");
  EXPECT_EQ(last.substr(0, 8), FormatDateTime("yyyymmdd", Now())) << last;
}

TEST_F(TReportManagersTest, TableCountsAcceptOnlyTheStoresTables) {
  Lend();
  const auto stats = Manager<ISTATSDataQuery>("HL7STATS");
  std::vector<std::string> names;
  stats->TableNames(names);
  EXPECT_NE(std::find(names.begin(), names.end(), "HL7ZSSRECORDS"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "SW_SERVERREPORT"), names.end());
  TCollectedTable table;
  EXPECT_EQ(stats->TableRecordCount(table, {"HL7HD", " hl7msh "}), 2);
  ASSERT_EQ(table.Rows.size(), 2u);
  EXPECT_EQ(table.Rows[0], (std::vector<std::string>{"HL7HD", "1"}));
  EXPECT_EQ(table.Rows[1], (std::vector<std::string>{" hl7msh ", "0"}));
  for (const char* name : {"HL7HD; DELETE FROM HL7HD", "RDB$RELATIONS", "NO_SUCH_TABLE"})
    EXPECT_EQ(Raised([&] { stats->TableRecordCount(table, {name}); }),
              std::string("\"") + name + "\" is not a table of the store");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM HL7HD"), "1");
}

TEST_F(TReportManagersTest, OneStatisticsRecordPerServerAndDay) {
  const TDateTime day = EncodeDate(2026, 3, 1);
  Lend();
  const auto stats = Manager<ISTATSDataQuery>("HL7STATS");
  const IZSSPtr first = Zss("ZSS|Lab one|LAB1^1.2^ISO|UP|10.0.0.1|4000|99.5||||20260227");
  const int32_t key = stats->SaveZSSRecord(*first, "ZSS|Lab one|LAB1^1.2^ISO|UP||||||", day);
  EXPECT_EQ(first->GetCheck_date(), "20260301");
  const IZSSPtr second = Zss("ZSS|Lab one|LAB1^1.2^ISO|DOWN|10.0.0.1|4000|100");
  EXPECT_EQ(stats->SaveZSSRecord(*second, "ZSS|Lab one|LAB1^1.2^ISO|DOWN|||100", day), key);
  // Reloading fills a segment of the same server from the stored text.
  const IZSSPtr reloaded = Zss("ZSS|Lab one|LAB1^1.2^ISO");
  stats->ReloadExistingZSS(*reloaded, day);
  EXPECT_EQ(reloaded->GetServer_Status(), "DOWN");
  const IZSSPtr untouched = Zss("ZSS|Lab one|LAB1^1.2^ISO|ASIS");
  stats->ReloadExistingZSS(*untouched, day + 1);
  EXPECT_EQ(untouched->GetServer_Status(), "ASIS");
  EXPECT_EQ(Value("SELECT COUNT(*) || '|' || MIN(UPTIME) || '|' || MIN(CHECK_DATE) FROM "
                  "HL7ZSSRECORDS"),
            "1|100.00|2026-03-01");
}

TEST_F(TReportManagersTest, RecordsOfADayAndUptimeLeaveDeletedRecordsOut) {
  const TDateTime day = EncodeDate(2026, 3, 1);
  Lend();
  const auto stats = Manager<ISTATSDataQuery>("HL7STATS");
  const std::pair<const char*, const char*> servers[] = {{"ZSS|A|ALPHA^1^ISO|UP|||0", "0"},
                                                         {"ZSS|B|BRAVO^2^ISO|UP|||98.5", "98.5"},
                                                         {"ZSS|C|CHARLIE^3^ISO|UP|||40", "40"}};
  std::vector<int32_t> keys;
  for (const auto& [text, uptime] : servers)
    keys.push_back(stats->SaveZSSRecord(*Zss(text), text, day));
  Commit();
  EXPECT_EQ(Isql(FDatabase,
                 "UPDATE HL7ZSSRECORDS SET DELETE_DATE = CURRENT_TIMESTAMP WHERE "
                 "GUID_KEY = " +
                     std::to_string(keys[2]) + "; COMMIT;"),
            "");
  FConnection->StartTransaction(true, 0);
  THL7ComboBase reply;
  reply.SetHL7MessageString("MSH|^~\\&|||||||MFR^M01|1|P|2.3.1\r");
  THL7MsgTranslator& translator = reply.HL7Decoder();
  stats->ZSSRecordsForDate(translator, "20260301");
  ASSERT_EQ(translator.SegmentCount(), 3);  // MSH and the two live records
  const auto alpha = translator.GetSegmentAs<IZSS>(1);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->GetServer_ID()->GetNameSpaceID(), "ALPHA");
  // The stored text had no check date: the record's own day is filled in.
  EXPECT_EQ(alpha->GetCheck_date(), "20260301");
  EXPECT_EQ(translator.GetSegmentAs<IZSS>(2)->GetServer_ID()->GetNameSpaceID(), "BRAVO");
  TCollectedTable uptime;
  stats->UptimeRecords("20260301", "", false, 50, 0, uptime);
  ASSERT_EQ(uptime.Rows.size(), 1u);  // CHARLIE's 40 is deleted
  EXPECT_EQ(uptime.Rows[0][0], "0.00%");
  EXPECT_EQ(uptime.Rows[0][1], "ALPHA");
  TCollectedTable zero;
  stats->UptimeRecords("20260301", "20260301", true, 0, 0, zero);
  EXPECT_EQ(zero.Rows.size(), 1u);
  TCollectedTable high;
  stats->UptimeRecords("20260301", "", false, 0, 90, high);
  ASSERT_EQ(high.Rows.size(), 1u);
  EXPECT_EQ(high.Rows[0][1], "BRAVO");
}

TEST_F(TReportManagersTest, GatewayDeliveryReportRefusesTheCopiesQueryTypes) {
  GetFramework()->Storage()->WriteInteger("SERVER", "SERVER_TYPE",
                                          static_cast<int32_t>(THL7ServerType::stGateway));
  Lend();
  const auto stats = Manager<ISTATSDataQuery>("HL7STATS");
  const std::pair<TDeliveryQueryType, const char*> cases[] = {
      {dqDelivered, "Delivered query type not available on a gateway server."},
      {dqError, "Error query type not available on a gateway server."},
      {static_cast<TDeliveryQueryType>(5), "Unknown Query type"},
  };
  for (const auto& [type, message] : cases) {
    TCollectedTable table;
    EXPECT_EQ(
        Raised([&] { stats->DailyDeliveryReport(nullptr, table, 0, 1, type, nullptr, false); }),
        message);
    EXPECT_EQ(table.Columns.size(), 19u);
    EXPECT_EQ(table.Columns[18].Name, "Application ACK");
  }
  // A query type named by the parameters.
  TStringList parameters;
  parameters.Add("QUERYTYPE=dqDelivered");
  TCollectedTable table;
  EXPECT_EQ(Raised([&] { stats->DailyDeliveryReport(nullptr, table, 0, 1, &parameters, false); }),
            "Delivered query type not available on a gateway server.");
}

TEST(DeliveryReportFilters, ProviderIDsAreComparedWhole) {
  struct TCase {
    const char* IDs;
    const char* ID;
    bool Listed;
  };
  const TCase cases[] = {
      {"A123,B456", "A12", false}, {"A123,B456", "B456", true}, {"A12", "A12", true},
      {" a12 ; X9", "A12", true},  {"", "A1", false},           {"A123", "", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ProviderIDListed(c.IDs, c.ID), c.Listed) << c.IDs << " / " << c.ID;
  EXPECT_EQ(DeliveryQueryTypeFromName("dqError"), dqError);
  EXPECT_EQ(static_cast<int32_t>(DeliveryQueryTypeFromName("error")), 5);
}

}  // namespace
}  // namespace kx::test
