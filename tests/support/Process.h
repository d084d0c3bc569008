// Outside programs for tests: oracles (openssl, python3, xmllint, xsltproc,
// sqlite3, curl, unzip, ...) run to completion with their output captured, and
// a program left running in the background while a test talks to it. Both
// start the program directly from an argument vector: no shell ever reads a
// path or a value. Every run is bounded in time.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kx::test {

struct TProcessOptions {
  std::string Input = {};    // the bytes of standard input (then end of file)
  int TimeoutMs = 60000;     // the program (and its process group) is killed after this
  bool MergeErrors = false;  // standard error goes into Output, in order
};

struct TProcessResult {
  int ExitCode = -1;  // exit status; 128 + signal when a signal ended it; -1 on time-out
  bool TimedOut = false;
  std::string Output;  // standard output
  std::string Errors;  // standard error (empty with MergeErrors)
};

// Runs arguments[0] (looked up on PATH) with the rest as its arguments. A
// program that cannot be started ends with exit code 127 and the reason in
// Errors.
TProcessResult RunProcess(const std::vector<std::string>& arguments,
                          const TProcessOptions& options = {});

// The standard output of a program that must succeed: a non-zero exit fails
// the calling test with the program's error output.
std::string CheckedOutput(const std::vector<std::string>& arguments,
                          const TProcessOptions& options = {});

// The Python 3 interpreter of the system packages (/usr/bin/python3, which has
// the Debian modules the oracles import); "python3" from PATH only when that
// one is missing.
const std::string& Python3();

// A program running in the background, its standard output and error going to
// files, standard input at its end. It stays in the test's process group and
// keeps the signal actions a child of the test inherits. The destructor kills
// it if it still runs.
class TChildProcess {
 public:
  // program: a path (not looked up on PATH); arguments follow argv[0].
  // environment: variables set or replaced for the child; removed: variables
  // the child must not inherit.
  TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& outputFile, const std::string& errorFile,
                const std::map<std::string, std::string>& environment = {},
                const std::vector<std::string>& removed = {});
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  bool Started() const { return FPid > 0; }
  // Waits at most timeoutMs for the end; true with the exit code when it
  // ended (a signal gives 128 + its number).
  bool Wait(int timeoutMs, int& exitCode);
  void Signal(int signal);

 private:
  pid_t FPid = -1;
  bool FEnded = false;
  int FExitCode = -1;
};

}  // namespace kx::test
