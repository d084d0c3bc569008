#include "connection/PeerNetworks.h"

#include <arpa/inet.h>

#include "platform/SysUtils.h"

namespace kx {

namespace {

// The bytes of a numeric address; false for anything else.
bool ParseAddress(const std::string& text, bool& v6, std::array<uint8_t, 16>& bytes) {
  bytes.fill(0);
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) {
    v6 = false;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) {
    v6 = true;
    // An IPv4 peer seen through a dual-stack socket is compared as IPv4.
    static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(std::begin(kMapped), std::end(kMapped), bytes.begin())) {
      std::copy(bytes.begin() + 12, bytes.end(), bytes.begin());
      std::fill(bytes.begin() + 4, bytes.end(), 0);
      v6 = false;
    }
    return true;
  }
  return false;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ';' || c == ',' || c == '|' || c == '\\';
}

}  // namespace

TPeerNetworks::TPeerNetworks(const std::string& list) {
  std::string entry;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || IsSeparator(list[i])) {
      if (!entry.empty()) FNetworks.push_back(ParseEntry(entry));
      entry.clear();
    } else {
      entry += list[i];
    }
  }
}

TPeerNetworks::TNetwork TPeerNetworks::ParseEntry(const std::string& entry) {
  const auto invalid = [&] { return EConvertError("\"" + entry + "\" is not a network address"); };
  TNetwork network;
  std::string address = entry;
  int bits = -1;
  if (const size_t slash = entry.find('/'); slash != std::string::npos) {
    address = entry.substr(0, slash);
    const std::string digits = entry.substr(slash + 1);
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      throw invalid();
    bits = std::stoi(digits);
  } else if (entry.back() == '.') {
    // Whole octets ending in a dot: the older prefix form.
    const int octets = static_cast<int>(std::count(entry.begin(), entry.end(), '.'));
    if (octets > 3) throw invalid();
    address = entry;
    for (int i = octets; i < 4; ++i) address += i == octets ? "0" : ".0";
    bits = octets * 8;
  }
  if (!ParseAddress(address, network.V6, network.Bytes)) throw invalid();
  const int maxBits = network.V6 ? 128 : 32;
  if (bits < 0) bits = maxBits;
  if (bits > maxBits) throw invalid();
  network.Bits = bits;
  return network;
}

bool TPeerNetworks::Contains(const std::string& address) const {
  bool v6 = false;
  std::array<uint8_t, 16> bytes{};
  if (!ParseAddress(address, v6, bytes)) return false;
  for (const TNetwork& network : FNetworks) {
    if (network.V6 != v6) continue;
    const int whole = network.Bits / 8;
    const int rest = network.Bits % 8;
    if (!std::equal(bytes.begin(), bytes.begin() + whole, network.Bytes.begin())) continue;
    if (rest != 0) {
      const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
      if ((bytes[whole] & mask) != (network.Bytes[whole] & mask)) continue;
    }
    return true;
  }
  return false;
}

}  // namespace kx
