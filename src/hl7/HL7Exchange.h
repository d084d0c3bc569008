// The exchange service: what a message container needs to run one exchange
// beyond naming a configured server (the request executor it extends). It
// processes a text through this server's own message pipeline, finds the
// routing record (ZDL) of an organisation, sends over the connection that
// record names, and registers this server with that record's server again.
// The pipeline and the routing layers register the implementation with the
// registrar under "IHL7ExchangeService".
//
// Implementations serve any thread; each call is one exchange.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7RequestExecutor.h"

namespace kx {

class IHL7ExchangeService : public virtual IHL7RequestExecutor {
 public:
  static constexpr TGUID IID = TGUID::Parse("{4614B466-0EFB-46DE-812E-32B2888195A9}");
  static constexpr std::string_view RegistryName = "IHL7ExchangeService";

  // Processes Text through this server's message module with the rights of
  // UserName (never more) and answers the response text.
  virtual std::string ProcessMessage(const std::string& Text, const std::string& UserName) = 0;
  // The routing record (ZDL segment text) of the organisation HD names;
  // false when there is none.
  virtual bool ZDLForHD(const IHL7HDPtr& HD, std::string& RoutingRecord) = 0;
  // Sends Text over the connection the routing record names and answers the
  // reply text; raises on transport failure (EPGP_DKError for a key the
  // destination could not use).
  virtual std::string ExecuteOnRoute(const std::string& RoutingRecord, const std::string& Text) = 0;
  // Registers this server with the record's server again. The key the peer
  // returns is taken only once it verifies; otherwise this raises.
  virtual void RegisterWithServer(const std::string& RoutingRecord) = 0;
};
using IHL7ExchangeServicePtr = std::shared_ptr<IHL7ExchangeService>;

// The registered service; raises "Nothing to implement IHL7ExchangeService
// with" when none is registered.
IHL7ExchangeServicePtr GetHL7ExchangeService();

}  // namespace kx
