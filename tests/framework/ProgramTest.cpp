// The program body: kestrintray starts through the framework and stops on
// SIGTERM with its shutdown procedures run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

using TProgramTest = TFrameworkFixture;

TEST_F(TProgramTest, StartsThroughTheFrameworkAndStopsOnSigterm) {
  const std::string program = std::string(KX_BINARY_DIR) + "/app/kestrintray/kestrintray";
  if (!FileExists(program)) GTEST_SKIP() << "kestrintray is not built";
  WriteText("kestrin.ini", "[DATABASE]\npassword=pw-in-clear\n");
  const std::string output = FFolder + "out.txt";
  const std::string target = "target=" + FFolder + "kestrin.ini";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILE* out = std::freopen(output.c_str(), "w", stdout);
    (void)out;
    ::execl(program.c_str(), program.c_str(), target.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool started = false;
  for (int i = 0; i < 400 && !started; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    started = FileExists(output) && ReadFileToString(output).find("started") != std::string::npos;
  }
  ::kill(child, SIGTERM);
  int status = -1;
  for (int i = 0; i < 400 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadFileToString(output).find("stopping on signal 15"), std::string::npos);
  // The start-up ran: the store exists and its password was sealed.
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys WHERE KeyValue LIKE '%pw-in-clear%';"), "0\n");
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID "
                   "WHERE s.SectionName = 'DATABASE';"),
            "1\n");
}

}  // namespace
}  // namespace kx::test
