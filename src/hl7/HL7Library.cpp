#include "hl7/HL7Library.h"

#include "hl7/HL7DateDisplay.h"
#include "hl7/HL7RegistrarIntf.h"

namespace kx {

void RegisterHL7() {
  RegisterHL7Registrar();
  RegisterHL7DateDisplay();
}

}  // namespace kx
