// The PIT listing: fixed-column pathology report text in which every line
// starts with a three-digit line code (PITLineCodes.def). Dates are always
// written and read as dd/mm/yyyy and times as hh:nn:ss, whatever the locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace kx {

enum class TPITLineCode : int {
#define X(Name, Code, Meaning) Name = Code,
#include "hl7/PITLineCodes.def"
#undef X
};

enum class TPITMarker : int {
#define X(Name, Marker, Character) Name,
#include "hl7/PITFormatMarkers.def"
#undef X
};

// The marker text ("~SBLD~") and its formatted-text character (0 when none).
std::string_view PITMarkerText(TPITMarker Marker);
char PITMarkerCharacter(TPITMarker Marker);

// Text cut to Width characters or filled with blanks to Width.
std::string MadPad(std::string_view Text, int Width);
// "dd/mm/yyyy", or 10 blanks for the HL7 null date.
std::string PathDateText(TDateTime Value);
// "hh:nn:ss", or 8 blanks for the HL7 null date.
std::string PathTimeText(TDateTime Value);
// "hh:nn", or 5 blanks for the HL7 null date.
std::string PathShortTimeText(TDateTime Value);
// Line code + blank + 75 dashes (lines 009, 019, 029 and 399).
std::string PITDashRule(TPITLineCode Code);

// The code of a line: its first three characters as a number, -1 when they
// are not three digits.
int PITLineCodeOf(std::string_view Line);

// Columns Start to End (1-based, inclusive) of Line, as far as it reaches.
std::string_view PITColumns(std::string_view Line, int Start, int End);
// Line from column Start to its end.
std::string_view PITColumnsFrom(std::string_view Line, int Start);

// A date field: "-" separates day, month and year when the text has one, else
// "/"; a text with neither, or that is no date, gives the HL7 null date.
// Answers false when it does not convert.
bool PITReadDate(std::string_view Text, TDateTime& Value);

}  // namespace kx
