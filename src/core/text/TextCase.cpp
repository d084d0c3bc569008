#include "core/text/TextCase.h"

#include <limits>
#include <optional>
#include <vector>

#include "core/text/TextCutting.h"
#include "core/text/TextDetail.h"
#include "platform/FormatSettings.h"

namespace kx {

namespace textcase {

// The run-time library's integer conversion: optional sign, then decimal digits
// or "$" and hexadecimal digits (whose value wraps to 32 bits), nothing else.
std::optional<int32_t> RtlStrToInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  if (s[i] == '$') {
    ++i;
    if (i >= s.size() || s.size() - i > 8) return std::nullopt;
    uint32_t value = 0;
    for (; i < s.size(); ++i) {
      const int digit = HexDigitValue(s[i]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
  }
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (!textdetail::IsAsciiDigit(s[i])) return std::nullopt;
    value = value * 10 + (s[i] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

template <class Pred>
bool AllOf(const std::string& Text, Pred pred) {
  for (char c : Text)
    if (!pred(c)) return false;
  return true;
}

enum class RunKind { None, Upper, Lower, Other };

RunKind KindOf(char c) {
  if (c >= 'A' && c <= 'Z') return RunKind::Upper;
  if (c >= 'a' && c <= 'z') return RunKind::Lower;
  return RunKind::Other;
}

}  // namespace textcase

// --- Case -------------------------------------------------------------------------

char UpChar(char Value) {
  return AsciiUpper(Value);
}
char LowCase(char Ch) {
  return AsciiLower(Ch);
}

std::string CapitalizeString(const std::string& Input) {
  std::string result = Input;
  bool newWord = true;
  for (char& c : result) {
    switch (c) {
      case ' ':
      case '(':
      case '-':
      case '.':
      case '/':
      case '[':
      case '\\':
      case '{':
        newWord = true;
        break;
      default:
        c = newWord ? AsciiUpper(c) : AsciiLower(c);
        newWord = false;
    }
  }
  return result;
}

std::string InitialCapital(const std::string& S, bool TrimFirst) {
  std::string result = TrimFirst ? Trim(S) : S;
  if (!result.empty() && textdetail::Code(result[0]) > 90) result[0] = AsciiUpper(result[0]);
  return result;
}

std::string ToCamelCase(const std::string& Value) {
  const std::string text = Trim(LowerCase(Value));
  std::string result;
  result.reserve(text.size());
  bool afterBlank = false;
  for (char c : text) {
    if (c == ' ') {
      afterBlank = true;
      continue;
    }
    result += afterBlank ? AsciiUpper(c) : c;
    afterBlank = false;
  }
  return result;
}

std::string ToIdentifierCase(const std::string& Value) {
  std::string result;
  result.reserve(Value.size());
  bool upperNext = true;
  for (char c : Value) {
    if (c == '-' || c == '.' || c == '/' || c == '\\' || c == '_') {
      result += '_';
      upperNext = true;
    } else if (textdetail::IsAsciiLetter(c) || textdetail::IsAsciiDigit(c)) {
      result += upperNext ? AsciiUpper(c) : c;
      upperNext = false;
    } else {
      upperNext = true;
    }
  }
  return result;
}

std::string ExpandInitialisedCaseToWords(const std::string& s) {
  std::string result;
  result.reserve(s.size() + s.size() / 4);
  textcase::RunKind current = textcase::RunKind::None;
  size_t currentLength = 0;
  size_t previousLength = 0;
  for (char c : s) {
    const textcase::RunKind kind = textcase::KindOf(c);
    if (kind == textcase::RunKind::Upper && current == textcase::RunKind::Lower &&
        (currentLength > 1 || (currentLength == 1 && previousLength > 1)))
      result += ' ';
    if (kind == current && kind != textcase::RunKind::Other) {
      ++currentLength;
    } else {
      previousLength = currentLength;
      currentLength = 1;
      current = kind;
    }
    result += c;
  }
  return result;
}

std::string NameSpaceIDtoName(const std::string& NamespaceID) {
  std::vector<std::string> pieces;
  std::string rest = NamespaceID;
  while (!rest.empty()) pieces.push_back(StrToken(rest, '_'));
  std::string result;
  for (const std::string& piece : pieces) {
    std::string word = piece;
    if (pieces.size() >= 2) {
      if (Trim(piece).empty()) continue;
      if (piece.size() > 2) word = CapitalizeString(piece);
    }
    if (!result.empty()) result += ' ';
    result += word;
  }
  return Trim(result);
}

// --- Tests --------------------------------------------------------------------------

bool ContainsChars(const std::string& Input, const std::string& Chars) {
  return !Chars.empty() && Input.find_first_of(Chars) != std::string::npos;
}

bool ContainsAnyChar(const std::string& Input, const std::string& Chars) {
  return ContainsChars(Input, Chars);
}

bool ContainsOnlyChar(const std::string& input, char AChar) {
  return !input.empty() && textcase::AllOf(input, [&](char c) { return c == AChar; });
}

bool ContainsOnlyChars(const std::string& Text, const std::string& Allowed) {
  char bad;
  return ContainsOnlyChars(Text, Allowed, bad);
}

bool ContainsOnlyChars(const std::string& Text, const std::string& Allowed, char& BadChar) {
  return ContainsOnlyCharSet(Text, CharSetOf(Allowed), BadChar);
}

bool ContainsOnlyCharSet(const std::string& Text, const TCharSet& CharSet, char& BadChar) {
  for (char c : Text) {
    if (!CharSet.test(textdetail::Code(c))) {
      BadChar = c;
      return false;
    }
  }
  return true;
}

bool ContainsLetter(const std::string& Text) {
  for (char c : Text)
    if (textdetail::IsAsciiLetter(c)) return true;
  return false;
}

bool IsStringAlpha(const std::string& Str) {
  return textcase::AllOf(Str, textdetail::IsAsciiLetter);
}

bool IsStringText(const std::string& Str) {
  return textcase::AllOf(Str, [](char c) { return c == ' ' || textdetail::IsAsciiLetter(c); });
}

bool IsStringNumber(const std::string& Str) {
  return !Str.empty() && textcase::AllOf(Str, textdetail::IsAsciiDigit);
}

bool IsStringNumeric(const std::string& Str, bool AllowEmpty) {
  if (Str.empty()) return AllowEmpty;
  return textcase::AllOf(
      Str, [](char c) { return c == '+' || c == '-' || c == '.' || textdetail::IsAsciiDigit(c); });
}

bool isStringHex(const std::string& S) {
  return !S.empty() && textcase::AllOf(S, [](char c) {
    return textdetail::IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

bool IsDigitsDotsBlanks(const std::string& Text) {
  return textcase::AllOf(
      Text, [](char c) { return c == '.' || c == ' ' || textdetail::IsAsciiDigit(c); });
}

bool IsValidComparator(const std::string& Input) {
  if (Input.empty() || Input.size() > 2) return false;
  return textcase::AllOf(Input, [](char c) { return c == '<' || c == '=' || c == '>'; });
}

bool HasInvalidNameChars(const std::string& Name) {
  return !textcase::AllOf(Name, [](char c) {
    return c == ' ' || c == '\'' || c == '-' || textdetail::IsAsciiLetter(c);
  });
}

// --- Conversions ----------------------------------------------------------------

std::string BoolToString(bool Value) {
  return Value ? "TRUE" : "FALSE";
}
std::string QorBooltoStr(bool Value) {
  return BoolToString(Value);
}

bool StrToBool(const std::string& Value) {
  if (Value.empty()) return false;
  const char c = AsciiUpper(Value[0]);
  return c == '1' || c == 'J' || c == 'Y' || c == 'T';
}

bool QorStrToBool(const std::string& s) {
  const std::string upper = UpperCase(s);
  return upper == "TRUE" || upper == "T";
}

bool QorSafeStrToBool(const std::string& s, bool DefaultValue) {
  const std::string upper = UpperCase(s);
  if (upper == "TRUE" || upper == "T") return true;
  if (upper == "FALSE" || upper == "F") return false;
  return DefaultValue;
}

int32_t QorStrtoInt(const std::string& s) {
  return textcase::RtlStrToInt(s).value_or(0);
}

int32_t QorSafeStrtoInt(const std::string& s, int32_t DefaultValue) {
  return textcase::RtlStrToInt(s).value_or(DefaultValue);
}

int32_t QorNumberBetween(const std::string& Value) {
  const size_t first = Value.find('|');
  if (first == std::string::npos) return 0;
  size_t last = Value.find('|', first + 1);
  if (last == std::string::npos) last = Value.size();
  int64_t number = 0;
  bool any = false;
  for (size_t i = first + 1; i < last; ++i) {
    if (!textdetail::IsAsciiDigit(Value[i])) continue;
    any = true;
    number = number * 10 + (Value[i] - '0');
    if (number > std::numeric_limits<int32_t>::max()) return 0;
  }
  return any ? static_cast<int32_t>(number) : 0;
}

char HotChar(const std::string& Value) {
  if (Value.empty()) return '\0';
  const size_t amp = Value.find('&');
  if (amp == std::string::npos || amp + 1 >= Value.size()) return AsciiUpper(Value[0]);
  return AsciiUpper(Value[amp + 1]);
}

int32_t GetIntfromString(const std::string& Input) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && i < Input.size(); ++i)
    value |= static_cast<uint32_t>(textdetail::Code(Input[i])) << (8 * i);
  return static_cast<int32_t>(value);
}

std::string WriteInttoStr(int32_t Input) {
  const uint32_t value = static_cast<uint32_t>(Input);
  std::string result(4, '\0');
  for (size_t i = 0; i < 4; ++i) result[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return result;
}

std::string IntToHex8(int32_t Value) {
  return IntToHex(Value, 8);
}

std::string EnumToName(int Value, std::span<const std::string_view> Names) {
  if (Names.empty()) return {};
  if (Value < 0 || static_cast<size_t>(Value) >= Names.size()) return std::string(Names[0]);
  return std::string(Names[static_cast<size_t>(Value)]);
}

char CheckDigitChar(int Value) {
  static constexpr char Alphabet[] = "0123456789ABCDEFGHJKLPQRSTUVWXYZ";
  static_assert(sizeof(Alphabet) == 33);
  return Alphabet[static_cast<unsigned>(Value) & 31u];
}

std::string Pluralise(const std::string& Word, int Count) {
  return Count == 1 ? Word : Word + "s";
}

std::string PluralSuffix(int Count) {
  return Count == 1 ? std::string() : std::string("s");
}

char tpDecimalSeparator() {
  return DefaultFormatSettings().ThousandSeparator == ',' ? '.' : ',';
}

}  // namespace kx
