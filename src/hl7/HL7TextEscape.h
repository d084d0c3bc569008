// Plain text made safe for one HL7 value written with the standard encoding
// characters (|^~\&): each delimiter becomes its escape sequence, so a value
// never moves the fields, components or repetitions after it.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// What a line break of the text becomes.
enum class THL7LineBreakEscape {
  FormattedPerLine,  // \.br\ per line: CR LF counts as one break
  FormattedPerChar,  // \.br\ for every CR and every LF
  HexCodes,          // \X0D\ and \X0A\, restored byte for byte on reading
};

// HighlightMarks: STX and ETX stand for highlighting on and off (\H\, \N\).
std::string HL7EscapeStandardText(std::string_view Text, THL7LineBreakEscape LineBreaks,
                                  bool HighlightMarks = false);

}  // namespace kx
