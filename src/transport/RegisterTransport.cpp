#include "transport/RegisterTransport.h"

#include "framework/Frame.h"
#include "transport/TCPServer.h"

namespace kx {

void RegisterTransport() {
  GetFrameworkReg().RegisterProcedures(500, "kxDuvInit", nullptr, [] { FreeServerList(); });
}

}  // namespace kx
