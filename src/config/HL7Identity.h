// The configured HL7 identity of the server (section "MASTER IDENTIFIERS"):
// the assigning authority (keys "AA_NAMESPACEID", "AA_UNIVERSALID",
// "AA_UNIVERSALID_TYPE"), the assigning facility (the same keys with "AF")
// and the other facilities the server answers for (key "OTHER ASSIGNING
// FACILITIES": HDs as "namespace^universal ID^type" joined by "~"). Every read
// goes to the store. Thread safe.
#pragma once

#include "core/object/InterfacedObject.h"
#include "hl7/HL7RegistrarIntf.h"

namespace kx {

class THL7Identity : public TkxInterfacedObject, public virtual IHL7Identity {
 public:
  void ReadAssigningAuthority(IHL7HD& hd) override;
  void ReadAssigningFacility(IHL7HD& hd) override;
  THDValues OtherAssigningFacilities() override;
};

// Registers THL7Identity as the identity the registrar reads.
void RegisterHL7Identity();

}  // namespace kx
