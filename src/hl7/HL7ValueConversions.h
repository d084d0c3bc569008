// Registration of the value conversions of the typed model: the carrier
// segment classes and the HL7 value texts (hl7/HL7ValueTexts.h) that the
// configuration reads its HD and XCN settings through.
#pragma once

namespace kx {

void RegisterHL7ValueConversions();

}  // namespace kx
