// Text toolbox, third quarter: ASCII case conversions that build display names
// and identifiers, character-class tests that validate input fields, and small
// conversions between texts and Booleans, integers, enumeration names and check
// characters. Case mapping is ASCII-only whatever the locale. Conventions: see
// core/text/TextCutting.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/text/TextFilters.h"

namespace kx {

// --- Case -------------------------------------------------------------------------

char UpChar(char Value);
char LowCase(char Ch);
// Upper-cases the first letter of every word and lower-cases the rest; a blank
// ( - . / [ \ or { starts a new word ("mcDONALD-smith (jr)" gives
// "Mcdonald-Smith (Jr)").
std::string CapitalizeString(const std::string& Input);
// Trims when TrimFirst is set; then upper-cases a first character above "Z".
std::string InitialCapital(const std::string& S, bool TrimFirst = true);
std::string ToCamelCase(const std::string& Value);       // "Hello big World" -> "helloBigWorld"
std::string ToIdentifierCase(const std::string& Value);  // "my file-name.txt" -> "MyFile_Name_Txt"
std::string ExpandInitialisedCaseToWords(
    const std::string& s);  // "PatientFirstName" -> "Patient First Name"
// "LOCAL_LAB_ID" -> "Local Lab ID"; a text without "_" comes back trimmed.
std::string NameSpaceIDtoName(const std::string& NamespaceID);

// Names the HL7 codec and the transport library use.
inline std::string CapitaliseWords(const std::string& Text) {
  return CapitalizeString(Text);
}
inline std::string UnderscoresToWords(const std::string& Text) {
  return NameSpaceIDtoName(Text);
}

// --- Tests --------------------------------------------------------------------------

bool ContainsChars(const std::string& Input, const std::string& Chars);
bool ContainsAnyChar(const std::string& Input, const std::string& Chars);
bool ContainsOnlyChar(const std::string& input, char AChar);  // false for an empty text
// True for an empty text; the second form reports the first character not allowed.
bool ContainsOnlyChars(const std::string& Text, const std::string& Allowed);
bool ContainsOnlyChars(const std::string& Text, const std::string& Allowed, char& BadChar);
bool ContainsOnlyCharSet(const std::string& Text, const TCharSet& CharSet, char& BadChar);
bool ContainsLetter(const std::string& Text);
bool IsStringAlpha(const std::string& Str);   // true for an empty text
bool IsStringText(const std::string& Str);    // blanks and letters; true for an empty text
bool IsStringNumber(const std::string& Str);  // digits only; false for an empty text
// Only + - . and digits, in any order; an empty text gives AllowEmpty.
bool IsStringNumeric(const std::string& Str, bool AllowEmpty = true);
bool isStringHex(const std::string& S);            // false for an empty text
bool IsDigitsDotsBlanks(const std::string& Text);  // true for an empty text
// One or two characters, each "<", "=" or ">".
bool IsValidComparator(const std::string& Input);
// A character other than a blank, an apostrophe, "-" or an ASCII letter occurs.
bool HasInvalidNameChars(const std::string& Name);

inline bool IsAllDigits(const std::string& Text) {
  return IsStringNumber(Text);
}

// --- Conversions ----------------------------------------------------------------

std::string BoolToString(bool Value);  // "TRUE" / "FALSE"
std::string QorBooltoStr(bool Value);
// True when the first character, upper-cased, is one of "1JYT".
bool StrToBool(const std::string& Value);
bool QorStrToBool(const std::string& s);  // "TRUE" or "T" in any case
bool QorSafeStrToBool(const std::string& s, bool DefaultValue);
// Optional sign, then decimal digits or "$" and hexadecimal digits; 0 or the
// default when the text does not convert.
int32_t QorStrtoInt(const std::string& s);
int32_t QorSafeStrtoInt(const std::string& s, int32_t DefaultValue);
// The digits between the first "|" and the next (or the end) read as one number;
// 0 without digits or when it does not fit.
int32_t QorNumberBetween(const std::string& Value);
char HotChar(const std::string& Value);  // the accelerator character of a caption
// The first four bytes as a little-endian 32-bit integer; a shorter text reads
// as if filled up with zero bytes.
int32_t GetIntfromString(const std::string& Input);
std::string WriteInttoStr(int32_t Input);
std::string IntToHex8(int32_t Value);
// The name of an enumeration value from its table of names (the names in value
// order, first value 0); a value outside the table gives the first name, an
// empty table an empty text.
std::string EnumToName(int Value, std::span<const std::string_view> Names);
// The check-digit alphabet "0-9A-HJKLP-Z" at the low five bits of Value.
char CheckDigitChar(int Value);
std::string Pluralise(const std::string& Word, int Count);
std::string PluralSuffix(int Count);
// The decimal separator that goes with the default number format: "." when its
// thousands separator is ",", "," otherwise. The server's default format
// settings are fixed (platform/FormatSettings.h), not read from the host locale.
char tpDecimalSeparator();

}  // namespace kx
