// The e-mail manager as the start-up and upgrade code use it: administrator
// messages. The manager that sends mail registers itself with the registrar as
// "IEMailManager"; until one is registered, administrator messages are written
// to the framework log (level 2) so that they are not lost.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TStrings;

class IEMailManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8D1F6A3C-2B47-4E90-A5C8-3F71E0B9D264}");
  static constexpr std::string_view RegistryName = "IEMailManager";
  // Queues an e-mail to the administrator; an empty subject becomes
  // "Admin Message: " + the program's path. attachments: file names, or none.
  virtual void SendAdminMessage(const std::string& body, const std::string& attachmentText,
                                const TStrings* attachments, const std::string& subject) = 0;
};
using IEMailManagerPtr = std::shared_ptr<IEMailManager>;

// The registered manager, else the one that writes to the framework log.
IEMailManagerPtr GetEMailManager();

// The subject as sent: subject, or "Admin Message: " + the program's path.
std::string AdminMessageSubject(const std::string& subject);

}  // namespace kx
