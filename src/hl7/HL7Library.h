// Registration of the HL7 library: what start-up and the test environments
// call once before anything of the library is used.
#pragma once

namespace kx {

void RegisterHL7();

}  // namespace kx
