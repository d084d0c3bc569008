#include "hl7/HL7Combo.h"

#include "core/errors/Exceptions.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7Settings.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// MSH-10 in the typed model's numbering of MSH fields (one below HL7's).
constexpr int32_t kMSHControlIDField = 9;

}  // namespace

bool THL7Combo::IsSyncControlID(const std::string& Text) {
  return Text.starts_with(HL7SyncControlIDPrefix);
}

void THL7Combo::MarkSynchronous(THL7MsgTranslator& Translator) {
  IHL7MessagePtr message;
  Translator.HL7Message(message);
  const int32_t count = message->SegmentCount();
  for (int32_t index = 0; index < count; ++index) {
    if (!SameText(message->SegmentName(index), "MSH")) continue;
    const auto msh = HL7SegmentAt(message, index);
    const std::string controlID = msh->ReadValue(kMSHControlIDField, 1, 0, 0);
    if (IsSyncControlID(controlID)) continue;
    msh->SetField(kMSHControlIDField);
    msh->SetValue(std::string(HL7SyncControlIDPrefix) + controlID, 0, 0);
  }
}

std::string THL7Combo::ReadStaffServerName() {
  return HL7StaffServerName();
}

IHL7ExchangeServicePtr THL7Combo::Exchange() {
  return FExchange ? FExchange : GetHL7ExchangeService();
}

std::string THL7Combo::Execute(THL7ServerType ServerType, const std::string& ServerName) {
  if (FSynchronous) MarkSynchronous(HL7Decoder());
  return Finish(ReplyByName(ServerType, ServerName, GetHL7MessageString()));
}

std::string THL7Combo::Execute(const IHL7HDPtr& HD) {
  if (FSynchronous) MarkSynchronous(HL7Decoder());
  return Finish(ReplyByHD(HD, GetHL7MessageString()));
}

std::string THL7Combo::Finish(const std::string& Reply) {
  SetHL7MessageString(Reply);
  if (Exception_on_Error()) CheckAcknowledgement();
  return Reply;
}

std::string THL7Combo::ProcessHere(const std::string& Text) {
  return Exchange()->ProcessMessage(Text, FUserName);
}

std::string THL7Combo::ReplyByName(THL7ServerType ServerType, const std::string& ServerName,
                                   const std::string& Text) {
  if (ServerType == THL7ServerType::stRegistration) return ProcessHere(Text);
  std::string name = ServerName == DefaultServer ? FDefaultServerName : ServerName;
  if (ServerType == THL7ServerType::stStaff) name = ReadStaffServerName();
  if (name == DefaultServer) return ProcessHere(Text);
  const IHL7RequestExecutorPtr executor = FExecutor ? FExecutor : GetHL7RequestExecutor();
  return executor->ExecuteRequest(name, Text, static_cast<int32_t>(ServerType));
}

std::string THL7Combo::ReplyByHD(const IHL7HDPtr& HD, const std::string& Text) {
  if (!HD) HL7RaiseError<EZI7RodizedException>(this, "Failed to execute; HD is invalid.");
  const IHL7ExchangeServicePtr exchange = Exchange();
  std::string route;
  if (!exchange->ZDLForHD(HD, route))
    HL7RaiseError<EZI7RodizedException>(this,
                                        "Failed to retrieve ZDL for HD \"" + HDToText(HD) + "\".");
  try {
    return exchange->ExecuteOnRoute(route, Text);
  } catch (const EPGP_DKError&) {
    // The destination could not use our key: register once more, send once more.
  }
  exchange->RegisterWithServer(route);
  return exchange->ExecuteOnRoute(route, Text);
}

}  // namespace kx
