#include "sqlite/FullTextQuery.h"

#include <vector>

#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr int MaxNesting = 32;

// The simple tokenizer keeps ASCII letters and digits and every byte above
// 0x7F; every other ASCII character separates tokens.
bool IsTokenChar(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

enum class TTokenKind { Word, Phrase, Open, Close, Minus, Or, And, Not, End };

struct TToken {
  TTokenKind Kind;
  std::string Text;
};

class TQueryTranslator {
 public:
  explicit TQueryTranslator(const std::string& text) : FText(text) { Tokenize(); }

  std::string Translate() {
    std::string result = Sequence(0);
    if (Peek().Kind != TTokenKind::End) Fail("a closing bracket has no opening bracket");
    return result;
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw EFullTextQuery(Format("Search text \"%s\" is malformed: %s", {FText, reason}));
  }

  void Tokenize() {
    size_t i = 0;
    const size_t n = FText.size();
    while (i < n) {
      const char c = FText[i];
      if (IsBlank(c)) {
        ++i;
      } else if (c == '(' || c == ')') {
        FTokens.push_back({c == '(' ? TTokenKind::Open : TTokenKind::Close, {}});
        ++i;
      } else if (c == '"') {
        const size_t close = FText.find('"', i + 1);
        if (close == std::string::npos) Fail("a quote is not closed");
        FTokens.push_back({TTokenKind::Phrase, FText.substr(i + 1, close - i - 1)});
        i = close + 1;
        if (i < n && FText[i] == '*') ++i;  // a prefix phrase is searched as the phrase
      } else if (c == '-' && i + 1 < n && !IsBlank(FText[i + 1])) {
        FTokens.push_back({TTokenKind::Minus, {}});
        ++i;
      } else {
        size_t end = i;
        while (end < n && !IsBlank(FText[end]) && FText[end] != '(' && FText[end] != ')' &&
               FText[end] != '"')
          ++end;
        const std::string word = FText.substr(i, end - i);
        if (word == "OR")
          FTokens.push_back({TTokenKind::Or, {}});
        else if (word == "AND")
          FTokens.push_back({TTokenKind::And, {}});
        else if (word == "NOT")
          FTokens.push_back({TTokenKind::Not, {}});
        else
          FTokens.push_back({TTokenKind::Word, word});
        i = end;
      }
    }
    FTokens.push_back({TTokenKind::End, {}});
  }

  const TToken& Peek() const { return FTokens[FPos]; }
  const TToken& Take() { return FTokens[FPos++]; }

  // Items up to a closing bracket or the end, joined by AND; excluded items
  // follow the others with NOT.
  std::string Sequence(int depth) {
    if (depth > MaxNesting) Fail("brackets are nested too deeply");
    std::vector<std::string> included, excluded;
    while (Peek().Kind != TTokenKind::End && Peek().Kind != TTokenKind::Close) {
      if (Peek().Kind == TTokenKind::And) {
        Take();
        if (included.empty() && excluded.empty()) Fail("AND has nothing before it");
        continue;
      }
      bool negated = false;
      std::string item = Alternatives(depth, negated);
      if (item.empty()) continue;  // a word without any token (e.g. "|")
      (negated ? excluded : included).push_back(item);
    }
    if (included.empty()) {
      if (!excluded.empty()) Fail("a search cannot only exclude");
      Fail("there is nothing to search for");
    }
    std::string result = included.size() == 1 && excluded.empty() ? included.front() : "(";
    if (result == "(") {
      for (size_t i = 0; i < included.size(); ++i) result += (i ? " " : "") + included[i];
      result += ")";
    }
    for (const std::string& item : excluded) result += " NOT " + item;
    return result;
  }

  // One item, or items joined by OR (none of them excluded).
  std::string Alternatives(int depth, bool& negated) {
    std::string first = Unary(depth, negated);
    if (Peek().Kind != TTokenKind::Or) return first;
    std::vector<std::string> items;
    if (!first.empty()) items.push_back(first);
    while (Peek().Kind == TTokenKind::Or) {
      Take();
      bool otherNegated = false;
      std::string next = Unary(depth, otherNegated);
      if (negated || otherNegated) Fail("an excluded item cannot be part of OR");
      if (!next.empty()) items.push_back(next);
    }
    if (first.empty() && negated) Fail("an excluded item cannot be part of OR");
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    std::string result = "(";
    for (size_t i = 0; i < items.size(); ++i) result += (i ? " OR " : "") + items[i];
    return result + ")";
  }

  std::string Unary(int depth, bool& negated) {
    if (Peek().Kind == TTokenKind::Minus || Peek().Kind == TTokenKind::Not) {
      Take();
      negated = true;
      if (Peek().Kind == TTokenKind::Minus || Peek().Kind == TTokenKind::Not)
        Fail("an exclusion is doubled");
    }
    const TToken& token = Take();
    switch (token.Kind) {
      case TTokenKind::Word:
        return WordItem(token.Text);
      case TTokenKind::Phrase:
        return PhraseItem(token.Text);
      case TTokenKind::Open: {
        std::string inner = Sequence(depth + 1);
        if (Take().Kind != TTokenKind::Close) Fail("an opening bracket is not closed");
        return inner.front() == '(' ? inner : "(" + inner + ")";
      }
      case TTokenKind::Close:
        Fail("a closing bracket has no opening bracket");
      case TTokenKind::Or:
        Fail("OR needs an item on both sides");
      case TTokenKind::End:
        Fail(negated ? "an exclusion has nothing to exclude" : "OR needs an item on both sides");
      default:
        Fail("an operator is out of place");
    }
  }

  // The tokens of a text as a quoted phrase; empty when it has none.
  static std::string PhraseItem(const std::string& text) {
    std::string tokens, current;
    for (char c : text + " ") {
      if (IsTokenChar(static_cast<unsigned char>(c))) {
        current += c;
      } else if (!current.empty()) {
        tokens += (tokens.empty() ? "" : " ") + current;
        current.clear();
      }
    }
    return tokens.empty() ? std::string() : "\"" + tokens + "\"";
  }

  static std::string WordItem(const std::string& word) {
    const bool prefix = word.size() > 1 && word.back() == '*';
    const std::string body = prefix ? word.substr(0, word.size() - 1) : word;
    bool plain = !body.empty();
    for (char c : body) plain = plain && IsTokenChar(static_cast<unsigned char>(c));
    // Lower case keeps keywords such as NEAR from acting as operators; the
    // tokenizer folds case anyway.
    if (plain) return LowerCase(body) + (prefix ? "*" : "");
    return PhraseItem(body);
  }

  const std::string& FText;
  std::vector<TToken> FTokens;
  size_t FPos = 0;
};

}  // namespace

std::string TranslateFullTextQuery(const std::string& searchText) {
  return TQueryTranslator(searchText).Translate();
}

std::string PrepareDataRepositoryQuery(const std::string& text) {
  if (text.find('-') == std::string::npos) return text;
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    i = end;
    if (word.empty()) continue;
    if (word.find('-', 1) != std::string::npos && word.front() != '-') {
      if (word.size() > 1 && word.front() == '"') word.erase(0, 1);
      if (!word.empty() && word.back() == '"') word.pop_back();
      word = "\"" + word + "\"";
    }
    result += (result.empty() ? "" : " ") + word;
  }
  return result;
}

}  // namespace kx
