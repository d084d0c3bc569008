// Helpers of the program tests: the built program run as a child process with
// its own environment and captured output, and bounded waiting.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"

namespace kx::test {

// Polls condition every 20 ms for at most timeoutMs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

inline std::string FileText(const std::string& fileName) {
  return FileExists(fileName) ? ReadFileToString(fileName) : std::string();
}

// The program running as a child, its standard output and error in files.
class TProgramRun {
 public:
  TProgramRun(const std::string& folder, const std::string& name,
              const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment = {},
              const std::string& program = KX_KESTRINTRAY)
      : FOut(folder + name + ".out"), FErr(folder + name + ".err") {
    FPid = ::fork();
    if (FPid == 0) {
      // Systemd's markers of a service never reach the child from the test's
      // own environment.
      ::unsetenv("INVOCATION_ID");
      ::unsetenv("NOTIFY_SOCKET");
      for (const auto& [key, value] : environment) ::setenv(key.c_str(), value.c_str(), 1);
      if (!std::freopen(FOut.c_str(), "w", stdout) || !std::freopen(FErr.c_str(), "w", stderr))
        ::_exit(126);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~TProgramRun() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  pid_t Pid() const { return FPid; }
  std::string Out() const { return FileText(FOut); }
  std::string Err() const { return FileText(FErr); }
  // Waits at most timeoutMs for the end; true with the exit code when it ended
  // by itself (a signal gives 128 + its number).
  bool Wait(int timeoutMs, int& exitCode) {
    const bool ended = WaitUntil(
        [&] {
          int status = 0;
          if (::waitpid(FPid, &status, WNOHANG) != FPid) return false;
          FEnded = true;
          exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        timeoutMs);
    return ended;
  }
  void Signal(int signal) { ::kill(FPid, signal); }

 private:
  std::string FOut;
  std::string FErr;
  pid_t FPid = -1;
  bool FEnded = false;
};

}  // namespace kx::test
