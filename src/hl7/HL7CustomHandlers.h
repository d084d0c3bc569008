// The custom message handlers that an installation configures for message
// types without a built-in structure ("Customhandler/<name>" entries). The
// handlers themselves stand on a higher layer, which registers the list with
// the registrar; the structure maps only ask it for a handler's map.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class ICustomMessageHandler : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{57D941C1-E22F-4B52-9279-B26F69D2C027}");
  // The template lines of the handler's message structure as a comma text.
  virtual std::string Map() = 0;
};
using ICustomMessageHandlerPtr = std::shared_ptr<ICustomMessageHandler>;

// Thread safe: one list serves the whole process.
class ICustomMessageHandlerList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{934E09AF-73B7-41D9-BD8B-9BB22C03167A}");
  static constexpr std::string_view RegistryName = "ICustomMessageHandlerList";
  // The handler registered under MessageType + "_" + TriggerEvent; false when
  // there is none.
  virtual bool Find(const std::string& MessageType, const std::string& TriggerEvent,
                    ICustomMessageHandlerPtr& Handler) = 0;
};
using ICustomMessageHandlerListPtr = std::shared_ptr<ICustomMessageHandlerList>;

// The registered list, or none when no layer above registered one.
ICustomMessageHandlerListPtr GetCustomMessageHandlerList();

}  // namespace kx
