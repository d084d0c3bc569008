// Helpers of the program tests: the built program run as a child process with
// its own environment, its output captured in files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Process.h"
#include "support/Wait.h"

namespace kx::test {

// The program running as a child, its standard output and error in
// "<folder><name>.out" and "<folder><name>.err". Systemd's markers of a
// service never reach it from the test's own environment.
class TProgramRun : public TChildProcess {
 public:
  TProgramRun(const std::string& folder, const std::string& name,
              const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment = {},
              const std::string& program = KX_KESTRINTRAY)
      : TChildProcess(program, arguments, folder + name + ".out", folder + name + ".err",
                      environment, {"INVOCATION_ID", "NOTIFY_SOCKET"}),
        FOut(folder + name + ".out"),
        FErr(folder + name + ".err") {}

  std::string Out() const { return ReadFileBytes(FOut); }
  std::string Err() const { return ReadFileBytes(FErr); }

 private:
  std::string FOut;
  std::string FErr;
};

}  // namespace kx::test
