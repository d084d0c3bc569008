// The pharmacy, insurance, diagnosis, clinical-trial, billing and user
// registration segments where they need more than their field tables:
// ZUA refuses configuration file names that are no plain base names, BLG
// ignores a nil copy source. Every other segment of this family (RXO, RXR,
// RXC, IN1, IN2, IN3, DG1, CTI, CTD, ZUS, FT1) is its generated class.
#pragma once

#include <string>

#include "hl7/HL7SegmentClasses.h"

namespace kx {

// ZUA-17 carries names of configuration files that a registration delivers
// into a fixed folder: a name with a folder part, leading dots or characters
// no file name may hold is refused on reading and on writing.
class THL7ZUAChecked : public THL7ZUA {
 public:
  using THL7ZUA::THL7ZUA;
  std::string GetAuxillary_Config_Filename(int32_t Index) override;
  void SetAuxillary_Config_Filename(int32_t Index, const std::string& Value) override;
};

// BLG: a nil source copies nothing; a source of another kind raises
// "No IBLG interface".
class THL7BLGChecked : public THL7BLG {
 public:
  using THL7BLG::THL7BLG;
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;
};

void RegisterHL7RegistrationBillingSegments();

}  // namespace kx
