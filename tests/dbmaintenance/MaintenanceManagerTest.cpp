// The maintenance manager's operations on a real embedded database behind the
// server's own pool and monitor; gbak and isql-fb judge the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "config/FrameworkConfig.h"
#include "core/errors/Exceptions.h"
#include "db/BackupRetention.h"
#include "db/CreateDatabase.h"
#include "db/DBBackupRestore.h"
#include "db/DbLibrary.h"
#include "db/FirebirdTestSupport.h"
#include "db/SchemaScripts.h"
#include "db/UIBDataIntf.h"
#include "db/WordIndex.h"
#include "dbmaintenance/BackupTasks.h"
#include "dbmaintenance/DatabaseMaintenanceManager.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/StatusManager.h"
#include "server/ServerMonitor.h"
#include "servershell/ServerHelm.h"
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
  // The other target of a backup and restore: a second pair of folders on
  // this machine, reached as "localhost".
  void ConfigureOtherTarget(const std::string& server) {
    FConfig->SetTargetServer(server);
    FConfig->SetTargetDatabasePath(FFolder + "target");
    FConfig->SetTargetBackupPath(FFolder + "targetbackup");
  }
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::exists(FFolder + folder))
      for (const auto& entry : fs::directory_iterator(FFolder + folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Online(const std::string& database) {
    return Isql(database, "SELECT 1 FROM RDB$DATABASE;\n", "SOMEONE").find("shutdown") ==
           std::string::npos;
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

TEST_F(TMaintenanceTest, BackupAndRestoreToTheOtherTargetKeepsTheLiveDatabaseOnline) {
  ConfigureOtherTarget("localhost");
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ASSERT_TRUE(manager.StartBackupAndRestore(FConfig, false, true));
  WaitDone();
  ASSERT_EQ(manager.LastResult(), "Backup & Restore DB Executer Finished");
  // Source and target differ: the live database is neither blocked nor shut down.
  EXPECT_FALSE(FStatus->Saw("Blocking further DB connection pool access"));
  EXPECT_TRUE(Online(FDatabase));
  EXPECT_EQ(GetFramework()->Storage()->ReadString("DATABASE", "PATH", ""), FDatabase);

  const std::string copy = FConfig->LastRestoredDBFilename();
  EXPECT_EQ(ExtractFilePath(copy), FFolder + "target/");
  EXPECT_EQ(FConfig->LastRestoredServer(), "localhost");
  EXPECT_EQ(CountRows(copy, "R"), "6000");
  EXPECT_TRUE(Online(copy));
  // The backup of the live database and the one sent to the target each keep
  // their own settings.
  const std::string sent = FConfig->LastAlternateBackupFileName();
  EXPECT_EQ(ExtractFilePath(FConfig->LastBackupFileName()), FFolder + "backup/");
  EXPECT_EQ(ExtractFilePath(sent), FFolder + "targetbackup/");
  EXPECT_EQ(ExtractFileName(sent), ExtractFileName(FConfig->LastBackupFileName()));
  const auto run = RunProcess({"gbak", "-c", "-user", "SYSDBA", sent, FFolder + "data/gbak.fdb"},
                              {.TimeoutMs = 120000, .MergeErrors = true});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(CountRows(FFolder + "data/gbak.fdb", "R"), "6000");

  // The next run replaces the copy the previous one left on the target.
  const std::string firstStamp = BackupTimeStamp(std::chrono::system_clock::now());
  ASSERT_TRUE(WaitUntil(
      [&] { return BackupTimeStamp(std::chrono::system_clock::now()) != firstStamp; }, 5000));
  ASSERT_TRUE(manager.StartBackupAndRestore(FConfig, false, true));
  WaitDone();
  ASSERT_EQ(manager.LastResult(), "Backup & Restore DB Executer Finished");
  EXPECT_NE(FConfig->LastRestoredDBFilename(), copy);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(FilesIn("target"),
            std::vector<std::string>{ExtractFileName(FConfig->LastRestoredDBFilename())});

  // With the live database gone, restore takes the copy of the last run.
  GetDBInterface()->CloseDatabase();
  fs::remove(FDatabase);
  const std::string latest = FConfig->LastRestoredDBFilename();
  ASSERT_TRUE(manager.StartRestore(FConfig, false, true));
  WaitDone();
  EXPECT_EQ(manager.LastResult(), "Restore DB Finished");
  EXPECT_EQ(GetFramework()->Storage()->ReadString("DATABASE", "PATH", ""), latest);
  EXPECT_EQ(FConfig->LastRestoredDBFilename(), "");
}

TEST_F(TMaintenanceTest, BackupAndRestoreToAnUnreachableServerChangesNothing) {
  const std::string unreachable = "db2.invalid";
  // Scheduled: the target is reported and the run goes on until the backup
  // cannot be sent; manual: the run stops at the target.
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "scheduled");
    ConfigureOtherTarget(unreachable);
    IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
    ASSERT_TRUE(manager.StartBackupAndRestore(FConfig, false, manual));
    WaitDone();
    EXPECT_NE(manager.LastResult().find("Could not reach RFM on server db2.invalid"),
              std::string::npos)
        << manager.LastResult();
    EXPECT_TRUE(FStatus->Saw(
        "Load Target Server Settings Failed, using cached settings: \r\nERFMException - Could "
        "not reach RFM on server db2.invalid when trying to Get Alternate DBServer Restore Path"));
    EXPECT_EQ(FConfig->LastRestoredDBFilename(), "");
    EXPECT_EQ(FConfig->LastBackupFileName(), "");
    EXPECT_TRUE(Online(FDatabase));
    EXPECT_TRUE(FilesIn("target").empty());
  }
}

TEST_F(TMaintenanceTest, MigrationMovesTheDatabaseAndKeepsTheOldOneAside) {
  FConfig->SetOverrideRFMSettings(true);
  FConfig->SetMigrationServer("localhost");
  FConfig->SetMigrationPath(FFolder + "migrated");
  FConfig->SetMigrationBackupPath(FFolder + "migratedbackup");
  FConfig->SetTargetDatabasePath(FFolder + "olddb");
  FConfig->SetTargetBackupPath(FFolder + "oldbackup");
  FConfig->SetMigrationOnNextScheduledBackup(true);
  FConfig->SetCurrentMigrationOnNextScheduledBackupCmdLineRequestId("42");
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ASSERT_TRUE(manager.StartMigrate(FConfig, false, true));
  WaitDone();
  ASSERT_EQ(manager.LastResult(), "Migration of DB Finished");
  EXPECT_TRUE(FStatus->Saw("Blocking further DB connection pool access"));

  const std::string moved = FFolder + "migrated/hl7.fdb";
  EXPECT_EQ(GetFramework()->Storage()->ReadString("DATABASE", "PATH", ""), moved);
  EXPECT_EQ(CountRows(moved, "R"), "6000");
  EXPECT_TRUE(Online(moved));
  EXPECT_EQ(FConfig->LastBackupServer(), "localhost");
  EXPECT_EQ(ExtractFilePath(FConfig->LastBackupFileName()), FFolder + "migratedbackup/");
  EXPECT_TRUE(fs::exists(FConfig->LastBackupFileName()));
  EXPECT_FALSE(FConfig->MigrationOnNextScheduledBackup());
  EXPECT_EQ(FConfig->LastMigrationOnNextScheduledBackupCmdLineRequestId(), "42");
  // The old server keeps the old database and its backups where a restore
  // from another server looks for them.
  EXPECT_FALSE(fs::exists(FDatabase));
  EXPECT_TRUE(FilesIn("backup").empty());
  const auto oldBackups = FilesIn("oldbackup");
  ASSERT_EQ(oldBackups.size(), 1u);
  EXPECT_TRUE(IsFullBackupOf(oldBackups[0], "hl7.fdb")) << oldBackups[0];
  EXPECT_EQ(FilesIn("olddb"), std::vector<std::string>{"hl7.fdb"});
  EXPECT_EQ(TDBBackupRestore::GetBAKFileName(), "");
}

TEST_F(TMaintenanceTest, MigrationRefusesToOverwriteADatabaseAtTheTarget) {
  FConfig->SetOverrideRFMSettings(true);
  FConfig->SetMigrationServer("localhost");
  FConfig->SetMigrationBackupPath(FFolder + "migratedbackup");
  fs::create_directories(FFolder + "migrated");
  FConfig->SetMigrationPath(FFolder + "migrated");
  fs::copy_file(FDatabase, FFolder + "migrated/hl7.fdb");
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ASSERT_TRUE(manager.StartMigrate(FConfig, false, true));
  WaitDone();
  EXPECT_NE(manager.LastResult().find("already exists"), std::string::npos) << manager.LastResult();
  // Nothing moved: the live database is where it was, online, and still used.
  EXPECT_EQ(GetFramework()->Storage()->ReadString("DATABASE", "PATH", ""), FDatabase);
  EXPECT_EQ(CountRows(FDatabase, "R"), "6000");
  EXPECT_TRUE(Online(FDatabase));
  EXPECT_EQ(TDBBackupRestore::GetBAKFileName(), "");
  bool shuttingDown = false;
  EXPECT_TRUE(GetServerMonitor()->CanUseDatabase(shuttingDown));
}

TEST_F(TMaintenanceTest, CloneIsLeftToTheOutsideToolAndLeavesTheDatabaseOnline) {
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ASSERT_TRUE(manager.StartFBCloneMigrate(FConfig, false, true, false));
  WaitDone();
  EXPECT_EQ(manager.LastResult(),
            "EDBBackupError: Backup & Restore Failed: EDBBackupError: Clone must be performed "
            "using external FBClone utility\r\n");
  EXPECT_TRUE(FStatus->Saw("Error in Migration of DB process " + manager.LastResult()));
  EXPECT_TRUE(Online(FDatabase));
  EXPECT_EQ(GetFramework()->Storage()->ReadString("DATABASE", "PATH", ""), FDatabase);
  bool shuttingDown = false;
  EXPECT_TRUE(GetServerMonitor()->CanUseDatabase(shuttingDown));
}

TEST_F(TMaintenanceTest, ServerSettingsComeFromThisMachineUnlessOverridden) {
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ConfigureOtherTarget("");
  FConfig->SetMigrationPath(FFolder + "migrated");
  manager.LoadServerSettings(FConfig);
  // No other target and no migration server: their folders are cleared.
  EXPECT_EQ(FConfig->TargetDatabasePath(), "");
  EXPECT_EQ(FConfig->TargetBackupPath(), "");
  EXPECT_EQ(FConfig->MigrationPath(), "");
  EXPECT_EQ(FConfig->SourceBackupPath(), FFolder + "backup");

  ConfigureOtherTarget("");
  FConfig->SetOverrideRFMSettings(true);
  manager.LoadServerSettings(FConfig);
  EXPECT_EQ(FConfig->TargetDatabasePath(), FFolder + "target");
  EXPECT_FALSE(manager.GetMigrateUsingClone(FConfig));
  EXPECT_FALSE(manager.GetMigrateAllDatabases(FConfig));
}

TEST_F(TMaintenanceTest, ScheduledBackupChoosesTheOperation) {
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  // A migration asked for on a server that is its own migration server is
  // never run: an ordinary backup is.
  FConfig->SetMigrationOnNextScheduledBackup(true);
  FConfig->SetLastInlineRestore(Now());
  ASSERT_TRUE(manager.StartAutoBackup(FConfig));
  ASSERT_TRUE(WaitUntil([&] { return FStatus->Saw("Backup DB Executer Finished"); }, 120000));
  WaitDone();
  EXPECT_TRUE(FStatus->Saw("Auto Backup DB Task Initiator Finished"));
  EXPECT_EQ(manager.LastResult(), "DB Backed up");
  EXPECT_TRUE(FConfig->MigrationOnNextScheduledBackup());

  // The last inline run longer ago than the allowed days: backup and restore
  // inline. The initiator waits for the manager while another run holds it.
  FConfig->SetLastInlineRestore(Now() - 30 - 1.0 / 24);
  ASSERT_TRUE(manager.StartBackup(FConfig, false, true));
  ASSERT_TRUE(manager.StartAutoBackup(FConfig));
  ASSERT_TRUE(WaitUntil(
      [&] { return FStatus->Saw("Backup & Restore Inline DB Executer Finished"); }, 180000));
  WaitDone();
  EXPECT_EQ(manager.LastResult(), "Success");
  EXPECT_GT(FConfig->LastInlineRestore(), Now() - 1);
  EXPECT_EQ(CountRows(FDatabase, "R"), "6000");
}

TEST_F(TMaintenanceTest, UpgradeBringsAnOlderDatabaseToTheExpectedVersion) {
  RegisterDatabaseScripts();
  GetDBInterface()->CloseDatabase();
  fs::remove(FDatabase);
  {
    TdmCreateDatabase creator;
    ASSERT_TRUE(creator.CreateDatabase(FDatabase, 100, "UTF8", false, ""));
  }
  IDatabaseMaintenanceManager& manager = GetDatabaseMaintenanceManager();
  ASSERT_TRUE(manager.StartUpgrade(FConfig, false));
  WaitDone();
  ASSERT_EQ(manager.LastResult(), "DB upgraded");
  EXPECT_TRUE(FStatus->Saw("DB Upgrade Executer Finished"));
  EXPECT_EQ(IsqlValueOf(FDatabase, "SELECT MAX(VERSION) FROM HL7VERSION"), "108");
  EXPECT_EQ(GetServerHelm()->DatabaseVersion(), 108);
  EXPECT_TRUE(Online(FDatabase));

  // At the expected version there is nothing to do.
  ASSERT_TRUE(manager.StartUpgrade(FConfig, false));
  WaitDone();
  EXPECT_EQ(manager.LastResult(), "");
}

TEST_F(TMaintenanceTest, WordIndexRebuildsWaitForNoStoppingServer) {
  // A stopping server builds nothing: the build answers false and leaves
  // the database as it was.
  GetServerMonitor()->SetShuttingDown(true);
  int64_t lastKey = -1;
  const IrbMakePtr maker = CreateWordIndexMaker();
  EXPECT_FALSE(maker->BuildIndex("R", "ID", 0, {"T"}, 500000));
  EXPECT_FALSE(maker->BuildIndexInSteps("R", "ID", lastKey, {"T"}, 500000));
  GetServerMonitor()->SetShuttingDown(false);
  EXPECT_EQ(lastKey, 0);
  EXPECT_NE(CountRows(FDatabase, "RIDX").find("Table unknown"), std::string::npos);
  bool shuttingDown = false;
  EXPECT_TRUE(GetServerMonitor()->CanUseDatabase(shuttingDown));
}

}  // namespace
}  // namespace kx::test
