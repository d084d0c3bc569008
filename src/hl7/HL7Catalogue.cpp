#include "hl7/HL7Catalogue.h"

#include <algorithm>

namespace kx {

std::optional<THL7CatalogueEntry> HL7InterfaceByGUID(const TGUID& iid) {
  if (iid.IsEmpty()) return std::nullopt;
  const auto* found =
      std::find_if(HL7Catalogue.begin(), HL7Catalogue.end(),
                   [&](const THL7CatalogueEntry& entry) { return entry.IID == iid; });
  if (found == HL7Catalogue.end()) return std::nullopt;
  return *found;
}

}  // namespace kx
