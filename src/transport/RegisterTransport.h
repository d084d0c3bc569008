// Registration of the transport library with the framework's start-up and
// shutdown: the shutdown step "kxDuvInit" (priority 500) releases the
// process-wide server list.
#pragma once

namespace kx {

void RegisterTransport();

}  // namespace kx
