// Waiting for a process to end, and ending it when it does not. Only a
// process that runs this program (the running program file, or the installed
// program an upgrade replaces) may be waited for or killed: its executable is
// compared by file identity through /proc/<pid>/exe. The process is held by a
// process descriptor (pidfd), so a recycled process id never reaches another
// process.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileHandle.h"

namespace kx {

// A process held for waiting and killing.
class TProcessHandle {
 public:
  TProcessHandle() = default;

  // Opens process pid when its program is one of the allowed files (by
  // identity). Raises Format("Unable to wait for process pid=%d") otherwise.
  static TProcessHandle Open(int64_t pid, const std::string& allowedProgram);
  // Takes a process already held by its descriptor (one handed over by the
  // process that started this one) when it runs installedProgram (by
  // identity; this program itself does not count). Raises as Open does.
  static TProcessHandle Adopt(int64_t pid, TFileHandle pidfd, const std::string& installedProgram);
  // Opens process pid by a new descriptor, with no check of its program.
  static TProcessHandle OpenUnchecked(int64_t pid);
  int64_t Pid() const { return FPid; }
  int Fd() const { return FFd.Get(); }

 private:
  int64_t FPid = 0;
  TFileHandle FFd;
};

// True when the process has ended within timeoutMs, with its exit code (the
// real one for a child of this process, -1 for another process, whose status
// this platform does not tell).
bool WaitForProcessExit(TProcessHandle& handle, int timeoutMs, int& exitCode);
// Kills the process and waits for it; answers its exit code (killExitCode for
// a process that is not a child of this one).
int TerminateAndWait(TProcessHandle& handle, int killExitCode);
// Waits timeoutMs for process pid, kills it when it has not ended; true when
// it had to be killed. allowedProgram: see TProcessHandle::Open.
bool WaitForProcessOrKill(int64_t pid, int killExitCode, int timeoutMs, int& exitCode,
                          const std::string& allowedProgram);

}  // namespace kx
