#include "framework/MultiLog.h"

#include "framework/FrameworkRegistry.h"
#include "framework/StackTrace.h"

namespace kx {

void TMultiLog::AddLogger(IkxLogPtr logger) {
  FLoggers.push_back(std::move(logger));
}

void TMultiLog::MarkBegin() {
  for (auto& logger : FLoggers) logger->MarkBegin();
}

void TMultiLog::MarkEnd() {
  for (auto& logger : FLoggers) logger->MarkEnd();
}

void TMultiLog::SetLogLevel(int32_t level) {
  FLogLevel.store(level);
  for (auto& logger : FLoggers) logger->SetLogLevel(level);
}

void TMultiLog::LogValue(int32_t level, const std::string& name, int32_t value) {
  for (auto& logger : FLoggers) logger->LogValue(level, name, value);
}

void TMultiLog::SendMemoryStatus(int32_t level) {
  for (auto& logger : FLoggers) logger->SendMemoryStatus(level);
}

void TMultiLog::Log(int32_t level, const std::string& message, const std::string& details) {
  for (auto& logger : FLoggers) logger->Log(level, message, details);
}

void TMultiLog::SendEnterMethod(const TLogObject& object, const std::string& methodName) {
  for (auto& logger : FLoggers) logger->SendEnterMethod(object, methodName);
}

IInterfacePtr TMultiLog::EnterMethod(const TLogObject& object, const std::string& methodName) {
  auto autoExit = std::make_shared<TMultiLogMethodAutoExit>();
  IInterfacePtr shared;
  for (auto& logger : FLoggers) {
    shared = logger->EnterMethod(object, methodName);
    if (shared) autoExit->Add(shared);
  }
  return autoExit;
}

void TMultiLog::SendExitMethod(const TLogObject& object, const std::string& methodName) {
  for (auto& logger : FLoggers) logger->SendExitMethod(object, methodName);
}

void TMultiLog::SendException(const std::exception* e, const std::string& where, bool backTrace) {
  const std::string trace = backTrace ? ExceptionBackTraceText(GetDumbTrace()) : std::string();
  for (auto& logger : FLoggers) logger->SendExceptionText(e, where, trace);
}

std::string TMultiLog::GetFileName() {
  std::lock_guard guard(FFileNameLock);
  return FFileName;
}

void TMultiLog::SetFileName(const std::string& fileName) {
  {
    std::lock_guard guard(FFileNameLock);
    FFileName = fileName;
  }
  for (auto& logger : FLoggers) logger->SetFileName(fileName);
}

void TMultiLog::LogStrings(int32_t level, const std::string& name, const TStringList& list) {
  for (auto& logger : FLoggers) logger->LogStrings(level, name, list);
}

void TMultiLog::Idle() {
  for (auto& logger : FLoggers) logger->Idle();
}

void TMultiLog::SendKind(int32_t level, int32_t kind, const std::string& text) {
  for (auto& logger : FLoggers) logger->SendKind(level, kind, text);
}

void TMultiLog::LogBoolean(int32_t level, int32_t kind, const std::string& name, bool value) {
  for (auto& logger : FLoggers) logger->LogBoolean(level, kind, name, value);
}

void TMultiLog::LogFloat(int32_t level, int32_t kind, const std::string& name, long double value) {
  for (auto& logger : FLoggers) logger->LogFloat(level, kind, name, value);
}

void TMultiLog::LogInteger(int32_t level, int32_t kind, const std::string& name, int32_t value) {
  for (auto& logger : FLoggers) logger->LogInteger(level, kind, name, value);
}

void TMultiLog::LogDateTime(int32_t level, int32_t kind, const std::string& name, double value) {
  for (auto& logger : FLoggers) logger->LogDateTime(level, kind, name, value);
}

void TMultiLog::SendExceptionText(const std::exception* e, const std::string& where,
                                  const std::string& backTrace) {
  for (auto& logger : FLoggers) logger->SendExceptionText(e, where, backTrace);
}

void TMultiLog::SendFmt(int32_t level, int32_t kind, const std::string& format,
                        const TLogFormatArgs& args) {
  for (auto& logger : FLoggers) logger->SendFmt(level, kind, format, args);
}

void TMultiLog::SendText(int32_t level, int32_t kind, const std::string& text) {
  for (auto& logger : FLoggers) logger->SendText(level, kind, text);
}

void TMultiLog::SendStackTrace(int32_t level, const std::string& name) {
  for (auto& logger : FLoggers) logger->SendStackTrace(level, name);
}

void TMultiLog::SendXml(int32_t level, const std::string& name, const std::string& xml) {
  for (auto& logger : FLoggers) logger->SendXml(level, name, xml);
}

void TMultiLog::SetDumbTrace(uint8_t value) {
  FDumbTrace.store(value);
  for (auto& logger : FLoggers) logger->SetDumbTrace(value);
}

void TMultiLog::SetExceptionBacktrace(bool value) {
  FExceptionBacktrace.store(value);
  for (auto& logger : FLoggers) logger->SetExceptionBacktrace(value);
}

TMultiLogFramework::TMultiLogFramework() {
  const std::vector<IInterfacePtr> list = RegistrarGetObjectList("IkxLog", "ANY", false);
  if (list.empty()) throw Exception("Nothing to implement logging with");
  for (const IInterfacePtr& item : list) AddLogger(Supports<IkxLog>(item));
}

TAutoExitLogEnterMethod::~TAutoExitLogEnterMethod() {
  try {
    if (FLog) FLog->SendExitMethod(FObject, FMethodName);
  } catch (...) {
    // A destructor must not throw; the exit entry is diagnostics only.
  }
}

void RegisterMultiLog() {
  RegistrarRegisterClass<TMultiLogFramework>("IkxLog", "TMultiLogFramework", "MULTI");
}

}  // namespace kx
