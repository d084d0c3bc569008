// The server-report data manager ("HL7SERVER_REPORT"): stores the
// server-watch reports that watched servers send to this one.
#pragma once

#include <string>

#include "hl7/HL7Fwd.h"
#include "platform/Interface.h"

namespace kx {

class IServerReportDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6F1C2B7E-4D0A-4C35-9B8E-2A7D5E913C40}");
  // Stores one report of the authenticated sender (its HD); the report must
  // name that sender as its server. Failures raise EDBImportException (a
  // text that is not XML, the XML model's parse error); answers true.
  virtual bool ImportServerReport(const std::string& text, IHL7HD& sender) = 0;
};

// Appends the row of the server-report manager to the data-manager registry.
void RegisterServerReportManager();

}  // namespace kx
