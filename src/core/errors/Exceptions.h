// The exception classes of the whole system and their metaclasses.
//
// Class names are spelled exactly as declared (irregular capitals included):
// they travel in error text records between servers and are mapped back to
// classes by name (core/errors/ExceptionFactory.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class TExceptionClass;

// Where an error arose (EHL7Exception::Location).
enum : uint8_t {
  elClientApplication = 0,
  elApplicationServer = 1,
  elDatabaseLayer = 2,
  elUnknown = 3,
};

// Aborts an operation silently, like EAbort, after a failed validation.
class EValidationError : public EAbort {
  using EAbort::EAbort;
};

// Base of the system's HL7 exceptions: the message plus where and by whom it
// was raised and by which program version.
class EHL7Exception : public Exception {
 public:
  using Exception::Exception;

  int32_t ErrorCode() const { return FErrorCode; }
  void SetErrorCode(int32_t value) { FErrorCode = value; }
  uint8_t Location() const { return FLocation; }
  void SetLocation(uint8_t value) { FLocation = value; }
  // The class name of a platform exception converted into EDelphiError.
  const std::string& NativeClassName() const { return FNativeClassName; }
  void SetNativeClassName(std::string value) { FNativeClassName = std::move(value); }
  // The class name of the raising object ("Unknown" when there was none).
  const std::string& RaisedBy() const { return FRaisedBy; }
  void SetRaisedBy(std::string value) { FRaisedBy = std::move(value); }
  const std::string& Version() const { return FVersion; }
  void SetVersion(std::string value) { FVersion = std::move(value); }
  const std::string& InstanceID() const { return FInstanceID; }
  void SetInstanceID(std::string value) { FInstanceID = std::move(value); }

  // The metaclass that constructed this object, when a metaclass did
  // (TExceptionClass::Construct); RaiseObject uses it to raise the object as
  // its own class.
  const TExceptionClass* MetaClass() const { return FMetaClass; }
  void SetMetaClass(const TExceptionClass* value) { FMetaClass = value; }

 private:
  int32_t FErrorCode = 0;
  uint8_t FLocation = elClientApplication;
  std::string FNativeClassName;
  std::string FRaisedBy;
  std::string FVersion;
  std::string FInstanceID;
  const TExceptionClass* FMetaClass = nullptr;
};

class EHL7Overloaded : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7ServerNotAccessible : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7ValidationError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7UnknownMessage : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7UnknownMethod : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7FailedMethod : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7ParameterError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7SocketError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7ConfigError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7NotImplemented : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7AppServerVersionError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
// A platform exception carried as an HL7 exception; NativeClassName keeps
// the original class name.
class EDelphiError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7BadExceptionClass : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7DatabaseUnavailable : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7ImmutableViolationAttempt : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EZI7RodizedException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EADLNotAvailableError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7MethodNotImplemented : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7AuthenticationError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};

class EHL7AccessException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7RelayAccessException : public EHL7AccessException {
  using EHL7AccessException::EHL7AccessException;
};

class EHL7PoolError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7PoolOverflow : public EHL7PoolError {
  using EHL7PoolError::EHL7PoolError;
};
class EHL7PoolOverflowWaitTimeout : public EHL7PoolOverflow {
  using EHL7PoolOverflow::EHL7PoolOverflow;
};
class EHL7PoolOverflowWaitFailed : public EHL7PoolOverflow {
  using EHL7PoolOverflow::EHL7PoolOverflow;
};
class EHL7PoolUnableToLockConnectionShuttingDown : public EHL7PoolError {
  using EHL7PoolError::EHL7PoolError;
};
class EHL7PoolShutdownError : public EHL7PoolError {
  using EHL7PoolError::EHL7PoolError;
};
class EHL7PoolShutdownErorrConnectionInUse : public EHL7PoolShutdownError {
  using EHL7PoolShutdownError::EHL7PoolShutdownError;
};
class EHL7NetworkError : public EHL7PoolError {
  using EHL7PoolError::EHL7PoolError;
};

class EHL7DateTimeException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7DateTimeConversion : public EHL7DateTimeException {
  using EHL7DateTimeException::EHL7DateTimeException;
};
class EHL7DateTimeTimeZoneInvalid : public EHL7DateTimeException {
  using EHL7DateTimeException::EHL7DateTimeException;
};
class EHL7DateTimeTimeZoneMissing : public EHL7DateTimeTimeZoneInvalid {
  using EHL7DateTimeTimeZoneInvalid::EHL7DateTimeTimeZoneInvalid;
};

class EHL7ParserException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7ParserTooFewSegmentsException : public EHL7ParserException {
  using EHL7ParserException::EHL7ParserException;
};
class EHL7ParserNoMSHFHSException : public EHL7ParserException {
  using EHL7ParserException::EHL7ParserException;
};
class EHL7ParserFieldSeparatorNotFoundException : public EHL7ParserException {
  using EHL7ParserException::EHL7ParserException;
};
class EHl7ParserSegmentTooShortException : public EHL7ParserException {
  using EHL7ParserException::EHL7ParserException;
};
class EHl7ParserInvalidDelimitersInMSHFHSException : public EHL7ParserException {
  using EHL7ParserException::EHL7ParserException;
};
class EHl7ParserInvalidSegmentTooShortException : public EHL7ParserException {
  using EHL7ParserException::EHL7ParserException;
};

class EHL7EncryptionError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
// An error of the PGP layer with its own two numbers beside the error code.
class EPGP_DKError : public EHL7EncryptionError {
 public:
  using EHL7EncryptionError::EHL7EncryptionError;
  // ErrorCode := code, Location := application server.
  EPGP_DKError(std::string message, int32_t code, int32_t value2, int32_t value3);
  int32_t Value2() const { return FValue2; }
  int32_t Value3() const { return FValue3; }

 private:
  int32_t FValue2 = 0;
  int32_t FValue3 = 0;
};
class EGNUPGError : public EHL7EncryptionError {
  using EHL7EncryptionError::EHL7EncryptionError;
};
class EGNUPGEncodeerror : public EGNUPGError {
  using EGNUPGError::EGNUPGError;
};
class EGNUPGDecodeError : public EGNUPGError {
  using EGNUPGError::EGNUPGError;
};

class EHL7RoutingException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EHL7RoutingInsufficientConfiguration : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingServerIsInactive : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingBadHL7Exception : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingBadPITException : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingExternalError : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingInternalError : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingEncryptionError : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingHTTPForwardException : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingRecipientUnroutable : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingBadSourceDataFormat : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};
class EHL7RoutingCommandFailed : public EHL7RoutingException {
  using EHL7RoutingException::EHL7RoutingException;
};

class EMIMSImportException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};
class EMIMSImport_FilesMissing : public EMIMSImportException {
  using EMIMSImportException::EMIMSImportException;
};
class EMIMS_ImportImageFileMissing : public EMIMSImportException {
  using EMIMSImportException::EMIMSImportException;
};
class EMIMS_ImportCMIPDFFileMissing : public EMIMSImportException {
  using EMIMSImportException::EMIMSImportException;
};
class EMIMS_ImportCMIPDFInvalidCMICode : public EMIMSImportException {
  using EMIMSImportException::EMIMSImportException;
};

// What the exception factory reads of an HL7 ERR segment: the repetitions of
// ERR-1 (error code and location), each with its code identifying the error,
// a coded element whose identifier and text are given here. The HL7 segment
// classes implement it for their ERR segment.
class IHL7ErrorCodes : public virtual IInterface {
 public:
  // Number of repetitions of ERR-1.
  virtual int ErrorCodeCount() = 0;
  // Identifier (CE-1) and text (CE-2) of the code identifying the error in
  // repetition index (0-based).
  virtual std::string ErrorCodeIdentifier(int index) = 0;
  virtual std::string ErrorCodeText(int index) = 0;
};
using IHL7ErrorCodesPtr = std::shared_ptr<IHL7ErrorCodes>;

// The error reply of an HL7 peer: built from the reply's ERR segment.
class EHL7ResponseException : public EHL7Exception {
 public:
  using EHL7Exception::EHL7Exception;
  // Message: the first repetition's CE text ("Unknown HL7 Error" without any
  // repetition); ErrorCode: its CE identifier as an integer (0 when not a
  // number); one (text, code) pair per repetition. inner is the exception the
  // factory mapped from the first repetition (may be empty). ERR must exist.
  EHL7ResponseException(const IHL7ErrorCodesPtr& err, std::shared_ptr<const EHL7Exception> inner);

  const IHL7ErrorCodesPtr& ERR() const { return FERR; }
  const std::vector<std::pair<std::string, int32_t>>& Errors() const { return FErrors; }
  const EHL7Exception* InnerException() const { return FInner.get(); }

 private:
  IHL7ErrorCodesPtr FERR;
  std::vector<std::pair<std::string, int32_t>> FErrors;
  std::shared_ptr<const EHL7Exception> FInner;
};

class EDatamanagerNotFound : public Exception {
  using Exception::Exception;
};

class EFrameworkException : public Exception {
  using Exception::Exception;
};
class EFrameworkShutdown : public EFrameworkException {
  using EFrameworkException::EFrameworkException;
};
class EFrameworkAlreadyRunning : public EFrameworkException {
  using EFrameworkException::EFrameworkException;
};

class EPKIException : public Exception {
 public:
  EPKIException(int32_t code, std::string message)
      : Exception(std::move(message)), FErrorCode(code) {}
  int32_t ErrorCode() const { return FErrorCode; }

 private:
  int32_t FErrorCode;
};

// ---- Metaclasses --------------------------------------------------------------

// An exception class as a value, for callers that choose the class to raise at run time.
// One immutable instance per class (ExceptionClassOf<E>()); safe on any thread.
class TExceptionClass {
 public:
  virtual ~TExceptionClass() = default;
  // The class name exactly as declared.
  virtual std::string ClassName() const = 0;
  virtual const std::type_info& Type() const = 0;
  // A new exception of this class with the message.
  virtual std::unique_ptr<Exception> Construct(const std::string& message) const = 0;
  // Whether e is of this class or a descendant.
  virtual bool IsInstance(const std::exception& e) const = 0;
  // Throws a copy of e, which must be of exactly this class.
  [[noreturn]] virtual void Raise(const Exception& e) const = 0;
};

template <class E>
class TExceptionClassOf final : public TExceptionClass {
 public:
  std::string ClassName() const override { return ClassNameOfType(typeid(E)); }
  const std::type_info& Type() const override { return typeid(E); }
  std::unique_ptr<Exception> Construct(const std::string& message) const override {
    auto e = std::make_unique<E>(message);
    if constexpr (std::is_base_of_v<EHL7Exception, E>) e->SetMetaClass(this);
    return e;
  }
  bool IsInstance(const std::exception& e) const override {
    return dynamic_cast<const E*>(&e) != nullptr;
  }
  [[noreturn]] void Raise(const Exception& e) const override { throw dynamic_cast<const E&>(e); }
};

template <class E>
const TExceptionClass* ExceptionClassOf() {
  static const TExceptionClassOf<E> metaClass;
  return &metaClass;
}

// Raises the exception object as its own class (a copy of it): any class of
// the tree, and any class whose metaclass constructed the object.
[[noreturn]] void RaiseObject(const EHL7Exception& e);

}  // namespace kx
