// Segment ID lists written as one text, IDs separated by blanks.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kx::test {

inline std::vector<std::string> SegmentIDs(const std::string& spaced) {
  std::vector<std::string> ids;
  std::istringstream in(spaced);
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

}  // namespace kx::test
