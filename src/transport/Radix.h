// RADIX armour: binary payloads carried as text between marker lines, as
// Base64 lines of 64 characters with a CRC-24 checksum line (the OpenPGP
// checksum), so that encrypted or signed bodies travel inside HL7 fields,
// mail and HTTP bodies.
//
// Thread safety: pure functions; the CRC table is built once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx {

// The CRC-24 of OpenPGP continued over the bytes (start with kCrc24Init).
inline constexpr uint32_t kCrc24Init = 0xB704CE;
uint32_t Crc24Update(uint32_t crc, const void* data, size_t length);

// The armoured block of the payload, with the comment line when the comment
// is not empty; an empty payload gives an empty text.
std::string RadixEncodeString(const std::string& ws, const std::string& AComment);

// The payload of the first armoured block in the text, or an empty text when
// the text holds no well-formed block. A checksum that does not match the
// payload raises Exception "Invalid RADIX encoded Message".
std::string RadixDeArmourString(const std::string& S);

}  // namespace kx
