// Helpers for the tests of the core text functions and small collections.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx::texttest {

// The message of the assertion failure that Call raises; "<no assertion>" when
// it raises none.
template <class F>
std::string AssertionMessageOf(F&& Call) {
  try {
    Call();
  } catch (const EAssertionFailed& e) {
    return e.Message();
  }
  return "<no assertion>";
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

inline std::vector<std::string> LinesOf(const TStrings& List) {
  std::vector<std::string> lines;
  for (int i = 0; i < List.Count(); ++i) lines.push_back(List.Get(i));
  return lines;
}

}  // namespace kx::texttest
