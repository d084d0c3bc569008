// Start-up and shutdown order, the framework's lifetime errors and the service
// locator's answers.
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "core/errors/Exceptions.h"
#include "framework/AppEditions.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/ServerFramework.h"
#include "framework/ServiceIntf.h"
#include "framework/StoreIntf.h"
#include "support/Exceptions.h"

namespace kx::test {
namespace {

using TFrameTest = TFrameworkFixture;

TEST(FrameworkKeyTest, PriorityIsPaddedToFiveDigitsAndNeverCut) {
  const struct {
    int Priority;
    const char* Name;
    const char* Key;
  } cases[] = {
      {50, "UDBInterface", "00050-UDBInterface"},
      {7, "A", "00007-A"},
      {0, "kxCodeSiteInit", "00000-kxCodeSiteInit"},
      {99999, "Last", "99999-Last"},
      {123456, "Wide", "123456-Wide"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameworkProcedureKey(c.Priority, c.Name), c.Key);
}

TEST_F(TFrameTest, RunsStartupsAscendingAndShutdownsDescendingAndSurvivesAFailingStartup) {
  std::vector<std::string> calls;
  struct TReg {
    int Priority;
    std::string Name;
    bool Startup;
    bool Shutdown;
    bool Fails;
  };
  // Registered out of order; "Bravo" and "alpha" share a priority (names sort
  // without regard to case); 7 sorts before 70; "OnlyDown" has no start-up.
  const std::vector<TReg> table = {
      {70, "Seventy", true, true, false},
      {7, "Seven", true, true, false},
      {1200, "ConfigObjects", true, false, false},
      {50, "OnlyDown", false, true, false},
      {100, "Bravo", true, true, false},
      {100, "alpha", true, true, false},
      {90, "Broken", true, true, true},
  };
  for (const TReg& r : table) {
    TFrameworkProcedure up, down;
    if (r.Startup)
      up = [&calls, r] {
        calls.push_back("up " + r.Name);
        if (r.Fails) throw Exception("start-up failed on purpose");
      };
    if (r.Shutdown) down = [&calls, r] { calls.push_back("down " + r.Name); };
    GetFrameworkReg().RegisterProcedures(r.Priority, r.Name, up, down);
  }
  StartDefaultFramework();
  const std::vector<std::string> expectedUp = {"up Seven", "up Seventy", "up Broken",
                                               "up alpha", "up Bravo",   "up ConfigObjects"};
  EXPECT_EQ(calls, expectedUp);

  // The failure went to the framework log with the quoted key, and the start went on.
  bool logged = false;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    if (e.Op == "SendExceptionText" &&
        e.Text.rfind("Error in Startup of \"00090-Broken\"|start-up failed", 0) == 0)
      logged = true;
  EXPECT_TRUE(logged);

  calls.clear();
  StopDefaultFramework();
  const std::vector<std::string> expectedDown = {"down Bravo",   "down alpha",    "down Broken",
                                                 "down Seventy", "down OnlyDown", "down Seven"};
  EXPECT_EQ(calls, expectedDown);
}

TEST_F(TFrameTest, LifetimeErrorsCarryTheirMessages) {
  ASSERT_EQ(test::MessageOf<EFrameworkShutdown>([&] { GetFramework(); }), "Framework is shutdown")
      << "GetFramework before the start must raise";
  StartDefaultFramework();
  ASSERT_EQ(test::MessageOf<EFrameworkAlreadyRunning>([&] { StartDefaultFramework(); }),
            "Application default framework already running")
      << "a second start must raise";
  ASSERT_EQ(test::MessageOf<EFrameworkAlreadyRunning>([&] {
              GetFrameworkReg().RegisterProcedures(
                  5, "Late", [] {}, nullptr);
            }),
            "kxFrameInit should be the last unit in your project dpr file.")
      << "a registration after the start must raise";
  IFrameworkPtr held = GetFramework();
  StopDefaultFramework();
  ASSERT_EQ(test::MessageOf<EFrameworkShutdown>([&] { GetFramework(); }), "Framework is shutdown")
      << "GetFramework after the stop must raise";
  // A reference kept past the stop still answers; the next lifetime starts anew.
  EXPECT_EQ(held->FrameworkType(), ftServer);
  held.reset();
  StartDefaultFramework();
  EXPECT_NE(GetFramework(), nullptr);
}

TEST_F(TFrameTest, MainFolderAndClusterIdentifier) {
  StartDefaultFramework();
  IFrameworkPtr framework = GetFramework();
  EXPECT_EQ(framework->MainDirectory(), FFolder);
  const std::string idFile = FFolder + AppClusterIDFileName;
  ASSERT_TRUE(FileExists(idFile));
  EXPECT_EQ(FileMode(idFile) & 0222, 0) << "the identifier file is read-only";
  const std::string text = ReadFileToString(idFile);
  EXPECT_EQ(text, GUIDToString(GetAppClusterID()));
  StopDefaultFramework();

  // A later start reads the same identifier.
  StartDefaultFramework();
  EXPECT_EQ(ReadFileToString(idFile), text);
  EXPECT_EQ(GUIDToString(GetAppClusterID()), text);
}

TEST_F(TFrameTest, DamagedClusterIdentifierStopsTheStart) {
  WriteText(AppClusterIDFileName, "not a guid");
  EXPECT_THROW(StartDefaultFramework(), Exception);
  EXPECT_FALSE(DefaultFrameworkRunning());
  EXPECT_THROW(GetFramework(), EFrameworkShutdown);
}

TEST_F(TFrameTest, ServicesWithoutImplementationRaiseTheirMessages) {
  StartDefaultFramework();
  IFrameworkPtr framework = GetFramework();
  const struct {
    std::function<void()> Call;
    const char* Message;
  } cases[] = {
      {[&] { framework->ThreadManager(); }, "No threadmanager!"},
      {[&] { framework->StatusManager(); }, "Nothing to implement IStatusManager with"},
      {[&] { framework->FileFinder(); }, "Nothing to implement IFileFinder With"},
      {[&] { framework->Login(); }, "Nothing to implement Security (Login) with"},
      {[&] { framework->HL7Registrar(); }, "Nothing to implement HL7Registrar with"},
      {[&] { framework->OfflineDatabase(); },
       "GetOfflineDatabase -> Should not be called on the server"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::MessageOf<Exception>([&] { c.Call(); }), c.Message) << "expected " << c.Message;
  }
  EXPECT_EQ(framework->Help(), nullptr);
}

TEST_F(TFrameTest, LogFallsBackToTheBackEndsAndTakesTheConfiguredLevel) {
  StartDefaultFramework();
  IFrameworkPtr framework = GetFramework();
  auto log = framework->Log();
  ASSERT_NE(log, nullptr);
  // The fan-out keeps its own level; the recording back end clamps to 3.
  EXPECT_EQ(log->GetLogLevel(), DefaultFrameworkLogLevel);
  EXPECT_EQ(framework->Log(), log) << "the log is created once";
  StopDefaultFramework();

  StartDefaultFramework();
  GetFramework()->Storage()->WriteInteger("GENERAL", "LOGLEVEL", 5);
  EXPECT_EQ(GetFramework()->Log()->GetLogLevel(), 5);
}

TEST_F(TFrameTest, ConcurrentFirstUseCreatesOneStoreAndOneLog) {
  StartDefaultFramework();
  IFrameworkPtr framework = GetFramework();
  std::vector<std::thread> threads;
  std::vector<IkxStorePtr> stores(8);
  std::vector<IkxLogPtr> logs(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      stores[i] = framework->Store();
      logs[i] = framework->Log();
    });
  for (auto& t : threads) t.join();
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(stores[i], stores[0]);
    EXPECT_EQ(logs[i], logs[0]);
  }
}

TEST_F(TFrameTest, SettingRoutinesWriteDefaultsOnce) {
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  EXPECT_EQ(HTMLDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(HTMLTimeFormat(), "hh:nn");
  EXPECT_EQ(storage->ReadString("HTML", "DateFormat", ""), "dd/mm/yyyy");
  storage->WriteString("HTML", "DateFormat", "yyyy-MM-dd");
  EXPECT_EQ(HTMLDateFormat(), "yyyy-MM-dd") << "a stored pattern is returned unchanged";
  EXPECT_EQ(HTMLDateSeparator(), '/');

  storage->WriteString("SERVER", "PORT", "not a number");
  EnsureStoreInteger("SERVER", "PORT", 2575);
  EXPECT_EQ(storage->ReadString("SERVER", "PORT", ""), "not a number");
  EnsureStoreInteger("SERVER", "TIMEOUT", 30);
  EXPECT_EQ(storage->ReadInteger("SERVER", "TIMEOUT", 0), 30);

  EXPECT_FALSE(IsDeveloperMode());
  storage->WriteBool("GENERAL", "DeveloperMode", true);
  EXPECT_TRUE(IsDeveloperMode());
}

TEST(AppEditionTest, NamesMapToIdentifiers) {
  const struct {
    const char* Name;
    TAppId Id;
  } cases[] = {
      {"kestrintray", 5}, {"apKestrin", 5}, {"APKESTRIN", 12}, {"any", 0},
      {"vuzi dorude", 7}, {"zentaro", 6},   {"something", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(AppIdFromName(c.Name), c.Id) << c.Name;
  EXPECT_EQ(AppLongName(5), "Orvane Kestrin Application Server");
  EXPECT_EQ(AppLongName(13), "");
  EXPECT_EQ(AppShortName(2), "Voskel");
}

}  // namespace
}  // namespace kx::test
