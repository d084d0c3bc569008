// The names under which the HL7 codec and the transport library call the small
// token and number scanners. Fetch, FetchQuoted and TrimControls are the
// scanners of core/text/DateTimeUtils.h (which also gives FetchInt, WordIndex,
// LowerCaseASCII and TrimBlanks under these same names); HexToInt is in
// core/digests/Base64.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/DateTimeUtils.h"

namespace kx {

// The text before the first Delimiter; it and every Delimiter directly after it
// are removed from Text (all of Text when there is none).
inline std::string Fetch(std::string& Text, char Delimiter) {
  return FetchToken(Text, Delimiter);
}
// Fetch with a set of delimiters; a delimiter inside double quotes does not end
// the piece (the quotes stay in it).
inline std::string FetchQuoted(std::string& Text, std::string_view Delimiters) {
  return FetchTokenOutsideQuotes(Text, Delimiters);
}
// Characters with codes 0 to 32 removed from both ends.
inline std::string TrimControls(std::string_view Text) {
  return TrimControl(Text);
}
// The value of a decimal text: an optional sign and digits, nothing else, within
// the 32-bit range; 0 for every other text ("12x", " 1", "$1F", "0x10"). Stricter
// than ValInt, so that a length or status read from the network is either a
// plain number or 0.
int32_t StrToIntLenient(std::string_view Text);

}  // namespace kx
