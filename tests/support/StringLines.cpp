#include "support/StringLines.h"

#include "platform/StringList.h"

namespace kx::test {

std::vector<std::string> LinesOf(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

}  // namespace kx::test
