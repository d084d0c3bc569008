// The maintenance manager's operations on a real embedded database behind the
// server's own pool and monitor; gbak and isql-fb judge the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "config/FrameworkConfig.h"
#include "core/errors/Exceptions.h"
#include "db/BackupRetention.h"
#include "db/DbLibrary.h"
#include "db/FirebirdTestSupport.h"
#include "db/UIBDataIntf.h"
#include "dbmaintenance/BackupTasks.h"
#include "dbmaintenance/DatabaseMaintenanceManager.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/StatusManager.h"
#include "server/ServerMonitor.h"
#include "servershell/ServerMaintenanceTask.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

testing::Environment* const kFirebird = testing::AddGlobalTestEnvironment(new TFirebirdEnvironment);

// Every status text announced, in order.
class TStatusRecorder : public TkxInterfacedObject, public virtual IStatusClient {
 public:
  void StatusGlyph(const std::string&, int32_t, int32_t) override {}
  void StatusText(const std::string& text, bool) override {
    std::lock_guard guard(FLock);
    FTexts.push_back(text);
  }
  void StatusEvent(int32_t, const std::string&, int32_t, int32_t) override {}
  bool Saw(const std::string& text) {
    std::lock_guard guard(FLock);
    return std::find(FTexts.begin(), FTexts.end(), text) != FTexts.end();
  }

 private:
  std::mutex FLock;
  std::vector<std::string> FTexts;
};

class TMaintenanceTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    fs::create_directories(FFolder + "data");
    const std::string created = CreateTestDatabase(
        "maint", "CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(2000))");
    FillTestRows(created, 6000, 1500);
    FDatabase = FFolder + "data/hl7.fdb";
    fs::rename(created, FDatabase);
    WriteText("kestrin.ini", "[DATABASE]\nPATH=" + FDatabase +
                                 "\nUSERNAME=SYSDBA\nDBPOOLSIZE=2\nDBWAIT=500\n"
                                 "[DBMaintenance]\nSourceBackupPath=" +
                                 FFolder + "backup\nSourceDeleteStrategy=2\n");
    RegisterServerMonitor();
    RegisterStatusManager();
    RegisterDb();
    StartDefaultFramework();
    FStatus = std::make_shared<TStatusRecorder>();
    GetFramework()->StatusManager()->AddClient(FStatus);
    FConfig = GetFrameworkConfig()->GetDBMaintenanceConfig();
  }
  void TearDown() override {
    EXPECT_TRUE(WaitUntil(
        [] { return !GetDatabaseMaintenanceManager().GetMaintenanceTaskIsActive(); }, 120000));
    GetFramework()->StatusManager()->RemoveClient(FStatus);
    FConfig.reset();
    TFrameworkFixture::TearDown();
  }
  void WaitDone() {
    ASSERT_TRUE(WaitUntil(
        [] { return !GetDatabaseMaintenanceManager().GetMaintenanceTaskIsActive(); }, 120000));
  }
  std::string FDatabase;
  std::shared_ptr<TStatusRecorder> FStatus;
  IDBMaintenanceConfigPtr FConfig;
};

TEST_F(TMaintenanceTest, BackupWritesAFileThatGbakRestores) {
  ASSERT_TRUE(GetDatabaseMaintenanceManager().StartBackup(FConfig, false, true));
  WaitDone();
  EXPECT_EQ(GetDatabaseMaintenanceManager().LastResult(), "DB Backed up");
  EXPECT_TRUE(FStatus->Saw("Backup DB Executer Finished"));
  const std::string backup = FConfig->LastBackupFileName();
  EXPECT_TRUE(IsFullBackupOf(ExtractFileName(backup), "hl7.fdb")) << backup;
  EXPECT_EQ(ExtractFilePath(backup), FFolder + "backup/");
  const std::string restored = FFolder + "data/gbak.fdb";
  const auto run = RunProcess({"gbak", "-c", "-user", "SYSDBA", backup, restored},
                              {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(CountRows(restored, "R"), "6000");
}

TEST_F(TMaintenanceTest, OneOperationAtATime) {
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ASSERT_TRUE(manager.StartBackup(FConfig, false, true));
  // Busy: a start without wait does nothing.
  EXPECT_FALSE(manager.StartBackup(FConfig, false, true));
  WaitDone();
  EXPECT_EQ(manager.LastResult(), "DB Backed up");
}

TEST_F(TMaintenanceTest, InlineBackupAndRestoreBlocksAndSwapsInAnOnlineDatabase) {
  // Work that arrives while the database is replaced waits and is saved after.
  std::atomic<bool> saved{false};
  std::thread worker;
  ASSERT_TRUE(GetDatabaseMaintenanceManager().StartBackupAndRestoreInline(FConfig, false, true));
  ASSERT_TRUE(
      WaitUntil([&] { return FStatus->Saw("Blocking further DB connection pool access"); }, 60000));
  worker = std::thread([&] {
    if (GetServerMonitor()->WaitUntilDatabaseUsable(120000)) {
      Isql(FDatabase, "INSERT INTO R VALUES (999999, 'queued');\nCOMMIT;\n");
      saved = true;
    }
  });
  WaitDone();
  worker.join();
  EXPECT_EQ(GetDatabaseMaintenanceManager().LastResult(), "Success");
  EXPECT_TRUE(FStatus->Saw("Backup & Restore Inline DB Executer Finished"));
  EXPECT_TRUE(saved);
  EXPECT_EQ(CountRows(FDatabase, "R"), "6001");
  EXPECT_EQ(Isql(FDatabase, "SELECT 1 FROM RDB$DATABASE;\n", "SOMEONE").find("shutdown"),
            std::string::npos);
  bool shuttingDown = false;
  EXPECT_TRUE(GetServerMonitor()->CanUseDatabase(shuttingDown));
  // In place, the alternate backup is this run's backup too.
  EXPECT_EQ(FConfig->LastAlternateBackupFileName(), FConfig->LastBackupFileName());
  EXPECT_FALSE(FConfig->LastBackupFileName().empty());
}

TEST_F(TMaintenanceTest, RestoreRefusesAnExistingDatabaseAndFailsWithNothingToRestore) {
  ASSERT_TRUE(GetDatabaseMaintenanceManager().StartRestore(FConfig, false, true));
  WaitDone();
  EXPECT_EQ(GetDatabaseMaintenanceManager().LastResult(),
            "EDBBackupError: Can't restore the database as there is already an existing one");
  EXPECT_FALSE(FStatus->Saw("Blocking further DB connection pool access"));

  fs::rename(FDatabase, FFolder + "data/moved.fdb");
  ASSERT_TRUE(GetDatabaseMaintenanceManager().StartRestore(FConfig, false, true));
  WaitDone();
  EXPECT_NE(GetDatabaseMaintenanceManager().LastResult(), "Restore DB Finished");
  EXPECT_FALSE(fs::exists(FDatabase));
}

TEST_F(TMaintenanceTest, RestoreBringsBackTheLastBackup) {
  ASSERT_TRUE(GetDatabaseMaintenanceManager().StartBackup(FConfig, false, true));
  WaitDone();
  ASSERT_EQ(GetDatabaseMaintenanceManager().LastResult(), "DB Backed up");
  GetDBInterface()->CloseDatabase();
  fs::remove(FDatabase);
  ASSERT_TRUE(GetDatabaseMaintenanceManager().StartRestore(FConfig, false, true));
  WaitDone();
  EXPECT_EQ(GetDatabaseMaintenanceManager().LastResult(), "Restore DB Finished");
  EXPECT_EQ(CountRows(FDatabase, "R"), "6000");
}

TEST_F(TMaintenanceTest, ScriptsNeedTheConfigurationRightAndRunOnACopy) {
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  EXPECT_THROW(manager.StartExecuteDBScript(FConfig, {"DROP TABLE R;"}, false, {}),
               EHL7AccessException);
  EXPECT_FALSE(manager.GetMaintenanceTaskIsActive());
  EXPECT_EQ(CountRows(FDatabase, "R"), "6000");

  // A failing index creation lets the run end but keeps the copy out.
  ASSERT_TRUE(manager.StartExecuteDBScript(
      FConfig, {"CREATE TABLE EXTRA (A INTEGER);", "CREATE INDEX BAD ON NOTHERE (A);"}, false,
      {.EditServerConfiguration = true}));
  WaitDone();
  EXPECT_NE(manager.LastResult(), "DB Script Executer Finished");
  EXPECT_NE(CountRows(FDatabase, "EXTRA").find("Table unknown"), std::string::npos);

  ASSERT_TRUE(manager.StartExecuteDBScript(
      FConfig, {"CREATE TABLE EXTRA (A INTEGER);", "INSERT INTO EXTRA VALUES (1);"}, false,
      {.EditServerConfiguration = true}));
  WaitDone();
  EXPECT_EQ(manager.LastResult(), "DB Script Executer Finished");
  EXPECT_EQ(CountRows(FDatabase, "EXTRA"), "1");
  EXPECT_EQ(CountRows(FDatabase, "R"), "6000");
}

TEST_F(TMaintenanceTest, SwitchToDatabaseWritesAPathAloneAndSealsThePassword) {
  TDBServer server;
  server.ServerName = "localhost";
  server.DatabaseFileName = FFolder + "data/other.fdb";
  SwitchToDatabase(server);
  const IkxStoragePtr storage = GetFramework()->Storage();
  EXPECT_EQ(storage->ReadString("DATABASE", "PATH", ""), server.DatabaseFileName);
  EXPECT_EQ(storage->ReadString("DATABASE", "USERNAME", ""), "ORVANEAPP");
  const std::string password = storage->ReadString("DATABASE", "password", "");
  ASSERT_FALSE(password.empty());
  const std::string dump = Sqlite(".dump");
  EXPECT_EQ(dump.find(password), std::string::npos);
}

TEST_F(TMaintenanceTest, ScheduledIncrementalBackupTaskWritesTheChain) {
  RegisterBackupTasks();
  RegisterBackupTasks();  // once per class
  TServerMaintenanceTaskManager& tasks = GetServerMaintenanceTaskManager();
  const auto names = tasks.TaskClassNames();
  ASSERT_GE(names.size(), 3u);
  const std::vector<std::string> displayed{"Perform Firebird Backup",
                                           "Perform Firebird Backup and Restore Inline (downtime)",
                                           "Perform Incremental Backup"};
  for (size_t i = 0; i < 3; ++i) {
    const auto task = tasks.CreateTask(names[i]);
    EXPECT_EQ(task->DisplayName(), displayed[i]);
    EXPECT_TRUE(task->ParameterNames().empty());
  }
  tasks.CreateTask("TPerformIncrementalBackupTask")->Execute();
  WaitDone();
  EXPECT_EQ(GetDatabaseMaintenanceManager().LastResult(), "DB Backed up incrementally");
  const std::string level0 = FConfig->LastBackupFileName();
  EXPECT_EQ(ExtractFileName(level0).rfind("hl7.fdb.L0.", 0), 0u) << level0;
  EXPECT_EQ(GetFramework()->Storage()->ReadString("BackupLevel0", level0, "absent"), "");
  const std::string restored = FFolder + "data/nbackup.fdb";
  const auto run =
      RunProcess({"nbackup", "-R", restored, level0}, {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(CountRows(restored, "R"), "6000");
}

}  // namespace
}  // namespace kx::test
