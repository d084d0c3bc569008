#include "framework/FrameworkDebugLogger.h"

#include <mutex>

#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

IkxLogPtr FrameworkLog() {
  return GetFramework()->Log();
}

struct TDebugLoggerInstall {
  std::mutex Lock;
  bool Installed = false;
};

TDebugLoggerInstall& DebugLoggerInstall() {
  static TDebugLoggerInstall install;
  return install;
}

}  // namespace

void TOVFrameworkDebugLogger::AddCheckPoint() {
  if (FPrevious) FPrevious->AddCheckPoint();
}

void TOVFrameworkDebugLogger::AddSeparator() {
  FrameworkLog()->Log(llDebug, "------------------------------------", std::string());
  if (FPrevious) FPrevious->AddSeparator();
}

void TOVFrameworkDebugLogger::EnterMethod(const std::string& name) {
  FrameworkLog()->SendEnterMethod(nullptr, name);
  if (FPrevious) FPrevious->EnterMethod(name);
}

void TOVFrameworkDebugLogger::ExitMethod(const std::string& name) {
  FrameworkLog()->SendExitMethod(nullptr, name);
  if (FPrevious) FPrevious->ExitMethod(name);
}

void TOVFrameworkDebugLogger::ResetCheckPoint() {
  if (FPrevious) FPrevious->ResetCheckPoint();
}

void TOVFrameworkDebugLogger::SendString(const std::string& name, const std::string& value) {
  FrameworkLog()->Log(llDebug, name, value);
  if (FPrevious) FPrevious->SendString(name, value);
}

void TOVFrameworkDebugLogger::SendStringList(const std::string& name, const TStringList& list) {
  FrameworkLog()->LogStrings(llDebug, name, list);
  if (FPrevious) FPrevious->SendStringList(name, list);
}

void TOVFrameworkDebugLogger::SendMsg(const std::string& text) {
  FrameworkLog()->Log(llDebug, text, std::string());
  if (FPrevious) FPrevious->SendMsg(text);
}

void TOVFrameworkDebugLogger::SendInteger(const std::string& name, int32_t value) {
  FrameworkLog()->LogValue(llDebug, name, value);
  if (FPrevious) FPrevious->SendInteger(name, value);
}

void TOVFrameworkDebugLogger::SendBoolean(const std::string& name, bool value) {
  FrameworkLog()->Log(llDebug, name, BoolToStr(value, false));
  if (FPrevious) FPrevious->SendBoolean(name, value);
}

void TOVFrameworkDebugLogger::SendFloat(const std::string& name, long double value) {
  FrameworkLog()->Log(llDebug, name, FloatToStr(static_cast<double>(value)));
  if (FPrevious) FPrevious->SendFloat(name, value);
}

void TOVFrameworkDebugLogger::SendMsgKind(int32_t kind, const std::string& text) {
  FrameworkLog()->SendText(llDebug, kind, text);
  if (FPrevious) FPrevious->SendMsgKind(kind, text);
}

void TOVFrameworkDebugLogger::SendIntegerKind(int32_t kind, const std::string& name,
                                              int32_t value) {
  FrameworkLog()->LogInteger(llDebug, kind, name, value);
  if (FPrevious) FPrevious->SendIntegerKind(kind, name, value);
}

void TOVFrameworkDebugLogger::SendBooleanKind(int32_t kind, const std::string& name, bool value) {
  FrameworkLog()->LogBoolean(llDebug, kind, name, value);
  if (FPrevious) FPrevious->SendBooleanKind(kind, name, value);
}

void TOVFrameworkDebugLogger::SendFloatKind(int32_t kind, const std::string& name,
                                            long double value) {
  FrameworkLog()->LogFloat(llDebug, kind, name, value);
  if (FPrevious) FPrevious->SendFloatKind(kind, name, value);
}

void TOVFrameworkDebugLogger::SendDateTimeKind(int32_t kind, const std::string& name,
                                               double value) {
  FrameworkLog()->SendKind(llDebug, kind, name + " = " + DateTimeToStr(value));
  if (FPrevious) FPrevious->SendDateTimeKind(kind, name, value);
}

void TOVFrameworkDebugLogger::SendExceptionMsg(const std::string& text, const std::exception& e) {
  FrameworkLog()->SendException(&e, text, true);
  if (FPrevious) FPrevious->SendExceptionMsg(text, e);
}

void TOVFrameworkDebugLogger::SendException(const std::exception& e) {
  FrameworkLog()->SendException(&e, std::string(), true);
  if (FPrevious) FPrevious->SendException(e);
}

void TOVFrameworkDebugLogger::SendFmtMsg(const std::string& format, const TLogFormatArgs& args) {
  FrameworkLog()->Log(llDebug, FormatLogText(format, args), std::string());
  if (FPrevious) FPrevious->SendFmtMsg(format, args);
}

void TOVFrameworkDebugLogger::SendFmtMsgKind(int32_t kind, const std::string& format,
                                             const TLogFormatArgs& args) {
  FrameworkLog()->SendFmt(llDebug, kind, format, args);
  if (FPrevious) FPrevious->SendFmtMsgKind(kind, format, args);
}

void TOVFrameworkDebugLogger::SendInfo(const std::string& text) {
  FrameworkLog()->Log(llDebug, text, std::string());
  if (FPrevious) FPrevious->SendInfo(text);
}

void TOVFrameworkDebugLogger::SendKindText(int32_t kind, const std::string& text) {
  FrameworkLog()->SendText(llDebug, kind, text);
  if (FPrevious) FPrevious->SendKindText(kind, text);
}

void TOVFrameworkDebugLogger::SendXml(const std::string& name, const std::string& xml) {
  FrameworkLog()->SendXml(llDebug, name, xml);
  if (FPrevious) FPrevious->SendXml(name, xml);
}

namespace {
IOVLoggerPtr& PreviousDebugLogger() {
  static IOVLoggerPtr previous;
  return previous;
}
}  // namespace

void RegisterFrameworkDebugLogger() {
  TDebugLoggerInstall& install = DebugLoggerInstall();
  std::lock_guard guard(install.Lock);
  if (install.Installed) return;
  IOVLoggerPtr previous = GetOVLogger();
  PreviousDebugLogger() = previous;
  SetOVLogger(std::make_shared<TOVFrameworkDebugLogger>(previous));
  install.Installed = true;
}

void UnregisterFrameworkDebugLogger() {
  TDebugLoggerInstall& install = DebugLoggerInstall();
  std::lock_guard guard(install.Lock);
  if (!install.Installed) return;
  SetOVLogger(PreviousDebugLogger());
  PreviousDebugLogger().reset();
  install.Installed = false;
}

}  // namespace kx
