// The HL7 interface catalogue (hl7/Interfaces.def) as a constant table:
// interfaces take their IID from it by name, and a GUID received at run time
// is looked up in it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

struct THL7CatalogueEntry {
  std::string_view Name;
  std::string_view Parent;
  // Empty for an interface that cannot be asked for.
  TGUID IID;
  int32_t OwnOperations = 0;
  // False for an interface that is only declared: no class implements it.
  bool Implemented = true;
};

namespace hl7catalogue {
// Plain character comparison: the library's string_view comparison is not a
// constant expression over this table with g++ 12.
constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
constexpr TGUID ParseOrNone(std::string_view text) {
  return text.empty() ? TGUID{} : TGUID::Parse(text);
}
}  // namespace hl7catalogue

inline constexpr auto HL7Catalogue = std::to_array<THL7CatalogueEntry>({
#define KX_HL7_INTERFACE(Name, Parent, Guid, OwnOperations, Use) \
  {#Name, #Parent, hl7catalogue::ParseOrNone(Guid), OwnOperations, Use},
#define Implemented true
#define Declared false
#include "hl7/Interfaces.def"
#undef Implemented
#undef Declared
#undef KX_HL7_INTERFACE
});

// The index of an interface's row in the catalogue; -1 when none. (An index,
// not a pointer: g++ 12 does not fold pointer tests into this table.)
constexpr int32_t HL7CatalogueIndex(std::string_view name) {
  for (size_t i = 0; i < HL7Catalogue.size(); ++i)
    if (hl7catalogue::SameName(HL7Catalogue[i].Name, name)) return static_cast<int32_t>(i);
  return -1;
}

// The GUID of a catalogued interface that has one; fails to compile for any
// other name.
consteval TGUID HL7CatalogueIID(std::string_view name) {
  const int32_t index = HL7CatalogueIndex(name);
  if (index < 0 || HL7Catalogue[index].IID.IsEmpty()) throw "interface without a catalogue GUID";
  return HL7Catalogue[index].IID;
}

// The row of the interface with this GUID; none for an unknown GUID (or the
// empty one, which no interface has).
std::optional<THL7CatalogueEntry> HL7InterfaceByGUID(const TGUID& iid);

}  // namespace kx
