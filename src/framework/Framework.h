// Registration of the framework library: its classes with the registrar, its
// start-up and shutdown procedures and its link with the core library. The
// program calls RegisterFramework once before StartDefaultFramework.
#pragma once

namespace kx {

// Everything the framework library registers: RegisterFrameworkCore, the
// core library's framework steps, the file log back end, the thread and status
// managers and the further services (event-tracing log, user-interface
// services, the system-log step).
void RegisterFramework();

// What one framework lifetime needs and nothing that reaches outside the main
// folder: the configuration store ("IkxStore"), the log fan-out
// ("IkxLog"/"MULTI"), the core library's link and the framework debug logger.
// Test environments that supply their own log back end register this part.
void RegisterFrameworkCore();

}  // namespace kx
