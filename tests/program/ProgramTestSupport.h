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
// Writes the upgrade manifest "<program>.manifest" for the program file as it
// is now (its SHA-256 computed by the openssl command line).
inline void WriteUpgradeManifest(const std::string& program, const std::string& version,
                                 const std::string& product = "kestrintray",
                                 const std::string& notAfter = "2099-12-31") {
  const std::string digest = CheckedOutput({"openssl", "dgst", "-sha256", "-r", program});
  WriteStringToFileAtomic(program + ".manifest", "product=" + product + "\nversion=" + version +
                                                     "\nsha256=" + digest.substr(0, 64) +
                                                     "\nnot-after=" + notAfter + "\n");
}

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
