#include "framework/ProcessReport.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "core/object/LiveClassCounts.h"
#include "framework/Frame.h"
#include "framework/StackTrace.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/StackTrace.h"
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

// Another thread's call stack is taken by that thread itself: the reporter
// sends it a signal whose handler records its return addresses and writes one
// byte to a pipe, on which the reporter waits (bounded) before the next thread.
constexpr int MaxStackFrames = 64;
constexpr int ThreadStackWaitMs = 2000;
int StackSignal() {
  return SIGRTMIN + 5;
}

std::atomic<pid_t> GStackTarget{0};
void* GStackFrames[MaxStackFrames];
std::atomic<int> GStackFrameCount{0};
int GStackPipe[2] = {-1, -1};

void OnStackSignal(int) {
  const int saved = errno;
  if (static_cast<pid_t>(::syscall(SYS_gettid)) == GStackTarget.load()) {
    GStackFrameCount.store(::backtrace(GStackFrames, MaxStackFrames));
    const char byte = 's';
    [[maybe_unused]] auto n = ::write(GStackPipe[1], &byte, 1);
  }
  errno = saved;
}

// Installs the handler once; false when the pipe cannot be made.
bool PrepareThreadStacks() {
  static const bool ready = [] {
    if (::pipe2(GStackPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // The first backtrace loads the unwinder; it must not happen in a handler.
    void* warm[2];
    ::backtrace(warm, 2);
    struct sigaction action {};
    action.sa_handler = OnStackSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(StackSignal(), &action, nullptr) == 0;
  }();
  return ready;
}

// The call stack of thread tid of this process, or why there is none.
std::string ThreadStackText(pid_t tid) {
  if (!PrepareThreadStacks()) return "  (no call stack: the signal could not be prepared)\r\n";
  char drained;
  while (::read(GStackPipe[0], &drained, 1) == 1) {
  }
  GStackFrameCount.store(0);
  GStackTarget.store(tid);
  if (::syscall(SYS_tgkill, ::getpid(), tid, StackSignal()) != 0) {
    GStackTarget.store(0);
    return "  (no call stack: the thread has ended)\r\n";
  }
  pollfd ready{GStackPipe[0], POLLIN, 0};
  const bool answered = ::poll(&ready, 1, ThreadStackWaitMs) == 1;
  GStackTarget.store(0);
  if (!answered) return "  (no call stack: the thread did not answer)\r\n";
  // The handler's own frame and the signal trampoline are left out.
  std::vector<void*> addresses;
  for (int i = 2; i < GStackFrameCount.load(); ++i) addresses.push_back(GStackFrames[i]);
  return StackAddressesText(addresses);
}

// Every thread of the process with its state and its call stack.
std::string ThreadsText() {
  static std::mutex reportLock;
  std::lock_guard guard(reportLock);
  std::string text;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return "threads: unavailable\r\n";
  std::vector<std::string> ids;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ids.push_back(entry->d_name);
  ::closedir(dir);
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  for (const std::string& id : ids) {
    const std::string base = "/proc/self/task/" + id + "/";
    const std::string stat = ReadSmallFile(base + "stat");
    const size_t close = stat.rfind(')');
    const std::string state =
        close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
    text += "thread " + id + " \"" + ReadSmallFile(base + "comm") + "\" state " + state +
            " wchan " + ReadSmallFile(base + "wchan") + "\r\n";
    const pid_t tid = static_cast<pid_t>(StrToIntDef(id, 0));
    text += "call stack:\r\n";
    text += tid == self ? CallStackText(0) : ThreadStackText(tid);
    text += "\r\n";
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

std::string ActiveClassReport(const std::string& baseClassName) {
  static std::mutex reportLock;
  std::lock_guard guard(reportLock);
  struct TRow {
    TLiveClassCount* Counter;
    int64_t Count;
    int64_t Delta;
    int64_t TotalSize;
  };
  std::vector<TRow> rows;
  int64_t objects = 0;
  int64_t objectBytes = 0;
  for (TLiveClassCount* counter : LiveClassCounters()) {
    const int64_t count = counter->Count.load();
    if (count == 0 && counter->PreviousCount == 0) continue;
    const int64_t size = count * static_cast<int64_t>(counter->InstanceSize);
    rows.push_back({counter, count, count - counter->PreviousCount, size});
    objects += count;
    objectBytes += size;
  }
  std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
    return a.Counter->ClassName < b.Counter->ClassName;
  });
  std::vector<std::string> lines;
  const std::string dashes(64, '-');
  const std::string header =
      Format("%-40s %8s  %8s  %8s", {"Classname", "active_class_count", "delta", "total_size"});
  auto section = [&](const std::string& title, auto include) {
    lines.insert(lines.end(), {"", "", dashes, title, "", header});
    for (const TRow& row : rows)
      if (include(row))
        lines.push_back(Format("%-40s %8d  %8d  %8d",
                               {row.Counter->ClassName, row.Count, row.Delta, row.TotalSize}));
  };
  section("Active classes that have increased in number since last count:",
          [](const TRow& row) { return row.Delta > 0; });
  section("Active classes that have decreased in number since last count:",
          [](const TRow& row) { return row.Delta < 0; });
  section("All Active classes:", [](const TRow& row) { return row.Count > 0; });
  // Only objects made through Create are counted: other classes and blocks
  // that hold no object are not known one by one; the allocator's bytes in use
  // stand for all allocations.
  const struct mallinfo2 memory = ::mallinfo2();
  lines.insert(
      lines.end(),
      {"", "", dashes, "Active Allocation Totals:", "",
       Format("%-40s %8s  %8s", {"category", "count", "total_size"}),
       Format("%-40s %8d  %8d", {baseClassName + " (and descendents)", objects, objectBytes}),
       Format("%-40s %8d  %8d", {"other classes", 0, 0}),
       Format("%-40s %8d  %8d", {"non classes", 0, 0}),
       Format("%-40s %8d  %8d",
              {"all allocations", objects, static_cast<int64_t>(memory.uordblks)})});
  for (const TRow& row : rows) row.Counter->PreviousCount = row.Count;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

}  // namespace kx
