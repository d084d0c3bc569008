// Server-watch reports stored through the "HL7SERVER_REPORT" manager on a
// real embedded database; the rows are read back with isql-fb.
#include <gtest/gtest.h>

#include <cmath>

#include "MessageStoreFixture.h"
#include "core/digests/Digests.h"
#include "db/ServerReportImport.h"
#include "server/HL7ServerReportManager.h"
#include "xml/Xml.h"

namespace kx::test {
namespace {

struct TReport {
  std::string NamespaceID = "WATCHED";
  std::string ReportName = "routingReport";
  std::string Body;
  std::string RootAttributes;
  std::string Port = "9999";
  std::string Host = "lab1";
#define KX_REPORT_SETTER(Name)                    \
  TReport& With##Name(const std::string& value) { \
    Name = value;                                 \
    return *this;                                 \
  }
  KX_REPORT_SETTER(NamespaceID)
  KX_REPORT_SETTER(ReportName)
  KX_REPORT_SETTER(Body)
  KX_REPORT_SETTER(RootAttributes)
  KX_REPORT_SETTER(Port)
  KX_REPORT_SETTER(Host)
#undef KX_REPORT_SETTER
};

std::string ReportText(const TReport& r) {
  return "<?xml version=\"1.0\"?>\n<serverReport runTime=\"20260301101500\" urgency=\"reRoutine\""
         " reportName=\"" +
         r.ReportName + "\" id=\"7\"" + r.RootAttributes + "><serverID namespaceID=\"" +
         r.NamespaceID + "\" universalID=\"1.2.36." + r.NamespaceID +
         "\" universalIDType=\"ISO\"/><serverParams host=\"" + r.Host + "\" port=\"" + r.Port +
         "\" serverType=\"stPractice\" database=\"/srv/db.fdb\" country=\"AU\"/>" + r.Body +
         "</serverReport>";
}

class TServerReportImportTest : public TMessageStoreTest {
 protected:
  void SetUp() override {
    TMessageStoreTest::SetUp();
    RegisterXml();
  }
  void Import(const TReport& report) {
    if (!FImporter) FImporter = Manager<IServerReportDataQuery>("HL7SERVER_REPORT");
    TDefaultHD sender(report.NamespaceID, "1.2.36." + report.NamespaceID, "ISO");
    ASSERT_TRUE(FImporter->ImportServerReport(ReportText(report), sender));
  }
  // The message of the import's failure ("" when it stored the report).
  std::string ImportFailure(const TReport& report) {
    try {
      Import(report);
    } catch (const EDBImportException& e) {
      return e.Message();
    }
    return {};
  }
  // Lists come back as text blobs; cast them for isql.
  std::string List(const std::string& expression, const std::string& rest) {
    return Value("SELECT CAST(LIST(" + expression + ", ',') AS VARCHAR(4000)) " + rest);
  }
  std::string Value(const std::string& sql) {
    if (FItem) {
      if (FConnection->InTransaction()) Commit();
      Release();
      FImporter.reset();
    }
    return IsqlValueOf(FDatabase, sql);
  }
  std::shared_ptr<IServerReportDataQuery> FImporter;
};

const std::string RoutingBody =
    "<routingReport FromTime=\"20260301000000\" ToTime=\"20260301080000\">"
    "<delivered><item count=\"5\" keyName=\"PRACTICE-A\"/></delivered>"
    "<serverHits><item count=\"3\" messageType=\"ORU\" triggerEvent=\"R01\" keyName=\"LAB\""
    " applicationName=\"  Results Sender  \"/></serverHits>"
    "</routingReport>";

TEST_F(TServerReportImportTest, MinimalRoutingReportStoresItsEnvelopeAndBody) {
  Lend();
  Import(
      TReport().WithBody("<routingReport FromTime=\"20260301000000\" ToTime=\"20260301080000\"/>"));
  EXPECT_EQ(Value("SELECT NamespaceID || '|' || UniversalID || '|' || UniversalIDType FROM "
                  "SW_ServerID"),
            "WATCHED|1.2.36.WATCHED|ISO");
  EXPECT_EQ(Value("SELECT Host || '|' || Port || '|' || ServerType || '|' || DatabaseName FROM "
                  "SW_ServerParams"),
            "lab1|9999|stPractice|/srv/db.fdb");
  // An absent isError is stored as "F".
  EXPECT_EQ(Value("SELECT RunTime || '|' || Urgency || '|' || ReportName || '|' || IsError FROM "
                  "SW_ServerReport"),
            "20260301101500|reRoutine|routingReport|F");
  EXPECT_EQ(Value("SELECT FromTime || '|' || ToTime FROM SW_RoutingReport"),
            "20260301000000|20260301080000");
}

TEST_F(TServerReportImportTest, EnvelopeValuesAreStoredAsSent) {
  struct TCase {
    const char* Name;
    std::string RootAttributes;
    std::string Port;
    const char* Sql;
    const char* Expected;
  };
  const TCase cases[] = {
      {"isError True", " isError=\"True\"", "9999", "SELECT IsError FROM SW_ServerReport", "T"},
      {"isError False", " isError=\"False\"", "9999", "SELECT IsError FROM SW_ServerReport", "F"},
      {"TLS port above 32767", "", "49999", "SELECT Port FROM SW_ServerParams", "49999"},
      {"port not a number", "", "nine", "SELECT Port FROM SW_ServerParams", "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(FDatabase);
    std::filesystem::copy_file(StoreTemplate(), FDatabase);
    FImporter.reset();
    Lend();
    Import(TReport()
               .WithBody("<routingReport/>")
               .WithRootAttributes(c.RootAttributes)
               .WithPort(c.Port));
    EXPECT_EQ(Value(c.Sql), c.Expected);
  }
}

TEST_F(TServerReportImportTest, RefusedReportsStoreNothing) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Expected;
  };
  const std::string step = "Error in processing XML Server watch message in \"StoreReport\" -> ";
  const TCase cases[] = {
      {"wrong root", "<report reportName=\"x\"/>",
       step + "EDBImportException:RootNode <> \"serverReport\""},
      {"no serverID", "<serverReport reportName=\"x\"><serverParams/></serverReport>",
       step + "EDBImportException:Node \"serverID\" not found"},
      {"no serverParams", "<serverReport reportName=\"x\"><serverID/></serverReport>",
       step + "EDBImportException:Node \"serverParams\" not found"},
      {"body missing", ReportText(TReport().WithBody("<other/>")),
       "Error in processing XML Server watch message in \"StoreServerReport\" -> "
       "EDBImportException:Node \"routingReport\" not found"},
      {"count not a number",
       ReportText(
           TReport().WithBody("<routingReport><delivered><item count=\"many\" keyName=\"K\"/>"
                              "</delivered></routingReport>")),
       "Error in processing XML Server watch message in \"StoreDelivered\" -> EConvertError:"},
      {"another server's report",
       ReportText(TReport().WithNamespaceID("OTHER").WithBody("<routingReport/>")),
       "Error in processing XML Server watch message in \"StoreServerIDNode\" -> "
       "EDBImportException:Report of server \"OTHER\" sent by another server \"WATCHED\""},
  };
  Lend();
  Import(TReport().WithBody(RoutingBody));
  const auto importer = Manager<IServerReportDataQuery>("HL7SERVER_REPORT");
  TDefaultHD sender("WATCHED", "1.2.36.WATCHED", "ISO");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      importer->ImportServerReport(c.Text, sender);
      ADD_FAILURE() << "stored";
    } catch (const EDBImportException& e) {
      EXPECT_EQ(e.Message().substr(0, c.Expected.size()), c.Expected);
    }
  }
  // Only the first, good report is there: each refused one was rolled back
  // inside the caller's transaction.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_ServerReport"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_ServerID"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_RoutingReport"), "1");
}

TEST_F(TServerReportImportTest, OversizedAndTypedDocumentsAreRefusedBeforeParsing) {
  Lend();
  const auto importer = Manager<IServerReportDataQuery>("HL7SERVER_REPORT");
  TDefaultHD sender("WATCHED", "1.2.36.WATCHED", "ISO");
  std::string big = ReportText(TReport().WithBody("<routingReport/>"));
  big.insert(big.size() - std::string("</serverReport>").size(),
             std::string(TdmoImportXML::MaxReportSize, ' '));
  EXPECT_THROW(importer->ImportServerReport(big, sender), EDBImportException);
  const std::string typed =
      "<?xml version=\"1.0\"?><!DOCTYPE serverReport [<!ENTITY x \"boom\">]>" +
      ReportText(TReport().WithBody("<routingReport/>")).substr(22);
  EXPECT_THROW(importer->ImportServerReport(typed, sender), EDBImportException);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_ServerReport"), "0");
}

TEST_F(TServerReportImportTest, ImportStartsAndCommitsItsOwnTransactionWhenNoneIsOpen) {
  Lend();
  // The connection's managers are made (and prepared) inside a transaction.
  FImporter = Manager<IServerReportDataQuery>("HL7SERVER_REPORT");
  FConnection->Rollback();
  Import(TReport().WithBody(RoutingBody));
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_Delivered"), "1");
}

TEST_F(TServerReportImportTest, CountsOfAPeriodAreKeptPerServer) {
  Lend();
  Import(TReport().WithBody(RoutingBody));
  // The same server reports the period again: its counts are replaced.
  Import(
      TReport().WithBody(StringReplace(RoutingBody, "count=\"5\"", "count=\"6\"", rfReplaceAll)));
  // Another server with the same period and key names keeps rows of its own.
  Import(TReport()
             .WithNamespaceID("SECOND")
             .WithBody(StringReplace(
                 StringReplace(RoutingBody, "count=\"5\"", "count=\"50\"", rfReplaceAll),
                 "count=\"3\"", "count=\"30\"", rfReplaceAll))
             .WithHost("lab2"));
  EXPECT_EQ(List("si.NamespaceID || '=' || d.DeliveredCount",
                 "FROM "
                 "SW_Delivered d JOIN SW_RoutingReport rr ON rr.RoutingReportID = "
                 "d.RoutingReportID JOIN SW_ServerReport sr ON sr.ServerReportID = "
                 "rr.ServerReportID JOIN SW_ServerID si ON si.ServerIDID = sr.ServerIDID"),
            "WATCHED=6,SECOND=50");
  EXPECT_EQ(List("ServerHitCount || ':' || ApplicationName",
                 "FROM "
                 "SW_ServerHits"),
            "3:Results Sender,30:Results Sender");
}

TEST_F(TServerReportImportTest, LongApplicationNameIsCutToItsColumnAndStillMatched) {
  const std::string longName(150, 'A');
  const std::string body =
      "<routingReport FromTime=\"20260301000000\"><serverHits><item count=\"2\""
      " messageType=\"QRY\" triggerEvent=\"Z02\" keyName=\"K\" applicationName=\"" +
      longName + "\"/></serverHits></routingReport>";
  Lend();
  Import(TReport().WithBody(body));
  Import(TReport().WithBody(StringReplace(body, "count=\"2\"", "count=\"4\"", rfReplaceAll)));
  EXPECT_EQ(Value("SELECT ServerHitCount || ':' || CHAR_LENGTH(ApplicationName) FROM "
                  "SW_ServerHits"),
            "4:50");
}

TEST_F(TServerReportImportTest, PersonsResultsAndDeliveryErrorsAreRecordedOnce) {
  const std::string body =
      "<routingReport FromTime=\"20260301000000\">"
      "<notRouted><item createDate=\"20260301\" name=\"FBC\" idNumber=\"P1\" surname=\"Smith\""
      " firstName=\"Ann\"/></notRouted>"
      "<resultsInAndOut><item time=\"20260301\" title=\"FBC\" practice=\"Clinic\"/>"
      "</resultsInAndOut></routingReport>";
  Lend();
  Import(TReport().WithBody(body));
  Import(TReport().WithBody(
      StringReplace(body, "firstName=\"Ann\"", "firstName=\"Bea\"", rfReplaceAll)));
  Import(TReport()
             .WithReportName("deliveryError")
             .WithBody("<deliveryError><keyName>PRACTICE-B</keyName></deliveryError>"));
  Import(TReport()
             .WithReportName("deliveryError")
             .WithBody("<deliveryError><keyName>PRACTICE-C</keyName><errors><e/><e/></errors>"
                       "</deliveryError>"));
  EXPECT_EQ(List("IDNumber || '=' || Name", "FROM SW_XCN"), "P1=Ann Smith");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_NotRouted"), "2");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_ResultsInAndOut"), "1");
  EXPECT_EQ(List("KeyName || '=' || NotDeliveredCount", "FROM SW_NotDelivered"),
            "PRACTICE-B=1,PRACTICE-C=2");
}

TEST_F(TServerReportImportTest, DatabaseDownOpensOneIssueAndUpClosesIt) {
  const TReport down =
      TReport().WithReportName("databaseProblem").WithBody("<databaseProblem isdown=\"true\"/>");
  Lend();
  Import(down);
  Import(down);
  EXPECT_EQ(Value("SELECT COUNT(*) || '/' || COUNT(ResolvedServerReportID) FROM SW_ServiceIssue"),
            "1/0");
  // The alert of an earlier day: the issue is still found and closed.
  EXPECT_EQ(Isql(FDatabase, "UPDATE SW_Alerts SET CreateDate = CreateDate - 2; COMMIT;"), "");
  Lend();
  Import(
      TReport().WithReportName("databaseProblem").WithBody("<databaseProblem isdown=\"false\"/>"));
  EXPECT_EQ(Value("SELECT COUNT(*) || '/' || COUNT(ResolvedServerReportID) FROM SW_ServiceIssue"),
            "1/1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_Alerts"), "2");
}

TEST_F(TServerReportImportTest, WatchedServerDownAndUpOnOneDay) {
  const std::string watched = "namespaceID=\"PEER\" universalID=\"9.9\" universalIDType=\"ISO\"";
  Lend();
  Import(TReport()
             .WithReportName("serverUptime")
             .WithBody("<serverUptime><s " + watched + " status=\"DOWN\"/></serverUptime>"));
  Import(TReport()
             .WithReportName("serverUptime")
             .WithBody("<serverUptime><s " + watched + " status=\"UP\"/></serverUptime>"));
  EXPECT_EQ(Value("SELECT COUNT(*) || '/' || COUNT(ResolvedServerReportID) FROM SW_ServiceIssue "
                  "svi JOIN SW_ServerID s ON s.ServerIDID = svi.ServerIDID WHERE "
                  "s.NamespaceID = 'PEER'"),
            "1/1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_Alerts"), "1");
}

TEST_F(TServerReportImportTest, BadAcknowledgementsShareTheirErrorText) {
  const std::string body =
      "<badResultFromACKReport TriggerEvent=\"R01\" ControlID=\"C1\" FillerID=\"F1\""
      " PGPKeyname=\"\" BatchNumber=\"0\"><destination namespaceID=\"DEST\" universalID=\"8.8\""
      " universalIDType=\"ISO\"/><ErrorMsg>Unknown patient</ErrorMsg></badResultFromACKReport>";
  Lend();
  Import(TReport().WithReportName("badResultFromACKReport").WithBody(body));
  Import(
      TReport()
          .WithReportName("badResultFromACKReport")
          .WithBody(StringReplace(body, "BatchNumber=\"0\"", "BatchNumber=\"12\"", rfReplaceAll)));
  EXPECT_EQ(Value("SELECT COUNT(*) || '|' || MIN(ReportHash) FROM SW_BadACKReportError"),
            "1|" + MD5Hex("Unknown patient"));
  EXPECT_EQ(List("COALESCE(BatchNumber, 'null') || ':' || COALESCE(PGPKeyName, 'null')",
                 "FROM SW_BadACKReport"),
            "null:null,12:null");
}

TEST_F(TServerReportImportTest, MonitoringCheckAndGenericReports) {
  Lend();
  Import(
      TReport()
          .WithReportName("voskelCheck")
          .WithBody("<voskelCheck><totalPending count=\"4\"/><noDeliveryForXCN><x idnumber=\"P7\""
                    " name=\"Dr Who\"><k name=\"KEY1\"/></x></noDeliveryForXCN><voskelClients>"
                    "<c keyName=\"KEY1\" count=\"0\" count24hrs=\"junk\" lastHit=\"20260301\"/>"
                    "</voskelClients></voskelCheck>"));
  Import(TReport()
             .WithReportName("somethingNew")
             .WithBody("<somethingNew a=\"1\"><b/></somethingNew>"));
  EXPECT_NE(ImportFailure(TReport().WithReportName("voskelCheck").WithBody("<voskelCheck/>"))
                .find("VoskelCheck does not include totalPending"),
            std::string::npos);
  EXPECT_EQ(Value("SELECT TotalPendingCount FROM SW_VoskelCheck"), "4");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_VoskelKey"), "1");
  EXPECT_EQ(Value("SELECT CheckType || ':' || (SELECT COUNT(*) FROM SW_CheckForVoskelKey) FROM "
                  "SW_CheckForXCN"),
            "2:1");
  EXPECT_EQ(Value("SELECT CurrentCount || '/' || Count24Hrs FROM SW_VoskelClients"), "0/0");
  EXPECT_NE(Value("SELECT ReportAsXML FROM SW_GenericReport").find("<somethingNew a=\"1\">"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Delivery reports

TEST(DisplayAge, TokensCountOnlyWithTheirBlank) {
  const std::pair<const char*, double> cases[] = {
      {"2d 12h ", 2.5},
      {"2d 12h", 2.0},
      {"3m ", 3.0 / 1440},
      {"3m 4d 5m ", 3 * 365.0 / 12 + 4 + 5.0 / 1440},
      {"1y 2M ", 365 + 2 * 365.0 / 12},
      {"30s 7x ", 30.0 / 86400},
      {"", 0},
  };
  for (const auto& [text, days] : cases)
    EXPECT_NEAR(TdmoImportXML::DisplayAgeToAgeInDays(text), days, 1e-9) << text;
  EXPECT_THROW(TdmoImportXML::DisplayAgeToAgeInDays("1.5d "), EConvertError);
}

TEST(ReportDates, KeepTheTimeAndFallBackTo1817) {
  EXPECT_DOUBLE_EQ(TdmoImportXML::ReportDateTime("20260301"), EncodeDate(2026, 3, 1));
  EXPECT_NEAR(TdmoImportXML::ReportDateTime("20260301101530+1000"),
              EncodeDateTime(2026, 3, 1, 10, 15, 30, 0), 1e-9);
  EXPECT_DOUBLE_EQ(TdmoImportXML::ReportDateTime("2026xx"), EncodeDate(2026, 1, 1));
  for (const char* bad : {"", "abcd0301", "20260231"})
    EXPECT_DOUBLE_EQ(TdmoImportXML::ReportDateTime(bad), -30000) << bad;
}

std::string DeliveryBody(const std::string& lists) {
  return "<zentaroReport><machineInfo><machineName>HOST1</machineName>"
         "<loggedInUser>svc</loggedInUser><OSVersion>Microsoft Windows Server 2008 R2 "
         "Standard</OSVersion><diskSpace><disk spaceMB=\"x\"/></diskSpace></machineInfo>"
         "<reportInfo version=\"1.0\" generationDate=\"20260301120000\" startDate=\"20260301\""
         " endDate=\"20260302\"/>" +
         lists + "</zentaroReport>";
}

const std::string Peer = "namespaceID=\"PEER\" universalID=\"9.9\" universalIDType=\"ISO\"";

TEST_F(TServerReportImportTest, DeliveryReportMachineAndFailedFiles) {
  const std::string failed = "<failedFiles><g " + Peer +
                             "><f fileTimeStmp=\"20260301093000\" filename=\"a.hl7\""
                             " fileAge=\"1d \" messageType=\"ORU\" messageTriggerEvent=\"R01\""
                             " targetID=\"T1\" targetName=\"Dr A\" description=\"d\"/></g>"
                             "<empty " +
                             Peer + "/></failedFiles>";
  Lend();
  Import(TReport().WithReportName("zentaroReport").WithBody(DeliveryBody(failed)));
  Import(TReport()
             .WithReportName("zentaroReport")
             .WithBody(DeliveryBody(StringReplace(failed, "1d ", "2d 12h ", rfReplaceAll))));
  EXPECT_EQ(Value("SELECT FIRST 1 OSVersion || '|' || DiskLetter || '|' || DiskSpaceInMB || "
                  "'|' || ReportGenerationDate FROM SW_DeliveryReport"),
            "Microsoft Win Server|?|-1|2026-03-01 12:00:00.0000");
  // One error row per file; a later report updates its age and keeps its first report.
  EXPECT_EQ(Value("SELECT COUNT(*) || '|' || MIN(e.DeliveryReportID) || '|' || "
                  "MIN(d.FileAge) || '|' || MIN(d.LastLoggedStmp) || '|' || MIN(d.ErrorType) "
                  "FROM SW_DeliveryItemError e JOIN SW_DeliveryItemErrorDetails d ON "
                  "d.DeliveryItemErrorID = e.DeliveryItemErrorID"),
            "1|1|2.500000000000000|2026-03-03 21:30:00.0000|1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_Target"), "1");
}

TEST_F(TServerReportImportTest, FileAgedOneDayIsLastLoggedTheNextDay) {
  Lend();
  Import(TReport()
             .WithReportName("zentaroReport")
             .WithBody(DeliveryBody("<inputFiles><g " + Peer +
                                    "><f hl7Date=\"20260301\" filename=\"b.hl7\" fileAge=\"1d \""
                                    " targetID=\"T1\"/></g></inputFiles>")));
  EXPECT_EQ(Value("SELECT LastLoggedStmp FROM SW_DeliveryItemErrorDetails"),
            "2026-03-02 00:00:00.0000");
}

TEST_F(TServerReportImportTest, FileReportedBySenderThenReceiverIsLinkedToBoth) {
  const std::string file =
      "<f fileTimeStmp=\"20260301\" filename=\"c.hl7\" fileSize=\"x\" targetID=\"T1\">"
      "<ack HL7Date=\"20260301\" description=\"AA\" MSHTimestamp=\"20260301\" message=\" ok \"/>"
      "<ack HL7Date=\"20260301\" description=\"AA\" MSHTimestamp=\"20260301\" message=\"ok\"/>"
      "</f>";
  Lend();
  Import(TReport()
             .WithNamespaceID("SENDER")
             .WithReportName("zentaroReport")
             .WithBody(DeliveryBody("<outgoingFiles><g namespaceID=\"RECEIVER\" "
                                    "universalID=\"1.2.36.RECEIVER\" universalIDType=\"ISO\">" +
                                    file + "</g></outgoingFiles>")));
  Import(TReport()
             .WithNamespaceID("RECEIVER")
             .WithReportName("zentaroReport")
             .WithBody(DeliveryBody("<incomingFiles><g namespaceID=\"SENDER\" "
                                    "universalID=\"1.2.36.SENDER\" universalIDType=\"ISO\">" +
                                    file + "</g></incomingFiles>")));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SW_DeliveryItem"), "1");
  EXPECT_EQ(Value("SELECT COALESCE(FromDeliveryReportID, 0) || '|' || "
                  "COALESCE(ToDeliveryReportID, 0) || '|' || COALESCE(FileSize, -1) FROM "
                  "SW_DeliveryItemDetails"),
            "1|2|-1");
  EXPECT_EQ(Value("SELECT COUNT(*) || '|' || MIN(AckMessage) FROM SW_DeliveryItemAck"), "1|ok");
}

}  // namespace
}  // namespace kx::test
