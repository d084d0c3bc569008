#include "db/NamedParams.h"

#include <unordered_map>

#include "platform/AsciiChars.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

bool IsNameStart(char c) {
  return IsAsciiLetter(c) || c == '_';
}
bool IsNameChar(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$';
}

// How a statement treats its ":name" texts, told by its first words.
enum class TStatementKind { Undecided, Plain, ExecuteBlock, RoutineDefinition };

class TRewriter {
 public:
  explicit TRewriter(std::string_view sql) : FSql(sql) { FMap.Text.reserve(sql.size()); }

  TSQLParamMap Run() {
    size_t i = 0;
    while (i < FSql.size()) {
      const char c = FSql[i];
      if (c == '\'' || c == '"') {
        i = CopyQuoted(i, c);
      } else if (c == '-' && Next(i) == '-') {
        i = CopyUntil(i, "\n");
      } else if (c == '/' && Next(i) == '*') {
        i = CopyUntil(i, "*/", 2);
      } else if (IsNameStart(c)) {
        i = Word(i);
        if (FBody) {
          FMap.Text.append(FSql.substr(i));
          break;
        }
      } else if (c == ':' && IsNameStart(Next(i)) && Rewrites()) {
        size_t end = i + 1;
        while (end < FSql.size() && IsNameChar(FSql[end])) ++end;
        AddParam(std::string(FSql.substr(i + 1, end - i - 1)));
        i = end;
      } else if (c == '?' && Rewrites()) {
        AddParam({});
        ++i;
      } else {
        if (c == '(') ++FDepth;
        if (c == ')' && FDepth > 0) --FDepth;
        FMap.Text.push_back(c);
        ++i;
      }
    }
    return std::move(FMap);
  }

 private:
  char Next(size_t i) const { return i + 1 < FSql.size() ? FSql[i + 1] : '\0'; }
  bool Rewrites() const { return FKind != TStatementKind::RoutineDefinition; }

  // A literal or quoted identifier; a doubled quote stays inside it.
  size_t CopyQuoted(size_t i, char quote) {
    size_t end = i + 1;
    while (end < FSql.size()) {
      if (FSql[end] == quote) {
        if (end + 1 < FSql.size() && FSql[end + 1] == quote) {
          end += 2;
          continue;
        }
        ++end;
        break;
      }
      ++end;
    }
    FMap.Text.append(FSql.substr(i, end - i));
    return end;
  }

  // Copies from i through the terminator (or to the end of the text); the
  // search starts skip characters after i.
  size_t CopyUntil(size_t i, std::string_view terminator, size_t skip = 0) {
    const size_t found = FSql.find(terminator, i + skip);
    const size_t end = found == std::string_view::npos ? FSql.size() : found + terminator.size();
    FMap.Text.append(FSql.substr(i, end - i));
    return end;
  }

  // Copies a word and follows what the first words say about the statement.
  size_t Word(size_t i) {
    size_t end = i;
    while (end < FSql.size() && IsNameChar(FSql[end])) ++end;
    const std::string word = UpperCase(FSql.substr(i, end - i));
    FMap.Text.append(FSql.substr(i, end - i));
    if (FKind == TStatementKind::Undecided) Classify(word);
    if (FKind == TStatementKind::ExecuteBlock && FDepth == 0 && word == "AS") FBody = true;
    return end;
  }

  void Classify(const std::string& word) {
    FWords.push_back(word);
    const std::string& first = FWords.front();
    if (first == "EXECUTE") {
      if (FWords.size() == 2)
        FKind = word == "BLOCK" ? TStatementKind::ExecuteBlock : TStatementKind::Plain;
      return;
    }
    if (first != "CREATE" && first != "ALTER" && first != "RECREATE") {
      FKind = TStatementKind::Plain;
      return;
    }
    if (word == "PROCEDURE" || word == "TRIGGER" || word == "FUNCTION" || word == "PACKAGE") {
      FKind = TStatementKind::RoutineDefinition;
    } else if (FWords.size() > 1 && word != "OR" && word != "ALTER") {
      FKind = TStatementKind::Plain;
    }
  }

  void AddParam(std::string name) {
    FMap.Text.push_back('?');
    const auto index = static_cast<int32_t>(FMap.Names.size());
    if (!name.empty()) {
      const auto [known, added] = FIndexOf.try_emplace(UpperCase(name), index);
      if (!added) {
        FMap.Positions.push_back(known->second);
        return;
      }
    }
    FMap.Positions.push_back(index);
    FMap.Names.push_back(std::move(name));
  }

  std::string_view FSql;
  TSQLParamMap FMap;
  std::unordered_map<std::string, int32_t> FIndexOf;  // upper-case name
  TStatementKind FKind = TStatementKind::Undecided;
  std::vector<std::string> FWords;
  int FDepth = 0;
  bool FBody = false;
};

}  // namespace

TSQLParamMap RewriteNamedParams(std::string_view sql) {
  return TRewriter(sql).Run();
}

}  // namespace kx
