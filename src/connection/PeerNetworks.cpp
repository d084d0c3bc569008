#include "connection/PeerNetworks.h"

#include <arpa/inet.h>

#include <cstring>
#include <sstream>

#include "core/errors/Exceptions.h"

namespace kx {

namespace {

// The 16-byte form of an address (IPv4 as IPv4-mapped IPv6); false when the
// text is no address.
bool ParseAddress(const std::string& text, std::array<uint8_t, 16>& bytes, bool& isV4) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    bytes.fill(0);
    bytes[10] = 0xFF;
    bytes[11] = 0xFF;
    std::memcpy(bytes.data() + 12, &v4, 4);
    isV4 = true;
    return true;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    std::memcpy(bytes.data(), &v6, 16);
    isV4 = false;
    return true;
  }
  return false;
}

bool ParsePrefix(const std::string& text, int max, int& bits) {
  if (text.empty() || text.size() > 3) return false;
  bits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    bits = bits * 10 + (c - '0');
  }
  return bits <= max;
}

}  // namespace

TPeerNetworks::TPeerNetworks(const std::string& list) {
  std::istringstream words(list);
  std::string entry;
  while (words >> entry) {
    const size_t slash = entry.find('/');
    TNetwork network;
    bool isV4 = false;
    if (!ParseAddress(entry.substr(0, slash), network.Address, isV4))
      throw EHL7ConfigError("Invalid peer network \"" + entry + "\"");
    const int width = isV4 ? 32 : 128;
    int bits = width;
    if (slash != std::string::npos && !ParsePrefix(entry.substr(slash + 1), width, bits))
      throw EHL7ConfigError("Invalid peer network \"" + entry + "\"");
    network.PrefixBits = bits + (128 - width);
    FNetworks.push_back(network);
  }
}

bool TPeerNetworks::Allows(const std::string& address) const {
  std::array<uint8_t, 16> bytes{};
  bool isV4 = false;
  if (!ParseAddress(address, bytes, isV4)) return false;
  for (const TNetwork& network : FNetworks) {
    const int whole = network.PrefixBits / 8;
    const int rest = network.PrefixBits % 8;
    if (std::memcmp(bytes.data(), network.Address.data(), whole) != 0) continue;
    if (rest != 0) {
      const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
      if ((bytes[whole] & mask) != (network.Address[whole] & mask)) continue;
    }
    return true;
  }
  return false;
}

}  // namespace kx
