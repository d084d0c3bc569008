// Text toolbox, first quarter: cutting a text at a character or substring,
// splitting it into parts or lists, joining lists, searching and replacing.
//
// Conventions of every text function of the core library (also exposed to
// message scripts under the same names, so edge behaviour matters):
// - texts are byte strings; positions count from 1 and 0 means "not found";
// - case-insensitive comparisons fold the ASCII letters only;
// - "trimming white space" removes every character of code 32 or less at the ends;
// - the functions are stateless and thread-safe, and raise nothing unless noted;
//   `var` arguments of the original interface are non-const references.
// In the names, a trailing s means the separator is a substring, and R means the
// last occurrence counts.
#pragma once

#include <string>
#include <vector>

namespace kx {

class TStrings;

// --- Cutting at a character or substring ---------------------------------------

std::string LeftOf(char Value, const std::string& Text);                 // whole text when absent
std::string CopyBeforeLastChar(char Value, const std::string& Text);     // whole text when absent
std::string LeftOfs(const std::string& Value, const std::string& Text);  // whole text when absent
std::string LeftOfEqual(const std::string& Text);
std::string RightOf(char Value, const std::string& Text);                 // EMPTY when absent
std::string RightOfR(char Value, const std::string& Text);                // whole text when absent
std::string CopyAfterLastChar(char Value, const std::string& Text);       // same as RightOfR
std::string RightOfs(const std::string& Value, const std::string& Text);  // whole text when absent
std::string RightOfDot(const std::string& Text);    // empty when there is no dot
std::string RightOfEqual(const std::string& Text);  // empty when there is no "="
// Text after the first ":" trimmed; the whole text untrimmed when there is no ":".
std::string QorExtractAlltoColon(const std::string& InputStr);
std::string TextInBrackets(const std::string& S);
std::string RemoveTextInBrackets(const std::string& S);
std::string NoQuotes(const std::string& Value);
std::string UnQuoteStr(const std::string& Input);
std::string StripSquareBraces(const std::string& S);

// Names the HL7 codec and the transport library use for the same cuts.
inline std::string CopyBeforeChar(char Value, const std::string& Text) {
  return LeftOf(Value, Text);
}
inline std::string CopyAfterChar(char Value, const std::string& Text) {
  return RightOf(Value, Text);
}
inline std::string NameBeforeEquals(const std::string& Text) {
  return LeftOfEqual(Text);
}
inline std::string ValueAfterEquals(const std::string& Text) {
  return RightOfEqual(Text);
}

// --- Splitting into fixed parts ---------------------------------------------------
// Each returns true only when every separator it looks for was found; parts the
// splitting does not reach stay empty and the last part filled holds the rest.

bool BreakString(const std::string& Input, int BreakPos, int BreakWidth, std::string& Left,
                 std::string& Right);
bool SplitString(const std::string& Input, const std::string& SplitAt, std::string& Left,
                 std::string& Right);
bool SplitRight(const std::string& Input, const std::string& SplitAt, std::string& Left,
                std::string& Right);
bool SplitThree(const std::string& Input, const std::string& SplitAt, std::string& One,
                std::string& Two, std::string& Three);
bool SplitFour(const std::string& Input, const std::string& SplitAt, std::string& One,
               std::string& Two, std::string& Three, std::string& Four);
bool SplitFive(const std::string& Input, const std::string& SplitAt, std::string& One,
               std::string& Two, std::string& Three, std::string& Four, std::string& Five);

inline bool SplitAtLast(const std::string& Text, const std::string& Separator, std::string& Left,
                        std::string& Right) {
  return SplitRight(Text, Separator, Left, Right);
}
inline bool SplitAtFirstTwo(const std::string& Text, const std::string& Separator,
                            std::string& First, std::string& Middle, std::string& Rest) {
  return SplitThree(Text, Separator, First, Middle, Rest);
}

// --- Tokens and lists -------------------------------------------------------------

// Returns the text before the first Separator and deletes it and the separator
// from S; without a separator returns all of S and empties it.
std::string StrToken(std::string& S, char Separator);
std::string StrTokenText(std::string& S, const std::string& Separator);
// Clear the list, then add StrToken pieces while text remains: "a,,b" gives three
// lines, a trailing delimiter adds no empty last line. A null list fails the
// assertion "Assertion failure".
void SplitToStrings(const std::string& Text, char Delim, TStrings* Strings);
void SplitStringToList(char Delim, const std::string& Text, TStrings* List);
void SplitAtText(const std::string& Text, const std::string& Separator, TStrings* List);
// Does not clear the list; adds every piece between delimiter characters, empty
// pieces included (also after a trailing delimiter). Nothing for an empty text.
void SplitByDelimiters(const std::string& Text, const std::string& Delimiters, TStrings& List);
// First 1-based position at or after From whose character is in Delimiters; 0 when none.
int NextDelimiterPos(const std::string& Delimiters, const std::string& Text, int From);
std::string StringAtIndex(int Index, const std::string& S);
std::string AddToString(const std::string& List, const std::string& Value, char Delim);
std::string EqualsIf(const std::string& Key, const std::string& Value);
std::string DefaultsTo(const std::string& Key, const std::string& Value);
bool IsIn(const std::string& Value, const std::string& List, char Delim);
std::string JoinStrings(const TStrings* Strings, const std::string& Separator);
std::string ListToEnglish(const TStrings* Strings);
std::string CommaTerminatedList(const std::vector<std::string>& Items);
std::string LeadingSpace(const std::string& Value);

// --- Searching and comparing --------------------------------------------------

// Position of the last occurrence, overlapping ones included; 0 when absent or empty.
int LastPos(const std::string& Substr, const std::string& S);
// Char must be exactly one character (assertion "Assertion failure" otherwise).
int CountChars(const std::string& Input, const std::string& Char);
bool TextAtPos(const std::string& SubText, const std::string& Text, int Pos);
// Prefix pattern test: "?" matches any character, everything from a "*" that is
// not the first character on is ignored, and "*" alone matches any non-empty text.
bool MatchString(const std::string& Source, const std::string& Match);
bool IsEqual(const std::string& Value1, const std::string& Value2);
bool StartsWith(const std::string& Text, const std::string& Prefix, bool CaseSensitive);
bool EndsWith(const std::string& Text, const std::string& Suffix);

// --- Replacing and removing ----------------------------------------------------

// Every occurrence, exact case, left to right, replaced text never rescanned.
std::string StringReplace(const std::string& Value, const std::string& sThis,
                          const std::string& sWith);
void StringRepl(std::string& Value, const std::string& sThis, const std::string& sWith);
std::string QorReplaceSubstring(const std::string& Input, const std::string& SearchFor,
                                const std::string& ReplaceWith);
// Replaces every occurrence of SearchFor; false (Source unchanged) when SearchFor
// equals ReplaceWith or does not occur. Occurrences are first turned into the
// marker "$$##@@" and the markers then into ReplaceWith, so a marker already in
// Source is replaced too. A SearchFor that holds "$", "#" or "@" could overlap
// the marker and never finish; such a search is a plain left-to-right
// replacement instead.
bool QorStringReplace(std::string& Source, const std::string& SearchFor,
                      const std::string& ReplaceWith);
std::string ReplaceChar(const std::string& Input, char FromChar, char ToChar);
std::string SwapChar(const std::string& Text, char FromChar, char ToChar);
std::string ReplaceChars(const std::string& Input, const std::string& FromChars, char ToChar);
// Deletes the first case-insensitive occurrence of Text; an empty Text is never found.
std::string RemoveText(const std::string& Value, const std::string& Text, bool& Removed);
std::string RemovePrefix(const std::string& Text, const std::string& Prefix);
std::string RemoveSuffix(const std::string& Text, const std::string& Suffix);
std::string RemoveTrailingText(const std::string& Text, const std::string& Suffix,
                               bool CaseSensitive);
std::string EnsurePrefix(const std::string& Text, const std::string& Prefix);
std::string EnsureSuffix(const std::string& Text, const std::string& Suffix);
std::string ReplaceTail(const std::string& Text, const std::string& Tail);
std::string RemoveSpaces(const std::string& Value);
std::string RemoveLineBreaks(const std::string& Value);

}  // namespace kx
