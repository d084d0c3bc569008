#include "hl7/HL7CustomHandlers.h"

#include "core/object/Registrar.h"

namespace kx {

// Not cached here: the registrar would also keep a miss, and the layer that
// registers the list keeps its one instance itself.
ICustomMessageHandlerListPtr GetCustomMessageHandlerList() {
  return RegistrarGet<ICustomMessageHandlerList>("ANY", false);
}

}  // namespace kx
