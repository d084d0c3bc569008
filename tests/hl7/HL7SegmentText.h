// Segment lines for the segment tests, written field by field.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kx::test {

// The text of a segment (without its terminator) with the given fields set
// and the fields between them empty.
inline std::string SegmentText(const std::string& Id,
                               const std::map<int32_t, std::string>& Fields) {
  std::string line = Id;
  const int32_t last = Fields.empty() ? 0 : Fields.rbegin()->first;
  for (int32_t n = 1; n <= last; ++n) {
    const auto found = Fields.find(n);
    line += "|" + (found == Fields.end() ? std::string() : found->second);
  }
  return line;
}

}  // namespace kx::test
