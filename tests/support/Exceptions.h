// The message (and error number) of the exception a call raises, for checks
// of error texts.
#pragma once

#include <string>
#include <utility>

namespace kx::test {

// The Message() of the exception of class E that call raises; "<no exception>"
// when it raises none. An exception of another class passes through and so
// fails the test.
template <class E, class F>
std::string MessageOf(F&& call) {
  try {
    call();
  } catch (const E& e) {
    return e.Message();
  }
  return "<no exception>";
}

// An error number and its message.
using TCodeAndMessage = std::pair<int, std::string>;

// The ErrorCode() and Message() of the exception of class E that call raises;
// {-1, "<no exception>"} when it raises none.
template <class E, class F>
TCodeAndMessage CodeAndMessageOf(F&& call) {
  try {
    call();
  } catch (const E& e) {
    return {static_cast<int>(e.ErrorCode()), e.Message()};
  }
  return {-1, "<no exception>"};
}

}  // namespace kx::test
