// The framework debug logger: the debug logger (IOVLogger) of low-level code
// written into the framework log at level 4, then passed on to the logger that
// was installed before it.
#pragma once

#include "framework/OVLoggerIntf.h"

namespace kx {

class TOVFrameworkDebugLogger : public IOVLogger {
 public:
  explicit TOVFrameworkDebugLogger(IOVLoggerPtr previous) : FPrevious(std::move(previous)) {}

  void AddCheckPoint() override;
  void AddSeparator() override;
  void EnterMethod(const std::string& name) override;
  void ExitMethod(const std::string& name) override;
  void ResetCheckPoint() override;
  void SendString(const std::string& name, const std::string& value) override;
  void SendStringList(const std::string& name, const TStringList& list) override;
  void SendMsg(const std::string& text) override;
  void SendInteger(const std::string& name, int32_t value) override;
  void SendBoolean(const std::string& name, bool value) override;
  void SendFloat(const std::string& name, long double value) override;
  void SendMsgKind(int32_t kind, const std::string& text) override;
  void SendIntegerKind(int32_t kind, const std::string& name, int32_t value) override;
  void SendBooleanKind(int32_t kind, const std::string& name, bool value) override;
  void SendFloatKind(int32_t kind, const std::string& name, long double value) override;
  void SendDateTimeKind(int32_t kind, const std::string& name, double value) override;
  void SendExceptionMsg(const std::string& text, const std::exception& e) override;
  void SendException(const std::exception& e) override;
  void SendFmtMsg(const std::string& format, const TLogFormatArgs& args) override;
  void SendFmtMsgKind(int32_t kind, const std::string& format, const TLogFormatArgs& args) override;
  void SendInfo(const std::string& text) override;
  void SendKindText(int32_t kind, const std::string& text) override;
  void SendXml(const std::string& name, const std::string& xml) override;

 private:
  IOVLoggerPtr FPrevious;
};

// Puts a framework debug logger in front of the current one (start of the
// program); Unregister puts the previous one back (end of the program).
void RegisterFrameworkDebugLogger();
void UnregisterFrameworkDebugLogger();

}  // namespace kx
