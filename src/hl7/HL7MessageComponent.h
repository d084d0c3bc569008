// The component form of a string-level message: forms, handlers, the
// translator and the combo objects hold "a message" through it. It binds one
// THL7_Message, forwards to it, and binds a fresh one before loading or
// releasing whenever another holder shares the bound one, so that those
// holders are never disturbed.
//
// No locks: one thread uses a component at a time.
#pragma once

#include <cstdint>
#include <string>

#include "hl7/HL7Decoder.h"

namespace kx {

class TStream;

class THL7Message : public TObject, public virtual IInterface {
 public:
  THL7Message();
  ~THL7Message() override = default;
  THL7Message(const THL7Message&) = delete;
  THL7Message& operator=(const THL7Message&) = delete;

  // IHL7Message answers with the message bound at that moment.
  IInterfacePtr QueryInterface(const TGUID& iid) override;
  // The bound message.
  const THL7_MessagePtr& BoundMessage() const { return FMessage; }

  // ---- Published properties
  std::string Field_Sep() const { return FMessage->Field_Sep(); }
  void SetField_Sep(const std::string& Value) { FMessage->SetField_Sep(Value); }
  std::string Component_Sep() const { return FMessage->Component_Sep(); }
  void SetComponent_Sep(const std::string& Value) { FMessage->SetComponent_Sep(Value); }
  std::string Repetition_Sep() const { return FMessage->Repetition_Sep(); }
  void SetRepetition_Sep(const std::string& Value) { FMessage->SetRepetition_Sep(Value); }
  std::string Escape_Char() const { return FMessage->Escape_Char(); }
  void SetEscape_Char(const std::string& Value) { FMessage->SetEscape_Char(Value); }
  std::string SubComponent_Sep() const { return FMessage->SubComponent_Sep(); }
  void SetSubComponent_Sep(const std::string& Value) { FMessage->SetSubComponent_Sep(Value); }
  int32_t HL7Field() const { return FMessage->HL7Field(); }
  void SetHL7Field(int32_t Value) { FMessage->SetHL7Field(Value); }
  int32_t HL7RepeatNo() const { return FMessage->HL7RepeatNo(); }
  void SetHL7RepeatNo(int32_t Value) { FMessage->SetHL7RepeatNo(Value); }
  int32_t HL7Component() const { return FMessage->HL7Component(); }
  void SetHL7Component(int32_t Value) { FMessage->SetHL7Component(Value); }
  int32_t HL7SubComponent() const { return FMessage->HL7SubComponent(); }
  void SetHL7SubComponent(int32_t Value) { FMessage->SetHL7SubComponent(Value); }
  std::string HL7MessageString() { return FMessage->GetHL7MessageString(); }
  void SetHL7MessageString(const std::string& Value) { FMessage->SetHL7MessageString(Value); }
  bool ReadDelimitors() const { return FMessage->ReadDelimitors(); }
  void SetReadDelimitors(bool Value) { FMessage->SetReadDelimitors(Value); }
  const TNotifyChangedHL7MessageEvent& OnNewMessages() const { return FOnNewMessages; }
  void SetOnNewMessages(TNotifyChangedHL7MessageEvent Value);

  // ---- Forwarded operations
  void SetReplaceOnWrite(bool Value) { FMessage->SetReplaceOnWrite(Value); }
  void GetSegmentText(int32_t Index, std::string& Text) {
    Text = FMessage->GetHL7SegmentString(Index);
  }
  void SetSegmentText(int32_t Index, const std::string& Text) {
    FMessage->SetHL7SegmentString(Index, Text);
  }
  int32_t AddSegment(const std::string& SegmentName) { return FMessage->AddSegment(SegmentName); }
  void InsertSegment(int32_t Index, const std::string& SegmentName) {
    FMessage->InsertSegment(Index, SegmentName);
  }
  void ResetPosition() { FMessage->ResetPosition(); }
  int32_t GetSegmentCount() const { return FMessage->SegmentCount(); }
  void GetSegmentName(int32_t Index, std::string& Name) const {
    Name = FMessage->SegmentName(Index);
  }
  void SetSegmentIndex(int32_t Index) { FMessage->SetSegmentIndex(Index); }
  void GetValue(std::string& Text) { Text = FMessage->GetValue(); }
  void DeleteRepeat(int32_t SegmentIndex, int32_t FieldNo, int32_t RepeatNo) {
    FMessage->DeleteRepeat(SegmentIndex, FieldNo, RepeatNo);
  }
  void SwapRepeat(int32_t SegmentIdx, int32_t FieldNo, int32_t RepeatNo1, int32_t RepeatNo2) {
    FMessage->SwapRepeat(SegmentIdx, FieldNo, RepeatNo1, RepeatNo2);
  }
  void DeleteSegment(int32_t Index) { FMessage->DeleteSegment(Index); }
  TEncodingPtr GetEncoding() const { return FMessage->Encoding(); }
  void GetHL7MessageRawString(const TEncodingPtr& Encoding, std::string& Bytes) {
    Bytes = FMessage->GetHL7MessageRawString(Encoding);
  }
  void SetHL7MessageRawString(const std::string& Bytes, const TEncodingPtr& Encoding) {
    FMessage->SetHL7MessageRawString(Bytes, Encoding);
  }
  void UpdateMSHEncodingAndGetHL7MessageRawString(const TEncodingPtr& Encoding,
                                                  std::string& Bytes) {
    Bytes = FMessage->UpdateMSHEncodingAndGetHL7MessageRawString(Encoding);
  }
  // Kept, and applied to every message the component binds.
  void SetWordWrap(bool Value);
  void SetRawMode(bool Value);

  // ---- Own operations
  // Binds a new message with the component's settings and handler.
  void CreateMessage();
  // Binds a new message when anyone besides the component holds the bound one.
  void EnsureOwnMessage();
  // Empties the bound message when only the component holds it; otherwise
  // leaves it to its other holders (without the component's handler) and
  // binds a new one.
  void ReleaseMessage();
  void LoadFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream);
  void SaveToFile(const std::string& FileName) { FMessage->SaveToFile(FileName); }
  // The raw bytes of Text parsed as a message, in the encoding.
  static void ToRawString(const std::string& Text, const TEncodingPtr& Encoding,
                          std::string& Bytes);

 private:
  THL7_MessagePtr FMessage;
  bool FWordWrap = false;
  bool FRawMode = false;
  TNotifyChangedHL7MessageEvent FOnNewMessages;
};

}  // namespace kx
