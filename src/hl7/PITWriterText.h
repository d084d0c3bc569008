// The texts a PIT listing is written from that do not depend on the message
// model: the listing's file name, its run number, a patient's age at the
// report, a doctor's name in the configured style and the balancing of the
// formatting markers of a report's result lines.
#pragma once

#include <string>

#include "platform/Exception.h"

namespace kx {

class EPITFileName : public Exception {
  using Exception::Exception;
};

// The listing's file name: the base name of the received file name (FHS-9;
// folders of either separator dropped) made safe, with the extension ".PIT";
// without a file name, the message control ID + ".PIT". Raises EPITFileName
// when nothing usable is left.
std::string PITFileName(const std::string& FileHeaderName, const std::string& MessageControlID);

// RunNumber unless it is -1, else the file control ID (FHS-11) as a number
// (1 when it is none), kept to four digits.
int PITRunNumber(int RunNumber, const std::string& FileControlID);

// "Y" + whole years between the HL7 birth and report times, or when that is 0
// "M" + months, or when that is 0 "D" + days; empty when either is blank.
// Raises the HL7 date-time failure for an unreadable time.
std::string PITAgeText(const std::string& BirthTS, const std::string& ReportTS);

// A doctor's name for lines 010 and 121 to 123 in display style 0 to 7 (any
// other style is 0): prefix, given name or initial, middle initial, family
// name, with the family name first in styles 4 to 7.
std::string PITDoctorName(const std::string& Prefix, const std::string& Given,
                          const std::string& Middle, const std::string& Family, int Style);

// The result lines of one report as one text (ending in CR LF) with the bold
// and colour markers balanced: a repeated "~SBLD~" and a stray "~EBLD~" or
// "~FG99~" are dropped, and whatever is open at the end is closed (bold and
// colour both) before the final line break.
std::string BalancePITMarkers(const std::string& Text);

}  // namespace kx
