// Running a program from an argument vector (never through a shell) and
// waiting for it with its output captured, over the core launcher's child
// process (core/system/Launcher.h).
#pragma once

#include <string>
#include <vector>

namespace kx {

struct TChildProcessResult {
  bool Started = false;   // false: the program could not be started (Error says why)
  bool TimedOut = false;  // killed after the time limit
  int ExitCode = -1;      // exit code, or 128 + signal number when a signal ended it
  std::string Output;     // standard output and standard error together (at most 1 MiB)
  std::string Error;
};

// Runs program (found through PATH when it has no '/') with the arguments and
// waits at most timeoutMs for it; a program still running then is killed.
TChildProcessResult RunChildProcess(const std::string& program,
                                    const std::vector<std::string>& arguments, int timeoutMs);

}  // namespace kx
