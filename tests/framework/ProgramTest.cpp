// The program body: kestrintray starts through the framework and stops on
// SIGTERM with its shutdown procedures run.
#include <signal.h>

#include "framework/FrameworkTestSupport.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

using TProgramTest = TFrameworkFixture;

TEST_F(TProgramTest, StartsThroughTheFrameworkAndStopsOnSigterm) {
  const std::string program = std::string(KX_BINARY_DIR) + "/app/kestrintray/kestrintray";
  if (!FileExists(program)) GTEST_SKIP() << "kestrintray is not built";
  WriteText("kestrin.ini", "[DATABASE]\npassword=pw-in-clear\n");
  const std::string output = FFolder + "out.txt";
  const std::string target = "target=" + FFolder + "kestrin.ini";
  TChildProcess child(program, {target}, output, FFolder + "errors.txt");
  ASSERT_TRUE(child.Started());
  const bool started =
      WaitUntil([&] { return ReadFileBytes(output).find("started") != std::string::npos; }, 10000);
  child.Signal(SIGTERM);
  int exitCode = -1;
  const bool ended = child.Wait(10000, exitCode);
  ASSERT_TRUE(started);
  ASSERT_TRUE(ended);
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(ReadFileToString(output).find("stopping on signal 15"), std::string::npos);
  // The start-up ran: the store exists and its password was sealed.
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys WHERE KeyValue LIKE '%pw-in-clear%';"), "0\n");
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID "
                   "WHERE s.SectionName = 'DATABASE' AND k.KeyName = 'password';"),
            "1\n");
  // Beside it, the database account passwords this installation generated.
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID "
                   "WHERE s.SectionName = 'DATABASE' AND k.KeyName LIKE '%_PASSWORD';"),
            "3\n");
}

}  // namespace
}  // namespace kx::test
