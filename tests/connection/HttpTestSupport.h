// Shared by the HTTP listener tests: a user table standing in for the user
// subsystem, and curl's answers taken apart.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/SysUtils.h"
#include "support/Process.h"
#include "users/UserSubsystemIntf.h"

namespace kx::test {

// The user subsystem is not built yet: a table of users with passwords and
// permission bits, whose log-on can be held to keep a request in work.
class TTestUsers : public TkxInterfacedObject, public virtual IUserSubsystemControllerInternal {
 public:
  void AddUser(const std::string& name, const std::string& password, int32_t bits) {
    FUsers[name] = {password, bits};
  }
  bool Logon(const std::string& userName, const std::string& password, const std::string&,
             int32_t& permissionBits) override {
    std::unique_lock lock(FLock);
    ++FEntered;
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return !FHold; });
    const auto user = FUsers.find(userName);
    if (user == FUsers.end() || user->second.first != password) return false;
    permissionBits = user->second.second;
    return true;
  }
  bool FindUser(const std::string& userName, int32_t& permissionBits, TUserType) override {
    const auto user = FUsers.find(userName);
    if (user == FUsers.end()) return false;
    permissionBits = user->second.second;
    return true;
  }
  void Hold(bool hold) {
    std::lock_guard lock(FLock);
    FHold = hold;
    FChanged.notify_all();
  }
  int Entered() {
    std::lock_guard lock(FLock);
    return FEntered;
  }

 private:
  std::map<std::string, std::pair<std::string, int32_t>> FUsers;
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FHold = false;
  int FEntered = 0;
};

struct TAnswer {
  int Status = 0;
  std::map<std::string, std::string> Headers;  // names lower-cased
  std::string Body;
};

// Splits curl -i output into status, headers and body.
inline TAnswer ParseAnswer(const std::string& output) {
  TAnswer answer;
  const size_t end = output.find("\r\n\r\n");
  const std::string head = output.substr(0, end);
  answer.Body = end == std::string::npos ? std::string() : output.substr(end + 4);
  size_t at = 0;
  bool first = true;
  while (at < head.size()) {
    size_t eol = head.find("\r\n", at);
    if (eol == std::string::npos) eol = head.size();
    const std::string line = head.substr(at, eol - at);
    at = eol + 2;
    if (first) {
      answer.Status = std::stoi(line.substr(9, 3));
      first = false;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
      answer.Headers[LowerCase(line.substr(0, colon))] = Trim(line.substr(colon + 1));
  }
  return answer;
}

// curl -i with the arguments; the answer taken apart.
inline TAnswer CurlAnswer(std::vector<std::string> args) {
  std::vector<std::string> all = {"curl", "-s", "-i", "--max-time", "30", "-H", "Expect:"};
  all.insert(all.end(), args.begin(), args.end());
  const TProcessResult result = RunProcess(all, {.TimeoutMs = 40000});
  if (result.ExitCode != 0) return {};
  return ParseAnswer(result.Output);
}

}  // namespace kx::test
