// The framework's log: one object that forwards every call to all log back
// ends registered under "ANY" (TMultiLogFramework, registered as "MULTI").
//
// Thread safety: the loggers array is written only while the fan-out is built
// and read by all threads afterwards; each back end is thread safe itself. The
// option values are atomics.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/LogIntf.h"

namespace kx {

class TMultiLog : public TkxInterfacedObject, public virtual IkxLog {
 public:
  // Appends a logger (no check for duplicates or empty references).
  void AddLogger(IkxLogPtr logger);

  void MarkBegin() override;
  void MarkEnd() override;
  int32_t GetLogLevel() override { return FLogLevel.load(); }
  void SetLogLevel(int32_t level) override;
  void LogValue(int32_t level, const std::string& name, int32_t value) override;
  void SendMemoryStatus(int32_t level) override;
  void Log(int32_t level, const std::string& message, const std::string& details) override;
  void SendEnterMethod(const TLogObject& object, const std::string& methodName) override;
  IInterfacePtr EnterMethod(const TLogObject& object, const std::string& methodName) override;
  void SendExitMethod(const TLogObject& object, const std::string& methodName) override;
  // Takes the call stack once (when asked) and hands the exception with it to
  // every logger through SendExceptionText.
  void SendException(const std::exception* e, const std::string& where, bool backTrace) override;
  std::string GetFileName() override;
  uint8_t GetDumbTrace() override { return FDumbTrace.load(); }
  bool GetExceptionBacktrace() override { return FExceptionBacktrace.load(); }
  void SetFileName(const std::string& fileName) override;
  void LogStrings(int32_t level, const std::string& name, const TStringList& list) override;
  void Idle() override;
  void SendKind(int32_t level, int32_t kind, const std::string& text) override;
  void LogBoolean(int32_t level, int32_t kind, const std::string& name, bool value) override;
  void LogFloat(int32_t level, int32_t kind, const std::string& name, long double value) override;
  void LogInteger(int32_t level, int32_t kind, const std::string& name, int32_t value) override;
  void LogDateTime(int32_t level, int32_t kind, const std::string& name, double value) override;
  void SendExceptionText(const std::exception* e, const std::string& where,
                         const std::string& backTrace) override;
  void SendFmt(int32_t level, int32_t kind, const std::string& format,
               const TLogFormatArgs& args) override;
  void SendText(int32_t level, int32_t kind, const std::string& text) override;
  void SendStackTrace(int32_t level, const std::string& name) override;
  void SendXml(int32_t level, const std::string& name, const std::string& xml) override;
  void SetDumbTrace(uint8_t value) override;
  void SetExceptionBacktrace(bool value) override;

 protected:
  std::vector<IkxLogPtr> FLoggers;

 private:
  mutable std::mutex FFileNameLock;
  std::string FFileName;
  std::atomic<uint8_t> FDumbTrace{0};
  std::atomic<int32_t> FLogLevel{0};
  std::atomic<bool> FExceptionBacktrace{false};
};

// Filled at construction with every "IkxLog" registered under "ANY"; raises
// "Nothing to implement logging with" when there is none.
class TMultiLogFramework : public TMultiLog {
 public:
  TMultiLogFramework();
};

// The exit entries of one EnterMethod through the fan-out: releasing it
// releases each back end's exit object.
class TMultiLogMethodAutoExit : public IInterface {
 public:
  void Add(IInterfacePtr exitObject) { FExits.push_back(std::move(exitObject)); }
  size_t Count() const { return FExits.size(); }

 private:
  std::vector<IInterfacePtr> FExits;
};

// Writes SendExitMethod(object, name) on its log when its last reference goes.
// The back ends return one from EnterMethod.
class TAutoExitLogEnterMethod : public IInterface {
 public:
  TAutoExitLogEnterMethod(TLogObject object, std::string methodName, IkxLogPtr log)
      : FObject(std::move(object)), FMethodName(std::move(methodName)), FLog(std::move(log)) {}
  ~TAutoExitLogEnterMethod() override;

 private:
  TLogObject FObject;
  std::string FMethodName;
  IkxLogPtr FLog;
};

// Registers TMultiLogFramework as "IkxLog" under "MULTI".
void RegisterMultiLog();

}  // namespace kx
