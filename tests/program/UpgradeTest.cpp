// Upgrade on start-up: the signature check before anything is replaced, the
// backup and install steps, the restart with the upgraded marker, the retry
// timer, and waiting for (or killing) only a process of this program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "ProgramFixture.h"
#include "ProgramTestSupport.h"
#include "framework/StoreIntf.h"
#include "platform/Application.h"
#include "program/ProcessWait.h"
#include "program/UpgradeOnStartup.h"
#include "program/UpgradeSignature.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

// The exit code of openssl with the arguments.
int OpenSSL(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"openssl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(command).ExitCode;
}

// Keys and signatures made by the openssl command line.
class TSigningKeys {
 public:
  explicit TSigningKeys(const std::string& folder) : FFolder(folder) {
    EXPECT_EQ(OpenSSL({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                       folder + "rsa.pem"}),
              0);
    EXPECT_EQ(OpenSSL({"pkey", "-in", folder + "rsa.pem", "-pubout", "-out", folder + "rsa.pub"}),
              0);
    EXPECT_EQ(OpenSSL({"genpkey", "-algorithm", "ED25519", "-out", folder + "ed.pem"}), 0);
    EXPECT_EQ(OpenSSL({"pkey", "-in", folder + "ed.pem", "-pubout", "-out", folder + "ed.pub"}), 0);
  }
  std::string RsaPublic() const { return FFolder + "rsa.pub"; }
  std::string EdPublic() const { return FFolder + "ed.pub"; }
  // Signs file into file.sig.
  void SignRsa(const std::string& file) const {
    EXPECT_EQ(
        OpenSSL({"dgst", "-sha256", "-sign", FFolder + "rsa.pem", "-out", file + ".sig", file}), 0);
  }
  // Writes and signs the manifest of a program (RSA key).
  void Release(const std::string& program, const std::string& version = ProgramVersion(),
               const std::string& product = "kestrintray",
               const std::string& notAfter = "2099-12-31") const {
    WriteUpgradeManifest(program, version, product, notAfter);
    SignRsa(program + ".manifest");
  }
  void SignEd(const std::string& file) const {
    EXPECT_EQ(OpenSSL({"pkeyutl", "-sign", "-rawin", "-inkey", FFolder + "ed.pem", "-in", file,
                       "-out", file + ".sig"}),
              0);
  }

 private:
  std::string FFolder;
};

TEST(UpgradeSignatureTest, OnlyASignatureOfTheseBytesByTheConfiguredKeyVerifies) {
  TTempFolder folder;
  TSigningKeys keys(folder.Path());
  const std::string program = folder.File("program");
  WriteStringToFileAtomic(program, std::string("\x7f"
                                               "ELF new version\n",
                                               17));
  keys.SignRsa(program);
  const std::string data = ReadFileToString(program);
  const std::string rsaSignature = ReadFileToString(program + ".sig");
  keys.SignEd(program);
  const std::string edSignature = ReadFileToString(program + ".sig");
  std::string tampered = data;
  tampered.back() = '!';

  EXPECT_NO_THROW(VerifyDetachedSignature(data, rsaSignature, keys.RsaPublic()));
  EXPECT_NO_THROW(VerifyDetachedSignature(data, edSignature, keys.EdPublic()));
  struct TCase {
    const char* Name;
    std::string Data, Signature, Key, Reason;
  };
  const TCase refused[] = {
      {"tampered bytes", tampered, rsaSignature, keys.RsaPublic(), "does not match"},
      {"another key", data, rsaSignature, keys.EdPublic(), "does not match"},
      {"no key configured", data, rsaSignature, "", "No public key"},
      {"missing key file", data, rsaSignature, folder.File("none.pub"), "Cannot read"},
      {"key file not a key", data, rsaSignature, program, "not a PEM public key"},
      {"empty signature", data, "", keys.RsaPublic(), "no signature"},
  };
  for (const TCase& c : refused) {
    try {
      VerifyDetachedSignature(c.Data, c.Signature, c.Key);
      ADD_FAILURE() << c.Name << ": verified";
    } catch (const EUpgradeSignature& e) {
      EXPECT_NE(e.Message().find(c.Reason), std::string::npos) << c.Name << ": " << e.Message();
    }
  }
}

// The manifest check with the attacks that matter: another product's signed
// file, a replayed or older version, an expired manifest, bytes that are not
// the described program, and a key file an attacker could have written.
TEST(UpgradeManifestTest, OnlyAFreshManifestOfThisProductForTheseBytesVerifies) {
  TTempFolder folder;
  TSigningKeys keys(folder.Path());
  const std::string program = folder.File("kestrintray");
  WriteStringToFileAtomic(program, "new version bytes");
  const std::string bytes = ReadFileToString(program);
  // A signed manifest for each variant, named by its case.
  auto signedManifest = [&](const std::string& name, const std::string& text) {
    const std::string file = folder.File(name + ".manifest");
    WriteStringToFileAtomic(file, text);
    keys.SignRsa(file);
    return std::pair{ReadFileToString(file), ReadFileToString(file + ".sig")};
  };
  const std::string sha = Sha256Hex(bytes);
  auto text = [&](const std::string& product, const std::string& version, const std::string& digest,
                  const std::string& notAfter) {
    return "product=" + product + "\nversion=" + version + "\nsha256=" + digest +
           "\nnot-after=" + notAfter + "\n";
  };
  const auto good = signedManifest("good", text("kestrintray", "2.1.0", sha, "2030-01-31"));
  EXPECT_EQ(VerifyUpgrade(bytes, good.first, good.second, keys.RsaPublic(), "2.0.9", "2030-01-31")
                .Version,
            "2.1.0");

  // Key files that are not trusted, whatever they hold.
  const std::string open = folder.File("open.pub");
  WriteStringToFileAtomic(open, ReadFileToString(keys.RsaPublic()));
  ::chmod(open.c_str(), 0666);
  const std::string link = folder.File("link.pub");
  ASSERT_EQ(::symlink(keys.RsaPublic().c_str(), link.c_str()), 0);
  const std::string foreign = folder.File("foreign.pub");
  WriteStringToFileAtomic(foreign, ReadFileToString(keys.RsaPublic()));
  ::chmod(foreign.c_str(), 0644);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }

  struct TCase {
    const char* Name;
    std::pair<std::string, std::string> Manifest;
    std::string Key, Floor, Today, Reason;
  };
  const TCase refused[] = {
      {"another product", signedManifest("other", text("othertray", "2.1.0", sha, "2030-01-31")),
       keys.RsaPublic(), "2.0", "2030-01-01", "another product"},
      {"same version again", good, keys.RsaPublic(), "2.1", "2030-01-01", "not newer"},
      {"older version", good, keys.RsaPublic(), "10.0.0", "2030-01-01", "not newer"},
      {"expired", good, keys.RsaPublic(), "2.0", "2030-02-01", "expired"},
      {"other bytes",
       signedManifest("bytes", text("kestrintray", "2.1.0", Sha256Hex("other"), "2030-01-31")),
       keys.RsaPublic(), "2.0", "2030-01-01", "not the program"},
      {"manifest changed after signing",
       {good.first + "\n", good.second},
       keys.RsaPublic(),
       "2.0",
       "2030-01-01",
       "does not match"},
      {"key writable by others", good, open, "2.0", "2030-01-01", "writable by group or others"},
      {"key is a link", good, link, "2.0", "2030-01-01", "is a link"},
      {"unknown field",
       signedManifest("unknown", text("kestrintray", "2.1.0", sha, "2030-01-31") + "run=x\n"),
       keys.RsaPublic(), "2.0", "2030-01-01", "unknown field"},
      {"field twice",
       signedManifest("twice", text("kestrintray", "2.1.0", sha, "2030-01-31") + "version=9\n"),
       keys.RsaPublic(), "2.0", "2030-01-01", "twice"},
      {"no date", signedManifest("nodate", text("kestrintray", "2.1.0", sha, "soon")),
       keys.RsaPublic(), "2.0", "2030-01-01", "not a date"},
      {"no version", signedManifest("nover", text("kestrintray", "2.x", sha, "2030-01-31")),
       keys.RsaPublic(), "2.0", "2030-01-01", "not a version"},
  };
  for (const TCase& c : refused) {
    try {
      VerifyUpgrade(bytes, c.Manifest.first, c.Manifest.second, c.Key, c.Floor, c.Today);
      ADD_FAILURE() << c.Name << ": verified";
    } catch (const EUpgradeSignature& e) {
      EXPECT_NE(e.Message().find(c.Reason), std::string::npos) << c.Name << ": " << e.Message();
    }
  }
  if (root) {
    EXPECT_THROW(VerifyUpgrade(bytes, good.first, good.second, foreign, "2.0", "2030-01-01"),
                 EUpgradeSignature)
        << "a key file of another user";
  }
  const std::pair<const char*, const char*> order[] = {
      {"1.10", "1.9"}, {"2", "1.99.99"}, {"1.0.0", "1"}, {"0.1.0", ""}};
  for (const auto& [newer, older] : order) {
    EXPECT_EQ(CompareVersions(newer, older), std::string(newer) == "1.0.0" ? 0 : 1) << newer;
    EXPECT_EQ(CompareVersions(older, newer), std::string(newer) == "1.0.0" ? 0 : -1) << older;
  }
}

class TUpgradeTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    FKeys = std::make_unique<TSigningKeys>(FFolder);
    ForceDirectories(FFolder + "new");
    ForceDirectories(FFolder + "installed");
    FSource = FFolder + "new/kestrintray";
    FTarget = FFolder + "installed/kestrintray";
    FStarted = FFolder + "started.txt";
    // The new version: a program that notes the arguments it was started with.
    WriteStringToFileAtomic(FSource, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + FStarted + "'\n");
    ::chmod(FSource.c_str(), 0755);
  }
  void Start(const std::vector<std::string>& arguments, bool withKey = true) {
    SetArguments(arguments);
    StartFramework();
    if (withKey)
      GetFramework()->Storage()->WriteString("UPGRADE", "PublicKeyFile", FKeys->RsaPublic());
    FApplication.Initialize();
  }
  // A runnable copy of the new version in another folder (made when missing).
  std::string CopyOfSource(const std::string& folder) {
    ForceDirectories(folder);
    const std::string copy = folder + "kestrintray";
    WriteStringToFileAtomic(copy, ReadFileToString(FSource));
    ::chmod(copy.c_str(), 0755);
    return copy;
  }
  std::unique_ptr<TfrmUpgradeOnStartup> Form() {
    auto form = std::make_unique<TfrmUpgradeOnStartup>(FApplication);
    form->Target = FTarget;
    form->Source = FSource;
    return form;
  }
  std::string StartedArguments() {
    WaitUntil(
        [&] {
          const std::string text = ReadFileBytes(FStarted);
          return !text.empty() && text.back() == '\n';
        },
        10000);
    return ReadFileBytes(FStarted);
  }
  std::unique_ptr<TSigningKeys> FKeys;
  std::string FSource, FTarget, FStarted;
  TApplication FApplication;
};

TEST_F(TUpgradeTest, ANewInstallationIsCreatedAndStartedWithTheUpgradedMarker) {
  Start({"startparams=-a \"b c\"", "NameSpaceID=LABNS"});
  FKeys->Release(FSource);
  auto form = Form();
  form->SetState(TfrmUpgradeOnStartup::usReady);
  form->TryUpgrade();
  ASSERT_EQ(form->State(), TfrmUpgradeOnStartup::usDone) << form->MemoProblems().Text();
  EXPECT_FALSE(FileExists(form->BackupFileName())) << "nothing to back up";
  EXPECT_EQ(ReadFileToString(FTarget), ReadFileToString(FSource));
  struct stat st {};
  ASSERT_EQ(::stat(FTarget.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(StartedArguments(), "-a\nb c\nupgraded=" + FSource + "\n");
  EXPECT_EQ(form->FacilityName, "LABNS");
}

TEST_F(TUpgradeTest, AnInstalledVersionIsBackedUpAndReplaced) {
  Start({});
  FKeys->Release(FSource);
  WriteStringToFileAtomic(FTarget, "old version");
  ::chmod(FTarget.c_str(), 0750);
  auto form = Form();
  EXPECT_EQ(form->BackupFileName(), FFolder + "new/kestrintray.bak");
  form->SetState(TfrmUpgradeOnStartup::usReady);
  form->TryUpgrade();
  ASSERT_EQ(form->State(), TfrmUpgradeOnStartup::usDone) << form->MemoProblems().Text();
  EXPECT_EQ(ReadFileToString(form->BackupFileName()), "old version");
  EXPECT_EQ(ReadFileToString(FTarget), ReadFileToString(FSource));
  struct stat st {};
  ASSERT_EQ(::stat(FTarget.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u) << "the installed program keeps its mode";
  TSearchRec rec;
  EXPECT_NE(FindFirst(FFolder + "installed/*.UPGRADED.*", 0, rec), 0) << "old version left behind";
  FindClose(rec);
  EXPECT_EQ(StartedArguments(), "upgraded=" + FSource + "\n");
}

TEST_F(TUpgradeTest, AnUnsignedOrWronglySignedVersionIsNeverInstalled) {
  struct TCase {
    const char* Name;
    bool WithKey;
    bool Sign;
    const char* Reason;
  };
  const TCase cases[] = {{"no key configured", false, true, "No public key"},
                         {"no signature", true, false, "no signature file"},
                         {"signature of other bytes", true, true, "not the program its manifest"}};
  bool started = false;
  for (const TCase& c : cases) {
    if (!started) Start({}, c.WithKey);
    started = true;
    if (c.WithKey)
      GetFramework()->Storage()->WriteString("UPGRADE", "PublicKeyFile", FKeys->RsaPublic());
    else
      GetFramework()->Storage()->DeleteKey("UPGRADE", "PublicKeyFile");
    DeleteFile(FSource + ".manifest.sig");
    WriteUpgradeManifest(FSource, ProgramVersion());
    if (c.Sign) {
      FKeys->Release(FSource);
      if (std::string(c.Name) == "signature of other bytes")
        WriteStringToFileAtomic(FSource, ReadFileToString(FSource) + "# changed after signing\n");
    }
    WriteStringToFileAtomic(FTarget, "old version");
    auto form = Form();
    form->SetState(TfrmUpgradeOnStartup::usReady);
    form->TryUpgrade();
    EXPECT_EQ(form->State(), TfrmUpgradeOnStartup::usFailed) << c.Name;
    EXPECT_EQ(ReadFileToString(FTarget), "old version") << c.Name;
    EXPECT_FALSE(FileExists(FStarted)) << c.Name;
    EXPECT_NE(form->MemoProblems().Text().find(c.Reason), std::string::npos)
        << c.Name << ": " << form->MemoProblems().Text();
  }
}

TEST_F(TUpgradeTest, TheWindowRetriesEveryTenSecondsAndReportsALaterSuccess) {
  Start({"NameSpaceID=LABNS"});
  WriteStringToFileAtomic(FTarget, "old version");
  WriteStringToFileAtomic(FFolder + "installed/UpgradeID.txt", "Lab 7 installation");
  auto form = Form();
  form->SetState(TfrmUpgradeOnStartup::usReady);
  form->TryUpgrade();  // not signed yet: fails
  ASSERT_EQ(form->State(), TfrmUpgradeOnStartup::usFailed);
  form->SendProblemsMessage();
  form->SetState(TfrmUpgradeOnStartup::usWaiting);
  form->Countdown = TfrmUpgradeOnStartup::RetrySeconds;
  FKeys->Release(FSource);  // the problem goes away while the window waits
  for (int second = 1; second <= 10; ++second) {
    form->Timer1Timer();
    ASSERT_EQ(form->State(), TfrmUpgradeOnStartup::usWaiting) << "second " << second;
  }
  EXPECT_EQ(form->lblUpdateInSecs(), "Update will automatically retry in 1 seconds.");
  EXPECT_TRUE(form->actTryAgainUpdate());
  form->Timer1Timer();
  EXPECT_EQ(form->State(), TfrmUpgradeOnStartup::usDone) << form->MemoProblems().Text();
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(ReadFileToString(FTarget), ReadFileToString(FSource));
  EXPECT_NE(StartedArguments().find("upgraded="), std::string::npos);
  const auto mails = TRecordingEMailManager::Snapshot();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].Subject, "Upgrade problems - Target=" + FTarget + ", Source=LABNS");
  EXPECT_NE(mails[0].Body.find("Facility: LABNS\r\n"), std::string::npos);
  EXPECT_NE(mails[0].Body.find("Lab 7 installation"), std::string::npos);
  EXPECT_EQ(mails[1].Subject, "Upgrade success - Target=" + FTarget + ", Source=LABNS");
  EXPECT_EQ(mails[1].Body,
            "Facility:LABNS\r\nIgnore the previous warning, the upgrade has since been "
            "successful\r\nLab 7 installation");
}

TEST_F(TUpgradeTest, ClosingTheWindowStartsTheTargetAsItIs) {
  Start({"startparams=-x"});
  WriteStringToFileAtomic(FTarget, ReadFileToString(FSource));
  ::chmod(FTarget.c_str(), 0755);
  auto form = Form();
  form->SetState(TfrmUpgradeOnStartup::usTrying);
  EXPECT_FALSE(form->FormCloseQuery()) << "never closed while a try runs";
  form->SetState(TfrmUpgradeOnStartup::usWaiting);
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_EQ(form->State(), TfrmUpgradeOnStartup::usDone);
  EXPECT_EQ(StartedArguments(), "-x\n") << "no upgraded marker";
}

TEST_F(TUpgradeTest, AnInstalledVersionIsNeverInstalledAgainNorAnOlderOne) {
  Start({});
  FKeys->Release(FSource);
  auto first = Form();
  first->SetState(TfrmUpgradeOnStartup::usReady);
  first->TryUpgrade();
  ASSERT_EQ(first->State(), TfrmUpgradeOnStartup::usDone) << first->MemoProblems().Text();
  EXPECT_EQ(GetFramework()->Storage()->ReadString("UPGRADE", "HighestVersion", ""),
            ProgramVersion());
  // The same signed version replayed over an older installation.
  WriteStringToFileAtomic(FTarget, "old version");
  auto replay = Form();
  replay->SetState(TfrmUpgradeOnStartup::usReady);
  replay->TryUpgrade();
  EXPECT_EQ(replay->State(), TfrmUpgradeOnStartup::usFailed);
  EXPECT_NE(replay->MemoProblems().Text().find("not newer"), std::string::npos)
      << replay->MemoProblems().Text();
  EXPECT_EQ(ReadFileToString(FTarget), "old version");
  // A manifest for another version than the program it comes with.
  FKeys->Release(FSource, "999.0");
  GetFramework()->Storage()->DeleteKey("UPGRADE", "HighestVersion");
  auto mismatch = Form();
  EXPECT_FALSE(mismatch->VerifySource());
  EXPECT_NE(mismatch->MemoProblems().Text().find("this program is version"), std::string::npos)
      << mismatch->MemoProblems().Text();
}

TEST_F(TUpgradeTest, TheRestartGetsTheSourcePathAsOneArgumentWhateverItHolds) {
  Start({"startparams=-a"});
  const std::string source = CopyOfSource(FFolder + "new \"x\" -evil/");
  FKeys->Release(source);
  auto form = Form();
  form->Source = source;
  form->SetState(TfrmUpgradeOnStartup::usReady);
  form->TryUpgrade();
  ASSERT_EQ(form->State(), TfrmUpgradeOnStartup::usDone) << form->MemoProblems().Text();
  EXPECT_EQ(StartedArguments(), "-a\nupgraded=" + source + "\n");
}

TEST_F(TUpgradeTest, ALinkAtTheTargetIsNeitherCopiedNorReplacedThroughIt) {
  Start({});
  FKeys->Release(FSource);
  const std::string secret = FFolder + "secret.txt";
  WriteStringToFileAtomic(secret, "private bytes");
  ::chmod(secret.c_str(), 0600);
  ASSERT_EQ(::symlink(secret.c_str(), FTarget.c_str()), 0);
  auto form = Form();
  form->SetState(TfrmUpgradeOnStartup::usReady);
  form->TryUpgrade();
  EXPECT_EQ(form->State(), TfrmUpgradeOnStartup::usFailed);
  EXPECT_NE(form->MemoProblems().Text().find("Cannot create backup file"), std::string::npos)
      << form->MemoProblems().Text();
  EXPECT_FALSE(FileExists(form->BackupFileName())) << "the linked file was copied";
  EXPECT_EQ(ReadFileToString(secret), "private bytes");
  EXPECT_EQ(FileMode(secret), 0600);
}

// A process that runs /bin/sleep, and a descriptor holding it.
struct TSleeper {
  TSleeper() {
    Pid = ::fork();
    if (Pid == 0) {
      ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    WaitUntil([&] { return ReadFileBytes("/proc/" + std::to_string(Pid) + "/comm") == "sleep\n"; },
              5000);
  }
  ~TSleeper() {
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
  }
  bool Alive() const { return ::waitpid(Pid, nullptr, WNOHANG) == 0; }
  int PidFd() const { return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)); }
  pid_t Pid;
};

TEST_F(TUpgradeTest, OnlyAHandedOverProcessOfTheInstalledProgramMayBeEnded) {
  TSleeper sleeper;
  struct TCase {
    const char* Name;
    std::string Switch;
    std::string Installed;
  };
  const TCase refused[] = {
      {"a process id from the command line", "WAITPID=" + std::to_string(sleeper.Pid),
       "/bin/sleep"},
      {"handed over but another program", "WAITPIDFD=", "/bin/true"},
      {"no installed program recorded", "WAITPIDFD=", ""},
  };
  for (const TCase& c : refused) {
    std::string argument = c.Switch;
    if (argument == "WAITPIDFD=") argument += std::to_string(sleeper.PidFd());
    SetArguments({argument});
    EXPECT_THROW(HandedOverProcess(c.Installed), Exception) << c.Name;
    EXPECT_TRUE(sleeper.Alive()) << c.Name;
  }
  SetArguments({"WAITPIDFD=" + std::to_string(sleeper.PidFd())});
  TProcessHandle held = HandedOverProcess("/bin/sleep");
  EXPECT_EQ(held.Pid(), sleeper.Pid);
}

TEST_F(TUpgradeTest, AVersionThatDoesNotVerifyEndsNoProcess) {
  TSleeper sleeper;
  // This test program stands for the download: it has no manifest. The old
  // process is handed over, runs the recorded installed program, and still
  // must live on.
  Start({"install=" + FTarget, "WAITPIDFD=" + std::to_string(sleeper.PidFd())});
  GetFramework()->Storage()->WriteString("UPGRADE", "InstalledProgram", "/bin/sleep");
  FApplication.Terminate();  // the window closes at its first tick
  EXPECT_TRUE(TfrmUpgradeOnStartup::CheckUpgradeNow(FApplication));
  EXPECT_TRUE(sleeper.Alive()) << "an unverified version ended the old process";
}

TEST_F(TUpgradeTest, TheServerStartsOnlyTheBytesItVerifiedFromItsOwnFolder) {
  Start({"NameSpaceID=LAB"});
  const std::string downloads = FFolder + "downloads/";
  const std::string download = CopyOfSource(downloads);
  // Signed with a key of the attacker's choosing, named beside the download.
  TSigningKeys attacker(downloads);
  WriteUpgradeManifest(download, "99.0");
  attacker.SignRsa(download + ".manifest");
  WriteStringToFileAtomic(downloads + "Redirect.ini", "[kestrintray]\nMainDir=" + downloads + "\n");
  WriteStringToFileAtomic(downloads + "kestrintray.ini",
                          "[UPGRADE]\nPublicKeyFile=" + attacker.RsaPublic() + "\n");
  EXPECT_THROW(StartVerifiedUpgrade(download, {"startparams=-x"}), EUpgradeSignature);
  // Not newer than this running version.
  FKeys->Release(download, ProgramVersion());
  EXPECT_THROW(StartVerifiedUpgrade(download, {}), EUpgradeSignature);
  EXPECT_FALSE(FileExists(FStarted));
  EXPECT_FALSE(FileExists(FFolder + "Upgrade/kestrintray"));

  FKeys->Release(download, "99.0");
  const std::string copy = StartVerifiedUpgrade(download, {"NameSpaceID=LAB"});
  EXPECT_EQ(copy, FFolder + "Upgrade/kestrintray");
  EXPECT_EQ(FileMode(FFolder + "Upgrade"), 0700);
  EXPECT_EQ(ReadFileToString(copy), ReadFileToString(download));
  EXPECT_TRUE(FileExists(copy + ".manifest.sig"));
  const std::string installed = ExpandFileName(ProgramFileName());
  EXPECT_EQ(GetFramework()->Storage()->ReadString("UPGRADE", "InstalledProgram", ""), installed);
  EXPECT_EQ(StartedArguments(),
            "install=" + installed + "\ntarget=" + FFolder + "kestrin.ini\nNameSpaceID=LAB\n");
}

// --- waiting for the old process

pid_t ForkChild(int sleepMs, int exitCode) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::usleep(static_cast<useconds_t>(sleepMs) * 1000);
    ::_exit(exitCode);
  }
  return pid;
}

TEST(ProcessWaitTest, AProcessOfThisProgramIsWaitedForOrKilled) {
  const pid_t quick = ForkChild(50, 7);
  int exitCode = -1;
  EXPECT_FALSE(WaitForProcessOrKill(quick, 40, 10000, exitCode, ""));
  EXPECT_EQ(exitCode, 7);

  const pid_t stuck = ForkChild(60000, 0);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitForProcessOrKill(stuck, 40, 200, exitCode, ""));
  EXPECT_EQ(exitCode, 40);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
  EXPECT_EQ(::kill(stuck, 0), -1) << "the stuck process is gone";
}

TEST(ProcessWaitTest, AChildThatHasAlreadyEndedIsCollected) {
  // An ended child has no executable link to check; it is waited for, not refused.
  const pid_t ended = ForkChild(0, 9);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string stat = ReadFileToString("/proc/" + std::to_string(ended) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && stat.compare(close, 4, ") Z ") == 0;
      },
      10000));
  int exitCode = -1;
  EXPECT_FALSE(WaitForProcessOrKill(ended, 40, 1000, exitCode, ""));
  EXPECT_EQ(exitCode, 9);
}

TEST(ProcessWaitTest, AProcessOfAnotherProgramIsNeitherWaitedForNorKilled) {
  const pid_t other = ::fork();
  if (other == 0) {
    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Give exec a moment to replace the program.
  WaitUntil(
      [&] { return ReadFileToString("/proc/" + std::to_string(other) + "/comm") == "sleep\n"; },
      5000);
  int exitCode = -1;
  EXPECT_EQ(test::MessageOf<Exception>([&] {
              WaitForProcessOrKill(other, 40, 100, exitCode, "/usr/bin/kestrintray-not-this");
            }),
            "Unable to wait for process pid=" + std::to_string(other))
      << "a foreign process was accepted";
  EXPECT_EQ(::kill(other, 0), 0) << "the foreign process must live on";
  // It may be waited for when it runs the program being replaced.
  EXPECT_TRUE(WaitForProcessOrKill(other, 40, 100, exitCode, "/bin/sleep"));
  EXPECT_THROW(WaitForProcessOrKill(999999999, 40, 100, exitCode, ""), Exception);
}

TEST_F(TUpgradeTest, AWaitPidThatIsNoNumberRaises) {
  Start({"WAITPID=abc"});
  EXPECT_THROW(WaitForParentAndKillIfTimeout(FTarget), EConvertError);
}

}  // namespace
}  // namespace kx::test
