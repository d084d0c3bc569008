#include "hl7/HL7Compare.h"

#include <algorithm>
#include <cstring>

#include "platform/SysUtils.h"

namespace kx {

bool SameHD(IHL7HD* a, IHL7HD* b) {
  if (!a || !b) return a == b;
  return a->GetNameSpaceID() == b->GetNameSpaceID() && a->GetUniversalID() == b->GetUniversalID() &&
         a->GetUniversalIDType() == b->GetUniversalIDType();
}

bool SameHDList(const std::vector<IHL7HDPtr>& a, const std::vector<IHL7HDPtr>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameHD(a[i], b[i])) return false;
  return true;
}

bool IsHDSet(IHL7HD* hd, int depth) {
  if (!hd) return false;
  if (depth > 1)
    return !hd->GetNameSpaceID().empty() || !hd->GetUniversalID().empty() ||
           !hd->GetUniversalIDType().empty();
  return !hd->GetNameSpaceID().empty();
}

int HDListIndexOf(IHL7HD* hd, const std::vector<IHL7HDPtr>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameHD(hd, list[i].get())) return static_cast<int>(i);
  return -1;
}

std::string HashedCodingSystem(std::string_view codingSystem) {
  if (codingSystem.empty()) return {};
  uint64_t hash = codingSystem.size();
  for (size_t at = 0; at < codingSystem.size(); at += 8) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, codingSystem.data() + at, std::min<size_t>(8, codingSystem.size() - at));
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    hash = (hash << 1) ^ word;
  }
  return "99A-" + IntToHex(hash, 16);
}

}  // namespace kx
