#include "hl7/HL7OtherSegments.h"

#include "hl7/HL7DrugRows.h"
#include "hl7/HL7TableRows.h"

namespace kx {

void RegisterHL7OtherSegments() {
  RegisterHL7TableRows();
  RegisterHL7DrugRows();
}

}  // namespace kx
