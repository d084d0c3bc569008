// What a received message may not say about itself. The server keeps, in
// fields beyond the standard ones, whether it has processed an order's
// signature (OBR-50 and ORC-50) and the outcome of the signature check
// (ORC-51). Those marks are the server's own state: a sender that wrote them
// could have an unsigned result shown as verified. Every place where a
// message enters the server from outside calls StripReceivedSignatureState
// on it before anything reads it.
#pragma once

#include "hl7/HL7MessageIntf.h"

namespace kx {

// Empties OBR-50, ORC-50 and ORC-51 in every segment of Message; other
// fields and segments are left as they are. Answers how many fields were
// emptied.
int32_t StripReceivedSignatureState(IHL7Message& Message);

}  // namespace kx
