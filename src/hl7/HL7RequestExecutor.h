// Execution of a request message against a server: the message-and-reply
// objects hand the request text to the executor registered with the registrar
// as "IHL7RequestExecutor" and get the reply text back. The connection layer
// registers the executor that reaches the configured server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class IHL7RequestExecutor : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{4E8B2D17-6C90-4A3F-B5E1-0D7C9A2F8B36}");
  static constexpr std::string_view RegistryName = "IHL7RequestExecutor";
  // Sends requestText to serverName ("DEFAULT": the configured server) and
  // answers the reply's text; raises when there is no usable reply.
  virtual std::string ExecuteRequest(const std::string& serverName, const std::string& requestText,
                                     int32_t executionKind) = 0;
};
using IHL7RequestExecutorPtr = std::shared_ptr<IHL7RequestExecutor>;

// The registered executor; raises "Nothing to implement IHL7RequestExecutor
// with" when none is registered.
IHL7RequestExecutorPtr GetHL7RequestExecutor();

}  // namespace kx
