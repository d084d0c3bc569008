#include "XmlTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "xml/Xml.h"

extern char** environ;

namespace {

class TXmlEnvironment : public testing::Environment {
 public:
  void SetUp() override { kx::RegisterXml(); }
};

testing::Environment* const kXmlEnvironment =
    testing::AddGlobalTestEnvironment(new TXmlEnvironment);

}  // namespace

namespace kx::test {

TRunResult RunProgram(const std::vector<std::string>& arguments) {
  TRunResult result;
  std::vector<std::string> command = {"timeout", "60"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Both pipes are drained together so that neither fills up; bounded by the
  // child's own time limit.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> targets{&result.Output, &result.Errors};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds.data(), fds.size(), 1000) < 0) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        targets[i]->append(chunk, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kx-xml-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

void WriteFileText(const std::string& fileName, const std::string& text) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadFileText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string DataFile(const std::string& name) {
  return (std::filesystem::path(KX_TEST_DATA_DIR) / "xml" / name).string();
}

std::string CanonicalWithoutBlankText(const std::string& fileName, const TTempDir& temp) {
  static int counter = 0;
  const std::string strip = temp.File("strip-blank-text.xsl");
  WriteFileText(
      strip,
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:strip-space elements=\"*\"/>"
      "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/>"
      "</xsl:copy></xsl:template></xsl:stylesheet>");
  // Written into the temporary folder: the source may be a checked-in fixture.
  const std::string stripped = temp.File(std::filesystem::path(fileName).filename().string() + "." +
                                         std::to_string(++counter) + ".stripped.xml");
  TRunResult transformed = RunProgram({"xsltproc", "--nonet", "-o", stripped, strip, fileName});
  EXPECT_EQ(transformed.ExitCode, 0) << transformed.Errors;
  TRunResult canonical = RunProgram({"xmllint", "--nonet", "--c14n", stripped});
  EXPECT_EQ(canonical.ExitCode, 0) << canonical.Errors;
  return canonical.Output;
}

}  // namespace kx::test
