// A list of peer networks that count as local, matched numerically.
//
// Entries are "address/bits" (IPv4 or IPv6), a bare address (that host only),
// or an IPv4 prefix of whole octets ending in a dot ("192.168." is
// 192.168.0.0/16), the form older settings hold. Matching compares address
// bits, so "10.1.1.1" never matches "10.1.1.100" the way a text prefix would.
//
// Thread safety: immutable after construction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

class TPeerNetworks {
 public:
  TPeerNetworks() = default;
  // Entries separated by blanks, ";", ",", "|" or "\"; an entry that is not a
  // network raises EConvertError naming it.
  explicit TPeerNetworks(const std::string& list);

  bool Contains(const std::string& address) const;
  bool Empty() const { return FNetworks.empty(); }

 private:
  struct TNetwork {
    bool V6 = false;
    std::array<uint8_t, 16> Bytes{};
    int Bits = 0;
  };
  static TNetwork ParseEntry(const std::string& entry);
  std::vector<TNetwork> FNetworks;
};

}  // namespace kx
