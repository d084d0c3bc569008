// The built program as the administrator and systemd run it: service
// installation under a temporary root, one server per main folder, stop
// signals and failed starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ProgramTestSupport.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

constexpr int StartTimeoutMs = 60000;

class TProgramProcessTest : public ::testing::Test {
 protected:
  std::string Target() const { return "target=" + FFolder.File("kestrintray.ini"); }
  // The store is created from this file at the first start.
  void WriteSettings(const std::string& text) {
    WriteStringToFileAtomic(FFolder.File("kestrintray.ini"), text);
  }
  TTempFolder FFolder;
};

bool SystemctlAvailable() {
  return RunProcess({"systemctl", "--version"}).ExitCode == 0;
}

TEST_F(TProgramProcessTest, InstallWritesAnEnabledUnitUnderTheRootAndUninstallRemovesIt) {
  WriteSettings("[GENERAL]\nServiceIdentifier=Kestrin Lab-01;\n");
  const std::string root = FFolder.File("root");
  const std::map<std::string, std::string> environment{{"KX_SYSTEMD_ROOT", root}};
  const std::string unit = root + "/etc/systemd/system/Kestrin_Lab01.service";
  const std::string wants =
      root + "/etc/systemd/system/multi-user.target.wants/Kestrin_Lab01.service";
  int exitCode = -1;
  {
    TProgramRun install(FFolder.Path(), "install", {Target(), "-install"}, environment);
    ASSERT_TRUE(install.Wait(StartTimeoutMs, exitCode));
    ASSERT_EQ(exitCode, 0) << install.Err();
  }
  const std::string text = ReadFileBytes(unit);
  for (const char* line :
       {"Description=Orvane Kestrin Service\n", "X-DisplayName=Kestrin Lab-01;\n", "Type=notify\n",
        "User=kestrin\n", "Restart=on-failure\n", "RestartSec=600\n",
        "WantedBy=multi-user.target\n", "Wants=network-online.target\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
  // The service runs the installed program on the same main folder.
  EXPECT_NE(text.find(std::string("ExecStart=") + KX_KESTRINTRAY + " " + Target() + "\n"),
            std::string::npos)
      << text;
  if (SystemctlAvailable()) {
    struct stat link {};
    EXPECT_EQ(::lstat(wants.c_str(), &link), 0);
  }
  {
    TProgramRun uninstall(FFolder.Path(), "uninstall", {Target(), "/UNINSTALL"}, environment);
    ASSERT_TRUE(uninstall.Wait(StartTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0) << uninstall.Err();
  }
  EXPECT_FALSE(FileExists(unit));
  struct stat link {};
  EXPECT_NE(::lstat(wants.c_str(), &link), 0);
  // Removing what is not installed fails.
  TProgramRun again(FFolder.Path(), "again", {Target(), "\\uninstall"}, environment);
  ASSERT_TRUE(again.Wait(StartTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(again.Err().find("is not installed"), std::string::npos) << again.Err();
}

TEST_F(TProgramProcessTest, OneServerPerMainFolderAndStopSignalsEndItCleanly) {
  TProgramRun first(FFolder.Path(), "first", {Target()});
  ASSERT_TRUE(
      WaitUntil([&] { return first.Out().find(" started") != std::string::npos; }, StartTimeoutMs))
      << first.Err();

  TProgramRun second(FFolder.Path(), "second", {Target()});
  int exitCode = -1;
  ASSERT_TRUE(second.Wait(StartTimeoutMs, exitCode));
  EXPECT_NE(exitCode, 0);
  EXPECT_NE(
      second.Err().find("Another instance of the server is running so this instance will close"),
      std::string::npos)
      << second.Err();
  EXPECT_EQ(second.Out().find(" started"), std::string::npos);
  EXPECT_EQ(::waitpid(first.Pid(), nullptr, WNOHANG), 0) << "the first server must keep running";

  first.Signal(SIGTERM);
  ASSERT_TRUE(first.Wait(30000, exitCode)) << "no clean stop within 30 s";
  EXPECT_EQ(exitCode, 0) << first.Err();
  EXPECT_NE(first.Out().find("stopping on signal 15"), std::string::npos);

  // The folder is free again once the first server has ended.
  TProgramRun third(FFolder.Path(), "third", {Target()});
  ASSERT_TRUE(
      WaitUntil([&] { return third.Out().find(" started") != std::string::npos; }, StartTimeoutMs))
      << third.Err();
  third.Signal(SIGINT);
  ASSERT_TRUE(third.Wait(30000, exitCode));
  EXPECT_EQ(exitCode, 0);
}

TEST_F(TProgramProcessTest, AStartThatFailsEndsWithANonZeroExitCode) {
  // A damaged installation identifier stops the framework from starting.
  WriteStringToFileAtomic(FFolder.File("OVAppClusterID.guid"), "not an identifier");
  TProgramRun run(FFolder.Path(), "run", {Target()});
  int exitCode = -1;
  ASSERT_TRUE(run.Wait(StartTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(run.Err().find("could not start"), std::string::npos) << run.Err();
}

// systemd is not touched by tests: a small stand-in for systemctl records the
// argument vector it receives and answers like systemctl does.
TEST_F(TProgramProcessTest, ServiceControlRunsSystemctlWithAnArgumentVector) {
  WriteSettings("[GENERAL]\nServiceIdentifier=Lab Server\n");
  const std::string calls = FFolder.File("calls.txt");
  const std::string systemctl = FFolder.File("systemctl");
  WriteStringToFileAtomic(systemctl,
                          "#!/bin/sh\n"
                          "printf '%s|' \"$@\" >> '" +
                              calls + "'\necho >> '" + calls +
                              "'\n"
                              "case \"$1\" in\n"
                              "  show) echo loaded ;;\n"
                              "  start|stop) if [ -n \"$KX_TEST_FAIL\" ]; then echo 'Job failed: "
                              "unit not active' >&2; exit 1; fi ;;\n"
                              "esac\nexit 0\n");
  ASSERT_EQ(::chmod(systemctl.c_str(), 0700), 0);
  int exitCode = -1;
  {
    TProgramRun start(FFolder.Path(), "start", {Target(), "-startservice"},
                      {{"KX_SYSTEMCTL", systemctl}});
    ASSERT_TRUE(start.Wait(StartTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0) << start.Err();
  }
  EXPECT_NE(ReadFileBytes(calls).find("start|Lab_Server.service|\n"), std::string::npos)
      << ReadFileBytes(calls);
  TProgramRun stop(FFolder.Path(), "stop", {Target(), "/StopService"},
                   {{"KX_SYSTEMCTL", systemctl}, {"KX_TEST_FAIL", "1"}});
  ASSERT_TRUE(stop.Wait(StartTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(stop.Err().find("Unable to stop service Lab_Server"), std::string::npos) << stop.Err();
  EXPECT_NE(stop.Err().find("Job failed: unit not active"), std::string::npos);
  EXPECT_NE(ReadFileBytes(calls).find("stop|Lab_Server.service|\n"), std::string::npos);
}

TEST_F(TProgramProcessTest, InstallDllsSwitchEndsAtOnce) {
  TProgramRun run(FFolder.Path(), "dlls", {Target(), "-INSTALLDLLS"});
  int exitCode = -1;
  ASSERT_TRUE(run.Wait(StartTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(run.Out().find("No libraries to install"), std::string::npos);
  EXPECT_EQ(run.Out().find(" started"), std::string::npos);
}

// A downloaded version started with install=: it puts itself in place of the
// installed program only when its signature verifies, and starts it again.
class TSelfUpgradeTest : public TProgramProcessTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        RunProcess({"openssl", "genpkey", "-algorithm", "ED25519", "-out", FFolder.File("key.pem")})
            .ExitCode,
        0);
    ASSERT_EQ(RunProcess({"openssl", "pkey", "-in", FFolder.File("key.pem"), "-pubout", "-out",
                          FFolder.File("pub.pem")})
                  .ExitCode,
              0);
    ForceDirectories(FFolder.File("new"));
    ForceDirectories(FFolder.File("installed"));
    FNew = FFolder.File("new/kestrintray");
    FInstalled = FFolder.File("installed/kestrintray");
    WriteStringToFileAtomic(FNew, ReadFileToString(KX_KESTRINTRAY));
    ::chmod(FNew.c_str(), 0755);
    // The installed version notes how it is started again.
    WriteStringToFileAtomic(
        FInstalled, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + FFolder.File("restarted.txt") + "'\n");
    ::chmod(FInstalled.c_str(), 0755);
    WriteSettings("[UPGRADE]\nPublicKeyFile=" + FFolder.File("pub.pem") + "\n");
  }
  void Sign() {
    ASSERT_EQ(RunProcess({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey",
                          FFolder.File("key.pem"), "-in", FNew, "-out", FNew + ".sig"})
                  .ExitCode,
              0);
  }
  std::vector<std::string> Arguments(const std::string& startParams) {
    return {"install=" + FInstalled, Target(), "startparams=" + startParams, "NameSpaceID=LAB"};
  }
  std::string Restarted() {
    WaitUntil(
        [&] {
          return ReadFileBytes(FFolder.File("restarted.txt")).find('\n') != std::string::npos;
        },
        10000);
    return ReadFileBytes(FFolder.File("restarted.txt"));
  }
  std::string FNew, FInstalled;
};

TEST_F(TSelfUpgradeTest, ASignedVersionReplacesTheInstalledOneAndStartsIt) {
  Sign();
  const std::string installed = ReadFileToString(FInstalled);
  // The new version, started again in the installed place, does a one-job
  // switch and ends (a server would outlive the test).
  TProgramRun run(FFolder.Path(), "upgrade", Arguments("-installdlls " + Target()), {}, FNew);
  int exitCode = -1;
  ASSERT_TRUE(run.Wait(StartTimeoutMs, exitCode)) << run.Out() << run.Err();
  EXPECT_EQ(exitCode, 0) << run.Err();
  EXPECT_EQ(run.Out().find(" started"), std::string::npos) << "no server starts in an upgrade";
  EXPECT_TRUE(ReadFileToString(FInstalled) == ReadFileToString(FNew));
  EXPECT_EQ(ReadFileToString(FFolder.File("new/kestrintray.bak")), installed);
  EXPECT_TRUE(
      WaitUntil([&] { return run.Out().find("No libraries to install") != std::string::npos; },
                StartTimeoutMs))
      << "the installed program was started again";
}

TEST_F(TSelfUpgradeTest, AnUnsignedVersionIsRefusedAndTheInstalledOneStartsAsItIs) {
  const std::string installed = ReadFileToString(FInstalled);
  TProgramRun run(FFolder.Path(), "upgrade", Arguments("-a"), {}, FNew);
  ASSERT_TRUE(WaitUntil([&] { return run.Err().find("Upgrade problems") != std::string::npos; },
                        StartTimeoutMs))
      << run.Err();
  EXPECT_NE(run.Err().find("no signature file"), std::string::npos) << run.Err();
  EXPECT_EQ(ReadFileToString(FInstalled), installed);
  run.Signal(SIGTERM);
  int exitCode = -1;
  ASSERT_TRUE(run.Wait(30000, exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Restarted(), "-a\n") << "started unchanged, without the upgraded marker";
}

}  // namespace
}  // namespace kx::test
