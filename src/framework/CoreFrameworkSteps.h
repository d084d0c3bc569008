// The framework steps of the core library's units, which cannot reach the
// framework's registration themselves: "kxMclPool" (priority 2: the global
// thread pool is shut down for good), "kxEncrypt" (priority 2: the encryption
// manager's start-up and shutdown) and "kxNullObj" (priority 1: the null error
// handler is dropped).
#pragma once

namespace kx {

void RegisterCoreFrameworkSteps();

}  // namespace kx
