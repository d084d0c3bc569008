#include "hl7/HL7TextEscape.h"

namespace kx {

namespace {

const char* DelimiterEscape(char c) {
  switch (c) {
    case '\\':
      return "\\E\\";
    case '|':
      return "\\F\\";
    case '^':
      return "\\S\\";
    case '&':
      return "\\T\\";
    case '~':
      return "\\R\\";
    default:
      return nullptr;
  }
}

}  // namespace

std::string HL7EscapeStandardText(std::string_view Text, THL7LineBreakEscape LineBreaks,
                                  bool HighlightMarks) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (const char* escape = DelimiterEscape(c)) {
      out += escape;
    } else if (c == '\r' || c == '\n') {
      if (LineBreaks == THL7LineBreakEscape::HexCodes) {
        out += c == '\r' ? "\\X0D\\" : "\\X0A\\";
      } else {
        if (LineBreaks == THL7LineBreakEscape::FormattedPerLine && c == '\r' &&
            i + 1 < Text.size() && Text[i + 1] == '\n')
          ++i;
        out += "\\.br\\";
      }
    } else if (HighlightMarks && c == '\x02') {
      out += "\\H\\";
    } else if (HighlightMarks && c == '\x03') {
      out += "\\N\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kx
