// Text toolbox, second quarter: keeping or dropping characters by class, trimming
// characters at either end, trailing delimiters, and filling to a width.
// Outside text (HL7 text, mail addresses, file names, AS2 identifiers) is cleaned
// with these before it is stored, compared or used in headers and paths, so the
// character classes below are exact. Conventions: see core/text/TextCutting.h.
#pragma once

#include <bitset>
#include <string>

namespace kx {

// A set of byte values. A string argument used as a set stands for every
// character in it.
using TCharSet = std::bitset<256>;
TCharSet CharSetOf(const std::string& Chars);
TCharSet CharRangeSet(unsigned char From, unsigned char To);

// --- Keeping or dropping characters ---------------------------------------------

std::string StripChars(const std::string& Input, const std::string& Chars);  // drops Chars
std::string Filterl(const std::string& InputStr, const std::string& RemoveChars);
std::string StripString(const std::string& Input, char StripChar);
std::string KeepCharsInSet(const std::string& Text, const TCharSet& CharSet);
std::string JustCharsInSet(const std::string& Text, const TCharSet& CharSet);
bool IsCharInSet(char C, const TCharSet& CharSet);
std::string JustLetters(const std::string& Value);    // A-Z a-z
std::string JustPlainText(const std::string& Value);  // blank A-Z a-z
// 0-9 A-Z a-z; a blank becomes BlankChar when KeepBlanks is set, else is dropped.
std::string KeepAlphaNumeric(const std::string& Text, bool KeepBlanks, char BlankChar);
std::string tpJustDigits(const std::string& Value);
std::string JustDigits(const std::string& Value);
std::string JustDialChars(const std::string& Value);  // 0-9 # *
// 0-9, and "-" only when it is the first character of the input.
std::string JustInteger(const std::string& Value);
// 0-9, tpDecimalSeparator, and "-" only as the first character of the input.
std::string JustFloat(const std::string& Value);
std::string JustHexChars(const std::string& Value);
std::string StripBadEmailChars(const std::string& input);     // keeps - . 0-9 @ A-Z _ a-z
std::string StripCharsGT127AndLT8(const std::string& input);  // keeps codes 9 to 127
// Keeps codes 32 to 126 and a carriage return unless the character kept before
// it was one too; line feeds, tabs and other control characters are dropped.
std::string RemoveNonHL7Characters(const std::string& S);
// Printable ASCII except blank, "!", double quote and backslash (AS2-To/AS2-From).
std::string AS2IdentifierText(const std::string& Value);
// Drops the codes 0-31, the double quote and < > : / \ | ? *
std::string RemoveInvalidFileNameChars(const std::string& Value);
std::string RemoveInvalidFileNameCharsAndBlanks(const std::string& Value);
// Turns a text from outside (a message field, a request) into a safe base name of
// a file inside a folder chosen by the caller:
// 1. every "<" becomes "[" and every ">" becomes "]";
// 2. RemoveInvalidFileNameChars drops control characters, the double quote and
//    : * ? | and both path separators "/" and "\" -- so no folder part and no
//    absolute path can survive ("/etc/passwd" gives "etcpasswd");
// 3. leading dots are removed, so the result is never "." or ".." nor a hidden
//    name ("../x" gives "x", ".." gives an empty text).
// An empty result means the text holds no usable name: callers must refuse it
// rather than join it to a folder.
std::string MakeSafeFileName(const std::string& Value);
// Drops digits, blank, the quotes ("'`) and - ! @ # $ % ^ & * ( ) _ + = { } [ ] : ; \ / < > , . ? ~
std::string QorFilterName(const std::string& InputString);
std::string QorFixSurname(const std::string& Surname);  // QorFilterName, upper-cased
// Trims; the part before the first blank goes through QorFixSurname and
// Othernames receives the untouched rest after that blank (empty without a blank).
std::string QorFixFirstName(const std::string& FirstName, std::string& Othernames);
std::string LowerCaseIdentifier(const std::string& Value);  // lower-cased, keeps - 0-9 a-z
// The undefined characters: the codes 0, 129, 141, 143, 144 and 157.
std::string RemoveUndefinedChars(const std::string& Value);
bool HasUndefinedChars(const std::string& Value);

// Names the HL7 codec and the transport library use for the same filters.
inline std::string DeleteChars(const std::string& Text, const std::string& Chars) {
  return StripChars(Text, Chars);
}
inline std::string DigitsOnly(const std::string& Text) {
  return JustDigits(Text);
}
inline std::string UpperLettersOnly(const std::string& Text) {
  return QorFixSurname(Text);
}
inline std::string KeepDnsLabelChars(const std::string& Text) {
  return LowerCaseIdentifier(Text);
}
inline bool BitInSet(char C, const TCharSet& CharSet) {
  return IsCharInSet(C, CharSet);
}

// --- Trimming and trailing delimiters ------------------------------------------

std::string TrimLeft(const std::string& Value);   // leading blanks only (tabs stay)
std::string TrimRight(const std::string& Value);  // trailing blanks only (tabs stay)
std::string TrimLeftChar(const std::string& Input, char RemoveChar);
std::string StripLeadingChars(const std::string& Text, char LeadingChar);
std::string QorStripLeftChar(const std::string& S, char Ch);
std::string ZapTrailing(const std::string& Value, char Trailer);
std::string StripTrailingChars(const std::string& S, const std::string& Chars);
std::string StripLeadingAndTrailingChars(const std::string& S, char C);
std::string ZapTrailCrLf(const std::string& Value);
// Removes every trailing path delimiter.
std::string QorRemoveBackSlash(const std::string& Input);
// Removes every trailing repetition of Suffix; an empty Suffix changes nothing.
std::string StripTrailingText(const std::string& Text, const std::string& Suffix);
// Trims, then shortens each inner run of blanks and tabs to its first character.
std::string StripExtraWhiteSpace(const std::string& s);
// Keeps at most two blank lines of every run of blank lines; every line of the
// result ends with CR LF.
std::string StripRedundantVerticalWhiteSpace(const std::string& Original);
// Appends Trailer unless the text already ends with it; an empty text stays empty.
std::string TrailingChar(const std::string& Value, char Trailer);

// Folder paths. They add this platform's path delimiter PathDelim ("/") where
// the Windows form of these functions used "\", and, like the platform's path
// routines, take either "/" or "\" already there as a delimiter.
std::string TrailingBackSlash(const std::string& Value);
std::string AddTrailingBackslash(const std::string& Value);
std::string TrailingSlash(const std::string& Value);
// Ensures a trailing delimiter, then removes the last character unless the
// result is a root ("/", or a drive root such as "C:/").
std::string RemoveBackslashUnlessRoot(const std::string& S);
// URL-style path: removes one trailing "/" or "\" and prepends "/" unless empty
// or already there ("docs\" gives "/docs", "/" gives an empty text).
std::string FixPath(const std::string& CurrentPath);
std::string JoinPath(const std::string& Folder, const std::string& Name);

// Names the HL7 codec and the transport library use.
inline std::string TrimRightChars(const std::string& Text, const std::string& Chars) {
  return StripTrailingChars(Text, Chars);
}

// --- Repeating and filling to a width -------------------------------------------

std::string Chars(int n, char C);  // empty for n of 0 or less
std::string Spaces(int n);
// Fill to Width; a text already that long or longer is returned unchanged.
std::string PadLeftChar(const std::string& Value, int Width, char PadChar);
std::string PadLeft(const std::string& Value, int Width, char PadChar = ' ');
std::string LeftPadZero(const std::string& Value, int Len);
std::string PadRightChar(const std::string& Value, int Width, char PadChar);
std::string PadRight(const std::string& Value, int Width, char PadChar = ' ');
inline std::string PadRightSpaces(const std::string& Text, int Width) {
  return PadRight(Text, Width);
}
// Pads with blanks or cuts to exactly DesiredLength; a negative length fails the
// assertion "Failure in MadPad".
std::string QorPad(const std::string& Str, int DesiredLength);

}  // namespace kx
