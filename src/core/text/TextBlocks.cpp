#include "core/text/TextBlocks.h"

#include <vector>

#include "core/text/TextDetail.h"
#include "core/text/TextFilters.h"
#include "platform/StringList.h"

namespace kx {

namespace textblocks {

bool IsSegmentIdChar(char c) {
  return (c >= 'A' && c <= 'Z') || textdetail::IsAsciiDigit(c);
}

bool IsSegmentLine(const std::string& Line, char FieldSeparator) {
  if (Line.size() < 3 || !(Line[0] >= 'A' && Line[0] <= 'Z') || !IsSegmentIdChar(Line[1]) ||
      !IsSegmentIdChar(Line[2]))
    return false;
  return Line.size() == 3 || Line[3] == FieldSeparator;
}

bool IsSqlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips white space and comments from Pos on; answers the first position of
// anything else (the size when nothing else follows).
size_t SkipSqlComments(const std::string& Text, size_t Pos) {
  while (Pos < Text.size()) {
    if (IsSqlBlank(Text[Pos])) {
      ++Pos;
    } else if (Text.compare(Pos, 2, "/*") == 0) {
      const size_t close = Text.find("*/", Pos + 2);
      Pos = close == std::string::npos ? Text.size() : close + 2;
    } else if (Text.compare(Pos, 2, "--") == 0) {
      const size_t eol = Text.find('\n', Pos);
      Pos = eol == std::string::npos ? Text.size() : eol + 1;
    } else {
      break;
    }
  }
  return Pos;
}

void AddSqlStatement(const std::string& Piece, char& Terminator, TStrings& Statements) {
  const size_t first = Piece.find_first_not_of(' ');
  if (first == std::string::npos) return;
  const std::string statement = Piece.substr(first, Piece.find_last_not_of(' ') - first + 1);
  const size_t body = SkipSqlComments(statement, 0);
  if (body >= statement.size()) return;  // nothing but comments
  if (statement.size() - body >= 8 &&
      textdetail::SameAscii(statement.data() + body, "SET TERM", 8)) {
    const size_t next = statement.find_first_not_of(" \n", body + 8);
    if (next != std::string::npos) Terminator = statement[next];
    return;
  }
  if (Terminator == ';') {
    Statements.Add(statement + ";");
  } else {
    const std::string t(1, Terminator);
    Statements.Add("SET TERM " + t + " ;" + statement + t + "SET TERM ; " + t);
  }
}

}  // namespace textblocks

std::string FindHL7MessageInDross(const std::string& AHL7Message) {
  const std::vector<std::string> lines = textdetail::SplitLines(RemoveUndefinedChars(AHL7Message));
  size_t start = 0;
  while (start < lines.size() && lines[start].compare(0, 3, "MSH") != 0 &&
         lines[start].compare(0, 3, "FHS") != 0)
    ++start;
  if (start >= lines.size()) return {};
  const char separator = lines[start].size() > 3 ? lines[start][3] : '|';
  size_t end = start;
  for (size_t i = start + 1; i < lines.size(); ++i)
    if (textblocks::IsSegmentLine(lines[i], separator)) end = i;
  std::string result;
  for (size_t i = start; i <= end; ++i) {
    result += lines[i];
    result += '\r';
  }
  return result;
}

std::string ExtractLineFromString(const std::string& Text, int p) {
  if (p < 1 || static_cast<size_t>(p) > Text.size())
    throw EExtractLineFromStringPosIsOutOfRange("Position is out of range");
  const size_t at = static_cast<size_t>(p) - 1;
  if (Text[at] == '\r' || Text[at] == '\n')
    throw EExtractLineFromStringPosIsLineTerminator("Position is a line terminator");
  size_t end = Text.find_first_of("\r\n", at);
  if (end == std::string::npos) end = Text.size();
  const size_t before = Text.find_last_of("\r\n", at);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  return Text.substr(start, end - start);
}

std::string LineWrap(const std::string& s, int count) {
  Assert(count > 0, "Count must be greater than zero", textdetail::UnitKxString, __LINE__);
  const size_t width = static_cast<size_t>(count);
  std::string result;
  result.reserve(s.size() + 2 * (s.size() / width + 1));
  for (size_t i = 0; i < s.size(); i += width) {
    if (i > 0) result += "\r\n";
    result.append(s, i, width);
  }
  return result;
}

std::string FirstLine(const std::string& Text) {
  const size_t end = Text.find_first_of("\r\n");
  return end == std::string::npos ? Text : Text.substr(0, end);
}

std::string FirstLineTrimmed(const std::string& Text) {
  return Trim(FirstLine(Text));
}

std::string FirstLines(const std::string& Text, int Count) {
  if (Count <= 0) return {};
  size_t pos = 0;
  for (int line = 0; line < Count; ++line) {
    const size_t lf = Text.find('\n', pos);
    if (lf == std::string::npos) return Text;
    pos = lf + 1;
  }
  return Text.substr(0, pos);
}

int SplitSQLScript(const std::string& Script, TStrings& Statements) {
  Statements.Clear();
  char terminator = ';';
  std::string piece;
  const size_t n = Script.size();
  size_t i = 0;
  while (i < n) {
    const char c = Script[i];
    if (c == '\'' || c == '"') {
      const size_t close = Script.find(c, i + 1);
      const size_t end = close == std::string::npos ? n : close + 1;
      piece.append(Script, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && Script[i + 1] == '*') {
      const size_t close = Script.find("*/", i + 2);
      const size_t end = close == std::string::npos ? n : close + 2;
      piece.append(Script, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && Script[i + 1] == '-') {
      // The comment runs to its line end; the white space after it becomes one
      // line feed so that it cannot swallow the text that follows.
      size_t end = Script.find_first_of("\r\n", i);
      if (end == std::string::npos) end = n;
      piece.append(Script, i, end - i);
      piece += '\n';
      i = end;
      while (i < n && textblocks::IsSqlBlank(Script[i])) ++i;
    } else if (textblocks::IsSqlBlank(c)) {
      while (i < n && textblocks::IsSqlBlank(Script[i])) ++i;
      piece += ' ';
    } else if (c == terminator) {
      textblocks::AddSqlStatement(piece, terminator, Statements);
      piece.clear();
      ++i;
    } else {
      piece += c;
      ++i;
    }
  }
  textblocks::AddSqlStatement(piece, terminator, Statements);
  return Statements.Count();
}

}  // namespace kx
