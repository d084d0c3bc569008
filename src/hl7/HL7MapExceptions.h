// The errors of checking a message against its structure map.
#pragma once

#include <string>
#include <utility>

#include "core/errors/Exceptions.h"

namespace kx {

// No map of that name is stored.
class EHL7MessageNameException : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};

// A message does not fit its map; SegmentID names the segment concerned.
class EHL7MessageRuleException : public EHL7Exception {
 public:
  explicit EHL7MessageRuleException(std::string message, std::string segmentID = {})
      : EHL7Exception(std::move(message)), FSegmentID(std::move(segmentID)) {}
  const std::string& SegmentID() const { return FSegmentID; }

 private:
  std::string FSegmentID;
};

}  // namespace kx
