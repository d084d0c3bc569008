// The helm's single-instance lock and start, the one-time start-up tasks and
// the child processes that drive systemctl.
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/FrameworkTestSupport.h"
#include "framework/StoreIntf.h"
#include "platform/Application.h"
#include "servershell/ChildProcess.h"
#include "servershell/OneTimeStartupTasks.h"
#include "servershell/ServerHelm.h"
#include "support/Exceptions.h"

namespace kx::test {
namespace {

using TServerHelmTest = TFrameworkFixture;

TEST_F(TServerHelmTest, OneHolderOfAMainFolderAtATime) {
  TSingleInstance first, second;
  EXPECT_TRUE(first.IsFirstInstance(FFolder));
  EXPECT_TRUE(first.IsFirstInstance(FFolder)) << "the holder asks again";
  EXPECT_FALSE(second.IsFirstInstance(FFolder));
  first.Release();
  EXPECT_TRUE(second.IsFirstInstance(FFolder));
  EXPECT_EQ(Trim(ReadFileToString(FFolder + TSingleInstance::LockFileName)),
            std::to_string(::getpid()));
}

// A lock file another user planted (and could hold for ever, or have linked
// elsewhere) is refused rather than used.
TEST_F(TServerHelmTest, ALockFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string lock = FFolder + TSingleInstance::LockFileName;
  WriteStringToFileAtomic(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
  TSingleInstance instance;
  EXPECT_EQ(MessageOf<Exception>([&] { (void)instance.IsFirstInstance(FFolder); }),
            "The lock file " + lock + " belongs to another user");
  ASSERT_EQ(::chown(lock.c_str(), 0, 0), 0);
  EXPECT_TRUE(instance.IsFirstInstance(FFolder));
}

TEST_F(TServerHelmTest, ASecondHelmOnTheSameFolderDoesNotStartAndEndsTheApplication) {
  StartDefaultFramework();
  Application().Initialize();
  auto first = TkxInterfacedObject::Create<TServerHelm>();
  std::string text;
  first->StartServerServices(text);
  EXPECT_TRUE(first->IsStarted());
  EXPECT_EQ(text, "Server is going!");
  EXPECT_FALSE(Application().Terminated());

  auto second = TkxInterfacedObject::Create<TServerHelm>();
  text.clear();
  second->StartServerServices(text);
  EXPECT_FALSE(second->IsStarted());
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(Application().Terminated());
  bool logged = false;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    logged |= e.Op == "Log" && e.Level == llError &&
              e.Text == "Another instance of the server is running so this instance will close";
  EXPECT_TRUE(logged);

  first->StopServerServices();
  EXPECT_FALSE(first->IsStarted());
  second->StartServerServices(text);
  EXPECT_TRUE(second->IsStarted()) << "free once the first has stopped";
  second->StopServerServices();
  Application().Initialize();
}

TEST_F(TServerHelmTest, OneTimeTasksRunOncePerInstallationAndAgainAfterAFailure) {
  StartDefaultFramework();
  int country = 0, failing = 0;
  auto registerTasks = [&] {
    auto tasks = GetOneTimeStartupTasks();
    tasks->RegisterTask("SET_COUNTRY", "Set the country", [&] { ++country; });
    tasks->RegisterTask("BROKEN", "Always fails", [&] {
      ++failing;
      throw Exception("cannot convert");
    });
  };
  for (int start = 1; start <= 2; ++start) {
    registerTasks();
    GetOneTimeStartupTasks()->RunTasks();
    ReleaseUpgradeOnStartup();
  }
  EXPECT_EQ(country, 1);
  EXPECT_EQ(failing, 2);
  EXPECT_NE(GetFramework()->Storage()->ReadDateTime("UPGRADE_TASK_HISTORY", "SET_COUNTRY", 0), 0);
  EXPECT_FALSE(GetFramework()->Storage()->ValueExists("UPGRADE_TASK_HISTORY", "BROKEN"));
  int failures = 0;
  for (const TLogEntry& e : TRecordingLog::Snapshot()) {
    if (e.Op == "Log" && e.Text == "UpgradeTaskFailed ") {
      ++failures;
      EXPECT_EQ(e.Details, "Identity: BROKEN");
    }
    if (e.Op == "SendExceptionText" && e.Text.rfind("TUpgradeTask.RunTask -", 0) == 0) {
      EXPECT_EQ(e.Text, "TUpgradeTask.RunTask -BROKEN|cannot convert");
    }
  }
  EXPECT_EQ(failures, 2);
}

TEST(OneTimeTaskRegistrationTest, EachPartOfATaskIsRequired) {
  TUpgradeOnStartup tasks;
  struct TCase {
    std::string Identity, Description;
    bool WithProc;
    const char* Message;
  };
  const TCase cases[] = {{"", "", false, "UpgradeProc must be specified"},
                         {"", "d", true, "Identity must be specified"},
                         {"i", "", true, "Description must be specified"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(test::MessageOf<Exception>([&] {
                tasks.RegisterTask(c.Identity, c.Description,
                                   c.WithProc ? TUpgradeProc([] {}) : nullptr);
              }),
              c.Message)
        << c.Message;
  }
  EXPECT_EQ(tasks.Count(), 0u);
}

TEST(ChildProcessTest, ArgumentsOutputExitCodesAndTimeLimits) {
  auto run = RunChildProcess("/bin/sh",
                             {"-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "$HOME;x"}, 10000);
  EXPECT_TRUE(run.Started);
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_EQ(run.Output, "a b|$HOME;x|") << "each argument arrives as it was given";

  run = RunChildProcess("/no/such/program", {}, 10000);
  EXPECT_FALSE(run.Started);
  EXPECT_FALSE(run.Error.empty());

  const auto begin = std::chrono::steady_clock::now();
  run = RunChildProcess("sleep", {"30"}, 200);
  EXPECT_TRUE(run.TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kx::test
