// The debug logger of low-level code that must not depend on the framework.
// One process-wide current logger, a do-nothing stub until a real one is put in
// front of it (RegisterFrameworkDebugLogger, framework/FrameworkDebugLogger.h).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "framework/LogIntf.h"
#include "platform/Interface.h"

namespace kx {

class TStringList;

class IOVLogger : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6FC041DE-0D1F-4A52-9890-73D4D94595D9}");
  virtual void AddCheckPoint() = 0;
  virtual void AddSeparator() = 0;
  virtual void EnterMethod(const std::string& name) = 0;
  virtual void ExitMethod(const std::string& name) = 0;
  virtual void ResetCheckPoint() = 0;
  virtual void SendString(const std::string& name, const std::string& value) = 0;
  virtual void SendStringList(const std::string& name, const TStringList& list) = 0;
  virtual void SendMsg(const std::string& text) = 0;
  virtual void SendInteger(const std::string& name, int32_t value) = 0;
  virtual void SendBoolean(const std::string& name, bool value) = 0;
  virtual void SendFloat(const std::string& name, long double value) = 0;
  virtual void SendMsgKind(int32_t kind, const std::string& text) = 0;
  virtual void SendIntegerKind(int32_t kind, const std::string& name, int32_t value) = 0;
  virtual void SendBooleanKind(int32_t kind, const std::string& name, bool value) = 0;
  virtual void SendFloatKind(int32_t kind, const std::string& name, long double value) = 0;
  // value: TDateTime (days since 1899-12-30).
  virtual void SendDateTimeKind(int32_t kind, const std::string& name, double value) = 0;
  virtual void SendExceptionMsg(const std::string& text, const std::exception& e) = 0;
  virtual void SendException(const std::exception& e) = 0;
  virtual void SendFmtMsg(const std::string& format, const TLogFormatArgs& args) = 0;
  virtual void SendFmtMsgKind(int32_t kind, const std::string& format,
                              const TLogFormatArgs& args) = 0;
  virtual void SendInfo(const std::string& text) = 0;
  virtual void SendKindText(int32_t kind, const std::string& text) = 0;
  virtual void SendXml(const std::string& name, const std::string& xml) = 0;
};
using IOVLoggerPtr = std::shared_ptr<IOVLogger>;

// Every operation does nothing.
class TOVLoggerStub : public IOVLogger {
 public:
  void AddCheckPoint() override {}
  void AddSeparator() override {}
  void EnterMethod(const std::string&) override {}
  void ExitMethod(const std::string&) override {}
  void ResetCheckPoint() override {}
  void SendString(const std::string&, const std::string&) override {}
  void SendStringList(const std::string&, const TStringList&) override {}
  void SendMsg(const std::string&) override {}
  void SendInteger(const std::string&, int32_t) override {}
  void SendBoolean(const std::string&, bool) override {}
  void SendFloat(const std::string&, long double) override {}
  void SendMsgKind(int32_t, const std::string&) override {}
  void SendIntegerKind(int32_t, const std::string&, int32_t) override {}
  void SendBooleanKind(int32_t, const std::string&, bool) override {}
  void SendFloatKind(int32_t, const std::string&, long double) override {}
  void SendDateTimeKind(int32_t, const std::string&, double) override {}
  void SendExceptionMsg(const std::string&, const std::exception&) override {}
  void SendException(const std::exception&) override {}
  void SendFmtMsg(const std::string&, const TLogFormatArgs&) override {}
  void SendFmtMsgKind(int32_t, const std::string&, const TLogFormatArgs&) override {}
  void SendInfo(const std::string&) override {}
  void SendKindText(int32_t, const std::string&) override {}
  void SendXml(const std::string&, const std::string&) override {}
};

// The current logger; never empty. Thread safe.
IOVLoggerPtr GetOVLogger();
// Makes newLogger current (a fresh stub when it is empty) and returns the one
// that was current. Thread safe.
IOVLoggerPtr SetOVLogger(IOVLoggerPtr newLogger);

// A timer that, when its last reference goes, sends
// "<name> took <seconds with six decimals> secs" to the current logger.
IInterfacePtr OVLoggerSectionTimer(const std::string& name);

}  // namespace kx
