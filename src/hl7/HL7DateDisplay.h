// HL7 dates and times as text for people, and dates people type back into
// HL7 dates. Display routines take a FormatDateTime format and, for a partial
// value (no day, no seconds ...), drop the parts of the format that would show
// the missing fields: "dd/mm/yyyy" shows a year-and-month DT as "03/2024".
// Every routine formats with explicit settings (the process-wide defaults,
// never the host's locale). Reentrant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FormatSettings.h"

namespace kx {

// ---- display
std::string HL7DTToDisplayString(const std::string& DT, const std::string& format);
std::string HL7DTToDisplayStringEx(const std::string& DT, const std::string& format,
                                   const TFormatSettings& settings);
std::string HL7TMToDisplayString(const std::string& TM, const std::string& format);
std::string HL7TMToDisplayStringEx(const std::string& TM, const std::string& format,
                                   const TFormatSettings& settings);
// "Invalid date" instead of any error.
std::string HL7TSToDisplayString(const std::string& TS, const std::string& format);
// With errorText, "Invalid Date" instead of any error.
std::string HL7TSToDisplayStringEx(const std::string& TS, const std::string& format,
                                   const TFormatSettings& settings, bool errorText);
// The TS in the configured short date format (HTML/DateFormat); empty when
// the TS is not a valid one.
std::string HL7TSToShortDateText(const std::string& TS);
// A duration: "1 hrs 30 mins ".
std::string HL7TMtoOBXDisplayString(const std::string& TM);

// ---- format tokens
std::string NextDateFormatToken(const std::string& format, int& position);
std::vector<std::string> TokeniseDateFormat(const std::string& format);
std::string TrimDateFormat(const std::string& format);
void RemoveOrphanSeparator(std::vector<std::string>& tokens, int index);

// ---- entry
bool ScanDateStr_withError(const std::string& text, std::string& day, std::string& month,
                           std::string& year, std::string& error);
// Raises EHL7DateTimeConversion with the scan's error.
void ScanDateStr(const std::string& text, std::string& day, std::string& month, std::string& year);
// Day, month and year typed with "/", "-" or "." between them, as an HL7 DT.
// Two-digit years (when accepted) fall from 85 years back to 14 years ahead.
std::string DateStrToHL7DT(const std::string& text, bool acceptTwoDigitYears, bool addZone);
// The same with the current year given (for the two-digit window).
std::string DateStrToHL7DTInYear(const std::string& text, bool acceptTwoDigitYears, bool addZone,
                                 int32_t currentYear);
std::string AutoCompleteDate(const std::string& text, bool addTime);
std::string MedicalDirectorDateToHL7DT(const std::string& text);
int32_t LongMonthStringtoMonth(const std::string& month);
// Hours (M div 60) and minutes as "hhmm"; 25 hours or more raise.
std::string MinutesToHL7TM(int32_t minutes);
int32_t HL7TMtoMinutes(const std::string& TM);

// HTML/SHOW_TIMEZONE, followed from the start-up step "HL7DateTime" on.
bool ShowTimeZone();
void SetShowTimeZone(bool value);
// Registers the start-up step that reads and follows the setting.
void RegisterHL7DateDisplay();

}  // namespace kx
