// Registration of the HL7 library's services with the framework's registrar.
#pragma once

namespace kx {

// Called once by start-up and by the test environments.
void RegisterHL7();

}  // namespace kx
