// Checks of identifiers and identity values: the national healthcare
// identifiers and their OIDs, Medicare card, provider, Centrelink, veterans',
// safety-net, prescriber and authority-prescription numbers, the New Zealand
// provider index identifiers, the maker's practitioner and site identifiers
// (with their generator), GUIDs, OIDs, DNS names, e-mail addresses, HD values
// and dates of birth. The routines whose names start with Validate, Generate,
// Convert or isValid are also offered to message scripts under these names.
//
// Every routine is a stateless function of its arguments, reentrant, and
// linear in the length of its input. Pattern checks match the whole text:
// a line break or any other control character never passes.
#pragma once

#include <cstdint>
#include <string>

#include "core/errors/Exceptions.h"
#include "hl7/HL7DataTypesIntf.h"

namespace kx {

class TkxErrorList;

// Raised by the maker's identifier routines.
class EOVNumber : public Exception {
 public:
  using Exception::Exception;
};

// Check digits and national identifiers.
bool LuhnSum(const std::string& text, bool flag, int32_t& sum);
bool IsLuhn16(const std::string& text);
bool IsIHIPrefixed(const std::string& text);
bool IsHPIIPrefixed(const std::string& text);
bool IsHPIOPrefixed(const std::string& text);
bool IsCSPPrefixed(const std::string& text);
bool IsHPIIAtHPIO(const std::string& text);
bool IsHPIOOID(const std::string& text);

// Australian card and provider numbers.
bool ValidateMedicareNumber(const std::string& cardNumber);
std::string MedicareNumberMessage();
bool ValidateProviderNumber(const std::string& text);
std::string GenerateProviderNumber(const std::string& providerStem,
                                   const std::string& locationDigit);
bool ValidateCRN11Char(const std::string& crn);
bool ValidateDVAFileNumber(const std::string& dva);
bool ValidateSafetyNetNumbersCNandSN(const std::string& number);
bool ValidatePrescriberNumber(const std::string& number);
bool ValidateAuthorityPrescriptionNumber(const std::string& number);

// New Zealand provider index identifiers.
bool IsNZHPIOrgOrFacility(const std::string& text);
bool IsNZHPIOrganisation(const std::string& text);
bool IsNZHPIFacility(const std::string& text);
bool IsNZHPICPN(const std::string& text);
bool IsNZCPNAtOrgOrFacility(const std::string& text);

// The maker's 11-character practitioner and site identifier.
bool ValidateOrvaneID(const std::string& input, bool allowTrimZero);
bool ValidateOrvaneIDWithData(const std::string& ovNumber, const std::string& firstName,
                              const std::string& surname, const std::string& postCode);
std::string GenerateOrvaneID(const std::string& firstName, const std::string& surname,
                             const std::string& postCode, int32_t unique);
std::string ConvertOrvaneIDFullForm(const std::string& input);
std::string ConvertOrvaneIDShortForm(const std::string& input);

// Provider-identifier kinds: 1 provider number, 2 the maker's identifier,
// 3 its generated ("9999") form, 4 HPI-I@HPI-O, 7 NZ CPN@organisation.
bool GetProviderNumberKind(const std::string& text, int32_t& kind);
// Whether text identifies a provider: kinds 1, 2, 4 and 7 (a generated form
// names nobody).
bool IsProviderNumberKind(const std::string& text);
bool isValidPublicRoutingID(const std::string& input);
bool isValidRoutingID(const std::string& input);
bool isValidProviderID(const std::string& input);

// Text forms (whole-text matches; control characters never pass).
bool IsGUID(const std::string& text);
bool IsOID(const std::string& text);
bool IsDNSName(const std::string& text);
bool ValidateEmailSMTPAddress(const std::string& emailAddress);

// Dates of birth: empty (when allowed) or not 126 years or more ago; 100 to
// 125 years ago adds a warning (level 1) and passes. errors may be null.
bool CheckDateOfBirth(const std::string& dateText, TkxErrorList* errors, bool emptyAllowed);

// HD values.
bool ValidateHD(IHL7HD* hd, std::string& message);
bool IsValidHD(IHL7HD* hd);

// Whether a value holds anything worth keeping (false for none).
bool IsXPNAssigned(IHL7XXN* xpn);
bool IsNameEmpty(IHL7XXN* name);
bool IsCEAssigned(IHL7CE* ce);
bool IsXADAssigned(IHL7XAD* xad);
bool IsXTNAssigned(IHL7XTN* xtn);
bool IsXCNAssigned(IHL7XCN* xcn);
// Any of the three components set.
bool IsHDAssigned(IHL7HD* hd);
// ID number present and shorter than 180 characters, family name present.
bool IsCompleteXCN(IHL7XCN* xcn);
bool IsEIAssigned(IHL7EI* ei);
bool IsCXIDAssigned(IHL7CX* cx);
// An ID number with something besides "_" and blanks; a Medicare number
// (authority "AUSHIC", type "MC") must also pass ValidateMedicareNumber.
bool IsValidCX(IHL7CX* cx);
bool IsFNAssigned(IHL7FN* fn);

}  // namespace kx
