// A request executor (hl7/HL7RequestExecutor.h) that posts the request text
// to a server's HTTP listener and answers the response body.
//
// Thread safety: each call uses a client of its own.
#pragma once

#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7RequestExecutor.h"

namespace kx {

class THL7HttpRequestExecutor : public TkxInterfacedObject, public virtual IHL7RequestExecutor {
 public:
  static constexpr const char* ContentType = "x-application/hl7-v2+er7";

  // url: the address the requests are posted to.
  explicit THL7HttpRequestExecutor(std::string url) : FUrl(std::move(url)) {}
  // A reply with a status outside 200..299 raises EtslHTTPProtocolException.
  std::string ExecuteRequest(const std::string& serverName, const std::string& requestText,
                             int32_t executionKind) override;
  const std::string& Url() const { return FUrl; }

 private:
  std::string FUrl;
};

}  // namespace kx
