// Helpers of the concurrency tests: a recording stand-in for the framework
// services the core library logs to (installed for the scope of a test), and
// the time the tests wait for other threads.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/CoreServices.h"
#include "platform/Exception.h"

namespace kx::testing {

struct TLoggedEntry {
  std::string Kind;  // "Log", "LogValue", "Exception", "Status"
  int32_t Level = 0;
  std::string Message;
  std::string Details;  // details, value, exception message or place
  std::string ExceptionClass;
};

// Records what the core library reports; settings live in a map. Thread safe.
class TRecordingCoreServices : public ICoreServices {
 public:
  void Log(int32_t level, const std::string& message, const std::string& details) override {
    Add({"Log", level, message, details, {}});
  }
  void LogValue(int32_t level, const std::string& name, int32_t value) override {
    Add({"LogValue", level, name, std::to_string(value), {}});
  }
  void SendException(const std::exception& e, const std::string& where, bool) override {
    Add({"Exception", 0, where, ExceptionMessage(e), ExceptionClassName(e)});
  }
  void StatusText(const std::string& text, bool) override { Add({"Status", 0, text, {}, {}}); }
  void LockSettings() override {}
  void UnlockSettings() override {}
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) override {
    std::lock_guard guard(FLock);
    auto it = FSettings.find(section + "/" + key);
    return it == FSettings.end() ? defaultValue : it->second;
  }
  void EnsureStoreInteger(const std::string& section, const std::string& key,
                          int32_t defaultValue) override {
    std::lock_guard guard(FLock);
    FSettings.emplace(section + "/" + key, defaultValue);
  }
  std::shared_ptr<IFramework> DefaultFramework() override { return nullptr; }

  void SetSetting(const std::string& section, const std::string& key, int32_t value) {
    std::lock_guard guard(FLock);
    FSettings[section + "/" + key] = value;
  }
  bool HasSetting(const std::string& section, const std::string& key, int32_t& value) {
    std::lock_guard guard(FLock);
    auto it = FSettings.find(section + "/" + key);
    if (it == FSettings.end()) return false;
    value = it->second;
    return true;
  }
  std::vector<TLoggedEntry> Entries() {
    std::lock_guard guard(FLock);
    return FEntries;
  }
  std::vector<TLoggedEntry> EntriesOf(const std::string& kind) {
    std::vector<TLoggedEntry> result;
    for (auto& entry : Entries())
      if (entry.Kind == kind) result.push_back(entry);
    return result;
  }

 private:
  void Add(TLoggedEntry entry) {
    std::lock_guard guard(FLock);
    FEntries.push_back(std::move(entry));
  }
  std::mutex FLock;
  std::vector<TLoggedEntry> FEntries;
  std::map<std::string, int32_t> FSettings;
};

// Installs a recorder for the scope.
class TScopedRecorder {
 public:
  TScopedRecorder() : FRecorder(std::make_shared<TRecordingCoreServices>()) {
    InstallCoreServices(FRecorder);
  }
  ~TScopedRecorder() { InstallCoreServices(nullptr); }
  TRecordingCoreServices* operator->() { return FRecorder.get(); }
  TRecordingCoreServices& operator*() { return *FRecorder; }

 private:
  std::shared_ptr<TRecordingCoreServices> FRecorder;
};

// How long the concurrency tests wait (test::WaitUntil) for another thread.
inline constexpr int kWaitMs = 10000;

}  // namespace kx::testing
