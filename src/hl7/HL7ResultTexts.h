// Shared rules about result texts and codes: reference ranges and limits,
// symbol flags as HL7 abnormal flags, result statuses in words, the coded
// values that mark display and report segments, SNOMED CT answer codes, and
// small text tests. Reentrant; the regular expressions are bounded by the
// length of the texts they read (a result field), never by backtracking.
#pragma once

#include <cstdint>
#include <string>

#include "hl7/HL7DataTypesIntf.h"

namespace kx {

class TStrings;

bool ParseReferenceRange(const std::string& text, std::string& low, std::string& high);
bool ParseReferenceLimit(const std::string& text, std::string& comparator, bool& orEqual,
                         std::string& value);
// "+" gives "H", "++" "HH", "-" "L", "--" "LL" (and their spaced forms);
// anything else comes back trimmed.
std::string AbnormalFlagFromSymbols(const std::string& text);
std::string ResultStatusText(const std::string& code, bool longText);
std::string ResultStatusExplanation(const std::string& status, bool parenthesise,
                                    bool reportMissing);
bool IsCodedValueType(const std::string& valueType);

bool IsPITDisplayCode(IHL7CE& ce);
bool IsRTFDisplayCode(IHL7CE& ce);
bool IsHTMLDisplayCode(IHL7CE& ce);
bool IsPDFDisplayCode(IHL7CE& ce);
bool IsTXTDisplayCode(IHL7CE& ce);
bool IsNZPDFDisplayCode(IHL7CE& ce);
// Coding system "AUSPDI" or a PIT code; with a sending facility other than
// "HEALTHSCOPE PATHOLOGY" nothing else; else also "REPORT" in "LN".
bool IsReportDisplayCode(IHL7CE& ce, IHL7HD* sendingFacility);

void PopulateArchetypeHeaderCodes(IHL7CE* ce);
void SetSnomedYesNo(IHL7CE& ce, bool yes);
bool IsSnomedYes(IHL7CE& ce);
void SetSnomedPresent(IHL7CE& ce, const std::string& text);
void SwapCEPrimaryAlternate(IHL7CE& ce);
void CopyTextForCodingSystem(IHL7CE& ce, const std::string& codingSystem);

bool IsDashNumberText(const std::string& text);
// The integer before or after the first ":"; -1 without ":"; a non-number
// raises EConvertError.
int32_t NumberBeforeColon(const std::string& text);
int32_t NumberAfterColon(const std::string& text);
std::string TextBeforeColon(const std::string& text);
bool IsIntegerText(const std::string& text);
bool IsYesText(const std::string& text);
bool HasMSHHeader(const std::string& text);
bool HasSTXorETX(const std::string& text);
std::string KeepPrintable(const std::string& text);
bool HasNonPrintable(const std::string& text);
// "Offset <n>" for every character 0, 129, 141, 143, 144 or 157 (n from 1).
void ListBadCharOffsets(const std::string& text, TStrings& list);

}  // namespace kx
