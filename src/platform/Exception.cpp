#include "platform/Exception.h"

#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kx {

std::string ClassNameOfType(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop template arguments, then namespaces: "kx::EFoo" -> "EFoo".
  if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

std::string ExceptionClassName(const std::exception& e) {
  if (auto own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
  return ClassNameOfType(typeid(e));
}

std::string ExceptionMessage(const std::exception& e) {
  if (auto own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return e.what();
}

void RaiseAssertion(const std::string& message, const char* unit, int line) {
  std::string text = message.empty() ? std::string("Assertion failed") : message;
  text += " (";
  text += unit;
  text += ", line ";
  text += std::to_string(line);
  text += ")";
  throw EAssertionFailed(text);
}

void Assert(bool condition, const std::string& message, const char* unit, int line) {
  if (!condition) RaiseAssertion(message, unit, line);
}

void RaiseLastOSError(int errorNumber) {
  const int code = errorNumber ? errorNumber : errno;
  throw EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code),
                 code);
}

}  // namespace kx
