#include "framework/ProcessReport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/Frame.h"
#include "framework/StackTrace.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* SwitchName = "-signalprocessreport_pid=";
constexpr const char* EventBaseName = "signalprocessreport_pid=";

// The self-pipe between the signal handler and the reporter thread.
int GReportPipe[2] = {-1, -1};

void OnReportSignal(int) {
  const int saved = errno;
  const char byte = 'r';
  if (GReportPipe[1] >= 0) [[maybe_unused]]
    auto n = ::write(GReportPipe[1], &byte, 1);
  errno = saved;
}

struct TReporterState {
  std::mutex Lock;
  std::thread Thread;
  struct sigaction Previous {};
  bool Running = false;
};

TReporterState& ReporterState() {
  static TReporterState state;
  return state;
}

std::string ReadLink(const std::string& path) {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (!TryReadFileToString(path, text)) text.clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string ThreadsText() {
  std::string text;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return "threads: unavailable\r\n";
  std::vector<std::string> ids;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ids.push_back(entry->d_name);
  ::closedir(dir);
  for (const std::string& id : ids) {
    const std::string base = "/proc/self/task/" + id + "/";
    const std::string stat = ReadSmallFile(base + "stat");
    const size_t close = stat.rfind(')');
    const std::string state =
        close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
    text += "thread " + id + " \"" + ReadSmallFile(base + "comm") + "\" state " + state +
            " wchan " + ReadSmallFile(base + "wchan") + "\r\n";
  }
  return text;
}

void ReporterLoop(int readFd, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{readFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents) {
      char buffer[64];
      while (::read(readFd, buffer, sizeof buffer) > 0) {
      }
      try {
        WriteProcessReport();
      } catch (const std::exception& e) {
        std::cerr << "Failed to output " << EventBaseName << ::getpid() << ": "
                  << ExceptionClassName(e) << " : " << ExceptionMessage(e) << std::endl;
      }
    }
  }
}

int GStopPipe[2] = {-1, -1};

}  // namespace

int ProcessReportSignal() {
  return SIGUSR1;
}

bool SignalProcessReport(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  // Only an instance of this same program has the reporter; any other process
  // would be ended by the signal.
  const std::string own = ReadLink("/proc/self/exe");
  const std::string target = ReadLink("/proc/" + IntToStr(pid) + "/exe");
  if (own.empty() || target != own) return false;
  return ::kill(static_cast<pid_t>(pid), ProcessReportSignal()) == 0;
}

bool HandleProcessReportSwitch() {
  const std::string name = SwitchName;
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() < name.size() || !SameText(argument.substr(0, name.size()), name)) continue;
    const int64_t pid = StrToInt64Def(argument.substr(name.size()), 0);
    if (pid != 0) {
      SignalProcessReport(pid);
      std::cout << "Signalled event " << EventBaseName << pid << " to generate process state report"
                << std::endl;
    } else {
      std::cout << "Signalled PID to generate process state report usage:" << std::endl;
      std::cout << "  -signalprocessreport_pid=PID" << std::endl;
    }
    return true;
  }
  return false;
}

std::string ProcessReportFolder() {
  // The main folder: of the target= switch (any of its spellings), else the
  // running framework's; the program's folder only before either is known.
  std::string folder;
  std::string target;
  if (GetTargetSwitch(target) && !target.empty())
    folder = ExtractFilePath(ExpandFileName(target));
  else if (DefaultFrameworkRunning()) {
    try {
      folder = GetFramework()->MainDirectory();
    } catch (const std::exception&) {
      // Shut down meanwhile: the program's folder below.
    }
  }
  if (folder.empty()) folder = ExtractFilePath(ProgramFileName());
  folder = IncludeTrailingPathDelimiter(folder);
  // The report place beside the log.
  for (const char* logFolder : {"LOG", "Log"})
    if (DirectoryExists(folder + logFolder)) return folder + logFolder + "/";
  return folder;
}

std::string WriteProcessReport() {
  const std::string fileName = ProcessReportFolder() + EventBaseName + IntToStr(::getpid()) + "-" +
                               FormatDateTime("yyyymmddhhnnsszzz", Now()) + ".txt";
  std::string text = "Process report of " + ProgramFileName() + " (pid " + IntToStr(::getpid()) +
                     ") at " + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Now()) + "\r\n\r\n";
  text += ThreadsText();
  text += "\r\nReporter thread call stack:\r\n" + CallStackText(0) + "\r\n";
  TFileHandle file(
      ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.Valid()) RaiseLastOSError(errno);
  ::fchmod(file.Get(), 0600);
  if (!WriteFully(file.Get(), text.data(), text.size())) RaiseLastOSError(errno);
  return fileName;
}

void StartProcessReporter() {
  TReporterState& state = ReporterState();
  std::lock_guard guard(state.Lock);
  if (state.Running) return;
  if (::pipe2(GReportPipe, O_CLOEXEC | O_NONBLOCK) != 0) RaiseLastOSError(errno);
  if (::pipe2(GStopPipe, O_CLOEXEC) != 0) RaiseLastOSError(errno);
  struct sigaction action {};
  action.sa_handler = OnReportSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(ProcessReportSignal(), &action, &state.Previous);
  state.Thread = std::thread(ReporterLoop, GReportPipe[0], GStopPipe[0]);
  state.Running = true;
}

void StopProcessReporter() {
  TReporterState& state = ReporterState();
  std::lock_guard guard(state.Lock);
  if (!state.Running) return;
  const char byte = 's';
  [[maybe_unused]] auto n = ::write(GStopPipe[1], &byte, 1);
  state.Thread.join();
  ::sigaction(ProcessReportSignal(), &state.Previous, nullptr);
  for (int* pipe : {GReportPipe, GStopPipe}) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    pipe[0] = pipe[1] = -1;
  }
  state.Running = false;
}

}  // namespace kx
