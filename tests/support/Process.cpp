#include "support/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace kx::test {

namespace process_detail {

// Closes a descriptor once.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct TPipe {
  int Read = -1;
  int Write = -1;
  bool Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    Read = fds[0];
    Write = fds[1];
    return true;
  }
  ~TPipe() {
    CloseFd(Read);
    CloseFd(Write);
  }
};

// Owns posix_spawn's two attribute objects.
// No signal that a test thread blocks stays blocked in the program.
struct TSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  // ownGroup: the program leads a process group of its own (so that a
  // time-out ends its children too) and starts with every signal at its
  // default action.
  explicit TSpawnSetup(bool ownGroup) {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&Attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if (ownGroup) {
      posix_spawnattr_setpgroup(&Attributes, 0);
      posix_spawnattr_setsigdefault(&Attributes, &all);
      flags |= POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF;
    }
    posix_spawnattr_setflags(&Attributes, flags);
  }
  ~TSpawnSetup() {
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Writes to a pipe whose reader may have gone without raising SIGPIPE in the
// test: the signal is blocked for this thread and a pending one is taken back.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipeSet, previous;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
  const ssize_t n = ::write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return n;
}

}  // namespace process_detail

using namespace process_detail;

TProcessResult RunProcess(const std::vector<std::string>& arguments,
                          const TProcessOptions& options) {
  TProcessResult result;
  if (arguments.empty()) {
    result.ExitCode = 127;
    result.Errors = "no program to run";
    return result;
  }
  TPipe input, output, errors;
  if (!input.Open() || !output.Open() || (!options.MergeErrors && !errors.Open())) {
    result.ExitCode = 127;
    result.Errors = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  ::fcntl(input.Write, F_SETFL, O_NONBLOCK);

  pid_t pid = -1;
  int spawned;
  {
    TSpawnSetup setup(true);
    posix_spawn_file_actions_adddup2(&setup.Actions, input.Read, 0);
    posix_spawn_file_actions_adddup2(&setup.Actions, output.Write, 1);
    posix_spawn_file_actions_adddup2(&setup.Actions,
                                     options.MergeErrors ? output.Write : errors.Write, 2);
    std::vector<char*> argv = ArgumentVector(arguments);
    spawned = posix_spawnp(&pid, argv[0], &setup.Actions, &setup.Attributes, argv.data(), environ);
  }
  CloseFd(input.Read);
  CloseFd(output.Write);
  CloseFd(errors.Write);
  if (spawned != 0) {
    result.ExitCode = 127;
    result.Errors = "cannot start " + arguments[0] + ": " + std::strerror(spawned);
    return result;
  }
  if (options.Input.empty()) CloseFd(input.Write);

  // Feeds standard input and drains both outputs together so that no pipe
  // fills up, until both outputs end or the time is up.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.TimeoutMs);
  size_t written = 0;
  std::array<std::string*, 2> targets{&result.Output, &result.Errors};
  std::array<int*, 2> sources{&output.Read, &errors.Read};
  for (;;) {
    std::array<pollfd, 3> fds{
        {{output.Read, POLLIN, 0}, {errors.Read, POLLIN, 0}, {input.Write, POLLOUT, 0}}};
    if (output.Read < 0 && errors.Read < 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.TimedOut = true;
      break;
    }
    const int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(left.count(), 200)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (size_t i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[65536];
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0)
        targets[i]->append(chunk, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR)
        CloseFd(*sources[i]);
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = WriteWithoutSigpipe(input.Write, options.Input.data() + written,
                                            options.Input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.Input.size())
        CloseFd(input.Write);
    }
  }
  CloseFd(input.Write);
  // A program may close its outputs before it ends: its end is awaited
  // within the same time.
  int status = 0;
  while (!result.TimedOut && ::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline)
      result.TimedOut = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (result.TimedOut) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.ExitCode = result.TimedOut ? -1 : ExitCodeOf(status);
  return result;
}

std::string CheckedOutput(const std::vector<std::string>& arguments,
                          const TProcessOptions& options) {
  const TProcessResult result = RunProcess(arguments, options);
  if (result.ExitCode != 0) {
    std::string command;
    for (const auto& a : arguments) command += (command.empty() ? "" : " ") + a;
    ADD_FAILURE() << command << " ended with " << result.ExitCode
                  << (result.TimedOut ? " (timed out)" : "") << "\n"
                  << result.Errors;
  }
  return result.Output;
}

const std::string& Python3() {
  static const std::string path =
      ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  return path;
}

TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& outputFile, const std::string& errorFile,
                             const std::map<std::string, std::string>& environment,
                             const std::vector<std::string>& removed) {
  // The child's environment is built here, before it starts: nothing runs
  // between fork and exec in a process with threads.
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (environment.count(name) || std::find(removed.begin(), removed.end(), name) != removed.end())
      continue;
    variables.push_back(entry);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp = ArgumentVector(variables);

  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(all);

  TSpawnSetup setup(false);
  posix_spawn_file_actions_addopen(&setup.Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.Actions, 1, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&setup.Actions, 2, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&FPid, program.c_str(), &setup.Actions, &setup.Attributes, argv.data(),
                  envp.data()) != 0)
    FPid = -1;
}

TChildProcess::~TChildProcess() {
  if (FPid > 0 && !FEnded) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
}

bool TChildProcess::Wait(int timeoutMs, int& exitCode) {
  if (FPid <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    if (FEnded || ::waitpid(FPid, &status, WNOHANG) == FPid) {
      if (!FEnded) FExitCode = ExitCodeOf(status);
      FEnded = true;
      exitCode = FExitCode;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TChildProcess::Signal(int signal) {
  if (FPid > 0 && !FEnded) ::kill(FPid, signal);
}

}  // namespace kx::test
