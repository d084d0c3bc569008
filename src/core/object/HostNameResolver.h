// Host names to addresses for the core library. The core library has no
// sockets; the transport library installs its resolver here at registration
// (RegisterTransport), so that core's callers resolve exactly as the
// transport does and see the transport's socket errors.
//
// Thread safety: the resolver is replaced under a lock and called outside it.
#pragma once

#include <functional>
#include <string>

namespace kx {

// Answers the host's first IPv4 address as dotted text, or raises.
using THostNameResolver = std::function<std::string(const std::string& host)>;

// Installs the resolver (an empty one removes it).
void InstallHostNameResolver(THostNameResolver resolver);

// The host's first IPv4 address in dotted form through the installed
// resolver; its failure raises its own error. Without a resolver it raises
// Exception "No host name resolver is installed".
std::string HostNameToIPText(const std::string& host);

}  // namespace kx
