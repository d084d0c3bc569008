// The server's HTTP listener made from the configuration of the default
// framework.
#pragma once

#include <memory>
#include <string>

#include "connection/ROIndy.h"

namespace kx {

class IServerParameters;

// The listener's settings from the server parameters; localNetworks is the
// "NETWORK"/"LocalIP" list.
THttpListenerSettings ReadHttpListenerSettings(IServerParameters& parameters,
                                               const std::string& localNetworks);
// The same from the default framework's configuration, under the store's
// read bracket: "SERVER"/"IPADDRESS", "TCPKEEPALIVE" and "NETWORK"/"LocalIP"
// besides the server parameters.
THttpListenerSettings ReadHttpListenerSettings();
// The listener of that configuration, listening and announcing to the
// framework's status manager, with its port recorded in the store.
std::unique_ptr<TdmROIndy> StartHttpListener(IUserSubsystemControllerInternalPtr users);

}  // namespace kx
