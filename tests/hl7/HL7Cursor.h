// Moves a message's cursor to one position and reads or writes the value
// there: the tests and the fuzz entry point address values this way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7Decoder.h"

namespace kx::test {

inline void MoveTo(THL7_Message& m, int32_t seg, int32_t field, int32_t rep = 0, int32_t comp = 0,
                   int32_t sub = 0) {
  m.SetSegmentIndex(seg);
  m.SetHL7Field(field);
  m.SetHL7RepeatNo(rep);
  m.SetHL7Component(comp);
  m.SetHL7SubComponent(sub);
}

inline std::string ValueAt(THL7_Message& m, int32_t seg, int32_t field, int32_t rep = 0,
                           int32_t comp = 0, int32_t sub = 0) {
  MoveTo(m, seg, field, rep, comp, sub);
  return m.GetValue();
}

// A message parsed from text.
inline std::shared_ptr<THL7_Message> ParsedMessage(const std::string& text) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(text);
  return message;
}

}  // namespace kx::test
