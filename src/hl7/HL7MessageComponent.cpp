#include "hl7/HL7MessageComponent.h"

#include "platform/Exception.h"

namespace kx {

THL7Message::THL7Message() {
  CreateMessage();
}

IInterfacePtr THL7Message::QueryInterface(const TGUID& iid) {
  if (iid == IHL7Message::IID) return std::static_pointer_cast<IHL7Message>(FMessage);
  if (iid == IHL7MessageSegments::IID)
    return std::static_pointer_cast<IHL7MessageSegments>(FMessage);
  return nullptr;
}

void THL7Message::SetOnNewMessages(TNotifyChangedHL7MessageEvent Value) {
  FOnNewMessages = std::move(Value);
  FMessage->SetOnNewMessages(FOnNewMessages);
}

void THL7Message::SetWordWrap(bool Value) {
  FWordWrap = Value;
  FMessage->SetWordWrap(Value);
}

void THL7Message::SetRawMode(bool Value) {
  FRawMode = Value;
  FMessage->SetRaw(Value);
}

void THL7Message::CreateMessage() {
  auto message = THL7_Message::Create();
  message->SetWordWrap(FWordWrap);
  message->SetRaw(FRawMode);
  message->SetOnNewMessages(FOnNewMessages);
  FMessage = std::move(message);
}

void THL7Message::EnsureOwnMessage() {
  if (FMessage.use_count() > 1) CreateMessage();
}

void THL7Message::ReleaseMessage() {
  Assert(FMessage != nullptr, "FObjectMessage is nil", "lib\\hl7\\HL7Decoder", __LINE__);
  if (FMessage.use_count() < 2) {
    FMessage->Clear();
    return;
  }
  FMessage->SetOnNewMessages(nullptr);
  CreateMessage();
}

void THL7Message::LoadFromFile(const std::string& FileName) {
  EnsureOwnMessage();
  FMessage->LoadFromFile(FileName);
}

void THL7Message::LoadFromStream(TStream& Stream) {
  EnsureOwnMessage();
  FMessage->LoadFromStream(Stream);
}

void THL7Message::ToRawString(const std::string& Text, const TEncodingPtr& Encoding,
                              std::string& Bytes) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(Text);
  Bytes = message->GetHL7MessageRawString(Encoding);
}

}  // namespace kx
