// The lines of a string list as a vector, for comparisons in tests.
#pragma once

#include <string>
#include <vector>

#include "platform/StringList.h"

namespace kx::test {

inline std::vector<std::string> LinesOf(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

}  // namespace kx::test
