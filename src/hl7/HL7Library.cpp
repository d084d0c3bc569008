#include "hl7/HL7Library.h"

namespace kx {

// Defined by the build from the resource files (kx_embed_resources).
void RegisterMessageMapResource();

void RegisterHL7() {
  RegisterMessageMapResource();
}

}  // namespace kx
