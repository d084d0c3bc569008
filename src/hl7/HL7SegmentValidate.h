// Checks and repairs of single segments of a received message, before it is
// processed or stored. The validations raise (EHL7ValidationError,
// EHL7RoutingException) and change nothing; the repairs fill missing values
// with defaults and move badly placed values into their fields.
//
// The routines keep no state; each reads the segment it is given, so one
// segment (and its message) is used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hl7/HL7SegmentsIntf.h"

namespace kx {

// The two switches of the checks, looked up in the registrar at every use
// ("ANY"); without a registered implementation the configuration store of the
// running framework is read (SERVER/VALIDATE_NUMERIC_OBX and
// ROUTING/VALIDATE_MESSAGE_ADDRESSING; off and on by default).
class IHL7ValidationSettings : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0F3B6C52-8E1D-4A97-B2C4-5D6E7F8091A3}");
  static constexpr std::string_view RegistryName = "IHL7ValidationSettings";
  // Numeric observations (value type NM) hold numbers only.
  virtual bool ValidateNumericOBX() = 0;
  // Result messages name a recipient the server can route to.
  virtual bool ValidateMessageAddressing() = 0;
};
using IHL7ValidationSettingsPtr = std::shared_ptr<IHL7ValidationSettings>;

bool HL7ValidateNumericOBX();
bool HL7ValidateMessageAddressing();

// RF1-6, PRD-1, CTD-1 and numeric OBX-5 values; other segments pass. A
// segment that does not offer the interface of its ID is refused too.
// Options are the message context's processing options (not read).
void ValidateSegment(const std::string& SegmentID, const IInterfacePtr& Segment,
                     const IInterfacePtr& Options = nullptr);
// The consulting (PV1-9) and referring (PV1-8) doctors of a PV1 can be routed
// to; other segments pass. Header is required.
void ValidateDoctorRouting(const std::string& SegmentID, const IInterfacePtr& Segment,
                           const IMSHPtr& Header, const IInterfacePtr& Options = nullptr);

// A provider named in free text gets the placeholder identifier and its name
// parts from the family name; a national provider number gets its authority.
void FixProviderXCN(const IHL7XCNPtr& Provider);
// A structured numeric value held whole in its comparator is split into its
// components. Raises Exception "Double separator in SN value" before writing.
void SplitSNValue(const IHL7SNPtr& Value);
// Splits a misplaced SN value and defaults the result status; true when the
// value was rewritten.
bool FixOBX(const IOBXPtr& Observation);
// Defaults the result status, observation time, filler order number and its
// authority, and the service identifier.
void FixOBR(const IOBRPtr& Request);
// BLOOD and SPUTUM become their HL7 table codes, the original kept as the
// alternate coding.
void FixSpecimenSource(const IHL7CEPtr& Specimen);

}  // namespace kx
