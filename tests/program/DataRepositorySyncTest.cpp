// The data repository's copy of a master's tables against a fake master on
// 127.0.0.1 that answers with the tabular response builder: the SPQ^Z22
// requests it receives, tables created from the reply's definition, rows
// inserted, replaced and deleted, the local versions, the user codes handed
// over, and replies that are refused.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "HL7FieldReader.h"
#include "ProgramFixture.h"
#include "connection/HL7HttpRequestExecutor.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7Decoder.h"
#include "program/DataRepositoryMasterLink.h"
#include "server/TabularResponse.h"
#include "sqlite/SQLiteOracle.h"
#include "transport/HTTPServer.h"

namespace kx::test {
namespace {

std::string Row(int64_t key, const std::string& deleted, const std::string& value) {
  TDataRepositoryRDT row = TDataRepositoryRDT::WithKey(key);
  row.SetDeleteDateText(deleted);
  row.AddData(value);
  return row.AsText();
}

// The master: its tables as (version, rows as RDT texts), answered through
// the tabular response builder.
class TFakeMaster {
 public:
  struct TTable {
    std::string Version;
    std::vector<std::string> Rows;
  };
  TFakeMaster() {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet([this](TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
      std::lock_guard guard(FLock);
      FRequests.push_back(request.ContentString());
      response.ContentText = Answer(request.ContentString());
    });
    FServer.SetActive(true);
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(FServer.ListeningPort()) + "/hl7/";
  }
  std::vector<std::string> Requests() {
    std::lock_guard guard(FLock);
    return FRequests;
  }
  void SetTable(const std::string& name, TTable table) {
    std::lock_guard guard(FLock);
    FTables[name] = std::move(table);
  }
  void SetAck(const std::string& ack, const std::string& queryTag = "DATA_REPOSITORY") {
    std::lock_guard guard(FLock);
    FAck = ack;
    FQueryTag = queryTag;
  }
  std::vector<std::string> TakenUserCodes;

 private:
  std::string Answer(const std::string& request) {
    const std::string operation = Field(request, "SPR", 3, 0, 1);
    TdmTBR reply;
    reply.BeginResponse(FAck, false);
    reply.SetQueryAcknowledgement(FQueryTag, "OK");
    std::vector<std::string> extra;
    if (operation == "RETRIEVE_TABLE_META_DATA") {
      reply.SetColumns(
          {{"TableName", "ST", 100}, {"ContinuationPointer", "ST", 20}, {"RecordCount", "NM", 10}});
      for (const auto& [name, table] : FTables)
        reply.AddRdtRow({name, table.Version, std::to_string(table.Rows.size())});
    } else if (operation == "DATA_UPDATE") {
      const std::string name = Field(request, "SPR", 4, 1, 2);
      const TTable& table = FTables.at(name);
      reply.SetColumns({{"Key", "ST", 0}, {"DeleteDate", "TS", 0}, {"Name", "ST", 0}});
      for (const std::string& row : table.Rows) {
        std::vector<std::string> fields = SplitSegmentFields(row);
        reply.AddRdtRow(std::vector<std::string>(fields.begin() + 1, fields.end()));
      }
      extra.push_back("DSC|" + table.Version);
    } else if (operation == "SendUserCodesToMaster") {
      for (const std::string& segment : SplitReplySegments(request))
        if (segment.rfind("RDT|", 0) == 0) {
          const std::string key = SplitSegmentFields(segment)[1];
          TakenUserCodes.push_back(key);
          reply.AddRdtRow({key});
        }
    }
    // The continuation pointer follows the rows, inside the batch.
    std::string text = reply.ResponseText();
    for (const std::string& segment : extra) text.insert(text.find("BTS|"), segment + "\r");
    return text;
  }

  std::mutex FLock;
  std::map<std::string, TTable> FTables;
  std::vector<std::string> FRequests;
  std::string FAck = "AA";
  std::string FQueryTag = "DATA_REPOSITORY";
  TtslSyncHTTPServer FServer;
};

class TDataRepositorySyncTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    StartFramework();
    FStorage = GetFramework()->Storage();
    FRepository = std::make_unique<TDataRepositorySQLite>(FFolder + "data_repository.db3");
    FProducer = std::make_unique<TDataRepositoryHL7Producer>(
        *FRepository,
        TkxInterfacedObject::Create<TDataRepositoryMasterLink>(
            TkxInterfacedObject::Create<THL7HttpRequestExecutor>(FMaster.Url())),
        *FStorage);
  }
  void TearDown() override {
    FProducer.reset();
    FRepository.reset();
    TProgramFixture::TearDown();
  }
  std::string RepositorySql(const std::string& sql) {
    return Sql(FFolder + "data_repository.db3", sql);
  }
  TFakeMaster FMaster;
  IkxStoragePtr FStorage;
  std::unique_ptr<TDataRepositorySQLite> FRepository;
  std::unique_ptr<TDataRepositoryHL7Producer> FProducer;
};

TEST_F(TDataRepositorySyncTest, WithoutAConfiguredMasterNothingIsSent) {
  FMaster.SetTable("Lab Codes", {"2", {Row(1, "", "one")}});
  EXPECT_FALSE(FProducer->SyncEnabled());
  EXPECT_EQ(FProducer->UpdateAllTables(), 0);
  EXPECT_THROW(FProducer->UpdateData("Lab Codes"), EDataRepository);
  EXPECT_TRUE(FMaster.Requests().empty());
  // The master itself never asks.
  FStorage->WriteString("SERVER", "MASTER_FILES", "MASTER");
  FStorage->WriteBool("SERVER", "MASTER_SERVER", true);
  EXPECT_EQ(FProducer->UpdateAllTables(), 0);
  EXPECT_TRUE(FMaster.Requests().empty());
}

TEST_F(TDataRepositorySyncTest, CopiesTablesReplicatesDeletesAndHandsOverUserCodes) {
  FStorage->WriteString("SERVER", "MASTER_FILES", "MASTER");
  FMaster.SetTable("Lab Codes", {"2", {Row(1, "", "one"), Row(2, "", "two")}});
  FMaster.SetTable("x'; DROP TABLE table_metadata; --", {"1", {}});
  FRepository->EnsureUserCodesTable();
  TDataRepositoryRDT code = TDataRepositoryRDT::WithKey(77);
  code.AddData("Lab Codes");
  code.AddData("new text");
  FRepository->Insert(DataRepositoryUserCodesTable, 77, code.AsText());

  EXPECT_EQ(FProducer->UpdateAllTables(), 1);
  const std::vector<std::string> requests = FMaster.Requests();
  ASSERT_EQ(requests.size(), 3u);                        // metadata, one table, the user codes
  EXPECT_EQ(Field(requests[1], "MSH", 8, 0, 1), "SPQ");  // MSH-9: the stored field 8
  EXPECT_EQ(Field(requests[1], "MSH", 8, 0, 2), "Z22");
  EXPECT_EQ(Field(requests[1], "SPR", 1, 0, 0), "DATA_REPOSITORY");
  EXPECT_EQ(Field(requests[1], "SPR", 3, 0, 1), "DATA_UPDATE");
  EXPECT_EQ(Field(requests[1], "SPR", 3, 0, 3), "L");
  EXPECT_EQ(Field(requests[1], "SPR", 4, 1, 1), "TableName");
  EXPECT_EQ(Field(requests[1], "SPR", 4, 1, 2), "Lab Codes");
  EXPECT_EQ(Field(requests[1], "SPR", 4, 2, 1), "DSC");
  EXPECT_EQ(Field(requests[1], "SPR", 4, 2, 2), "0");
  EXPECT_EQ(Field(requests[2], "SPR", 3, 0, 1), "SendUserCodesToMaster");
  EXPECT_EQ(FMaster.TakenUserCodes, std::vector<std::string>{"77"});

  EXPECT_EQ(RepositorySql("SELECT table_name FROM table_metadata ORDER BY id"),
            "User Codes\nLab Codes\n");
  EXPECT_EQ(RepositorySql("SELECT data_key, segment_string FROM \"Lab Codes\" ORDER BY id"),
            "1|RDT|1||one\n2|RDT|2||two\n");
  EXPECT_EQ(FStorage->ReadString("DATA_REPOSITORY", "table_Lab Codes", ""), "2");
  EXPECT_EQ(RepositorySql("SELECT count(*) FROM \"User Codes\" WHERE delete_date IS NULL"), "0\n");

  // On the master, row 2 changes and row 1 is deleted.
  FMaster.SetTable("Lab Codes",
                   {"4", {Row(1, "20250101120000+0000", "one"), Row(2, "", "two, revised")}});
  EXPECT_EQ(FProducer->UpdateAllTables(), 1);
  EXPECT_EQ(RepositorySql("SELECT data_key FROM \"Lab Codes\" WHERE delete_date IS NULL"), "2\n");
  ASSERT_EQ(FRepository->Search("Lab Codes", "revised").size(), 1u);
  EXPECT_TRUE(FRepository->Search("Lab Codes", "one").empty());
  EXPECT_EQ(FStorage->ReadString("DATA_REPOSITORY", "table_Lab Codes", ""), "4");
  EXPECT_NE(FStorage->ReadString("DATA_REPOSITORY", "lastUpdated", ""), "");
}

TEST_F(TDataRepositorySyncTest, ThePeriodicCheckRunsOnlyWhenDue) {
  EXPECT_FALSE(CheckForDataRepositoryUpdates(*FProducer, *FStorage));  // no master
  FStorage->WriteString("SERVER", "MASTER_FILES", "MASTER");
  FMaster.SetTable("Lab Codes", {"1", {Row(1, "", "one")}});
  EXPECT_TRUE(CheckForDataRepositoryUpdates(*FProducer, *FStorage));
  const size_t sent = FMaster.Requests().size();
  EXPECT_FALSE(CheckForDataRepositoryUpdates(*FProducer, *FStorage));  // updated a moment ago
  EXPECT_EQ(FMaster.Requests().size(), sent);
  const TDateTime now = EncodeDateTime(2025, 1, 1, 12, 0, 0, 0);
  EXPECT_TRUE(IsDataRepositoryUpdateDue(0, 30, now));
  EXPECT_FALSE(IsDataRepositoryUpdateDue(now - 29.9 / 1440, 30, now));
  EXPECT_TRUE(IsDataRepositoryUpdateDue(now - 30.0 / 1440, 30, now));
  EXPECT_TRUE(IsDataRepositoryUpdateDue(now - 1.0 / 1440, 0, now));  // at least a minute
}

TEST_F(TDataRepositorySyncTest, RefusedOrForeignRepliesChangeNothing) {
  FStorage->WriteString("SERVER", "MASTER_FILES", "MASTER");
  FMaster.SetTable("Lab Codes", {"2", {Row(1, "", "one")}});
  for (const auto& [ack, tag] : std::vector<std::pair<std::string, std::string>>{
           {"AE", "DATA_REPOSITORY"}, {"AA", "IPOSTCODE"}}) {
    FMaster.SetAck(ack, tag);
    EXPECT_THROW(FProducer->UpdateData("Lab Codes"), EDataRepository) << ack << tag;
    EXPECT_FALSE(FRepository->TableExists("Lab Codes"));
    EXPECT_EQ(FStorage->ReadString("DATA_REPOSITORY", "table_Lab Codes", "none"), "none");
  }
  EXPECT_FALSE(LogEntries("Log").empty());
}

}  // namespace
}  // namespace kx::test
