// A translator over a string-level message that answers the segment count
// and IDs, standing in for the typed message translator until it exists.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "hl7/HL7Types.h"

namespace kx::test {

class THL7MessageTranslator : public THL7Translator {
 public:
  explicit THL7MessageTranslator(IHL7MessagePtr message) : FMessage(std::move(message)) {}
  int32_t SegmentCount() override { return FMessage->SegmentCount(); }
  std::string SegmentName(int32_t Index) override { return FMessage->SegmentName(Index); }

 private:
  IHL7MessagePtr FMessage;
};

}  // namespace kx::test
