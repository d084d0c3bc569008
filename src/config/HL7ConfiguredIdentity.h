// The configured HL7 identity as the HL7 registrar reads it: the assigning
// authority and facility of the HL7 identity area (section "MASTER
// IDENTIFIERS"), and the other facilities the server answers for (key "OTHER
// ASSIGNING FACILITIES": HDs as "namespace^universal ID^type" joined by "~").
// Every read goes to the store. Thread safe.
#pragma once

#include "core/object/InterfacedObject.h"
#include "hl7/HL7RegistrarIntf.h"

namespace kx {

class THL7ConfiguredIdentity : public TkxInterfacedObject, public virtual IHL7ConfiguredIdentity {
 public:
  void ReadAssigningAuthority(IHL7HD& hd) override;
  void ReadAssigningFacility(IHL7HD& hd) override;
  THDValues OtherAssigningFacilities() override;
};

// Registers THL7ConfiguredIdentity as the identity the registrar reads.
void RegisterHL7ConfiguredIdentity();

}  // namespace kx
