#include "hl7/HL7NullValues.h"

#include <mutex>

namespace kx {

std::shared_ptr<TNullHl7Type> HL7NullObject() {
  static std::once_flag once;
  static std::shared_ptr<TNullHl7Type> instance;
  std::call_once(once, [] { instance = TkxInterfacedObject::Create<TNullHl7Type>(); });
  return instance;
}

IHL7HDPtr HL7NullHD() {
  return HL7NullObject();
}

IHL7CEPtr HL7NullCE() {
  return HL7NullObject();
}

IHL7DRPtr HL7NullDR() {
  return HL7NullObject();
}

}  // namespace kx
