// The system's own Base64 codec (RFC 4648 standard alphabet, "=" padding, no
// line breaks), its wrappers for byte arrays, texts and streams, and the
// small hexadecimal conversions. Stateless: safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

class TStream;

// Base64 of length bytes at data; empty for a length of 0 or less.
std::string Base64Encode(const void* data, std::ptrdiff_t length);
// Base64 of the bytes of a text.
std::string Base64Encode(const std::string& text);
std::string Base64EncodeString(const std::string& text);
std::string Base64EncodeBytes(const std::vector<uint8_t>& bytes);
std::string Base64EncodeBuffer(const void* data, std::ptrdiff_t length);

// Number of bytes the text decodes to: 0 for an empty text; raises
// "bad base64 length" when the length is not a multiple of 4.
std::ptrdiff_t Base64DecodedLength(const std::string& text);
// Decodes into a caller's buffer of exactly the decoded length ("base64 decode
// length mismatch" otherwise). A character outside the alphabet, or a "=" where
// a value is read, raises "invalid base64 character" with its position.
void Base64DecodeBuffer(const std::string& text, void* dest, std::ptrdiff_t destLength);
std::string Base64DecodeToString(const std::string& text);
std::vector<uint8_t> Base64DecodeToBytes(const std::string& text);

// Every byte as two upper-case hex digits, high half first.
std::string StringToHex(const std::string& text);
// Exactly eight upper-case hex digits, most significant first.
std::string CardinalToHex(uint32_t value);
// The value of the leading hex digits of the text (either case); the first
// other character ends the scan; only the low 32 bits are kept.
uint32_t HexToInt(const std::string& text);

// Wrappers used by messages and certificates.
std::string BytesToBase64(const std::vector<uint8_t>& bytes);
std::string StringToBase64(const std::string& text);
// Reads the stream's full size from its current position: a stream not at
// position 0 fails with the platform's read error.
std::string StreamToBase64(TStream& stream);
std::vector<uint8_t> Base64ToBytes(const std::string& text);
std::string Base64ToString(const std::string& text);
std::string Base64DecodeString(const std::string& text);
// Writes the decoded bytes at the stream's position.
void Base64ToStream(const std::string& text, TStream& stream);

}  // namespace kx
