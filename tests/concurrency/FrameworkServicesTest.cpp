// The framework's file log, thread manager and status manager inside a running
// framework on a real configuration store.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ConcurrencyTestSupport.h"
#include "CslReader.h"
#include "core/crypto/Encrypt.h"
#include "core/errors/ErrorBase.h"
#include "core/errors/Exceptions.h"
#include "core/threading/GlobalThreadPool.h"
#include "framework/CSDirectLog.h"
#include "framework/CoreFrameworkSteps.h"
#include "framework/CoreServicesLink.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/StatusManager.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "framework/ThreadManager.h"
#include "platform/DateTime.h"
#include "server/TabularResponse.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

using kx::testing::kWaitMs;
using kx::testing::ReadCslFile;
using kx::testing::TCslRecord;

void RegisterConcurrencyServices() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterTestLibraries();
    RegisterCSLog();
    RegisterStatusManager();
    RegisterThreadManager();
    RegisterTabularResponse();
  });
}

class TConcurrencyFramework : public TFrameworkFixture {
 protected:
  void RegisterLibraries() override {
    TFrameworkFixture::RegisterLibraries();
    RegisterConcurrencyServices();
  }
  void Store(const std::string& section, const std::string& key, const std::string& value) {
    GetFramework()->Storage()->WriteString(section, key, value);
  }
  std::vector<TCslRecord> RecordsWhen(const std::string& file, size_t count) {
    std::vector<TCslRecord> records;
    WaitUntil(
        [&] {
          try {
            records = ReadCslFile(file);
          } catch (const std::exception&) {
            return false;
          }
          return records.size() >= count;
        },
        kWaitMs);
    return records;
  }
};

// ---------------------------------------------------------------------------
// File log settings

TEST_F(TConcurrencyFramework, FileLogTakesItsSettingsFromTheStoreAndRaisesALowLevel) {
  StartDefaultFramework();
  Store("GENERAL", "LOGLEVEL", "1");
  Store("MASTER IDENTIFIERS", "AF_NAMESPACEID", "LAB<1>");
  auto log = TkxInterfacedObject::Create<TkxCSLogFramework>();
  EXPECT_EQ(GetFramework()->Storage()->ReadInteger("GENERAL", "LOGLEVEL", 0), 2) << "written back";
  EXPECT_EQ(log->GetLogLevel(), 2);
  EXPECT_EQ(log->GetFileName(), GetFramework()->MainDirectory() + "LOG/LAB[1].csl");
  EXPECT_EQ(log->MaxParts(), 3);
  EXPECT_EQ(log->MaxSize(), 4000);
  EXPECT_FALSE(log->GetExceptionBacktrace());
  EXPECT_EQ(log->GetDumbTrace(), 1);
  log->Log(2, "written", "");
  log->Log(3, "not written", "");
  const std::string part1 = GetFramework()->MainDirectory() + "LOG/LAB[1]1.csl";
  const auto records = RecordsWhen(part1, 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Get("MsgText"), "written = ''");
}

TEST_F(TConcurrencyFramework, WithoutANamespaceTheFileIsNamedByItsPartAlone) {
  StartDefaultFramework();
  auto log = TkxInterfacedObject::Create<TkxCSLogFramework>();
  EXPECT_EQ(log->GetFileName(), GetFramework()->MainDirectory() + "LOG/.csl");
  log->Log(2, "x", "");
  EXPECT_EQ(RecordsWhen(GetFramework()->MainDirectory() + "LOG/1.csl", 2).size(), 2u);
}

struct TSwitchCase {
  std::vector<std::string> Arguments;
  int32_t Level;
  bool BackTrace;
  uint8_t DumbTrace;
};

class FileLogSwitches : public TConcurrencyFramework,
                        public ::testing::WithParamInterface<TSwitchCase> {};

TEST_P(FileLogSwitches, CommandLineOverridesTheConfiguredLevelAndOptions) {
  SetArguments(GetParam().Arguments);
  StartDefaultFramework();
  Store("GENERAL", "LOGLEVEL", "3");
  auto log = TkxInterfacedObject::Create<TkxCSLogFramework>();
  EXPECT_EQ(log->GetLogLevel(), GetParam().Level);
  EXPECT_EQ(log->GetExceptionBacktrace(), GetParam().BackTrace);
  EXPECT_EQ(log->GetDumbTrace(), GetParam().DumbTrace);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, FileLogSwitches,
    ::testing::Values(
        TSwitchCase{{"-loglevel=6"}, 6, false, 1}, TSwitchCase{{"-LOGLEVEL=5"}, 5, false, 1},
        TSwitchCase{{"-loglevel=x"}, 3, false, 1}, TSwitchCase{{"/loglevel=6"}, 3, false, 1},
        TSwitchCase{{"-enable_exceptionbacktracelogging"}, 3, true, 1},
        TSwitchCase{{"/ENABLE_EXCEPTIONBACKTRACELOGGING", "-disable_exceptionbacktracelogging"},
                    3,
                    false,
                    1},
        TSwitchCase{{"-disable_dumbtrace=1"}, 3, false, 0},
        TSwitchCase{{"-enable_dumbtrace"}, 3, false, 1}));

TEST_F(TConcurrencyFramework, TheFrameworkLogFansOutToTheFileLog) {
  StartDefaultFramework();
  Store("MASTER IDENTIFIERS", "AF_NAMESPACEID", "SRV");
  IkxLogPtr log = GetFramework()->Log();
  log->Log(2, "through the fan-out", "details");
  const auto records = RecordsWhen(GetFramework()->MainDirectory() + "LOG/SRV1.csl", 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Get("MsgText"), "through the fan-out = 'details'");
}

// ---------------------------------------------------------------------------
// Thread manager

class TWorkThread : public TkxThread {
 public:
  std::function<void(TWorkThread&)> Work;
  std::atomic<bool> Ran{false};
  ~TWorkThread() override { TerminateAndWait(); }

 protected:
  void DoExecute() override {
    Ran = true;
    if (Work) Work(*this);
  }
};

std::shared_ptr<TThreadmanager> Manager() {
  return std::dynamic_pointer_cast<TThreadmanager>(GetFramework()->ThreadManager());
}

TEST_F(TConcurrencyFramework, TasksReportTheirOutcomeToTheManager) {
  StartDefaultFramework();
  TWorkThread unnamed;
  unnamed.Start();
  unnamed.WaitFor();
  TWorkThread failing;
  failing.SetTaskName("Backup");
  failing.Work = [](TWorkThread&) { throw EConvertError("disk full\r\nretry later"); };
  failing.Start();
  failing.WaitFor();
  TWorkThread named;
  named.SetTaskName("Import");
  named.SetResultText("42 rows");
  named.Start();
  named.WaitFor();
  auto history = Manager()->History();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0]->TaskName, "Unspecified Background Process");
  EXPECT_EQ(history[0]->Status, 2);
  EXPECT_EQ(history[0]->Info, "Task successful");
  EXPECT_EQ(history[1]->Status, 3);
  EXPECT_EQ(history[1]->Info, "\"disk full\",\"retry later\"");
  EXPECT_EQ(failing.ErrorText(), "\"disk full\",\"retry later\"");
  EXPECT_EQ(history[2]->Info, "42 rows");
  EXPECT_EQ(Manager()->Count(), 0);
  bool logged = false;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    logged = logged || (e.Op == "Log" && e.Level == 2 && e.Text == "Error in Thread" &&
                        e.Details == "TWorkThread");
  EXPECT_TRUE(logged);
}

TEST_F(TConcurrencyFramework, StatusReportListsActiveTasksFirstAndTheNewest20Finished) {
  StartDefaultFramework();
  for (int i = 0; i < 21; ++i) {
    TWorkThread thread;
    thread.SetTaskName("done " + std::to_string(i));
    thread.Start();
    thread.WaitFor();
  }
  TMclEvent release(true, false);
  TWorkThread running;
  running.SetTaskName("running|task");
  running.Work = [&](TWorkThread& self) {
    while (!self.Terminated() && release.WaitFor(10) != WAIT_OBJECT_0) {
    }
  };
  running.Start();
  ASSERT_TRUE(WaitUntil([&] { return Manager()->Count() == 1; }, kWaitMs));
  const std::string report = Manager()->StatusReport();
  release.SetEvent();
  running.WaitFor();

  std::vector<std::string> segments;
  for (size_t start = 0, end; (end = report.find('\r', start)) != std::string::npos;
       start = end + 1)
    segments.push_back(report.substr(start, end - start));
  ASSERT_GE(segments.size(), 7u);
  // The envelope headers close their encoding characters with a field
  // separator: the codec reads a header only from nine characters on.
  EXPECT_EQ(segments[0], "FHS|^~\\&|");
  EXPECT_EQ(segments[1], "BHS|^~\\&|");
  EXPECT_TRUE(segments[2].starts_with("MSH|^~\\&|")) << segments[2];
  EXPECT_TRUE(segments[3].starts_with("MSA|AA|")) << segments[3];
  EXPECT_EQ(segments[4], "QAK|Thread Status|OK");
  EXPECT_EQ(segments[5],
            "RDF|7|ThreadID^ST^10~Status^NM^12~Task^ST^40~Info^^40~Start Execution^TS^20~End "
            "Execution^TS^20~"
            "Execution Time^NM^6");
  std::vector<std::string> rows(segments.begin() + 6, segments.end() - 2);
  EXPECT_EQ(segments[segments.size() - 2], "BTS|1");
  EXPECT_EQ(segments.back(), "FTS|1");
  ASSERT_EQ(rows.size(), 21u) << "the running task and the newest 20 finished";
  EXPECT_TRUE(rows[0].find("|0|running\\F\\task||") != std::string::npos) << rows[0];
  EXPECT_TRUE(rows[0].find("|18991230000000|") != std::string::npos) << "no end yet: " << rows[0];
  EXPECT_TRUE(rows[1].find("|2|done 20|Task successful|") != std::string::npos) << rows[1];
  EXPECT_TRUE(rows[20].find("|done 1|") != std::string::npos) << rows[20];
  EXPECT_EQ(report.find("|done 0|"), std::string::npos) << "the oldest finished task is gone";
}

TEST_F(TConcurrencyFramework, ARunningTasksExecutionTimeGrowsWithTheClock) {
  StartDefaultFramework();
  TMclEvent release(true, false);
  TWorkThread running;
  running.Work = [&](TWorkThread&) { release.WaitFor(30000); };
  running.Start();
  ASSERT_TRUE(WaitUntil([&] { return Manager()->Count() == 1; }, kWaitMs));
  auto info = std::make_shared<TThreadInfo>(&running, "probe");
  info->StartTime = IncSecond(Now(), -5);
  EXPECT_GE(info->ExecutionTime(), 5);
  release.SetEvent();
  running.WaitFor();
}

// A task that stops only when asked: the wait at program end asks it after
// the first wait, then waits again.
class TStubbornThread : public TThread {
 public:
  explicit TStubbornThread(TThreadmanager& manager) : FManager(manager) {}
  ~TStubbornThread() override { TerminateAndWait(); }

 protected:
  void Execute() override {
    FManager.AddThread(this, "stubborn");
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    FManager.ThreadDone(this, true, "stopped");
  }

 private:
  TThreadmanager& FManager;
};

TEST_F(TConcurrencyFramework, WaitForThreadsTerminatesTasksThatDoNotEndAndRefusesNewOnes) {
  StartDefaultFramework();
  auto manager = TkxInterfacedObject::Create<TThreadmanager>(100, 5000);
  EXPECT_TRUE(manager->WaitForThreads()) << "nothing active";
  manager->ResetShutdown();
  TStubbornThread thread(*manager);
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return manager->Count() == 1; }, kWaitMs));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(manager->WaitForThreads());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(manager->Count(), 0);
  EXPECT_THROW(manager->AddThread(&thread, "late"), EAbort);
  manager->ResetShutdown();
  EXPECT_NO_THROW(manager->AddThread(&thread, "again"));
  manager->ThreadDone(&thread, true, "");
}

TEST_F(TConcurrencyFramework, ATaskStartedDuringShutdownDoesNotRun) {
  StartDefaultFramework();
  auto manager = Manager();
  TStubbornThread blocker(*manager);
  blocker.Start();
  ASSERT_TRUE(WaitUntil([&] { return manager->Count() == 1; }, kWaitMs));
  std::thread waiter([&] { manager->WaitForThreads(); });
  ASSERT_TRUE(WaitUntil(
      [&] {
        try {
          manager->AddThread(&blocker, "probe");  // accepted until the shutdown starts
          manager->ThreadDone(&blocker, true, "");
          return false;
        } catch (const EAbort&) {
          return true;
        }
      },
      kWaitMs));
  TWorkThread late;
  late.Start();
  late.WaitFor();
  EXPECT_FALSE(late.Ran);
  blocker.Terminate();
  waiter.join();
  manager->ResetShutdown();
}

TEST_F(TConcurrencyFramework, StressManyTasksRegisterAndFinishConcurrently) {
  StartDefaultFramework();
  std::vector<std::unique_ptr<TWorkThread>> threads;
  std::atomic<int> done{0};
  for (int i = 0; i < 40; ++i) {
    auto thread = std::make_unique<TWorkThread>();
    thread->SetTaskName("task " + std::to_string(i));
    thread->Work = [&](TWorkThread&) { ++done; };
    thread->Start();
    threads.push_back(std::move(thread));
  }
  for (auto& thread : threads) thread->WaitFor();
  EXPECT_EQ(done, 40);
  EXPECT_EQ(Manager()->Count(), 0);
  EXPECT_EQ(Manager()->History().size(), 20u);
}

// ---------------------------------------------------------------------------
// Status manager

class TRecordingClient : public TkxInterfacedObject, public IStatusClient {
 public:
  std::vector<std::string> Calls;
  void StatusGlyph(const std::string& text, int32_t a, int32_t b) override {
    Calls.push_back("glyph " + text + " " + std::to_string(a) + " " + std::to_string(b));
  }
  void StatusText(const std::string& text, bool flag) override {
    Calls.push_back("text " + text + (flag ? " true" : " false"));
  }
  void StatusEvent(int32_t a, const std::string& text, int32_t, int32_t) override {
    Calls.push_back("event " + std::to_string(a) + " " + text);
  }
};

TEST_F(TConcurrencyFramework, StatusManagerLogsEveryAnnouncementAndCallsEachClientOnce) {
  StartDefaultFramework();
  IStatusManagerPtr status = GetFramework()->StatusManager();
  TRecordingLog::Clear();
  status->SetText("nobody listens");
  auto client = TkxInterfacedObject::Create<TRecordingClient>();
  status->AddClient(client);
  status->AddClient(client);
  status->AddClient(nullptr);
  status->StatusText("ready", false);
  status->StatusGlyph("glyph", 2, 5);
  status->StatusEvent(1, "ev", 2, 3);
  status->RemoveClient(client);
  status->SetText("gone");
  EXPECT_EQ(client->Calls,
            (std::vector<std::string>{"text ready false", "glyph glyph 2 5", "event 1 ev"}));
  std::vector<std::string> logged;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    if (e.Op == "Log" && e.Level == 4) logged.push_back(e.Text + ":" + e.Details);
  EXPECT_EQ(logged, (std::vector<std::string>{"StatusLog:Text:nobody listens",
                                              "StatusLog:Text:ready", "StatusLog:Glyph:glyph",
                                              "StatusLog:Event:ev", "StatusLog:Text:gone"}));
}

TEST_F(TConcurrencyFramework, ActiveTaskCountIsPublishedAsStatus) {
  StartDefaultFramework();
  auto client = TkxInterfacedObject::Create<TRecordingClient>();
  GetFramework()->StatusManager()->AddClient(client);
  TWorkThread thread;
  thread.Start();
  thread.WaitFor();
  GetFramework()->StatusManager()->RemoveClient(client);
  EXPECT_EQ(client->Calls,
            (std::vector<std::string>{"glyph 1 Task Active 2 1", "glyph No Tasks Active 2 0"}));
}

// ---------------------------------------------------------------------------
// The core library's framework steps

class TCountingJob : public TMclThreadHandler {
 public:
  explicit TCountingJob(std::atomic<int>& runs) : FRuns(runs) {}
  void Execute(TMclThread&) override { ++FRuns; }

 private:
  std::atomic<int>& FRuns;
};

// The global thread pool lives once per process: this test covers its whole
// life, from its creation out of the store's THREADING section to the
// framework's shutdown, after which it is never created again.
TEST_F(TConcurrencyFramework, GlobalPoolFromTheStoreUntilTheFrameworkShutsItDown) {
  RegisterCoreServices();  // the core library's link to this framework
  RegisterCoreFrameworkSteps();
  StartDefaultFramework();
  Store("THREADING", "MAXIMUMTHREADS", "15");
  std::vector<IPoolControllerPtr> pools(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pools.size(); ++i)
    threads.emplace_back([&, i] { pools[i] = GetThreadPool(); });
  for (auto& t : threads) t.join();
  for (auto& p : pools) ASSERT_EQ(p, pools[0]) << "concurrent first callers share one pool";
  auto pool = std::dynamic_pointer_cast<TMclGrowableThreadPoolWithQueue>(pools[0]);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->MinThreads(), 5);
  EXPECT_EQ(pool->MaxThreads(), 50) << "a stored 15 reads as 50";
  EXPECT_EQ(pool->TimeOut(), 100000u);
  EXPECT_EQ(pool->MaxQueuedJobs(), 1000);
  IkxStoragePtr storage = GetFramework()->Storage();
  EXPECT_EQ(storage->ReadString("THREADING", "MINIMUMTHREADS", ""), "5");
  EXPECT_EQ(storage->ReadString("THREADING", "MAXIMUMTHREADS", ""), "15")
      << "an existing value is left alone";
  EXPECT_EQ(storage->ReadString("THREADING", "THREADTIMEOUT", ""), "20000");
  EXPECT_EQ(storage->ReadString("THREADING", "MAXIMUMQUEUEDJOBS", ""), "1000");

  std::atomic<int> runs{0};
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(QueueThreadPoolJob(TkxInterfacedObject::Create<TCountingJob>(runs)));
  ASSERT_TRUE(WaitUntil([&] { return runs == 20; }, kWaitMs));
  EXPECT_NO_THROW(GetEncryptionManager());
  IdbErrorHandlerPtr nullHandler = GetNullErrorHandler();

  pools.clear();
  pool.reset();
  EXPECT_FALSE(IsThreadPoolShutDown());
  StopDefaultFramework();
  EXPECT_TRUE(IsThreadPoolShutDown());
  EXPECT_FALSE(QueueThreadPoolJob(TkxInterfacedObject::Create<TCountingJob>(runs)));
  try {
    GetThreadPool();
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().starts_with("Pool is nil and may be shutdown")) << e.Message();
  }
  EXPECT_THROW(GetEncryptionManager(), EEncryptionManagerShutdown);
  EXPECT_NE(GetNullErrorHandler(), nullHandler) << "the null handler was dropped";
  EncryptionManagerStartup();
  InstallCoreServices(nullptr);
  // Only a new lifetime, as the tests begin one per test, makes a pool again.
  RestartThreadPoolLife();
  EXPECT_FALSE(IsThreadPoolShutDown());
}

}  // namespace
}  // namespace kx::test
