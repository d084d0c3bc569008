// When two HL7 values are the same thing. Identities (HD) compare exactly,
// with regard to case; coding-system names have a short hashed form "99A-"
// and 16 hexadecimal digits. Reentrant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hl7/HL7DefaultHD.h"

namespace kx {

// Namespace ID, universal ID and type all equal (case-sensitive); two nil
// HDs are the same, a nil and a set one are not.
bool SameHD(IHL7HD* a, IHL7HD* b);
inline bool SameHD(const IHL7HDPtr& a, const IHL7HDPtr& b) {
  return SameHD(a.get(), b.get());
}
// Equal counts and SameHD item by item.
bool SameHDList(const std::vector<IHL7HDPtr>& a, const std::vector<IHL7HDPtr>& b);
// With a depth above 1 any component set, else the namespace ID.
bool IsHDSet(IHL7HD* hd, int depth);
int HDListIndexOf(IHL7HD* hd, const std::vector<IHL7HDPtr>& list);
inline bool HDListHasHD(IHL7HD* hd, const std::vector<IHL7HDPtr>& list) {
  return HDListIndexOf(hd, list) >= 0;
}

// "99A-" and 16 upper-case hexadecimal digits folded from the text's
// little-endian 64-bit words; empty for an empty text.
std::string HashedCodingSystem(std::string_view codingSystem);

}  // namespace kx
