// Text toolbox, text blocks and lines: cutting an HL7 message out of
// surrounding text, lines of a text, line wrapping and splitting SQL scripts
// into statements. Conventions: see core/text/TextCutting.h.
#pragma once

#include <string>

#include "platform/Exception.h"

namespace kx {

class TStrings;

class EExtractLineFromString : public Exception {
  using Exception::Exception;
};
class EExtractLineFromStringPosIsOutOfRange : public EExtractLineFromString {
  using EExtractLineFromString::EExtractLineFromString;
};
class EExtractLineFromStringPosIsLineTerminator : public EExtractLineFromString {
  using EExtractLineFromString::EExtractLineFromString;
};

// Cuts an HL7 message out of surrounding text (a mail body, a file with a
// banner): removes the undefined characters, splits the text into lines (CR, LF
// or CR LF), starts at the first line that begins with "MSH" or "FHS" and ends at
// the last segment line after it -- a line that is a segment identifier (an
// upper-case letter and two upper-case letters or digits) alone or followed by
// the field separator of the start line. Every line from the start to that end is
// returned followed by a CR; lines after it are dropped. Without a start line
// the result is empty.
std::string FindHL7MessageInDross(const std::string& AHL7Message);
// The whole line holding 1-based position p, without its line end. Raises
// EExtractLineFromStringPosIsOutOfRange "Position is out of range" or
// EExtractLineFromStringPosIsLineTerminator "Position is a line terminator".
std::string ExtractLineFromString(const std::string& Text, int p);
// Pieces of count characters joined by CR LF, none after the last piece; count
// must be above 0 (assertion "Count must be greater than zero").
std::string LineWrap(const std::string& s, int count);
std::string FirstLine(const std::string& Text);  // up to the first CR or LF
std::string FirstLineTrimmed(const std::string& Text);
// The first Count lines with their line ends (CR LF or a lone LF ends a line, a
// lone CR does not); "" for Count of 0 or less; the whole text when shorter.
std::string FirstLines(const std::string& Text, int Count);

// Splits an SQL script into statements and answers their number; the list is
// cleared first. Statements end at the terminator (";" at first) only outside
// quoted strings ('...' or "...") and comments. Comments ("/* ... */" and
// "-- ..." to the end of the line) stay in their statements as written; outside
// quotes and comments each run of blanks, tabs and line ends becomes one blank
// (after a "--" comment, one line feed). A piece beginning "SET TERM" (after
// any comments; ASCII case ignored) makes the first non-blank character after
// those eight the terminator and adds nothing; empty pieces and pieces of
// nothing but comments are skipped. A statement is added as itself + ";" while
// the terminator is ";", and as "SET TERM t ;" + statement + t + "SET TERM ; " + t
// under another terminator t.
int SplitSQLScript(const std::string& Script, TStrings& Statements);

}  // namespace kx
