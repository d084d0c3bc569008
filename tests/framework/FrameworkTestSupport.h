// Shared fixture of the framework tests: each test runs one framework lifetime
// (register, start, stop) in a private main folder of its own, so several
// lifetimes run one after the other in one test binary.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigObjects.h"
#include "core/threading/GlobalThreadPool.h"
#include "core/object/InterfacedObject.h"
#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/Framework.h"
#include "framework/FrameworkRegistry.h"
#include "framework/LogIntf.h"
#include "framework/MultiLog.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/RegistrarState.h"
#include "support/TempFolder.h"

namespace kx::test {

// One recorded log call.
struct TLogEntry {
  std::string Op;
  int32_t Level = 0;
  std::string Text;
  std::string Details;
};

// A log back end that records every call in a process-wide list (the
// registrar creates it, so the list cannot be a member of the test).
class TRecordingLog : public TkxInterfacedObject, public virtual IkxLog {
 public:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<TLogEntry>& Entries() {
    static std::vector<TLogEntry> entries;
    return entries;
  }
  static void Clear() {
    std::lock_guard guard(Lock());
    Entries().clear();
  }
  static std::vector<TLogEntry> Snapshot() {
    std::lock_guard guard(Lock());
    return Entries();
  }
  void Add(std::string op, int32_t level, std::string text, std::string details = {}) {
    std::lock_guard guard(Lock());
    Entries().push_back({std::move(op), level, std::move(text), std::move(details)});
  }

  void MarkBegin() override { Add("MarkBegin", 0, ""); }
  void MarkEnd() override { Add("MarkEnd", 0, ""); }
  int32_t GetLogLevel() override { return FLevel; }
  void SetLogLevel(int32_t level) override {
    FLevel = level > 3 ? 3 : level;  // a back end that clamps its own level
    Add("SetLogLevel", level, "");
  }
  void LogValue(int32_t level, const std::string& name, int32_t value) override {
    Add("LogValue", level, name, std::to_string(value));
  }
  void SendMemoryStatus(int32_t level) override { Add("SendMemoryStatus", level, ""); }
  void Log(int32_t level, const std::string& message, const std::string& details) override {
    Add("Log", level, message, details);
  }
  void SendEnterMethod(const TLogObject& object, const std::string& name) override {
    Add("SendEnterMethod", 4, object.ClassName() + "." + name);
  }
  IInterfacePtr EnterMethod(const TLogObject& object, const std::string& name) override;
  void SendExitMethod(const TLogObject& object, const std::string& name) override {
    Add("SendExitMethod", 4, object.ClassName() + "." + name);
  }
  void SendException(const std::exception* e, const std::string& where, bool backTrace) override {
    Add("SendException", 0, where, e ? e->what() : "");
  }
  std::string GetFileName() override { return ""; }
  uint8_t GetDumbTrace() override { return 0; }
  bool GetExceptionBacktrace() override { return false; }
  void SetFileName(const std::string& fileName) override { Add("SetFileName", 0, fileName); }
  void LogStrings(int32_t level, const std::string& name, const TStringList& list) override {
    Add("LogStrings", level, name, list.Text());
  }
  void Idle() override {}
  void SendKind(int32_t level, int32_t kind, const std::string& text) override {
    Add("SendKind", level, text, std::to_string(kind));
  }
  void LogBoolean(int32_t level, int32_t kind, const std::string& name, bool value) override {
    Add("LogBoolean", level, name, value ? "True" : "False");
  }
  void LogFloat(int32_t level, int32_t, const std::string& name, long double) override {
    Add("LogFloat", level, name);
  }
  void LogInteger(int32_t level, int32_t, const std::string& name, int32_t value) override {
    Add("LogInteger", level, name, std::to_string(value));
  }
  void LogDateTime(int32_t level, int32_t, const std::string& name, double) override {
    Add("LogDateTime", level, name);
  }
  void SendExceptionText(const std::exception* e, const std::string& where,
                         const std::string& backTrace) override {
    Add("SendExceptionText", 0, where + "|" + (e ? std::string(e->what()) : std::string()),
        backTrace);
  }
  void SendFmt(int32_t level, int32_t, const std::string& format,
               const TLogFormatArgs& args) override {
    Add("SendFmt", level, FormatLogText(format, args));
  }
  void SendText(int32_t level, int32_t kind, const std::string& text) override {
    Add("SendText", level, text, std::to_string(kind));
  }
  void SendStackTrace(int32_t level, const std::string& name) override {
    Add("SendStackTrace", level, name);
  }
  void SendXml(int32_t level, const std::string& name, const std::string& xml) override {
    Add("SendXml", level, name, xml);
  }
  void SetDumbTrace(uint8_t) override {}
  void SetExceptionBacktrace(bool) override {}

 private:
  int32_t FLevel = 0;
};

inline IInterfacePtr TRecordingLog::EnterMethod(const TLogObject& object, const std::string& name) {
  SendEnterMethod(object, name);
  return std::make_shared<TAutoExitLogEnterMethod>(object, name, SharedThis<IkxLog>());
}

inline void RegisterTestLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterFrameworkCore();
    RegisterSQLiteStores();
    RegisterServerShell();
    RegistrarRegister<IkxLog, TRecordingLog>("ANY");
  });
}

// A private main folder and a command line that points the framework at it
// ("target=<folder>/kestrin.ini"); the framework registrations start empty.
class TFrameworkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetArguments({});
    RegisterLibraries();
    // What the test registers goes again after TearDown has stopped the
    // framework; the libraries registered once per process stay.
    FRestoreRegistrar.emplace();
    FinalizeFrameworkReg();
    TRecordingLog::Clear();
  }
  void TearDown() override {
    if (DefaultFrameworkRunning()) StopDefaultFramework();
    // The global pool belongs to one framework lifetime: the next test gets
    // its own, made from its own settings.
    RestartThreadPoolLife();
    FinalizeFrameworkReg();
    const char* argv[] = {"kx_framework_tests"};
    SetCommandLine(1, argv);
  }
  // Registers what every test of the fixture needs, once per process (a
  // fixture that needs more overrides it and calls its base first).
  virtual void RegisterLibraries() { RegisterTestLibraries(); }
  // The program's arguments: the target switch first, then the extra ones.
  void SetArguments(const std::vector<std::string>& extra) {
    FArguments = {ProgramFileName(), "target=" + FFolder + "kestrin.ini"};
    for (const auto& e : extra) FArguments.push_back(e);
    std::vector<const char*> argv;
    for (const auto& a : FArguments) argv.push_back(a.c_str());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
  }
  // What the sqlite3 program answers (standard output and error) to the SQL on
  // the framework's store.
  std::string Sqlite(const std::string& sql) {
    return RunProcess({"sqlite3", "-batch", "-noheader", FFolder + "kestrin.db3", sql},
                      {.MergeErrors = true})
        .Output;
  }
  void WriteText(const std::string& name, const std::string& text) {
    WriteFileBytes(FFolder + name, text);
  }

  std::optional<TScopedRegistrarState> FRestoreRegistrar;  // first member: goes last
  TTempFolder FTemp;
  const std::string FFolder = FTemp.Path();  // ends in a slash
  std::vector<std::string> FArguments;
};

}  // namespace kx::test
