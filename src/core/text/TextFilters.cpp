#include "core/text/TextFilters.h"

#include <vector>

#include "core/text/TextCase.h"
#include "core/text/TextCutting.h"
#include "core/text/TextDetail.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace kx {

namespace textfilters {

template <class Keep>
std::string KeepIf(const std::string& Text, Keep keep) {
  std::string result;
  result.reserve(Text.size());
  for (char c : Text)
    if (keep(c)) result += c;
  return result;
}

bool IsHexChar(char c) {
  return textdetail::IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsInvalidFileNameChar(char c) {
  if (textdetail::Code(c) < 32) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case ':':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

bool IsUndefinedChar(char c) {
  switch (textdetail::Code(c)) {
    case 0:
    case 129:
    case 141:
    case 143:
    case 144:
    case 157:
      return true;
    default:
      return false;
  }
}

// Keeps 0-9 and Extra; "-" only as the first character of the input.
std::string KeepSignedNumber(const std::string& Value, char Extra, bool AllowExtra) {
  std::string result;
  result.reserve(Value.size());
  for (size_t i = 0; i < Value.size(); ++i) {
    const char c = Value[i];
    if (textdetail::IsAsciiDigit(c) || (AllowExtra && c == Extra) || (i == 0 && c == '-'))
      result += c;
  }
  return result;
}

}  // namespace textfilters

TCharSet CharSetOf(const std::string& Chars) {
  TCharSet set;
  for (char c : Chars) set.set(textdetail::Code(c));
  return set;
}

TCharSet CharRangeSet(unsigned char From, unsigned char To) {
  TCharSet set;
  for (unsigned v = From; v <= To; ++v) set.set(v);
  return set;
}

// --- Keeping or dropping characters ---------------------------------------------

std::string StripChars(const std::string& Input, const std::string& Chars) {
  const TCharSet drop = CharSetOf(Chars);
  return textfilters::KeepIf(Input, [&](char c) { return !drop.test(textdetail::Code(c)); });
}

std::string Filterl(const std::string& InputStr, const std::string& RemoveChars) {
  return StripChars(InputStr, RemoveChars);
}

std::string StripString(const std::string& Input, char StripChar) {
  return textfilters::KeepIf(Input, [&](char c) { return c != StripChar; });
}

std::string KeepCharsInSet(const std::string& Text, const TCharSet& CharSet) {
  return textfilters::KeepIf(Text, [&](char c) { return CharSet.test(textdetail::Code(c)); });
}

std::string JustCharsInSet(const std::string& Text, const TCharSet& CharSet) {
  return KeepCharsInSet(Text, CharSet);
}

bool IsCharInSet(char C, const TCharSet& CharSet) {
  return CharSet.test(textdetail::Code(C));
}

std::string JustLetters(const std::string& Value) {
  return textfilters::KeepIf(Value, textdetail::IsAsciiLetter);
}

std::string JustPlainText(const std::string& Value) {
  return textfilters::KeepIf(Value,
                             [](char c) { return c == ' ' || textdetail::IsAsciiLetter(c); });
}

std::string KeepAlphaNumeric(const std::string& Text, bool KeepBlanks, char BlankChar) {
  std::string result;
  result.reserve(Text.size());
  for (char c : Text) {
    if (textdetail::IsAsciiDigit(c) || textdetail::IsAsciiLetter(c))
      result += c;
    else if (c == ' ' && KeepBlanks)
      result += BlankChar;
  }
  return result;
}

std::string tpJustDigits(const std::string& Value) {
  return textfilters::KeepIf(Value, textdetail::IsAsciiDigit);
}
std::string JustDigits(const std::string& Value) {
  return tpJustDigits(Value);
}

std::string JustDialChars(const std::string& Value) {
  return textfilters::KeepIf(
      Value, [](char c) { return textdetail::IsAsciiDigit(c) || c == '#' || c == '*'; });
}

std::string JustInteger(const std::string& Value) {
  return textfilters::KeepSignedNumber(Value, '\0', false);
}

std::string JustFloat(const std::string& Value) {
  return textfilters::KeepSignedNumber(Value, tpDecimalSeparator(), true);
}

std::string JustHexChars(const std::string& Value) {
  return textfilters::KeepIf(Value, textfilters::IsHexChar);
}

std::string StripBadEmailChars(const std::string& input) {
  return textfilters::KeepIf(input, [](char c) {
    return c == '-' || c == '.' || c == '@' || c == '_' || textdetail::IsAsciiDigit(c) ||
           textdetail::IsAsciiLetter(c);
  });
}

std::string StripCharsGT127AndLT8(const std::string& input) {
  return textfilters::KeepIf(
      input, [](char c) { return textdetail::Code(c) >= 9 && textdetail::Code(c) <= 127; });
}

std::string RemoveNonHL7Characters(const std::string& S) {
  std::string result;
  result.reserve(S.size());
  char last = '\0';
  for (char c : S) {
    if (c == '\r') {
      if (last == '\r') continue;
    } else if (textdetail::Code(c) < 32 || textdetail::Code(c) > 126) {
      continue;
    }
    result += c;
    last = c;
  }
  return result;
}

std::string AS2IdentifierText(const std::string& Value) {
  return textfilters::KeepIf(Value, [](char c) {
    return (textdetail::Code(c) >= 35 && textdetail::Code(c) <= 91) ||
           (textdetail::Code(c) >= 93 && textdetail::Code(c) <= 126);
  });
}

std::string RemoveInvalidFileNameChars(const std::string& Value) {
  return textfilters::KeepIf(Value, [](char c) { return !textfilters::IsInvalidFileNameChar(c); });
}

std::string RemoveInvalidFileNameCharsAndBlanks(const std::string& Value) {
  return textfilters::KeepIf(
      Value, [](char c) { return c != ' ' && !textfilters::IsInvalidFileNameChar(c); });
}

std::string MakeSafeFileName(const std::string& Value) {
  std::string name =
      RemoveInvalidFileNameChars(ReplaceChar(ReplaceChar(Value, '<', '['), '>', ']'));
  size_t dots = 0;
  while (dots < name.size() && name[dots] == '.') ++dots;
  name.erase(0, dots);
  return name;
}

std::string QorFilterName(const std::string& InputString) {
  static const TCharSet drop = CharSetOf("0123456789 \"'`-!@#$%^&*()_+={}[]:;\\/<>,.?~");
  return textfilters::KeepIf(InputString, [](char c) { return !drop.test(textdetail::Code(c)); });
}

std::string QorFixSurname(const std::string& Surname) {
  return UpperCase(QorFilterName(Surname));
}

std::string QorFixFirstName(const std::string& FirstName, std::string& Othernames) {
  const std::string trimmed = Trim(FirstName);
  const size_t blank = trimmed.find(' ');
  if (blank == std::string::npos) {
    Othernames.clear();
    return QorFixSurname(trimmed);
  }
  Othernames = trimmed.substr(blank + 1);
  return QorFixSurname(trimmed.substr(0, blank));
}

std::string LowerCaseIdentifier(const std::string& Value) {
  return textfilters::KeepIf(LowerCase(Value), [](char c) {
    return c == '-' || textdetail::IsAsciiDigit(c) || (c >= 'a' && c <= 'z');
  });
}

std::string RemoveUndefinedChars(const std::string& Value) {
  return textfilters::KeepIf(Value, [](char c) { return !textfilters::IsUndefinedChar(c); });
}

bool HasUndefinedChars(const std::string& Value) {
  for (char c : Value)
    if (textfilters::IsUndefinedChar(c)) return true;
  return false;
}

// --- Trimming and trailing delimiters ------------------------------------------

std::string TrimLeft(const std::string& Value) {
  const size_t first = Value.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : Value.substr(first);
}

std::string TrimRight(const std::string& Value) {
  const size_t last = Value.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : Value.substr(0, last + 1);
}

std::string TrimLeftChar(const std::string& Input, char RemoveChar) {
  const size_t first = Input.find_first_not_of(RemoveChar);
  return first == std::string::npos ? std::string() : Input.substr(first);
}

std::string StripLeadingChars(const std::string& Text, char LeadingChar) {
  return TrimLeftChar(Text, LeadingChar);
}

std::string QorStripLeftChar(const std::string& S, char Ch) {
  return TrimLeftChar(S, Ch);
}

std::string ZapTrailing(const std::string& Value, char Trailer) {
  const size_t last = Value.find_last_not_of(Trailer);
  return last == std::string::npos ? std::string() : Value.substr(0, last + 1);
}

std::string StripTrailingChars(const std::string& S, const std::string& Chars) {
  const TCharSet set = CharSetOf(Chars);
  size_t end = S.size();
  while (end > 0 && set.test(textdetail::Code(S[end - 1]))) --end;
  return S.substr(0, end);
}

std::string StripLeadingAndTrailingChars(const std::string& S, char C) {
  return ZapTrailing(TrimLeftChar(S, C), C);
}

std::string ZapTrailCrLf(const std::string& Value) {
  return StripTrailingChars(Value, "\r\n");
}

std::string QorRemoveBackSlash(const std::string& Input) {
  size_t end = Input.size();
  while (end > 0 && IsPathDelimiter(Input[end - 1])) --end;
  return Input.substr(0, end);
}

std::string StripTrailingText(const std::string& Text, const std::string& Suffix) {
  if (Suffix.empty()) return Text;
  size_t end = Text.size();
  while (end >= Suffix.size() && Text.compare(end - Suffix.size(), Suffix.size(), Suffix) == 0)
    end -= Suffix.size();
  return Text.substr(0, end);
}

std::string StripExtraWhiteSpace(const std::string& s) {
  const std::string trimmed = Trim(s);
  std::string result;
  result.reserve(trimmed.size());
  auto isRunChar = [](char c) { return c == ' ' || c == '\t'; };
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (i > 0 && isRunChar(trimmed[i]) && isRunChar(trimmed[i - 1])) continue;
    result += trimmed[i];
  }
  return result;
}

std::string StripRedundantVerticalWhiteSpace(const std::string& Original) {
  const std::vector<std::string> lines = textdetail::SplitLines(Original);
  std::vector<bool> keep(lines.size(), true);
  int blankRun = 0;
  for (size_t i = lines.size(); i-- > 0;) {
    if (Trim(lines[i]).empty()) {
      if (blankRun >= 2)
        keep[i] = false;
      else
        ++blankRun;
    } else {
      blankRun = 0;
    }
  }
  std::string result;
  result.reserve(Original.size() + 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!keep[i]) continue;
    result += lines[i];
    result += "\r\n";
  }
  return result;
}

std::string TrailingChar(const std::string& Value, char Trailer) {
  if (Value.empty() || Value.back() == Trailer) return Value;
  return Value + Trailer;
}

std::string TrailingBackSlash(const std::string& Value) {
  if (Value.empty() || IsPathDelimiter(Value.back())) return Value;
  return Value + PathDelim;
}
std::string AddTrailingBackslash(const std::string& Value) {
  return TrailingBackSlash(Value);
}
std::string TrailingSlash(const std::string& Value) {
  return TrailingChar(Value, '/');
}

std::string RemoveBackslashUnlessRoot(const std::string& S) {
  std::string result = TrailingBackSlash(S);
  const bool driveRoot = result.size() == 3 && result[1] == ':';
  if (!driveRoot && result.size() > 1) result.pop_back();
  return result;
}

std::string FixPath(const std::string& CurrentPath) {
  if (CurrentPath.empty()) return CurrentPath;
  std::string result = CurrentPath;
  if (result.back() == '/' || result.back() == '\\') result.pop_back();
  if (!result.empty() && result.front() != '/') result.insert(result.begin(), '/');
  return result;
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || !IsPathDelimiter(Folder.back())) return Folder + PathDelim + Name;
  return Folder + Name;
}

// --- Repeating and filling to a width -------------------------------------------

std::string Chars(int n, char C) {
  return n <= 0 ? std::string() : std::string(static_cast<size_t>(n), C);
}

std::string Spaces(int n) {
  return Chars(n, ' ');
}

std::string PadLeftChar(const std::string& Value, int Width, char PadChar) {
  if (Width <= 0 || Value.size() >= static_cast<size_t>(Width)) return Value;
  return std::string(static_cast<size_t>(Width) - Value.size(), PadChar) + Value;
}

std::string PadLeft(const std::string& Value, int Width, char PadChar) {
  return PadLeftChar(Value, Width, PadChar);
}

std::string LeftPadZero(const std::string& Value, int Len) {
  return PadLeftChar(Value, Len, '0');
}

std::string PadRightChar(const std::string& Value, int Width, char PadChar) {
  if (Width <= 0 || Value.size() >= static_cast<size_t>(Width)) return Value;
  return Value + std::string(static_cast<size_t>(Width) - Value.size(), PadChar);
}

std::string PadRight(const std::string& Value, int Width, char PadChar) {
  return PadRightChar(Value, Width, PadChar);
}

std::string QorPad(const std::string& Str, int DesiredLength) {
  std::string result;
  if (DesiredLength >= 0) {
    result = Str.size() >= static_cast<size_t>(DesiredLength)
                 ? Str.substr(0, static_cast<size_t>(DesiredLength))
                 : PadRightChar(Str, DesiredLength, ' ');
  }
  Assert(DesiredLength >= 0 && result.size() == static_cast<size_t>(DesiredLength),
         "Failure in MadPad", textdetail::UnitKxString, __LINE__);
  return result;
}

}  // namespace kx
