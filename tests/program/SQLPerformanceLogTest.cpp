// The slow-SQL log: one HL7 file per statement, in the configured folder,
// with the server, the database halves and the statement in its RDT segment.
#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "ProgramTestSupport.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7Decoder.h"
#include "program/SQLPerformanceLog.h"

namespace kx::test {
namespace {

class TSQLPerformanceLogTest : public TProgramFixture {
 protected:
  void RegisterLibraries() override {
    TProgramFixture::RegisterLibraries();
    static std::once_flag once;
    std::call_once(once, [] { RegisterSQLPerformanceLog(); });
  }
  void SetUp() override {
    TProgramFixture::SetUp();
    StartFramework();
  }
  void TearDown() override {
    ReleaseSQLPerformanceLog();
    TProgramFixture::TearDown();
  }
  void Setting(const std::string& section, const std::string& key, const std::string& value) {
    GetFramework()->Storage()->WriteString(section, key, value);
  }
  std::vector<std::string> RdtFiles(const std::string& folder) {
    std::vector<std::string> files;
    TSearchRec rec;
    if (FindFirst(folder + "*.rdt", 0, rec) == 0) {
      do files.push_back(folder + rec.Name);
      while (FindNext(rec) == 0);
      FindClose(rec);
    }
    return files;
  }
};

TEST_F(TSQLPerformanceLogTest, ASlowStatementBecomesOneHL7FileInTheLogFolder) {
  Setting("DATABASE", "PATH", "dbhost:/srv/data/main.fdb");
  Setting("SERVER", "FILE_PREFIX", "LAB");
  TStringList statement;
  statement.Add("SELECT * FROM PATIENTS");
  statement.Add("WHERE SURNAME = 'O''Brien|^~&'");
  GetSQLPerformanceLog()->LogSlowStatement("TDMPatient.Find", statement, 1500, "rows=3");

  const std::vector<std::string> files = RdtFiles(FFolder + "LOG/SQL/");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ExtractFileName(files[0]).rfind("LAB_", 0), 0u) << files[0];
  auto message = THL7_Message::Create();
  message->LoadFromFile(files[0]);
  ASSERT_EQ(message->SegmentCount(), 2) << "the statement's line breaks stay inside the field";
  auto field = [&](int segment, int number, int component = 0) {
    message->SetSegmentIndex(segment);
    message->SetHL7Field(number);
    message->SetHL7RepeatNo(0);
    message->SetHL7Component(component);
    message->SetHL7SubComponent(0);
    return message->GetValue();
  };
  EXPECT_EQ(message->SegmentName(0), "MSH");
  EXPECT_EQ(field(0, 8, 1), "SQL");
  EXPECT_EQ(field(0, 8, 2), "X01");
  EXPECT_EQ(message->SegmentName(1), "RDT");
  const std::vector<std::string> expected = {"SLOW_SQL",
                                             "",
                                             "LABNS",
                                             "1.2.36.1.2001.1005.77",
                                             "ISO",
                                             "1500",
                                             "TDMPatient.Find",
                                             statement.Text(),
                                             "dbhost",
                                             "/srv/data/main.fdb",
                                             "rows=3"};
  for (int number = 1; number <= 11; ++number) {
    if (number == 2) {
      // The time stamp, to the second, with its zone.
      EXPECT_EQ(field(1, 2).size(), 19u) << field(1, 2);
      continue;
    }
    EXPECT_EQ(field(1, number), expected[number - 1]) << "RDT-" << number;
  }
}

TEST_F(TSQLPerformanceLogTest, SettingsAreReadAtCreationAndAgainAfterAReset) {
  struct TCase {
    std::string Path, SqlLog, Host, File, Folder;
  };
  const std::string custom = FFolder + "slow";
  const TCase cases[] = {
      {"dbhost:D:\\data\\main.fdb", "", "dbhost", "D:\\data\\main.fdb", FFolder + "LOG/SQL/"},
      {"D:\\data\\main.fdb", "", "D", "\\data\\main.fdb", FFolder + "LOG/SQL/"},
      {"/srv/data/main.fdb", custom, "/srv/data/main.fdb", "", custom + "/"},
  };
  for (const TCase& c : cases) {
    Setting("DATABASE", "PATH", c.Path);
    Setting("GENERAL", "SQL_LOG", c.SqlLog);
    ISQLPerformanceLogPtr log = GetSQLPerformanceLog();
    auto* implementation = dynamic_cast<TSQLPerformanceLog*>(log.get());
    ASSERT_NE(implementation, nullptr);
    EXPECT_EQ(implementation->DatabaseHost(), c.Host) << c.Path;
    EXPECT_EQ(implementation->DatabaseFile(), c.File) << c.Path;
    EXPECT_EQ(implementation->Folder(), c.Folder) << c.Path;
    EXPECT_TRUE(DirectoryExists(c.Folder));
    EXPECT_EQ(GetSQLPerformanceLog(), log) << "one instance until the reset";
    log->ResetSQLPerformanceLog();
  }
}

}  // namespace
}  // namespace kx::test
