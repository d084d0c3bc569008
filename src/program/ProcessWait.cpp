#include "program/ProcessWait.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Exception.h"
#include "platform/SysUtils.h"

#ifndef P_PIDFD
#define P_PIDFD static_cast<idtype_t>(3)
#endif

namespace kx {

namespace {

int PidfdOpen(int64_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

int PidfdSendSignal(int fd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return !path.empty() && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

[[noreturn]] void RaiseCannotWait(int64_t pid) {
  throw Exception(Format("Unable to wait for process pid=%d", {static_cast<long long>(pid)}));
}

// The exit code of a child that has ended; -1 when the process is not a child.
int CollectExitCode(const TProcessHandle& handle) {
  siginfo_t info{};
  if (::waitid(P_PIDFD, static_cast<id_t>(handle.Fd()), &info, WEXITED) != 0) return -1;
  if (info.si_code == CLD_EXITED) return info.si_status;
  return 128 + info.si_status;
}

// True when the held process has already ended. Its executable link is gone
// then (a zombie has none), yet an ended process is simply waited for: it can
// run no program any more, so there is nothing to check.
bool HasEnded(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
}

}  // namespace

TProcessHandle TProcessHandle::Open(int64_t pid, const std::string& allowedProgram) {
  if (pid <= 0 || pid == ::getpid()) RaiseCannotWait(pid);
  TProcessHandle handle;
  handle.FPid = pid;
  handle.FFd.Reset(PidfdOpen(pid));
  if (!handle.FFd.Valid()) RaiseCannotWait(pid);
  // Checked after the descriptor pins the process, so the id cannot have
  // passed to another process in between.
  struct stat exe {};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  if (::stat(link.c_str(), &exe) != 0) {
    if (HasEnded(handle.FFd.Get())) return handle;
    RaiseCannotWait(pid);
  }
  if (!SameFile(exe, "/proc/self/exe") && !SameFile(exe, allowedProgram)) RaiseCannotWait(pid);
  if (PidfdSendSignal(handle.FFd.Get(), 0) != 0 && errno != ESRCH) RaiseCannotWait(pid);
  return handle;
}

TProcessHandle TProcessHandle::OpenUnchecked(int64_t pid) {
  if (pid <= 0 || pid == ::getpid()) RaiseCannotWait(pid);
  TProcessHandle handle;
  handle.FPid = pid;
  handle.FFd.Reset(PidfdOpen(pid));
  if (!handle.FFd.Valid()) RaiseCannotWait(pid);
  return handle;
}

TProcessHandle TProcessHandle::Adopt(int64_t pid, TFileHandle pidfd,
                                     const std::string& installedProgram) {
  if (pid <= 0 || pid == ::getpid() || !pidfd.Valid()) RaiseCannotWait(pid);
  TProcessHandle handle;
  handle.FPid = pid;
  handle.FFd = std::move(pidfd);
  struct stat exe {};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  if (::stat(link.c_str(), &exe) != 0) {
    if (HasEnded(handle.FFd.Get())) return handle;
    RaiseCannotWait(pid);
  }
  if (!SameFile(exe, installedProgram)) RaiseCannotWait(pid);
  // The descriptor must still hold that process (not one that took its id).
  if (PidfdSendSignal(handle.FFd.Get(), 0) != 0) RaiseCannotWait(pid);
  return handle;
}

bool WaitForProcessExit(TProcessHandle& handle, int timeoutMs, int& exitCode) {
  pollfd fd{handle.Fd(), POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&fd, 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError();
    }
    if (ready == 0) return false;
    if (fd.revents & POLLIN) {
      exitCode = CollectExitCode(handle);
      return true;
    }
    throw Exception("unexpected wait result");
  }
}

int TerminateAndWait(TProcessHandle& handle, int killExitCode) {
  if (PidfdSendSignal(handle.Fd(), SIGKILL) != 0 && errno != ESRCH) RaiseLastOSError();
  int exitCode = -1;
  if (!WaitForProcessExit(handle, -1, exitCode)) throw Exception("unexpected wait result");
  // The kill is this platform's way of ending a process with an exit code of
  // our choosing: a process ended by it reports that code.
  return exitCode < 0 || exitCode == 128 + SIGKILL ? killExitCode : exitCode;
}

bool WaitForProcessOrKill(int64_t pid, int killExitCode, int timeoutMs, int& exitCode,
                          const std::string& allowedProgram) {
  TProcessHandle handle = TProcessHandle::Open(pid, allowedProgram);
  if (WaitForProcessExit(handle, timeoutMs, exitCode)) return false;
  exitCode = TerminateAndWait(handle, killExitCode);
  return true;
}

}  // namespace kx
