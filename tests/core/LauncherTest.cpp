// The program launcher against real programs (sh, printf, env, od, sleep):
// exit codes, captured output, arguments passed without a shell, environment
// merging and %NAME% expansion, standard input, time-outs and clean-up.
#include "core/system/Launcher.h"
#include "support/StringLines.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::TTempFolder;

using test::OpenDescriptorCount;

// No child of this process is left, not even a zombie.
bool NoChildrenLeft() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TComponentPtr<TkxLauncher> CapturingLauncher(const std::string& program,
                                             const std::string& parameters) {
  auto launcher = TComponent::Create<TkxLauncher>();
  launcher->SetFileName(program);
  launcher->SetParameters(parameters);
  launcher->SetCaptureScreen(true);
  launcher->SetTimeout(20000);
  return launcher;
}

TEST(Launcher, ExitCodesWithAndWithoutCapture) {
  for (int code : {0, 1, 3, 255}) {
    for (bool capture : {true, false}) {
      SCOPED_TRACE("code " + std::to_string(code) + (capture ? " captured" : " plain"));
      auto launcher = CapturingLauncher("/bin/sh", "-c \"exit " + std::to_string(code) + "\"");
      launcher->SetCaptureScreen(capture);
      int finished = 0;
      launcher->OnFinished = [&](TObject* sender) {
        EXPECT_EQ(sender, launcher.get());
        ++finished;
      };
      launcher->Execute();
      EXPECT_EQ(launcher->ExitCode(), code);
      EXPECT_EQ(finished, 1);
    }
  }
  EXPECT_TRUE(NoChildrenLeft());
}

TEST(Launcher, CapturesStandardOutputAndErrorAndAppendsTheLog) {
  auto launcher =
      CapturingLauncher("/bin/sh", "-c \"echo to-out; echo to-err 1>&2; echo more-out\"");
  TStringList log;
  log.Add("earlier");
  launcher->SetOutputLog(&log);
  launcher->Execute();
  EXPECT_EQ(test::LinesOf(launcher->Output()),
            (std::vector<std::string>{"to-out", "to-err", "more-out"}));
  EXPECT_EQ(test::LinesOf(log),
            (std::vector<std::string>{"earlier", "to-out", "to-err", "more-out", "-------"}));
}

TEST(Launcher, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // Spaces, quotes, percent references, semicolons and shell syntax each stay
  // one argument, byte for byte.
  auto launcher = CapturingLauncher(
      "/usr/bin/printf",
      R"x("[%s]\n" "a b" "say \"hi\"" "%PATH%" a;b 'single' "$(echo no)" `x` "" C:\dir\file.txt "two  blanks")x");
  launcher->Execute();
  EXPECT_EQ(launcher->ExitCode(), 0);
  EXPECT_EQ(test::LinesOf(launcher->Output()),
            (std::vector<std::string>{"[a b]", "[say \"hi\"]", "[%PATH%]", "[a;b]", "['single']",
                                      "[$(echo no)]", "[`x`]", "[]", R"([C:\dir\file.txt])",
                                      "[two  blanks]"}));
}

TEST(Launcher, MessageDataInALiteralEnvironmentLineStaysOneUnexpandedArgument) {
  const std::string hostile = "in put \"x\" %PATH% ; $(id) %HOME%";
  auto launcher = CapturingLauncher("/usr/bin/printf", "[%s]\\n %MSGFILE% /t:%KX_T%");
  launcher->Environment().Add("KX_T=/tmp/kx");
  launcher->AddLiteralEnvironment("MSGFILE", hostile);
  launcher->SetExpandVariables(true);
  launcher->Execute();
  EXPECT_EQ(test::LinesOf(launcher->Output()),
            (std::vector<std::string>{"[" + hostile + "]", "[/t:/tmp/kx]"}));
  // A second run of the same launcher still keeps the line literal.
  launcher->Execute();
  EXPECT_EQ(launcher->Output()[0], "[" + hostile + "]");
}

TEST(Launcher, EnvironmentLinesAndParametersAreExpanded) {
  auto launcher = CapturingLauncher("/bin/echo", "/in:%DATA% /t:%TEMP% %NOPE%");
  launcher->Environment().Add("TEMP=/tmp/kxtemp");
  launcher->Environment().Add("DATA=%TEMP%/x");
  launcher->SetExpandVariables(true);
  launcher->Execute();
  EXPECT_EQ(test::LinesOf(launcher->Output()),
            (std::vector<std::string>{"/in:/tmp/kxtemp/x /t:/tmp/kxtemp"}));
  // The template stays: values inserted by this run are never expanded again.
  EXPECT_EQ(launcher->Parameters(), "/in:%DATA% /t:%TEMP% %NOPE%");
  // The merged list became the launcher's environment: inherited lines too.
  EXPECT_GE(launcher->Environment().IndexOf("DATA=/tmp/kxtemp/x"), 0);
  EXPECT_GE(launcher->Environment().IndexOfName("PATH"), 0);

  // Without ExpandVariables the references reach the program as written.
  auto plain = CapturingLauncher("/bin/echo", "%TEMP%");
  plain->Execute();
  EXPECT_EQ(plain->Output()[0], "%TEMP%");
}

TEST(Launcher, EnvironmentMergesIntoOrReplacesTheInheritedOne) {
  std::optional<test::TScopedEnvironmentVariable> base(std::in_place, "KX_LAUNCH_BASE", "base");
  ASSERT_STREQ(::getenv("KX_LAUNCH_BASE"), "base");
  auto merged = CapturingLauncher("/usr/bin/env", "");
  merged->Environment().Add("kx_launch_base=replaced");  // names compare without case
  merged->Environment().Add("KX_LAUNCH_NEW=%KX_LAUNCH_BASE%+1");
  merged->Execute();
  const auto lines = test::LinesOf(merged->Output());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "kx_launch_base=replaced"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "KX_LAUNCH_BASE=base"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "KX_LAUNCH_NEW=replaced+1"), lines.end());
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("PATH=", 0) == 0; }),
            lines.end());
  base.reset();

  auto replaced = CapturingLauncher("/usr/bin/env", "");
  replaced->Environment().Add("A=1");
  replaced->Environment().Add("B=%A%");
  replaced->SetReplaceEnvironment(true);
  replaced->Execute();
  EXPECT_EQ(test::LinesOf(replaced->Output()), (std::vector<std::string>{"A=1", "B=%A%"}));
}

// The server's secrets and credentials never reach a child's environment,
// whether it inherits it, merges lines into it or runs uncaptured, unless the
// caller names the variable.
TEST(Launcher, ChildrenDoNotInheritTheServersSecrets) {
  const std::pair<const char*, bool> variables[] = {
      {"ISC_PASSWORD", false},          {"KX_DB_PASSWORD", false},     {"ACME_API_TOKEN", false},
      {"CREDENTIALS_DIRECTORY", false}, {"kx_tls_private_key", false}, {"NOTIFY_SOCKET", false},
      {"KX_LAUNCH_PLAIN", true},        {"HOME_FOLDER_NAME", true}};
  for (const auto& [name, passed] : variables) ASSERT_EQ(::setenv(name, "leaked", 1), 0);
  std::vector<std::vector<std::string>> runs;
  {
    auto inherited = CapturingLauncher("/usr/bin/env", "");
    inherited->Execute();
    runs.push_back(test::LinesOf(inherited->Output()));
  }
  {
    auto merged = CapturingLauncher("/usr/bin/env", "");
    merged->Environment().Add("KX_LAUNCH_EXTRA=%ISC_PASSWORD%");
    merged->Execute();
    const auto lines = test::LinesOf(merged->Output());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "KX_LAUNCH_EXTRA="), lines.end())
        << "a secret is not even expanded into another variable";
    runs.push_back(lines);
  }
  for (const auto& lines : runs) {
    for (const auto& [name, passed] : variables) {
      const bool found =
          std::find(lines.begin(), lines.end(), std::string(name) + "=leaked") != lines.end();
      EXPECT_EQ(found, passed) << name;
    }
  }
  auto named = CapturingLauncher("/usr/bin/env", "");
  named->PassEnvironmentVariable("ISC_PASSWORD");
  named->Execute();
  const auto lines = test::LinesOf(named->Output());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ISC_PASSWORD=leaked"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "KX_DB_PASSWORD=leaked"), lines.end());
  for (const auto& [name, passed] : variables) ::unsetenv(name);
}

TEST(Launcher, KeyboardInputLinesEndWithACarriageReturn) {
  auto launcher = CapturingLauncher("/usr/bin/od", "-An -tx1");
  launcher->Keyboard_Input().Add("ab");
  launcher->Keyboard_Input().Add("c");
  launcher->Execute();
  std::string hex;
  for (const auto& line : test::LinesOf(launcher->Output())) hex += line;
  hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
  EXPECT_EQ(hex, "61620d630d");
}

TEST(Launcher, TimeOutKillsTheProgramAndEverythingItStarted) {
  for (bool capture : {true, false}) {
    SCOPED_TRACE(capture ? "captured" : "plain");
    TTempFolder folder;
    const std::string pidFile = folder.File("pid");
    auto launcher =
        CapturingLauncher("/bin/sh", "-c \"echo $$ > " + pidFile + "; sleep 30 & sleep 30\"");
    launcher->SetCaptureScreen(capture);
    launcher->SetTimeout(300);
    int finished = 0, timedOut = 0;
    launcher->OnFinished = [&](TObject*) { ++finished; };
    launcher->OnTimeout = [&](TObject*) { ++timedOut; };
    const auto started = std::chrono::steady_clock::now();
    launcher->Execute();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(launcher->ExitCode(), 0);
    EXPECT_TRUE(NoChildrenLeft());
    // The background sleep of the shell's process group is gone as well.
    const pid_t group = static_cast<pid_t>(std::stol(test::ReadFileBytes(pidFile)));
    EXPECT_TRUE(test::WaitUntil([&] { return ::kill(-group, 0) == -1 && errno == ESRCH; }, 2000))
        << "process group " << group << " survived";
  }
}

TEST(Launcher, NoDescriptorLeaksIntoTheProgramOrOutOfTheRun) {
  // A descriptor opened without close-on-exec must still not reach the child.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  const int before = OpenDescriptorCount();
  auto launcher = CapturingLauncher("/bin/sh", "-c \"ls /proc/$$/fd\"");
  launcher->Execute();
  EXPECT_EQ(test::LinesOf(launcher->Output()), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(OpenDescriptorCount(), before);
  ::close(stray);
}

TEST(Launcher, WorkingFolder) {
  TTempFolder folder;
  const std::string real = std::filesystem::canonical(folder.File("")).string();
  // Empty StartDir: the program's own folder.
  const std::string script = folder.File("where.sh");
  test::WriteFileBytes(script, "#!/bin/sh\npwd -P\n");
  ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
  auto own = CapturingLauncher(script, "");
  own->Execute();
  EXPECT_EQ(test::LinesOf(own->Output()), (std::vector<std::string>{real}));

  // A relative program path: the program still starts in its own folder.
  const std::string previous = GetCurrentDir();
  auto relative = CapturingLauncher("./where.sh", "");
  {
    test::TScopedCurrentFolder inFolder(folder.File(""));
    relative->Execute();
    // A bare name is looked up in PATH only: a program of that name planted in
    // the working folder is not run.
    auto bare = CapturingLauncher("where.sh", "");
    EXPECT_THROW(bare->Execute(), EWinExError);
    bare->SetSkipExecutableCheck(true);
    EXPECT_THROW(bare->Execute(), EWinExError);
    EXPECT_THROW(RunProgramWithArguments("where.sh", {}), EOSError);
  }
  ASSERT_EQ(GetCurrentDir(), previous);
  EXPECT_EQ(test::LinesOf(relative->Output()), (std::vector<std::string>{real}));

  auto given = CapturingLauncher("/bin/sh", "-c \"pwd -P\"");
  given->SetStartDir(folder.File(""));
  given->Execute();
  EXPECT_EQ(test::LinesOf(given->Output()), (std::vector<std::string>{real}));
}

TEST(Launcher, FailuresRaiseBeforeAnythingStarts) {
  struct TCase {
    const char* Program;
    const char* StartDir;
    const char* Action;
    bool Capture;
    std::string Message;
  };
  const TCase cases[] = {
      {"/nonexistent/prog", "", "Open", true, "Could not Find Executable: /nonexistent/prog"},
      {"/nonexistent/prog", "", "Open", false, "Could not Find Executable: /nonexistent/prog"},
      {"/bin/sh", "/nonexistent/dir", "Open", true,
       "Starting Directory '/nonexistent/dir' does not exist."},
      {"/bin/sh", "", "print", false, "Errorcode: 31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    auto launcher = CapturingLauncher(c.Program, "-c \"exit 0\"");
    launcher->SetStartDir(c.StartDir);
    launcher->SetAction(c.Action);
    launcher->SetCaptureScreen(c.Capture);
    bool finished = false;
    launcher->OnFinished = [&](TObject*) { finished = true; };
    EXPECT_EQ(test::MessageOf<EWinExError>([&] { launcher->Execute(); }), c.Message);
    EXPECT_FALSE(finished);
  }
  // Skipping the check lets the start itself fail, as an operating-system error.
  auto skipped = CapturingLauncher("/nonexistent/prog", "");
  skipped->SetSkipExecutableCheck(true);
  EXPECT_TRUE(skipped->CheckExecutable());
  skipped->SetStartDir("/tmp");
  try {
    skipped->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const EWinExError& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
  }
  EXPECT_TRUE(NoChildrenLeft());
}

TEST(Launcher, SplittingAndExpansionRules) {
  EXPECT_EQ(SplitCommandLine(R"(  a  "b c"  d\"e "f""g" h\\"i j" \\\"k "" )"),
            (std::vector<std::string>{"a", "b c", "d\"e", "f\"g", "h\\i j", "\\\"k", ""}));
  const std::vector<std::string> env{"Name=v1", " OTHER =has %Name% inside", "EMPTY="};
  EXPECT_EQ(ExpandEnvironmentReferences("%NAME%-%other%-%EMPTY%-%NOPE%-50%", env),
            "v1-has %Name% inside---50%");
  EXPECT_EQ(ExpandEnvironmentReferences("%%a", env), "a");
}

TEST(Launcher, FreeProceduresStartWithoutWaiting) {
  TTempFolder folder;
  const std::string script = folder.File("mark.sh");
  test::WriteFileBytes(script, "#!/bin/sh\npwd -P > marker.txt\n");
  ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
  RunProgramInFolder(script, "");
  const std::string marker = folder.File("marker.txt");
  std::string content;
  test::WaitUntil([&] {
    if (FileExists(marker)) content = ReadFileToString(marker);
    return !content.empty();
  });
  EXPECT_EQ(content, std::filesystem::canonical(folder.File("")).string() + "\n");
  EXPECT_THROW(RunProgramInFolder("/nonexistent/prog", ""), EOSError);

  auto child = ShellExecuteProcess(0, "/bin/sh", "-c \"exit 7\"", folder.File(""), false);
  int32_t code = 0;
  ASSERT_TRUE(child->Wait(10000, code));
  EXPECT_EQ(code, 7);
}

}  // namespace
}  // namespace kx
