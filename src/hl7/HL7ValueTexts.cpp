#include "hl7/HL7ValueTexts.h"

#include "core/object/Registrar.h"
#include "platform/Exception.h"

namespace kx {

IHL7ValueTextsPtr HL7ValueTexts() {
  IHL7ValueTextsPtr texts = RegistrarGet<IHL7ValueTexts>("ANY", true);
  if (!texts) throw ENotSupportedException("No HL7 value conversions are registered");
  return texts;
}

}  // namespace kx
