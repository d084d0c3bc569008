// The administration requests ("/hl7/admin?METHOD=..."): one table row per
// method with the check it needs and its handler.
#pragma once

namespace kx {

class THL7Handler;

// Answers the request in the handler; every failure becomes the handler's
// error response (400 with the error text, or an EHTTPError's own status).
void AdminCommand(THL7Handler& handler);

}  // namespace kx
