// Installs the framework as the core library's link to the services above it
// (core/object/CoreServices.h): the framework log, the status manager, integer
// settings of the global store and the default framework.
#pragma once

namespace kx {

void RegisterCoreServices();
void UnregisterCoreServices();

}  // namespace kx
