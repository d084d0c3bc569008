// A server's HL7 listener on 127.0.0.1 for the tests that send upstream.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "transport/HTTPServer.h"

namespace kx::test {

// The upstream server: answers every request with the reply text it is given
// and keeps the requests.
class TUpstreamServer {
 public:
  TUpstreamServer() {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet([this](TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
      std::lock_guard guard(FLock);
      FRequests.push_back(request.ContentString());
      response.ContentText = FReply;
    });
    FServer.SetActive(true);
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(FServer.ListeningPort()) + "/hl7/";
  }
  void SetReply(const std::string& reply) {
    std::lock_guard guard(FLock);
    FReply = reply;
  }
  std::vector<std::string> Requests() {
    std::lock_guard guard(FLock);
    return FRequests;
  }

 private:
  std::mutex FLock;
  std::string FReply;
  std::vector<std::string> FRequests;
  TtslSyncHTTPServer FServer;
};

}  // namespace kx::test
