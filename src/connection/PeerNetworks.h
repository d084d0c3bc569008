// Allow-lists of peer networks in numeric CIDR form ("127.0.0.0/8 ::1/128
// 10.1.0.0/16"; a bare address is its own network). Addresses are compared as
// numbers, never as text prefixes, so "10.1.2.30" is not inside "10.1.2.3".
//
// Thread safety: immutable after construction; shared freely.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

class TPeerNetworks {
 public:
  // Raises EHL7ConfigError naming the entry for one that is not an address or
  // a network.
  explicit TPeerNetworks(const std::string& list);
  // Whether the address text (IPv4, IPv6 or IPv4-mapped IPv6) lies in one of
  // the networks; false for text that is no address.
  bool Allows(const std::string& address) const;
  bool Empty() const { return FNetworks.empty(); }

 private:
  struct TNetwork {
    std::array<uint8_t, 16> Address{};
    int PrefixBits = 0;  // counted on the 16-byte form
  };
  std::vector<TNetwork> FNetworks;
};

}  // namespace kx
