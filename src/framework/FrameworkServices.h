// Registration of the framework's further services: the event-tracing log
// back end, the user-interface services and the start-up step that opens the
// system-log connection first and closes it last ("kxCodeSiteInit", priority
// 0). The program calls RegisterFrameworkServices beside RegisterFramework.
#pragma once

namespace kx {

void RegisterFrameworkServices();

}  // namespace kx
