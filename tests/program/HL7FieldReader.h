// Reads one field of an HL7 text (decoded), for tests that check requests.
#pragma once

#include <string>

#include "hl7/HL7Decoder.h"

namespace kx::test {

inline std::string Field(const std::string& text, const std::string& segment, int number,
                         int repeat, int component) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  message->SetSegmentIndex(message->IndexOfSegment(segment));
  message->SetHL7Field(number);
  message->SetHL7RepeatNo(repeat);
  message->SetHL7Component(component);
  message->SetHL7SubComponent(0);
  return message->GetValue();
}

}  // namespace kx::test
