// The framework's log: one object that forwards every call to all log back
// ends registered under "ANY" (TMultiLogFramework, registered as "MULTI").
//
// Thread safety: the loggers array is written only while the fan-out is built
// and read by all threads afterwards; each back end is thread safe itself. The
// options are thread safe (TLogOption).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/LogBase.h"
#include "framework/LogIntf.h"

namespace kx {

class TMultiLog : public TkxInterfacedObject, public TkxLogBase {
 public:
  // Appends a logger (no check for duplicates or empty references).
  void AddLogger(IkxLogPtr logger);

  // Each entry goes to every logger; each option is kept and set on every
  // logger.
#define KX_LOG_SEND(Name, Parameters, Arguments) void Name Parameters override;
#define KX_LOG_OPTION(Type, Name, Default) void Set##Name(TLogOptionParam<Type> value) override;
#include "framework/LogMethods.def"

  // One exit object that releases each logger's exit object.
  IInterfacePtr EnterMethod(const TLogObject& object, const std::string& methodName) override;
  // Takes the call stack once (when asked) and hands the exception with it to
  // every logger through SendExceptionText.
  void SendException(const std::exception* e, const std::string& where, bool backTrace) override;

 protected:
  std::vector<IkxLogPtr> FLoggers;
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
