// Names of the transport library's main classes and interfaces, for headers that
// only pass them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class TtslTransport;
class TtslSocket;
class TtslTCPSocket;
class TtslTCPServer;
class TtslTCPServerSession;
class TtslConnection;
class TtslHTTPClient;
class TtslHTTPRequestInfo;
class TtslHTTPResponseInfo;
class TtslBaseHTTPServer;
class ItslTransportLog;
class IHttpServerLog;

using ItslTransportLogPtr = std::shared_ptr<ItslTransportLog>;
using IHttpServerLogPtr = std::shared_ptr<IHttpServerLog>;

}  // namespace kx
