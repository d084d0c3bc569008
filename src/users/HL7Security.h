// THL7Security: the permission set of a user or of the sender of a message,
// as a 31-bit mask, with the capability tests its users need.
//
// Immutable after construction apart from the key name and type of the
// message's origin and the user's provider keys, which are set while it is
// built; share it between threads only read-only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace kx {

// The permission bits that have tests here (bit positions of the mask).
enum THL7Permission : uint8_t {
  hpViewOwnResults = 1,
  hpViewOwnRestrictedResults = 2,
  hpViewAllUnrestrictedResults = 3,
  hpViewAllResults = 4,
  hpEditServerConfiguration = 7,
  hpReadRoutingConfiguration = 14,
};

class THL7Security : public TObject {
 public:
  // Every one of the 31 permission bits.
  static constexpr int32_t AllRights = 2147483647;

  THL7Security(std::string userName, int32_t mask)
      : FUserName(std::move(userName)), FMask(mask & AllRights) {}

  // The mask of a set of permission bits (0 to 30); other bits raise.
  static int32_t MaskOf(std::initializer_list<int> bits);

  const std::string& UserName() const { return FUserName; }
  int32_t Mask() const { return FMask; }
  bool HasPermission(int bit) const { return bit >= 0 && bit < 31 && (FMask >> bit & 1) != 0; }

  bool ViewAllResults() const { return HasPermission(hpViewAllResults); }
  bool ViewAllUnrestrictedResults() const { return HasPermission(hpViewAllUnrestrictedResults); }
  bool ViewOwnRestrictedResults() const { return HasPermission(hpViewOwnRestrictedResults); }
  bool EditServerConfiguration() const { return HasPermission(hpEditServerConfiguration); }
  bool ViewOwnResults() const { return HasPermission(hpViewOwnResults); }
  bool ReadRoutingConfiguration() const { return HasPermission(hpReadRoutingConfiguration); }

  // The key name and type of the user or server a message came from.
  const std::string& KeyName() const { return FKeyName; }
  int32_t KeyType() const { return FKeyType; }
  void SetKey(const std::string& name, int32_t type) {
    FKeyName = name;
    FKeyType = type;
  }

  // The HL7XCN_CX keys of the user's own providers: the results a user may
  // see without the view-all rights are those these providers interpret or
  // receive copies of.
  const std::vector<int32_t>& ProviderXCNKeys() const { return FProviderXCNKeys; }
  void SetProviderXCNKeys(std::vector<int32_t> keys) { FProviderXCNKeys = std::move(keys); }

 private:
  std::string FUserName;
  int32_t FMask;
  std::string FKeyName;
  int32_t FKeyType = 0;
  std::vector<int32_t> FProviderXCNKeys;
};

}  // namespace kx
