#include "hl7/HL7ReferencePointer.h"

#include <algorithm>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Raise.h"

namespace kx {

std::string HL7CheckedReferencePointer(const std::string& Pointer) {
  auto refuse = [](const std::string& why) {
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unsafe reference pointer: " + why);
  };
  if (Pointer.empty()) refuse("empty");
  if (Pointer.front() == '/') refuse("absolute path");
  if (Pointer.find('\\') != std::string::npos) refuse("backslash");
  if (Pointer.find(':') != std::string::npos) refuse("scheme or drive");
  for (const char c : Pointer)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) refuse("control character");
  for (size_t start = 0; start <= Pointer.size();) {
    const size_t end = std::min(Pointer.find('/', start), Pointer.size());
    if (Pointer.compare(start, end - start, "..") == 0) refuse("parent step");
    start = end + 1;
  }
  return Pointer;
}

}  // namespace kx
