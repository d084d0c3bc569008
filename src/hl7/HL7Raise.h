// How the HL7 layer raises its errors: HL7 exceptions go through the system's
// exception factory, which records the raising object's class name, the
// location and the program version with the message.
#pragma once

#include <string>
#include <type_traits>

#include "core/errors/ExceptionFactory.h"

namespace kx {

template <class E>
[[noreturn]] void HL7RaiseError(const TObject* sender, const std::string& message) {
  if constexpr (std::is_base_of_v<EHL7Exception, E>)
    ExceptionFactory().RaiseError<E>(sender, message);
  else
    throw E(message);
}

}  // namespace kx
