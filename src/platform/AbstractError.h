// The run-time library's abstract-call error: raised when an operation that a
// class leaves abstract is called.
#pragma once

#include "platform/Exception.h"

namespace kx {

class EAbstractError : public Exception {
  using Exception::Exception;
};

[[noreturn]] inline void AbstractError() {
  throw EAbstractError("Abstract Error");
}

}  // namespace kx
