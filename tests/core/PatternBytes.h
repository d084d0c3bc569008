// Deterministic bytes of every value (NULs included) for digest and codec vectors.
#pragma once

#include <cstddef>
#include <string>

namespace kx::test {

inline std::string PatternBytes(size_t length, unsigned seed = 1) {
  std::string bytes(length, '\0');
  unsigned state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>((state >> 16) & 0xFF);
  }
  return bytes;
}

}  // namespace kx::test
