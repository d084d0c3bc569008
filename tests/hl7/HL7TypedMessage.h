// A parsed message with its translator, for the tests of the segment classes.
#pragma once

#include <memory>
#include <string>

#include "hl7/HL7Decoder.h"
#include "hl7/HL7MsgTranslator.h"

namespace kx::test {

struct TTypedMessage {
  std::shared_ptr<THL7_Message> Message = THL7_Message::Create();
  THL7MsgTranslator Translator;
  explicit TTypedMessage(const std::string& Text) {
    Message->SetHL7MessageString(Text);
    Translator.SetMessage(Message);
  }
  IInterfacePtr Segment(int32_t Index) { return Translator.SegmentAt(Index); }
  // The segment at Index as I; nil when its class does not offer I.
  template <class I>
  std::shared_ptr<I> At(int32_t Index) {
    return std::dynamic_pointer_cast<I>(Translator.SegmentAt(Index));
  }
  std::string Text() { return Message->GetHL7MessageString(); }
};

}  // namespace kx::test
