// Helpers for the tests of the core text functions and small collections.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"
#include "support/StringLines.h"

namespace kx::texttest {

// The message of the assertion failure that Call raises; "<no exception>" when
// it raises none.
template <class F>
std::string AssertionMessageOf(F&& Call) {
  return test::MessageOf<EAssertionFailed>(std::forward<F>(Call));
}

// Whether the assertion message is "<Text> (<Unit>, line <n>)".
inline ::testing::AssertionResult IsAssertion(const std::string& Message, const std::string& Text,
                                              const std::string& Unit) {
  const std::string prefix = Text + " (" + Unit + ", line ";
  if (Message.rfind(prefix, 0) == 0 && Message.size() > prefix.size() + 1 && Message.back() == ')')
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "message \"" << Message << "\" is not \"" << prefix << "<n>)\"";
}

using Lines = std::vector<std::string>;

struct TextCase {
  const char* Name;
  std::function<std::string()> Call;
  std::string Expected;
};

inline void CheckTextCases(const std::vector<TextCase>& Cases) {
  for (const TextCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Call(), c.Expected);
  }
}

struct BoolCase {
  const char* Name;
  std::function<bool()> Call;
  bool Expected;
};

inline void CheckBoolCases(const std::vector<BoolCase>& Cases) {
  for (const BoolCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Call(), c.Expected);
  }
}

using test::LinesOf;

}  // namespace kx::texttest
