#include "db/ScriptRunner.h"

#include <cctype>
#include <sstream>

#include "core/text/TextBlocks.h"
#include "db/FBClient.h"
#include "db/SQLStatementLog.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The statement without the comments and blanks before its first word.
std::string_view SkipLeadingComments(std::string_view text) {
  size_t i = 0;
  for (;;) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (text.substr(i, 2) == "/*") {
      const size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else if (text.substr(i, 2) == "--") {
      const size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      return text.substr(i);
    }
  }
}

// The statement of a piece of the splitter: without its terminator, and
// without the SET TERM wrapping of a statement under another terminator.
std::string UnwrapStatement(const std::string& piece) {
  // "SET TERM t ;" + statement + t + "SET TERM ; " + t
  if (piece.size() > 12 && piece.compare(0, 9, "SET TERM ") == 0 &&
      piece.compare(10, 2, " ;") == 0) {
    const char terminator = piece[9];
    const std::string tail = std::string(1, terminator) + "SET TERM ; " + terminator;
    if (piece.size() >= 12 + tail.size() &&
        piece.compare(piece.size() - tail.size(), tail.size(), tail) == 0)
      return piece.substr(12, piece.size() - 12 - tail.size());
  }
  if (!piece.empty() && piece.back() == ';') return piece.substr(0, piece.size() - 1);
  return piece;
}

// The first words of the statement in upper case, blanks collapsed.
std::vector<std::string> LeadingWords(std::string_view text, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < count && i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '(' && text[i] != ';') ++i;
    if (i == start) break;
    words.push_back(UpperCase(std::string(text.substr(start, i - start))));
  }
  return words;
}

bool StaysInTransaction(const std::string& firstWord) {
  return firstWord == "INSERT" || firstWord == "UPDATE" || firstWord == "DELETE" ||
         firstWord == "SELECT";
}

}  // namespace

std::string RedactSQLPasswords(const std::string& statement) {
  std::string result;
  result.reserve(statement.size());
  const std::string upper = UpperCase(statement);
  size_t i = 0;
  for (;;) {
    const size_t at = upper.find("PASSWORD", i);
    if (at == std::string::npos) break;
    const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(upper[at - 1])) ||
                                        upper[at - 1] == '_');
    size_t j = at + 8;
    const bool wordEnd = j >= upper.size() || IsBlank(upper[j]);
    result.append(statement, i, j - i);
    i = j;
    if (!wordStart || !wordEnd) continue;
    while (j < statement.size() && IsBlank(statement[j])) ++j;
    if (j >= statement.size()) continue;
    size_t end = j;
    if (statement[j] == '\'' || statement[j] == '"') {
      const char quote = statement[j];
      end = j + 1;
      // A doubled quote stands for one quote inside the literal.
      while (end < statement.size()) {
        if (statement[end] == quote) {
          if (end + 1 < statement.size() && statement[end + 1] == quote) {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
    } else {
      while (end < statement.size() && !IsBlank(statement[end]) && statement[end] != ';') ++end;
    }
    result.append(statement, i, j - i);
    result += RedactedSQLValue;
    i = end;
  }
  result.append(statement, i, std::string::npos);
  return result;
}

TSQLScriptRunner::TSQLScriptRunner(TUIBDataBase& database, TUIBTransaction& transaction)
    : FDatabase(database), FTransaction(transaction) {}

void TSQLScriptRunner::Execute(const std::string& script) {
  TStringList pieces;
  SplitSQLScript(script, pieces);
  if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
  for (int i = 0; i < pieces.Count(); ++i) {
    const std::string statement = UnwrapStatement(pieces[i]);
    if (OnStatement) OnStatement(statement);
    try {
      RunStatement(statement);
    } catch (const std::exception& error) {
      if (!OnError || !OnError(statement, error)) throw;
      // The failed statement may have left the transaction unusable for DDL
      // that follows; keep what ran before it and go on in a new one.
      if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
    }
  }
}

void TSQLScriptRunner::CommitWork() {
  if (FTransaction.InTransaction()) FTransaction.Commit();
  FTransaction.StartTransaction();
}

void TSQLScriptRunner::RunStatement(const std::string& statement) {
  const std::string_view body = SkipLeadingComments(statement);
  const std::vector<std::string> words = LeadingWords(body, 4);
  if (words.empty()) return;
  if (words[0] == "COMMIT") {
    CommitWork();
    return;
  }
  if (words[0] == "ROLLBACK") {
    if (FTransaction.InTransaction()) FTransaction.Rollback();
    FTransaction.StartTransaction();
    return;
  }
  if (words[0] == "SET" && words.size() >= 2) {
    if (words[1] == "AUTODDL" || words[1] == "AUTO") {
      if (words.size() < 3 || (words[2] != "ON" && words[2] != "OFF"))
        throw EUIBError("SET AUTODDL needs ON or OFF: " + std::string(body),
                        EUIBError::ClientErrorCode);
      FAutoDDL = words[2] == "ON";
      return;
    }
    if (words[1] == "SQL" && words.size() >= 4 && words[2] == "DIALECT") {
      if (words[3] != "3")
        throw EUIBError("Only SQL dialect 3 is supported: " + std::string(body),
                        EUIBError::ClientErrorCode);
      return;
    }
    if (words[1] == "NAMES") return;  // the connection's character set is UTF8
  }
  if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
  FDatabase.ExecuteImmediate(FTransaction, std::string(body));
  if (FAutoDDL && !StaysInTransaction(words[0])) CommitWork();
}

}  // namespace kx
