// ZDL, the routing record of one destination (a practice or another server):
// its identity, keys, endpoints (ZDL-13), e-mail settings, contacts and
// delivery flags. The generated class reads and writes every field; this one
// adds the exchange of two endpoints.
#pragma once

#include "hl7/HL7SegmentClasses.h"

namespace kx {

class THL7ZDLRecord : public THL7ZDL {
 public:
  using THL7ZDL::THL7ZDL;
  // Exchanges endpoint repetitions Index1 + 1 and Index2 + 1; raises
  // EListError for an index outside the endpoints.
  void SwapServer_Config(int32_t Index1, int32_t Index2) override;
};

// Registers THL7ZDLRecord as the class of ZDL.
void RegisterHL7RoutingSegments();

}  // namespace kx
