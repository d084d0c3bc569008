// The error handlers of message processing: problems met while one message is
// processed are collected with a kind, and the caller decides afterwards from
// the summary whether the message failed. TServerError is the server's handler;
// it empties itself whenever "BEGINTRANSACTION" is fired on the signal server it
// is connected to.
//
// Thread safety: a handler serves the one thread that processes a message (the
// "BEGINTRANSACTION" signal arrives on the thread that fires it, which is that
// same thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "core/threading/SignalServer.h"
#include "platform/StringList.h"

namespace kx {

// Error kinds (the top bit is ignored): 0 Normal, 1 Warning, 2 Validation,
// 3 Critical, 4 System, any other Other.
enum TErrorKind : uint8_t {
  ekNormal = 0,
  ekWarning = 1,
  ekValidation = 2,
  ekCritical = 3,
  ekSystem = 4
};

class IdbErrorHandler : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E9BAEB61-8BD2-11D2-8F2C-444553540000}");
  virtual void AddError(const std::string& msg, uint8_t kind) = 0;
  // The implementing object.
  virtual TObject* ErrorObject() = 0;
  // The display object of the user-interface handler; none on the server.
  virtual TObject* DisplayObject() = 0;
  // 1: no error; 0: errors and no warnings; 2: errors and warnings.
  virtual int32_t ErrorState() = 0;
  // Dialog and activity settings of the user-interface handler; the server's
  // handlers answer 0 and ignore the settings.
  virtual int32_t DialogFlag() = 0;
  virtual int32_t ActivityFlag() = 0;
  virtual void SetDialogFlag(int32_t value) = 0;
  virtual void SetActivityFlag(int32_t value) = 0;
  virtual void SetHL7Section(const std::string& value) = 0;
  virtual TStringList& Messages() = 0;
  virtual std::string GetHL7Section() = 0;
};
using IdbErrorHandlerPtr = std::shared_ptr<IdbErrorHandler>;

// The name of an error kind ("Normal", "Warning", ..., "Other").
std::string ErrorKindName(uint8_t kind);

class TServerError : public TInterfacedComponent, public IdbErrorHandler {
 public:
  TServerError();
  ~TServerError() override;

  // Appends "<HL7Section>: <msg> (<kind name>)" with its kind and logs it at level 2.
  void AddError(const std::string& msg, uint8_t kind) override;
  TObject* ErrorObject() override { return this; }
  TObject* DisplayObject() override { return nullptr; }
  int32_t ErrorState() override;
  int32_t DialogFlag() override { return 0; }
  int32_t ActivityFlag() override { return 0; }
  void SetDialogFlag(int32_t) override {}
  void SetActivityFlag(int32_t) override {}
  void SetHL7Section(const std::string& value) override { FHL7Section = value; }
  TStringList& Messages() override { return FMessages; }
  std::string GetHL7Section() override { return FHL7Section; }

  // ErrorState is 1.
  bool ErrorFree() { return ErrorState() == 1; }
  // Connects the handler to the signal server of the processing context that
  // holds it: every "BEGINTRANSACTION" fired there empties Messages. nullptr
  // disconnects.
  void SetSignalServer(const ISignalServerPtr& server);

 private:
  TStringList FMessages;  // each line carries its kind (uint8_t)
  std::string FHL7Section;
  std::unique_ptr<TSigClient> FSigClient;
};

// Holds an error handler.
class TkxErrorBase : public TObject {
 public:
  // Assertion "No errorhandler created in TkxErrorBase" when there is none.
  IdbErrorHandlerPtr ErrorHandler() const;

 protected:
  IdbErrorHandlerPtr FErrorHandler;
};

// The error base of the server: a TServerError.
class TkxServerError : public TkxErrorBase {
 public:
  TkxServerError();
  std::string HL7Section() const { return FServerError->GetHL7Section(); }
  void SetHL7Section(const std::string& value) { FServerError->SetHL7Section(value); }
  TServerError& ServerError() { return *FServerError; }
  void SetSignalServer(const ISignalServerPtr& server) { FServerError->SetSignalServer(server); }

 private:
  std::shared_ptr<TServerError> FServerError;
};

// The error handler that only logs, for callers given no handler.
class TNullErrorhandler : public TkxInterfacedObject, public IdbErrorHandler {
 public:
  // Logs "Null Error handler Message is:" with msg at level 2; records nothing.
  void AddError(const std::string& msg, uint8_t kind) override;
  TObject* ErrorObject() override { return this; }
  TObject* DisplayObject() override { return nullptr; }
  int32_t ErrorState() override { return 1; }
  int32_t DialogFlag() override { return 0; }
  int32_t ActivityFlag() override { return 0; }
  void SetDialogFlag(int32_t) override {}
  void SetActivityFlag(int32_t) override {}
  void SetHL7Section(const std::string&) override {}
  TStringList& Messages() override { return FMessages; }
  std::string GetHL7Section() override { return {}; }

 private:
  TStringList FMessages;  // stays empty
};

// The process-wide null error handler, created on first use (again after a drop).
IdbErrorHandlerPtr GetNullErrorHandler();
// The shutdown procedure "kxNullObj": drops the null error handler.
void DropNullErrorHandler();

}  // namespace kx
