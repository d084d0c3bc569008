// The run-time library's exception base and the platform exceptions that the
// system's own code raises and catches.
#pragma once

#include <exception>
#include <string>
#include <typeinfo>

namespace kx {

// Class name of a type as the system's text records carry it: the unqualified
// C++ class name ("EHL7Overloaded"), never a mangled or namespaced form.
std::string ClassNameOfType(const std::type_info& type);

// Base of every exception the system raises. Message() is the text shown to
// users and written into error records; ClassName() names the dynamic class.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message = {}) : FMessage(std::move(message)) {}
  Exception(std::string message, int helpContext)
      : FMessage(std::move(message)), FHelpContext(helpContext) {}

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int value) noexcept { FHelpContext = value; }
  std::string ClassName() const { return ClassNameOfType(typeid(*this)); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
  int FHelpContext = 0;
};

// The silent exception: aborts an operation without an error report.
class EAbort : public Exception {
  using Exception::Exception;
};
class EConvertError : public Exception {
  using Exception::Exception;
};
class EAssertionFailed : public Exception {
  using Exception::Exception;
};
class EArgumentException : public Exception {
  using Exception::Exception;
};
class EArgumentOutOfRangeException : public EArgumentException {
  using EArgumentException::EArgumentException;
};
class EInvalidOperation : public Exception {
  using Exception::Exception;
};
class ENotSupportedException : public Exception {
  using Exception::Exception;
};
class EListError : public Exception {
  using Exception::Exception;
};
class EStringListError : public Exception {
  using Exception::Exception;
};
class EIntError : public Exception {
  using Exception::Exception;
};
class EDivByZero : public EIntError {
  using EIntError::EIntError;
};
class ERangeError : public EIntError {
  using EIntError::EIntError;
};
class EMathError : public Exception {
  using Exception::Exception;
};
class EZeroDivide : public EMathError {
  using EMathError::EMathError;
};
class EOSError : public Exception {
 public:
  EOSError(std::string message, int errorCode)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};
class EStreamError : public Exception {
  using Exception::Exception;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EInOutError : public Exception {
  using Exception::Exception;
};
class EEncodingError : public Exception {
  using Exception::Exception;
};
// "Invalid class typecast": an object of another type than the one asked for.
class EInvalidCast : public Exception {
  using Exception::Exception;
};
class EFileNotFoundException : public Exception {
  using Exception::Exception;
};
class ENotImplemented : public Exception {
  using Exception::Exception;
};
// The platform's database error: the query layers raise descendants of it.
class EDatabaseError : public Exception {
  using Exception::Exception;
};

// Class name of any caught exception: Exception::ClassName() for the system's
// own, the unqualified C++ type name for others.
std::string ExceptionClassName(const std::exception& e);
// Message of any caught exception.
std::string ExceptionMessage(const std::exception& e);

// Raises EAssertionFailed when condition is false. The message carries the
// source unit path and line in the form "<message> (<unit>, line <n>)", or
// "Assertion failed (<unit>, line <n>)" when message is empty.
void Assert(bool condition, const std::string& message, const char* unit, int line);
[[noreturn]] void RaiseAssertion(const std::string& message, const char* unit, int line);

// Raises EOSError for errno (or the given error number) with its system text.
[[noreturn]] void RaiseLastOSError(int errorNumber = 0);

}  // namespace kx
