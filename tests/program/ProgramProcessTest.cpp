// The built program as the administrator and systemd run it: service
// installation under a temporary root, one server per main folder, stop
// signals and failed starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "ProgramTestSupport.h"
#include "program/ComboService.h"
#include "program/UpgradeSignature.h"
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

// Secrets fail closed: an installation key that cannot be trusted stops the
// start (exit code 1, the reason named) before anything protected is stored
// in clear.
TEST_F(TProgramProcessTest, AnUntrustedInstallationKeyStopsTheStartWithNothingInClear) {
  const bool root = ::geteuid() == 0;
  struct TCase {
    const char* Name;
    std::function<void(const std::string& key, const std::string& folder)> Spoil;
    const char* Reason;
  };
  const std::string keyBytes(32, 'k');
  const TCase cases[] = {
      {"readable by the group",
       [&](const std::string& key, const std::string&) {
         WriteStringToFileAtomic(key, keyBytes);
         ::chmod(key.c_str(), 0640);
       },
       "must not be readable by other users"},
      {"a link",
       [&](const std::string& key, const std::string& folder) {
         WriteStringToFileAtomic(folder + "elsewhere.key", keyBytes);
         ::chmod((folder + "elsewhere.key").c_str(), 0600);
         (void)!::symlink((folder + "elsewhere.key").c_str(), key.c_str());
       },
       "is a link"},
      {"another user's",
       [&](const std::string& key, const std::string&) {
         WriteStringToFileAtomic(key, keyBytes);
         ::chmod(key.c_str(), 0600);
         (void)!::chown(key.c_str(), 65534, 65534);
       },
       "owned by another user"},
  };
  for (const TCase& c : cases) {
    if (std::string(c.Name) == "another user's" && !root) continue;  // skipped below
    TTempFolder folder;
    WriteStringToFileAtomic(
        folder.File("kestrintray.ini"),
        "[DATABASE]\npassword=s3cret-db-pass\n[PKI]\nSigningToken=t0ken-v4lue\n");
    const std::string key = folder.File("installation.key");
    c.Spoil(key, folder.Path());
    TProgramRun run(folder.Path(), "run", {"target=" + folder.File("kestrintray.ini")});
    int exitCode = -1;
    ASSERT_TRUE(run.Wait(StartTimeoutMs, exitCode)) << c.Name;
    EXPECT_EQ(exitCode, 1) << c.Name << "\n" << run.Err();
    EXPECT_NE(run.Err().find(c.Reason), std::string::npos) << c.Name << "\n" << run.Err();
    EXPECT_NE(run.Err().find(key), std::string::npos) << c.Name << ": the file is not named";
    for (const char* file : {"kestrintray.db3", "kestrintray.db3-wal", "kestrintray.db3-journal"}) {
      if (!FileExists(folder.File(file))) continue;
      const std::string strings = CheckedOutput({"strings", folder.File(file)});
      EXPECT_EQ(strings.find("s3cret-db-pass"), std::string::npos) << c.Name << " " << file;
      EXPECT_EQ(strings.find("t0ken-v4lue"), std::string::npos) << c.Name << " " << file;
    }
  }
  if (!root) GTEST_SKIP() << "giving the key to another user needs root; that case did not run";
}

TEST_F(TProgramProcessTest, AMissingKeyIsNotReplacedWhileProtectedValuesNeedIt) {
  WriteSettings("[DATABASE]\npassword=s3cret-db-pass\n");
  int exitCode = -1;
  {
    TProgramRun first(FFolder.Path(), "first", {Target()});
    ASSERT_TRUE(WaitUntil([&] { return first.Out().find(" started") != std::string::npos; },
                          StartTimeoutMs))
        << first.Err();
    first.Signal(SIGTERM);
    ASSERT_TRUE(first.Wait(30000, exitCode));
  }
  const std::string sealed =
      CheckedOutput({"sqlite3", "-batch", "-noheader", FFolder.File("kestrintray.db3"),
                     "SELECT KeyValue FROM Keys WHERE KeyName='password';"});
  EXPECT_EQ(sealed.rfind("{kxaes256gcm2}", 0), 0u) << sealed;
  ASSERT_TRUE(DeleteFile(FFolder.File("installation.key")));
  TProgramRun second(FFolder.Path(), "second", {Target()});
  ASSERT_TRUE(second.Wait(StartTimeoutMs, exitCode));
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(second.Err().find(FFolder.File("installation.key") + " is missing"), std::string::npos)
      << second.Err();
  EXPECT_FALSE(FileExists(FFolder.File("installation.key"))) << "a new key orphans the secrets";
}

// A backslash at the end of a free-text value would make systemd join the
// next line (the User= line) to it: the service would run as root.
TEST_F(TProgramProcessTest, ABackslashAtAValuesEndCannotSwallowTheUserLine) {
  struct TCase {
    const char* Name;
    std::string Folder;       // the main folder, under the test's folder
    std::string DisplayName;  // GENERAL/ServiceIdentifier
  };
  const TCase cases[] = {{"display name", "lab", "Kestrin Lab\\"},
                         {"main folder", "main\\", "Kestrin Main"}};
  const bool analyze = RunProcess({"systemd-analyze", "--version"}).ExitCode == 0;
  for (const TCase& c : cases) {
    // Made as named: the platform's own folder functions read "\\" as a
    // separator.
    const std::string folder = FFolder.File(c.Folder) + "/";
    ASSERT_EQ(::mkdir(FFolder.File(c.Folder).c_str(), 0700), 0) << c.Name;
    std::ofstream(folder + "kestrintray.ini")
        << "[GENERAL]\nServiceIdentifier=" << c.DisplayName << "\n";
    const std::string root = FFolder.File("root-" + std::string(c.Name[0] == 'd' ? "d" : "m"));
    const std::string unit =
        root + "/etc/systemd/system/" + ServiceNameFromIdentifier(c.DisplayName) + ".service";
    TProgramRun install(FFolder.Path(), "install",
                        {"target=" + folder + "kestrintray.ini", "-install"},
                        {{"KX_SYSTEMD_ROOT", root}});
    int exitCode = -1;
    ASSERT_TRUE(install.Wait(StartTimeoutMs, exitCode)) << c.Name;
    if (exitCode != 0) {
      EXPECT_FALSE(FileExists(unit)) << c.Name << ": a refused unit was left behind";
      EXPECT_FALSE(install.Err().empty()) << c.Name << ": refused without a reason";
      continue;
    }
    const std::string text = ReadFileBytes(unit);
    EXPECT_EQ(SystemdUnitValue(text, "Service", "User"), "kestrin") << c.Name << "\n" << text;
    if (analyze) {
      const TProcessResult verify =
          RunProcess({"systemd-analyze", "verify", unit}, {.MergeErrors = true});
      EXPECT_EQ(verify.ExitCode, 0) << c.Name << "\n" << verify.Output << text;
      EXPECT_EQ(verify.Output.find("Unknown key"), std::string::npos) << verify.Output << text;
    }
  }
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
  // An Ed25519 key pair: "<name>.pem" and its public half "<public>".
  void MakeKey(const std::string& name, const std::string& publicName) {
    ASSERT_EQ(RunProcess({"openssl", "genpkey", "-algorithm", "ED25519", "-out",
                          FFolder.File(name + ".pem")})
                  .ExitCode,
              0);
    ASSERT_EQ(RunProcess({"openssl", "pkey", "-in", FFolder.File(name + ".pem"), "-pubout", "-out",
                          FFolder.File(publicName)})
                  .ExitCode,
              0);
  }
  void SetUp() override {
    MakeKey("key", "pub.pem");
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
    // The built program is the new version: its manifest names its version.
    WriteUpgradeManifest(FNew, ProgramVersion());
  }
  // Signs the new version's manifest with the key.
  void Sign(const std::string& key) {
    ASSERT_EQ(RunProcess({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in",
                          FNew + ".manifest", "-out", FNew + ".manifest.sig"})
                  .ExitCode,
              0);
  }
  void Sign() { Sign(FFolder.File("key.pem")); }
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

// The key comes from the installed program's main folder, never from a store
// that a Redirect.ini beside the downloaded file names.
TEST_F(TSelfUpgradeTest, AKeyNamedBesideTheDownloadIsNotTrusted) {
  MakeKey("evil", "evil.pub");
  Sign(FFolder.File("evil.pem"));
  ForceDirectories(FFolder.File("evil"));
  WriteStringToFileAtomic(FFolder.File("new/Redirect.ini"),
                          "[kestrintray]\nMainDir=" + FFolder.File("evil/") + "\n");
  WriteStringToFileAtomic(FFolder.File("evil/kestrintray.ini"),
                          "[UPGRADE]\nPublicKeyFile=" + FFolder.File("evil.pub") + "\n");
  const std::string installed = ReadFileToString(FInstalled);
  TProgramRun run(FFolder.Path(), "upgrade", {"install=" + FInstalled, "startparams=-a"}, {}, FNew);
  ASSERT_TRUE(WaitUntil([&] { return run.Err().find("Upgrade problems") != std::string::npos; },
                        StartTimeoutMs))
      << run.Err();
  EXPECT_NE(run.Err().find("No public key for upgrades"), std::string::npos) << run.Err();
  EXPECT_EQ(ReadFileToString(FInstalled), installed);
  run.Signal(SIGTERM);
  int exitCode = -1;
  ASSERT_TRUE(run.Wait(30000, exitCode));
  EXPECT_EQ(Restarted(), "-a\n") << "started unchanged, without the upgraded marker";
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
