#include "core/digests/Base64.h"

#include "core/digests/Digests.h"

#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

namespace base64_detail {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct TDecodeTable {
  int8_t Value[256];
  constexpr TDecodeTable() : Value() {
    for (int i = 0; i < 256; ++i) Value[i] = -1;
    for (int i = 0; i < 64; ++i)
      Value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};
constexpr TDecodeTable kDecode;

// A character that is not in the alphabet would silently become zero bits and
// corrupt the decoded content; it is refused instead.
uint32_t SextetAt(const std::string& text, size_t index) {
  const int value = kDecode.Value[static_cast<unsigned char>(text[index])];
  if (value < 0)
    throw Exception("invalid base64 character at position " + std::to_string(index + 1));
  return static_cast<uint32_t>(value);
}

}  // namespace base64_detail

std::string Base64Encode(const void* data, std::ptrdiff_t length) {
  if (length <= 0) return {};
  const uint8_t* in = static_cast<const uint8_t*>(data);
  const size_t n = static_cast<size_t>(length);
  std::string out;
  out.resize(4 * ((n + 2) / 3));
  const char* alphabet = base64_detail::kAlphabet;
  size_t o = 0, i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out[o++] = alphabet[v >> 18];
    out[o++] = alphabet[(v >> 12) & 63];
    out[o++] = alphabet[(v >> 6) & 63];
    out[o++] = alphabet[v & 63];
  }
  if (n - i == 1) {
    const uint32_t v = uint32_t{in[i]} << 16;
    out[o++] = alphabet[v >> 18];
    out[o++] = alphabet[(v >> 12) & 63];
    out[o++] = '=';
    out[o++] = '=';
  } else if (n - i == 2) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
    out[o++] = alphabet[v >> 18];
    out[o++] = alphabet[(v >> 12) & 63];
    out[o++] = alphabet[(v >> 6) & 63];
    out[o++] = '=';
  }
  return out;
}

std::string Base64Encode(const std::string& text) {
  return Base64Encode(text.data(), static_cast<std::ptrdiff_t>(text.size()));
}

std::string Base64EncodeString(const std::string& text) {
  return Base64Encode(text);
}

std::string Base64EncodeBytes(const std::vector<uint8_t>& bytes) {
  return Base64Encode(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
}

std::string Base64EncodeBuffer(const void* data, std::ptrdiff_t length) {
  return Base64Encode(data, length);
}

std::ptrdiff_t Base64DecodedLength(const std::string& text) {
  const size_t n = text.size();
  if (n == 0) return 0;
  if (n % 4 != 0) throw Exception("bad base64 length");
  std::ptrdiff_t length = static_cast<std::ptrdiff_t>(n / 4 * 3);
  if (text[n - 1] == '=') {
    --length;
    if (text[n - 2] == '=') --length;
  }
  return length;
}

void Base64DecodeBuffer(const std::string& text, void* dest, std::ptrdiff_t destLength) {
  using base64_detail::SextetAt;
  if (text.empty()) return;
  const std::ptrdiff_t decoded = Base64DecodedLength(text);
  if (destLength != decoded) throw Exception("base64 decode length mismatch");
  uint8_t* out = static_cast<uint8_t*>(dest);
  size_t groups = text.size() / 4;
  if (decoded % 3 != 0) --groups;
  size_t t = 0;
  for (size_t g = 0; g < groups; ++g, t += 4) {
    const uint32_t v = (SextetAt(text, t) << 18) | (SextetAt(text, t + 1) << 12) |
                       (SextetAt(text, t + 2) << 6) | SextetAt(text, t + 3);
    *out++ = static_cast<uint8_t>(v >> 16);
    *out++ = static_cast<uint8_t>(v >> 8);
    *out++ = static_cast<uint8_t>(v);
  }
  switch (decoded % 3) {
    case 1: {
      const uint32_t v = (SextetAt(text, t) << 18) | (SextetAt(text, t + 1) << 12);
      *out++ = static_cast<uint8_t>(v >> 16);
      break;
    }
    case 2: {
      const uint32_t v =
          (SextetAt(text, t) << 18) | (SextetAt(text, t + 1) << 12) | (SextetAt(text, t + 2) << 6);
      *out++ = static_cast<uint8_t>(v >> 16);
      *out++ = static_cast<uint8_t>(v >> 8);
      break;
    }
    default:
      break;
  }
}

std::string Base64DecodeToString(const std::string& text) {
  std::string out(static_cast<size_t>(Base64DecodedLength(text)), '\0');
  Base64DecodeBuffer(text, out.data(), static_cast<std::ptrdiff_t>(out.size()));
  return out;
}

std::vector<uint8_t> Base64DecodeToBytes(const std::string& text) {
  std::vector<uint8_t> out(static_cast<size_t>(Base64DecodedLength(text)));
  Base64DecodeBuffer(text, out.data(), static_cast<std::ptrdiff_t>(out.size()));
  return out;
}

std::string StringToHex(const std::string& text) {
  return BufferToHex(text.data(), text.size());
}

std::string CardinalToHex(uint32_t value) {
  return IntToHex(value, 8);
}

uint32_t HexToInt(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

std::string BytesToBase64(const std::vector<uint8_t>& bytes) {
  return Base64EncodeBytes(bytes);
}

std::string StringToBase64(const std::string& text) {
  return Base64Encode(text);
}

std::string StreamToBase64(TStream& stream) {
  const int64_t size = stream.Size();
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), size);
  return Base64Encode(bytes);
}

std::vector<uint8_t> Base64ToBytes(const std::string& text) {
  return Base64DecodeToBytes(text);
}

std::string Base64ToString(const std::string& text) {
  return Base64DecodeToString(text);
}

std::string Base64DecodeString(const std::string& text) {
  return Base64DecodeToString(text);
}

void Base64ToStream(const std::string& text, TStream& stream) {
  const std::string bytes = Base64DecodeToString(text);
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace kx
