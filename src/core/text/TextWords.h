// Text toolbox, domain knowledge: person-name prefixes, street addresses with
// the street-type table, numbers in words, month names and state abbreviations,
// XML date-time text, the RTF link document and command-line values.
// Conventions: see core/text/TextCutting.h.
#pragma once

#include <string>

#include "platform/DateTime.h"

namespace kx {

class TStrings;

// --- Names and addresses ------------------------------------------------------

// The display form ("Mr", "Dr", "Assoc Prof" ...) of the prefix spelled by the
// ASCII letters of Input ("Dr." and "doctor" give "Dr"); "" when there is none.
std::string FixPrefix(const std::string& Input);
// Proper-cases an address word by word and expands street-type abbreviations:
// "12 SMITH AVE, CARLTON" gives "12 Smith Avenue Carlton"; "st" becomes
// "Street" only as the last word ("st kilda rd" gives "St Kilda Road").
std::string FormatAddress(const std::string& instring);
// The street-type word followed by one blank ("Road ") for the trimmed,
// upper-cased input when the table has it; otherwise the input unchanged.
std::string ReplaceAddressAbrev(const std::string& instring);

// --- Words, months, dates ------------------------------------------------------

// English words with single blanks and no "and" ("Twelve Thousand Three Hundred
// Forty Five"); outside 0..999999 raises Exception
// "ConvertIntegerToWords: Integer "<n>" not within range "0 - 999999".".
std::string ConvertIntegerToWords(int Number);
// Clears the list and adds "January" to "December", each with its month number
// (int) as the line's object. A null list fails the assertion "Assertion failure".
void GetMonthNames(TStrings* List);
inline void FillMonthNames(TStrings* List) {
  GetMonthNames(List);
}
// The first month (calendar order) whose name starts with S, ASCII case ignored;
// 0 when none does or S is empty ("ju" gives 6, "m" gives 3).
int StrToMonth(const std::string& S);
// Clears the list and adds QLD NSW VIC TAS SA WA NT ACT (assertion as above).
void GetStateAbbreviations(TStrings* List);
// XML Schema date-time text ("yyyy[-mm[-dd]][Thh[:nn[:ss[.zzz]]]zone]", zone
// "Z" or +/-hh[:mm], required after a time) to a UTC date-time. A missing digit,
// a missing zone or text left over raises EConvertError
// "XML DateTime conversion error (<text>)"; values outside the calendar raise the
// platform's date or time encoding error.
TDateTime XMLDateTimeToDateTime(const std::string& Text);
TDateTime XMLDateTimeToDateTimeDef(const std::string& Text, TDateTime Default);

// --- Small documents and the command line ---------------------------------

// An RTF document that reads "Link to File:" followed by Text.
std::string LinkToFileRTF(const std::string& Text);
// The value of the first command-line argument that starts with Name (ASCII case
// ignored): the part after its first "=", trimmed; "" when no argument matches or
// it has no "=". The value keeps its case: paths are case-sensitive here.
std::string ParamStringValue(const std::string& Name);
// Cuts the string at its first NUL character.
void RealizeString(std::string& s);

}  // namespace kx
