#include "transport/Radix.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/Exception.h"

namespace kx {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN RADIX ENCODED MESSAGE-----";
constexpr std::string_view kEndLine = "-----END RADIX ENCODED MESSAGE-----";
constexpr std::string_view kBeginPrefix = "-----BEGIN RADIX ";
constexpr std::string_view kEndPrefix = "-----END RADIX ";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kCrc24Poly = 0x864CFB;

const std::array<uint32_t, 256>& Crc24Table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i << 16;
      for (int bit = 0; bit < 8; ++bit) {
        crc <<= 1;
        if (crc & 0x1000000) crc ^= kCrc24Poly;
      }
      t[i] = crc & 0xFFFFFF;
    }
    return t;
  }();
  return table;
}

// 6-bit value of a Base64 character; -1 for "=", -2 outside the alphabet.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return -1;
  return -2;
}

// Decodes one body line; false when it is not Base64 (length, alphabet, or a
// "=" anywhere but the padding places of the last group).
bool DecodeLine(std::string_view line, std::string& out) {
  if (line.size() % 4 != 0) return false;
  for (size_t i = 0; i < line.size(); i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) v[k] = SextetOf(line[i + k]);
    for (int k = 0; k < 4; ++k)
      if (v[k] == -2) return false;
    const bool last = i + 4 == line.size();
    if (v[0] < 0 || v[1] < 0) return false;
    if (v[2] < 0 && (v[3] >= 0 || !last)) return false;
    if (v[3] < 0 && !last) return false;
    out.push_back(static_cast<char>((v[0] << 2) | (v[1] >> 4)));
    if (v[2] >= 0) out.push_back(static_cast<char>(((v[1] & 0xF) << 4) | (v[2] >> 2)));
    if (v[2] >= 0 && v[3] >= 0) out.push_back(static_cast<char>(((v[2] & 0x3) << 6) | v[3]));
  }
  return true;
}

void EncodeGroup(const unsigned char* p, size_t n, std::string& out) {
  const uint32_t v =
      (uint32_t(p[0]) << 16) | (n > 1 ? uint32_t(p[1]) << 8 : 0) | (n > 2 ? p[2] : 0);
  out.push_back(kAlphabet[(v >> 18) & 63]);
  out.push_back(kAlphabet[(v >> 12) & 63]);
  out.push_back(n > 1 ? kAlphabet[(v >> 6) & 63] : '=');
  out.push_back(n > 2 ? kAlphabet[v & 63] : '=');
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view TrimRightControls(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  return line;
}

}  // namespace

uint32_t Crc24Update(uint32_t crc, const void* data, size_t length) {
  const auto& table = Crc24Table();
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < length; ++i)
    crc = ((crc << 8) ^ table[((crc >> 16) ^ p[i]) & 0xFF]) & 0xFFFFFF;
  return crc;
}

std::string RadixEncodeString(const std::string& ws, const std::string& AComment) {
  if (ws.empty()) return {};
  std::string out;
  out.reserve(ws.size() * 4 / 3 + ws.size() / 24 + 128);
  out.append(kBeginLine).append("\r\n");
  if (!AComment.empty()) out.append(AComment).append("\r\n");
  out.append("\r\n");
  const auto* p = reinterpret_cast<const unsigned char*>(ws.data());
  size_t lineLength = 0;
  for (size_t i = 0; i < ws.size(); i += 3) {
    EncodeGroup(p + i, std::min<size_t>(3, ws.size() - i), out);
    lineLength += 4;
    if (lineLength == 64) {
      out.append("\r\n");
      lineLength = 0;
    }
  }
  if (lineLength != 0) out.append("\r\n");
  const uint32_t crc = Crc24Update(kCrc24Init, ws.data(), ws.size());
  const unsigned char crcBytes[3] = {static_cast<unsigned char>(crc >> 16),
                                     static_cast<unsigned char>(crc >> 8),
                                     static_cast<unsigned char>(crc)};
  out.push_back('=');
  EncodeGroup(crcBytes, 3, out);
  out.append("\r\n").append(kEndLine).append("\r\n\r\n");
  return out;
}

std::string RadixDeArmourString(const std::string& S) {
  const auto lines = SplitLines(S);
  size_t at = 0;
  while (at < lines.size() && lines[at].substr(0, kBeginPrefix.size()) != kBeginPrefix) ++at;
  if (at == lines.size() || lines[at] != kBeginLine) return {};
  // The armour header ends with the first empty line before the end line.
  size_t body = at + 1;
  for (size_t i = at + 1; i < lines.size(); ++i) {
    if (lines[i].substr(0, kEndPrefix.size()) == kEndPrefix) break;
    if (lines[i].empty()) {
      body = i + 1;
      break;
    }
  }
  std::string payload;
  uint32_t crc = kCrc24Init;
  bool haveChecksum = false;
  uint32_t stored = 0;
  for (size_t i = body; i < lines.size(); ++i) {
    const std::string_view line = TrimRightControls(lines[i]);
    if (line.empty()) {
      if (haveChecksum) break;
      return {};
    }
    if (haveChecksum &&
        line.substr(0, kEndPrefix.size() - 1) == kEndPrefix.substr(0, kEndPrefix.size() - 1))
      break;
    if (line[0] == '=') {
      std::string bytes;
      if (line.size() != 5 || !DecodeLine(line.substr(1), bytes) || bytes.size() != 3) return {};
      stored = (uint32_t(static_cast<unsigned char>(bytes[0])) << 16) |
               (uint32_t(static_cast<unsigned char>(bytes[1])) << 8) |
               static_cast<unsigned char>(bytes[2]);
      haveChecksum = true;
      continue;
    }
    const size_t before = payload.size();
    if (!DecodeLine(line, payload)) return {};
    crc = Crc24Update(crc, payload.data() + before, payload.size() - before);
  }
  if (!haveChecksum) return {};
  if (crc != stored) throw Exception("Invalid RADIX encoded Message");
  return payload;
}

}  // namespace kx
