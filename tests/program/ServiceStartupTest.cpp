// Service start-up: the starting thread's attempts, the alert e-mail and the
// exit code that tells systemd about a failed start.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>

#include "ProgramFixture.h"
#include "platform/Application.h"
#include "program/ServiceStartup.h"

namespace kx::test {
namespace {

// The helm's answers, one per start, as the helm of a real server would give
// them: "run" (the server runs), "idle" (returned without running), "raise".
class TScriptedHelm : public TkxInterfacedObject, public virtual IServerHelm {
 public:
  explicit TScriptedHelm(std::deque<std::string> script) : FScript(std::move(script)) {}
  void StartServerServices(std::string& text) override {
    ++Starts;
    const std::string step = FScript.empty() ? "idle" : FScript.front();
    if (!FScript.empty()) FScript.pop_front();
    if (step == "raise") throw Exception("database unreachable");
    FStarted = step == "run";
    text = FStarted ? "Server is going!" : "";
  }
  bool IsStarted() override { return FStarted; }
  void StopServerServices() override {
    ++Stops;
    FStarted = false;
  }
  // The service start-up never asks the database version.
  int32_t DatabaseVersion() override { return UnknownDatabaseVersion; }
  void ReReadDatabaseVersion() override {}
  std::atomic<int> Starts{0};
  std::atomic<int> Stops{0};

 private:
  std::deque<std::string> FScript;
  std::atomic<bool> FStarted{false};
};

constexpr TServiceStartupTimings FastTimings{5, 5, 5};

class TServiceStartupTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    StartFramework();
    FApplication.Initialize();
  }
  std::vector<std::string> AttemptValues() {
    std::vector<std::string> values;
    for (const TLogEntry& e : LogEntries("LogValue"))
      if (e.Text == "starting kestrin - Attempt") values.push_back(e.Details);
    return values;
  }
  TApplication FApplication;
};

TEST_F(TServiceStartupTest, AStartThatSucceedsAtTheThirdAttemptEnablesTheUpgradeManager) {
  auto helm =
      TkxInterfacedObject::Create<TScriptedHelm>(std::deque<std::string>{"idle", "idle", "run"});
  std::atomic<int> running{0};
  {
    TdmServiceStartup module(FApplication, helm, FastTimings);
    module.SetOnServerRunning([&] { ++running; });
    EXPECT_FALSE(module.UpgradeManager1().ShouldShowUpgradeChangoverRequest());
    module.WaitForStartingThread();
    EXPECT_TRUE(module.UpgradeManager1().Enabled());
    EXPECT_EQ(module.UpgradeManager1().ServerToContact(), "mtMASTER");
    EXPECT_TRUE(module.UpgradeManager1().LoginNotNeeded());
  }
  EXPECT_EQ(AttemptValues(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(running.load(), 1);
  EXPECT_FALSE(FApplication.Terminated());
  EXPECT_EQ(FApplication.ExitCode(), 0);
  EXPECT_EQ(helm->Stops.load(), 1) << "destroying the module stops the server";
  EXPECT_TRUE(TRecordingEMailManager::Snapshot().empty());
}

TEST_F(TServiceStartupTest, AStartThatRaisesSendsOneAlertAndEndsTheServiceWithAFailure) {
  auto helm = TkxInterfacedObject::Create<TScriptedHelm>(std::deque<std::string>{"raise", "run"});
  {
    TdmServiceStartup module(FApplication, helm, FastTimings);
    module.WaitForStartingThread();
    EXPECT_FALSE(module.UpgradeManager1().Enabled());
  }
  EXPECT_EQ(helm->Starts.load(), 1) << "no second attempt after a start that raised";
  const auto mails = TRecordingEMailManager::Snapshot();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Subject, "Kestrin not startable! (LAB-SERVER-7)");
  EXPECT_EQ(mails[0].Body, "database unreachable");
  std::vector<std::string> where;
  for (const TLogEntry& e : LogEntries("SendExceptionText")) where.push_back(e.Text);
  EXPECT_EQ(where,
            (std::vector<std::string>{
                "TServiceStartingThread.Execute - Kestrin not startable|database unreachable",
                "TServiceStartingThread.Execute|database unreachable"}));
  EXPECT_TRUE(FApplication.Terminated());
  EXPECT_EQ(FApplication.ExitCode(), 1);
}

TEST_F(TServiceStartupTest, FiveAttemptsWithoutARunningServerEndTheServiceWithAFailure) {
  auto helm = TkxInterfacedObject::Create<TScriptedHelm>(std::deque<std::string>{});
  {
    TdmServiceStartup module(FApplication, helm, FastTimings);
    module.WaitForStartingThread();
  }
  EXPECT_EQ(AttemptValues(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(TRecordingEMailManager::Snapshot().empty()) << "no alert without an exception";
  EXPECT_TRUE(FApplication.Terminated());
  EXPECT_EQ(FApplication.ExitCode(), 1);
}

TEST_F(TServiceStartupTest, AServiceStoppedDuringItsStartEndsWithoutAFailure) {
  auto helm = TkxInterfacedObject::Create<TScriptedHelm>(std::deque<std::string>{"run"});
  // The first attempt waits a minute; the stop does not.
  { TdmServiceStartup module(FApplication, helm, TServiceStartupTimings{60000, 5, 5}); }
  EXPECT_EQ(helm->Starts.load(), 0);
  EXPECT_FALSE(FApplication.Terminated());
  EXPECT_EQ(FApplication.ExitCode(), 0);
}

}  // namespace
}  // namespace kx::test
