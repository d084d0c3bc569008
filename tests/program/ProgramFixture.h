// A framework lifetime in a private main folder (the framework tests'
// fixture) with the neighbours the program's parts ask the registrar for and
// that are not built yet: the HL7 registrar's identities and the e-mail
// manager, each recording what it was asked.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "connection/EMailManager.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/ServiceIntf.h"

namespace kx::test {

struct TSentMail {
  std::string Subject;
  std::string Body;
};

class TRecordingEMailManager : public TkxInterfacedObject, public virtual IEMailManager {
 public:
  static std::vector<TSentMail>& Sent() {
    static std::vector<TSentMail> sent;
    return sent;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<TSentMail> Snapshot() {
    std::lock_guard guard(Lock());
    return Sent();
  }
  void SendAdminMessage(const std::string& body, const std::string&, const TStrings*,
                        const std::string& subject) override {
    std::lock_guard guard(Lock());
    Sent().push_back({AdminMessageSubject(subject), body});
  }
};

class TTestHL7Registrar : public TkxInterfacedObject, public virtual IHL7RegistrarView {
 public:
  std::string ApplicationNamespaceID() override { return "KESTRINTRAY"; }
  std::string ServerEntityIdentifier() override { return "LAB-SERVER-7"; }
  void ServerHD(std::string& nameSpaceID, std::string& universalID,
                std::string& universalIDType) override {
    nameSpaceID = "LABNS";
    universalID = "1.2.36.1.2001.1005.77";
    universalIDType = "ISO";
  }
};

class TProgramFixture : public TFrameworkFixture {
 protected:
  void RegisterLibraries() override {
    TFrameworkFixture::RegisterLibraries();
    static std::once_flag once;
    std::call_once(once, [] {
      RegistrarRegister<IEMailManager, TRecordingEMailManager>("ANY");
      RegistrarRegister<IHL7RegistrarView, TTestHL7Registrar>("FULL");
    });
  }
  void SetUp() override {
    TFrameworkFixture::SetUp();
    std::lock_guard guard(TRecordingEMailManager::Lock());
    TRecordingEMailManager::Sent().clear();
  }
  void StartFramework() { StartDefaultFramework(); }
  std::vector<TLogEntry> LogEntries(const std::string& op) {
    std::vector<TLogEntry> found;
    for (const TLogEntry& e : TRecordingLog::Snapshot())
      if (e.Op == op) found.push_back(e);
    return found;
  }
};

}  // namespace kx::test
