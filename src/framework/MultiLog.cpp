#include "framework/MultiLog.h"

#include "framework/FrameworkRegistry.h"
#include "framework/StackTrace.h"

namespace kx {

void TMultiLog::AddLogger(IkxLogPtr logger) {
  FLoggers.push_back(std::move(logger));
}

#define KX_LOG_SEND(Name, Parameters, Arguments)          \
  void TMultiLog::Name Parameters {                       \
    for (auto& logger : FLoggers) logger->Name Arguments; \
  }
#define KX_LOG_OPTION(Type, Name, Default)                  \
  void TMultiLog::Set##Name(TLogOptionParam<Type> value) {  \
    TkxLogBase::Set##Name(value);                           \
    for (auto& logger : FLoggers) logger->Set##Name(value); \
  }
#include "framework/LogMethods.def"

IInterfacePtr TMultiLog::EnterMethod(const TLogObject& object, const std::string& methodName) {
  auto autoExit = std::make_shared<TMultiLogMethodAutoExit>();
  IInterfacePtr shared;
  for (auto& logger : FLoggers) {
    shared = logger->EnterMethod(object, methodName);
    if (shared) autoExit->Add(shared);
  }
  return autoExit;
}

void TMultiLog::SendException(const std::exception* e, const std::string& where, bool backTrace) {
  const std::string trace = backTrace ? ExceptionBackTraceText(GetDumbTrace()) : std::string();
  for (auto& logger : FLoggers) logger->SendExceptionText(e, where, trace);
}

TMultiLogFramework::TMultiLogFramework() {
  std::vector<IkxLogPtr> list = RegistrarGetList<IkxLog>("ANY", false);
  if (list.empty()) throw Exception("Nothing to implement logging with");
  for (IkxLogPtr& item : list) AddLogger(std::move(item));
}

TAutoExitLogEnterMethod::~TAutoExitLogEnterMethod() {
  try {
    if (FLog) FLog->SendExitMethod(FObject, FMethodName);
  } catch (...) {
    // A destructor must not throw; the exit entry is diagnostics only.
  }
}

void RegisterMultiLog() {
  RegistrarRegister<IkxLog, TMultiLogFramework>("MULTI");
}

}  // namespace kx
