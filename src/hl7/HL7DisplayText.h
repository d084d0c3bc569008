// HL7 values as the short texts people read: names, telephone numbers,
// identifiers with their kind spelled out, coded elements, and the comma
// summaries of composite values. The routines only read their arguments.
// Reentrant.
#pragma once

#include <cstdint>
#include <string>

#include "hl7/HL7DataTypesIntf.h"

namespace kx {

class TStrings;

// Name, then in parentheses the upper-cased ID number (showID); "Not
// assigned" for none. The XCN is never changed.
std::string XCNToDisplayText(IHL7XCN* xcn, bool initials, bool showID, bool omitGivenName = false,
                             bool capitaliseFamily = false);
// Lower-cased, then every letter after a non-letter upper-cased; "Mc" and
// "Mac" take a capital after them.
std::string ProperCaseName(const std::string& name);
std::string PhoneDisplayText(const std::string& country, const std::string& area,
                             const std::string& number, const std::string& extension,
                             const std::string& anyText);
std::string XTNToDisplayText(IHL7XTN* xtn);
int32_t GetXTNKind(const std::string& useCode, const std::string& equipmentType);
std::string XTNKindName(int32_t kind);
// Clears the list, then AREA_CODE, COUNTRY_CODE, PHONE_NUMBER, EXTENSION,
// BEEPER and COMMENT lines read from a free telephone text.
void PhoneTextToList(const std::string& text, TStrings& list);

std::string CXKindName(int32_t kind);
int32_t CXKindFromName(const std::string& name);
// The identifier (withID, where the kind shows it) and the kind's text.
std::string CXToDisplayTextOfKind(IHL7CX& cx, int32_t kind, bool withID);

std::string CEToDisplayText(IHL7CE* ce, bool preferAlternateText, bool withCode);
std::string CEDisplayText(IHL7CE* ce, const std::string& defaultText);
// The LOINC code, else the first identifier or text present, upper-cased.
std::string ResultNameText(IHL7CE* ce);
// The registrar's full display name; empty for none.
std::string GetHDDisplayName(IHL7HD* hd);
std::string EIToDisplayText(IHL7EI* ei);
std::string FNSurname(IHL7FN* fn);

std::string CEToCommaText(IHL7CE* ce);
std::string HDToCommaText(IHL7HD* hd);
std::string CXToCommaText(IHL7CX* cx);
std::string DRToCommaText(IHL7DR* dr);

}  // namespace kx
