// A framework lifetime in a private main folder with the HL7 library and the
// configured identity registered, as start-up registers them. The counters
// and settings the registrar keeps are read back with the sqlite3 program.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "config/HL7ConfiguredIdentity.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7Library.h"
#include "hl7/HL7RegistrarIntf.h"

namespace kx::test {

// The configured-servers manager belongs to the connections subsystem, not
// built yet: this stand-in answers what the test sets.
class TTestServerAccess : public TkxInterfacedObject, public virtual IHL7ServerAccess {
 public:
  static std::atomic<bool>& Access() {
    static std::atomic<bool> access{false};
    return access;
  }
  bool HasServerAccess() override { return Access(); }
  bool DefaultServerUnencrypted() override { return false; }
};

// The login subsystem is not built yet: this stand-in logs in on request and
// answers the user text the test sets.
class TTestUserLogin : public TkxInterfacedObject, public virtual IHL7UserLogin {
 public:
  struct TState {
    std::mutex Lock;
    bool LoggedIn = false;
    int LogIns = 0;
    std::string UserText;
  };
  static TState& State() {
    static TState state;
    return state;
  }
  bool LoggedIn() override {
    std::lock_guard guard(State().Lock);
    return State().LoggedIn;
  }
  void LogIn() override {
    std::lock_guard guard(State().Lock);
    State().LoggedIn = true;
    ++State().LogIns;
  }
  std::string UserText() override {
    std::lock_guard guard(State().Lock);
    return State().UserText;
  }
};

class TRegistrarFixture : public TFrameworkFixture {
 protected:
  void RegisterLibraries() override {
    TFrameworkFixture::RegisterLibraries();
    static std::once_flag once;
    std::call_once(once, [] {
      RegisterHL7();
      RegisterHL7ConfiguredIdentity();
      RegistrarRegister<IHL7ServerAccess, TTestServerAccess>("ANY");
      RegistrarRegister<IHL7UserLogin, TTestUserLogin>("ANY");
    });
  }
  void SetUp() override {
    TFrameworkFixture::SetUp();
    TTestServerAccess::Access() = false;
  }
  void TearDown() override {
    TTestServerAccess::Access() = false;
    TFrameworkFixture::TearDown();
  }
  void Restart() {
    StopDefaultFramework();
    StartDefaultFramework();
  }
  // The stored value of a key of the store (the counter keys live in the
  // same database), as sqlite3 prints it.
  std::string StoredValue(const std::string& section, const std::string& key) {
    std::string value = Sqlite(
        "SELECT k.KeyValue FROM Keys k JOIN Sections s USING (SectionID) "
        "WHERE s.SectionName='" +
        section + "' AND k.KeyName='" + key + "';");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
  }
  void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    IkxStoragePtr storage = GetFramework()->Storage();
    storage->WriteString(section, key, value);
    storage->UpdateFile();
  }
  void WriteCounter(const std::string& key, int32_t value) {
    IkxCounterStoragePtr counters = GetFramework()->Store()->CounterStorage();
    counters->WriteInteger("GENERAL", key, value);
    counters->UpdateFile();
  }
};

}  // namespace kx::test
