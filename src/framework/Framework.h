// Registration of the framework library's own classes and links with the
// registrar and the core library. The program (and each test environment)
// calls RegisterFramework once before StartDefaultFramework.
#pragma once

namespace kx {

// The configuration store ("IkxStore"), the log fan-out ("IkxLog"/"MULTI"),
// the core library's link and the framework debug logger.
void RegisterFramework();

}  // namespace kx
