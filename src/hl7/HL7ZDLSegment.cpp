#include "hl7/HL7ZDLSegment.h"

#include <string>

#include "core/errors/Exceptions.h"

namespace kx {

namespace {
constexpr int32_t kServerConfigField = 13;
}

void THL7ZDLRecord::SwapServer_Config(int32_t Index1, int32_t Index2) {
  const int32_t count = Server_Config_count();
  for (const int32_t index : {Index1, Index2})
    if (index < 0 || index >= count)
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  if (Index1 != Index2) SwapRepeats(StoredField(kServerConfigField), Index1 + 1, Index2 + 1);
}

void RegisterHL7RoutingSegments() {
  RegisterHL7SegmentClass<THL7ZDLRecord>("ZDL");
}

}  // namespace kx
