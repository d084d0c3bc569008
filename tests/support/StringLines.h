// The lines of a string list as a vector, for comparisons in tests.
#pragma once

#include <string>
#include <vector>

namespace kx {
class TStrings;
}

namespace kx::test {

std::vector<std::string> LinesOf(const TStrings& list);

}  // namespace kx::test
