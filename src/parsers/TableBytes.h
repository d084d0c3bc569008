// Little-endian reading of the lexer and parser table layouts. Callers check
// the bounds before they read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kx::parsers_detail {

inline uint32_t ReadUInt32(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline int32_t ReadInt32(std::string_view bytes, size_t at) {
  return static_cast<int32_t>(ReadUInt32(bytes, at));
}

inline uint16_t ReadUInt16(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace kx::parsers_detail
