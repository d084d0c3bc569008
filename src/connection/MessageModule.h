// The message module as the listeners see it: a received HL7 text goes in
// under a server user, the reply text comes out. The message pipeline
// registers its module under "IHL7MessageModule"; each call may get a new
// module, so an implementation keeps no state between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

// How the received text was protected on the way in.
enum class TMessageEncryption : uint8_t { None = 0 };

class IHL7MessageModule : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3E6B2C91-7A0D-4F58-9B14-C2D85A6E0F37}");
  static constexpr std::string_view RegistryName = "IHL7MessageModule";
  // Logs userName on with password (EHL7AccessException "User login failed"
  // when that fails), runs text under that user and returns the reply. received
  // is the text as it arrived, kept as the proof of what came. An empty text
  // gives an empty reply without a log-on. Errors the module cannot answer
  // with an acknowledgement are raised.
  virtual std::string ProcessMessageAsUser(const std::string& text, const std::string& userName,
                                           TMessageEncryption encryption,
                                           const std::string& received,
                                           const std::string& password) = 0;
};
using IHL7MessageModulePtr = std::shared_ptr<IHL7MessageModule>;

// A module from the registrar; raises EHL7Exception when none is registered.
IHL7MessageModulePtr GetMessageModule();

}  // namespace kx
