#include "connection/EMailManager.h"

#include "core/object/InterfacedObject.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/LogIntf.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace kx {

namespace {

class TLogEMailManager : public TkxInterfacedObject, public virtual IEMailManager {
 public:
  void SendAdminMessage(const std::string& body, const std::string& attachmentText,
                        const TStrings* attachments, const std::string& subject) override {
    std::string details = body;
    if (!attachmentText.empty()) details += "\r\n" + attachmentText;
    if (attachments && attachments->Count() > 0)
      details += "\r\nAttachments: " + attachments->CommaText();
    GetFramework()->Log()->Log(llError, AdminMessageSubject(subject), details);
  }
};

}  // namespace

std::string AdminMessageSubject(const std::string& subject) {
  return subject.empty() ? "Admin Message: " + ProgramFileName() : subject;
}

IEMailManagerPtr GetEMailManager() {
  if (auto registered = RegistrarGet<IEMailManager>("ANY", true)) return registered;
  return TkxInterfacedObject::Create<TLogEMailManager>();
}

}  // namespace kx
