#include "json/JSONPlainReader.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "json/JSONText.h"
#include "json/JSONValues.h"

namespace kx {

namespace json_plain_detail {

// Byte classes of the reader's loops.
enum TByteClass : uint8_t {
  bcOther = 0,
  bcBlank = 1,       // white space between tokens
  bcStringStop = 2,  // a byte that ends a plain run inside a string
  bcDigit = 4,
  bcHex = 8,
};

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  classes['\t'] = classes['\n'] = classes['\r'] = classes[' '] = bcBlank;
  classes['"'] = classes['\\'] = classes[0] = bcStringStop;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = bcDigit | bcHex;
  for (int c = 'a'; c <= 'f'; ++c) classes[static_cast<size_t>(c)] = bcHex;
  for (int c = 'A'; c <= 'F'; ++c) classes[static_cast<size_t>(c)] = bcHex;
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

inline bool Is(char c, uint8_t byteClass) {
  return (kByteClasses[static_cast<unsigned char>(c)] & byteClass) != 0;
}

// Recursive descent over the grammar of the dialect; every method answers
// false where the text leaves the valid documents.
class TPlainReader {
 public:
  explicit TPlainReader(std::string_view text)
      : FPos(text.data()), FEnd(text.data() + text.size()) {}

  IJSONValuePtr Document() {
    IJSONValuePtr value;
    SkipBlanks();
    if (!Value(value, 0)) return nullptr;
    SkipBlanks();
    return FPos == FEnd ? value : nullptr;
  }

 private:
  void SkipBlanks() {
    while (FPos < FEnd && Is(*FPos, bcBlank)) ++FPos;
  }

  bool Take(char c) {
    if (FPos < FEnd && *FPos == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool Value(IJSONValuePtr& value, int depth) {
    if (FPos >= FEnd) return false;
    switch (*FPos) {
      case '"': {
        std::string text;
        if (!String(text)) return false;
        value = TJSONString::Create(std::move(text));
        return true;
      }
      case '{':
        return Object(value, depth + 1);
      case '[':
        return Array(value, depth + 1);
      case 't':
        return Literal("true", value, [] { return TJSONBoolean::Create(true); });
      case 'f':
        return Literal("false", value, [] { return TJSONBoolean::Create(false); });
      case 'n':
        return Literal("null", value, [] { return TJSONNull::Create(); });
      default:
        return Number(value);
    }
  }

  template <class TMake>
  bool Literal(std::string_view word, IJSONValuePtr& value, TMake&& make) {
    if (static_cast<size_t>(FEnd - FPos) < word.size() ||
        std::memcmp(FPos, word.data(), word.size()) != 0)
      return false;
    FPos += word.size();
    value = make();
    return true;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? ; a digit right after it
  // (as in 01) is left for the caller, which takes none.
  bool Number(IJSONValuePtr& value) {
    const char* start = FPos;
    Take('-');
    if (FPos >= FEnd || !Is(*FPos, bcDigit)) return false;
    if (*FPos++ != '0') Digits();
    if (Take('.') && !Digits()) return false;
    if (FPos < FEnd && (*FPos == 'e' || *FPos == 'E')) {
      ++FPos;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    value = JSONNumberFromLexeme(std::string_view(start, static_cast<size_t>(FPos - start)));
    return true;
  }

  bool Digits() {
    const char* start = FPos;
    while (FPos < FEnd && Is(*FPos, bcDigit)) ++FPos;
    return FPos > start;
  }

  // A string token's decoded content; a plain one (no escape, no NUL) is one copy.
  bool String(std::string& text) {
    const char* start = FPos++;
    bool plain = true;
    for (;;) {
      while (FPos < FEnd && !Is(*FPos, bcStringStop)) ++FPos;
      if (FPos >= FEnd) return false;
      const char c = *FPos++;
      if (c == '"') break;
      if (c == 0) {
        plain = false;
        continue;
      }
      plain = false;
      if (!Escape()) return false;
    }
    if (plain)
      text.assign(start + 1, static_cast<size_t>(FPos - start - 2));
    else
      text = JSONStrDecode(std::string_view(start, static_cast<size_t>(FPos - start)));
    return true;
  }

  // After a backslash: one of "/\bfnrt, or u and four hexadecimal digits.
  bool Escape() {
    if (FPos >= FEnd) return false;
    switch (*FPos++) {
      case '"':
      case '/':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        for (int i = 0; i < 4; ++i, ++FPos)
          if (FPos >= FEnd || !Is(*FPos, bcHex)) return false;
        return true;
      default:
        return false;
    }
  }

  // Members and items wait on the reader's stacks until their container
  // closes, so that each container is allocated once at its final size.
  bool Object(IJSONValuePtr& value, int depth) {
    if (depth > JSONMaxDepth) return false;
    ++FPos;
    const size_t first = FMembers.size();
    SkipBlanks();
    if (!Take('}')) {
      do {
        SkipBlanks();
        // Locals first: a nested value grows the stacks.
        std::string name;
        IJSONValuePtr member;
        if (FPos >= FEnd || *FPos != '"' || !String(name)) return false;
        SkipBlanks();
        if (!Take(':')) return false;
        SkipBlanks();
        if (!Value(member, depth)) return false;
        FMembers.emplace_back(std::move(name), std::move(member));
        SkipBlanks();
      } while (Take(','));
      if (!Take('}')) return false;
    }
    auto object = TJSONObject::Create();
    object->Reserve(FMembers.size() - first);
    for (size_t i = first; i < FMembers.size(); ++i)
      object->Append(std::move(FMembers[i].first), std::move(FMembers[i].second));
    FMembers.resize(first);
    value = std::move(object);
    return true;
  }

  bool Array(IJSONValuePtr& value, int depth) {
    if (depth > JSONMaxDepth) return false;
    ++FPos;
    const size_t first = FItems.size();
    SkipBlanks();
    if (!Take(']')) {
      do {
        SkipBlanks();
        IJSONValuePtr item;
        if (!Value(item, depth)) return false;
        FItems.push_back(std::move(item));
        SkipBlanks();
      } while (Take(','));
      if (!Take(']')) return false;
    }
    auto array = TJSONArray::Create();
    array->Reserve(FItems.size() - first);
    for (size_t i = first; i < FItems.size(); ++i) array->Append(std::move(FItems[i]));
    FItems.resize(first);
    value = std::move(array);
    return true;
  }

  const char* FPos;
  const char* FEnd;
  std::vector<std::pair<std::string, IJSONValuePtr>> FMembers;
  std::vector<IJSONValuePtr> FItems;
};

}  // namespace json_plain_detail

using namespace json_plain_detail;

IJSONValuePtr JSONReadPlainDocument(std::string_view text) {
  try {
    return TPlainReader(text).Document();
  } catch (const EJSONError&) {
    return nullptr;  // a duplicate member: the grammar reader reports it in its place
  }
}

IJSONValuePtr JSONNumberFromLexeme(std::string_view lexeme) {
  // The lexer admits no leading zero in the mantissa: only an exponent can
  // need normalising.
  std::string text(lexeme);
  if (text.find_first_of("eE") == std::string::npos)
    return TJSONNumber::CreateFromText(std::move(text));
  return TJSONNumber::CreateFromText(JSONNormaliseNumber(text));
}

bool JSONNeedsStripping(std::string_view text) {
  return std::memchr(text.data(), '\r', text.size()) || std::memchr(text.data(), 26, text.size());
}

}  // namespace kx
