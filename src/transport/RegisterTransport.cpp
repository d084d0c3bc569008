#include "transport/RegisterTransport.h"

#include "framework/Frame.h"
#include "transport/TCPServer.h"
#include "transport/Transport.h"

namespace kx {

void RegisterTransport() {
  InstallHostNameResolver(ResolveIPv4Text);
  GetFrameworkReg().RegisterProcedures(500, "kxDuvInit", nullptr, [] { FreeServerList(); });
}

}  // namespace kx
