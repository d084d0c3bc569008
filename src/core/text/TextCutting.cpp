#include "core/text/TextCutting.h"

#include "core/text/TextDetail.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

// --- Cutting at a character or substring ---------------------------------------

std::string LeftOf(char Value, const std::string& Text) {
  const size_t p = Text.find(Value);
  return p == std::string::npos ? Text : Text.substr(0, p);
}

std::string CopyBeforeLastChar(char Value, const std::string& Text) {
  const size_t p = Text.rfind(Value);
  return p == std::string::npos ? Text : Text.substr(0, p);
}

std::string LeftOfs(const std::string& Value, const std::string& Text) {
  const size_t p = textdetail::PosOf(Value, Text);
  return p == 0 ? Text : Text.substr(0, p - 1);
}

std::string LeftOfEqual(const std::string& Text) {
  return LeftOf('=', Text);
}

std::string RightOf(char Value, const std::string& Text) {
  const size_t p = Text.find(Value);
  return p == std::string::npos ? std::string() : Text.substr(p + 1);
}

std::string RightOfR(char Value, const std::string& Text) {
  const size_t p = Text.rfind(Value);
  return p == std::string::npos ? Text : Text.substr(p + 1);
}

std::string CopyAfterLastChar(char Value, const std::string& Text) {
  return RightOfR(Value, Text);
}

std::string RightOfs(const std::string& Value, const std::string& Text) {
  const size_t p = textdetail::PosOf(Value, Text);
  return p == 0 ? Text : Text.substr(p - 1 + Value.size());
}

std::string RightOfDot(const std::string& Text) {
  return RightOf('.', Text);
}
std::string RightOfEqual(const std::string& Text) {
  return RightOf('=', Text);
}

std::string QorExtractAlltoColon(const std::string& InputStr) {
  const size_t p = InputStr.find(':');
  return p == std::string::npos ? InputStr : Trim(InputStr.substr(p + 1));
}

std::string TextInBrackets(const std::string& S) {
  const size_t open = textdetail::PosOf("(", S);
  const size_t close = textdetail::PosOf(")", S);
  if (open == 0 || close == 0) return S;
  return textdetail::CopyFrom(S, static_cast<long long>(open) + 1,
                              static_cast<long long>(close) - static_cast<long long>(open) - 1);
}

std::string RemoveTextInBrackets(const std::string& S) {
  const size_t open = textdetail::PosOf("(", S);
  const size_t close = textdetail::PosOf(")", S);
  if (open == 0 || close == 0) return S;
  return S.substr(0, open - 1) + S.substr(close);
}

std::string NoQuotes(const std::string& Value) {
  if (Value.find('"') == std::string::npos) return Value;
  if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"')
    return Value.substr(1, Value.size() - 2);
  if (Value.front() == '"') return Value.substr(1);
  if (Value.back() == '"') return Value.substr(0, Value.size() - 1);
  return Value;
}

std::string UnQuoteStr(const std::string& Input) {
  std::string s = Trim(Input);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

std::string StripSquareBraces(const std::string& S) {
  std::string s = Trim(S);
  if (!s.empty() && s.front() == '[') s.erase(0, 1);
  if (!s.empty() && s.back() == ']') s.pop_back();
  return s;
}

// --- Splitting into fixed parts ---------------------------------------------------

bool BreakString(const std::string& Input, int BreakPos, int BreakWidth, std::string& Left,
                 std::string& Right) {
  if (BreakPos < 1) {
    Left = Input;
    Right.clear();
    return false;
  }
  std::string left = textdetail::CopyFrom(Input, 1, BreakPos - 1);
  std::string right = textdetail::CopyFrom(Input, static_cast<long long>(BreakPos) + BreakWidth,
                                           static_cast<long long>(Input.size()) + 1);
  Left = std::move(left);
  Right = std::move(right);
  return true;
}

namespace textcutting {
bool SplitAtPosition(const std::string& Input, size_t Pos, size_t Width, std::string& Left,
                     std::string& Right) {
  if (Pos == 0) {
    std::string left = Input;
    Left = std::move(left);
    Right.clear();
    return false;
  }
  return BreakString(Input, static_cast<int>(Pos), static_cast<int>(Width), Left, Right);
}
}  // namespace textcutting

bool SplitString(const std::string& Input, const std::string& SplitAt, std::string& Left,
                 std::string& Right) {
  return textcutting::SplitAtPosition(Input, textdetail::PosOf(SplitAt, Input), SplitAt.size(),
                                      Left, Right);
}

bool SplitRight(const std::string& Input, const std::string& SplitAt, std::string& Left,
                std::string& Right) {
  return textcutting::SplitAtPosition(Input, static_cast<size_t>(LastPos(SplitAt, Input)),
                                      SplitAt.size(), Left, Right);
}

bool SplitThree(const std::string& Input, const std::string& SplitAt, std::string& One,
                std::string& Two, std::string& Three) {
  std::string one, rest, two, three;
  const bool first = SplitString(Input, SplitAt, one, rest);
  const bool second = SplitString(rest, SplitAt, two, three);
  One = std::move(one);
  Two = std::move(two);
  Three = std::move(three);
  return first && second;
}

bool SplitFour(const std::string& Input, const std::string& SplitAt, std::string& One,
               std::string& Two, std::string& Three, std::string& Four) {
  std::string one, two, rest, three, four;
  const bool first = SplitThree(Input, SplitAt, one, two, rest);
  const bool second = SplitString(rest, SplitAt, three, four);
  One = std::move(one);
  Two = std::move(two);
  Three = std::move(three);
  Four = std::move(four);
  return first && second;
}

bool SplitFive(const std::string& Input, const std::string& SplitAt, std::string& One,
               std::string& Two, std::string& Three, std::string& Four, std::string& Five) {
  std::string one, two, three, rest, four, five;
  const bool first = SplitFour(Input, SplitAt, one, two, three, rest);
  const bool second = SplitString(rest, SplitAt, four, five);
  One = std::move(one);
  Two = std::move(two);
  Three = std::move(three);
  Four = std::move(four);
  Five = std::move(five);
  return first && second;
}

// --- Tokens and lists -------------------------------------------------------------

std::string StrToken(std::string& S, char Separator) {
  const size_t p = S.find(Separator);
  std::string token;
  if (p == std::string::npos) {
    token.swap(S);
  } else {
    token = S.substr(0, p);
    S.erase(0, p + 1);
  }
  return token;
}

std::string StrTokenText(std::string& S, const std::string& Separator) {
  const size_t p = textdetail::PosOf(Separator, S);
  std::string token;
  if (p == 0) {
    token.swap(S);
  } else {
    token = S.substr(0, p - 1);
    S.erase(0, p - 1 + Separator.size());
  }
  return token;
}

void SplitToStrings(const std::string& Text, char Delim, TStrings* Strings) {
  Assert(Strings != nullptr, "Assertion failure", textdetail::UnitKxString, __LINE__);
  Strings->Clear();
  std::string rest = Text;
  while (!rest.empty()) Strings->Add(StrToken(rest, Delim));
}

void SplitStringToList(char Delim, const std::string& Text, TStrings* List) {
  Assert(List != nullptr, "Assertion failure", textdetail::UnitKxString, __LINE__);
  SplitToStrings(Text, Delim, List);
}

void SplitAtText(const std::string& Text, const std::string& Separator, TStrings* List) {
  Assert(List != nullptr, "Assertion failure", textdetail::UnitKxString, __LINE__);
  List->Clear();
  std::string rest = Text;
  while (!rest.empty()) List->Add(StrTokenText(rest, Separator));
}

int NextDelimiterPos(const std::string& Delimiters, const std::string& Text, int From) {
  if (From < 1) From = 1;
  for (size_t i = static_cast<size_t>(From) - 1; i < Text.size(); ++i)
    if (Delimiters.find(Text[i]) != std::string::npos) return static_cast<int>(i) + 1;
  return 0;
}

void SplitByDelimiters(const std::string& Text, const std::string& Delimiters, TStrings& List) {
  if (Text.empty()) return;
  int start = 1;
  int p = NextDelimiterPos(Delimiters, Text, start);
  while (p > 0) {
    List.Add(textdetail::CopyFrom(Text, start, p - start));
    start = p + 1;
    p = NextDelimiterPos(Delimiters, Text, start);
  }
  List.Add(textdetail::CopyFrom(Text, start, static_cast<long long>(Text.size())));
}

std::string StringAtIndex(int Index, const std::string& S) {
  if (Index < 0) return {};
  std::string rest = S;
  int i = 0;
  while (!rest.empty()) {
    std::string item = StrToken(rest, ',');
    if (i == Index) return item;
    ++i;
  }
  return {};
}

std::string AddToString(const std::string& List, const std::string& Value, char Delim) {
  if (List.empty()) return Value;
  return List + Delim + Value;
}

std::string EqualsIf(const std::string& Key, const std::string& Value) {
  return Value.empty() ? std::string() : Key + "=" + Value;
}

std::string DefaultsTo(const std::string& Key, const std::string& Value) {
  return Key.empty() ? Value : Key;
}

bool IsIn(const std::string& Value, const std::string& List, char Delim) {
  if (Value.empty()) return false;
  const std::string needle = Delim + Value + Delim;
  const std::string haystack = Delim + List + Delim;
  return haystack.find(needle) != std::string::npos;
}

std::string JoinStrings(const TStrings* Strings, const std::string& Separator) {
  std::string result;
  if (Strings == nullptr) return result;
  for (int i = 0; i < Strings->Count(); ++i) {
    if (i > 0) result += Separator;
    result += (*Strings)[i];
  }
  return result;
}

std::string ListToEnglish(const TStrings* Strings) {
  std::string result;
  if (Strings == nullptr || Strings->Count() == 0) return result;
  const int count = Strings->Count();
  for (int i = 0; i < count; ++i) {
    result += (*Strings)[i];
    if (i < count - 2)
      result += ", ";
    else if (i == count - 2)
      result += " and ";
  }
  return result;
}

std::string CommaTerminatedList(const std::vector<std::string>& Items) {
  std::string result;
  for (const std::string& item : Items) {
    result += item;
    result += ',';
  }
  return result;
}

std::string LeadingSpace(const std::string& Value) {
  return Value.empty() ? Value : " " + Value;
}

// --- Searching and comparing --------------------------------------------------

int LastPos(const std::string& Substr, const std::string& S) {
  if (Substr.empty()) return 0;
  const size_t p = S.rfind(Substr);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int CountChars(const std::string& Input, const std::string& Char) {
  Assert(Char.size() == 1, "Assertion failure", textdetail::UnitKxString, __LINE__);
  int count = 0;
  for (char c : Input)
    if (c == Char[0]) ++count;
  return count;
}

bool TextAtPos(const std::string& SubText, const std::string& Text, int Pos) {
  if (Pos < 1 || SubText.empty()) return false;
  const size_t start = static_cast<size_t>(Pos) - 1;
  if (start + SubText.size() > Text.size()) return false;
  return textdetail::SameAscii(Text.data() + start, SubText.data(), SubText.size());
}

bool MatchString(const std::string& Source, const std::string& Match) {
  if (Match == "*") return !Source.empty();
  size_t compared = Match.size();
  const size_t star = Match.find('*');
  if (star != std::string::npos && star > 0) compared = star;
  if (compared == 0 || Source.size() < compared) return false;
  for (size_t i = 0; i < compared; ++i)
    if (Match[i] != '?' && Match[i] != Source[i]) return false;
  return true;
}

bool IsEqual(const std::string& Value1, const std::string& Value2) {
  return Value1.size() == Value2.size() &&
         textdetail::SameAscii(Value1.data(), Value2.data(), Value1.size());
}

bool StartsWith(const std::string& Text, const std::string& Prefix, bool CaseSensitive) {
  if (Prefix.size() > Text.size()) return false;
  if (CaseSensitive) return Text.compare(0, Prefix.size(), Prefix) == 0;
  return textdetail::SameAscii(Text.data(), Prefix.data(), Prefix.size());
}

bool EndsWith(const std::string& Text, const std::string& Suffix) {
  if (Suffix.size() > Text.size()) return false;
  return Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

// --- Replacing and removing ----------------------------------------------------

std::string StringReplace(const std::string& Value, const std::string& sThis,
                          const std::string& sWith) {
  if (sThis.empty()) return Value;
  std::string result;
  result.reserve(Value.size());
  size_t from = 0;
  for (size_t p = Value.find(sThis); p != std::string::npos; p = Value.find(sThis, from)) {
    result.append(Value, from, p - from);
    result += sWith;
    from = p + sThis.size();
  }
  result.append(Value, from, std::string::npos);
  return result;
}

void StringRepl(std::string& Value, const std::string& sThis, const std::string& sWith) {
  Value = StringReplace(Value, sThis, sWith);
}

std::string QorReplaceSubstring(const std::string& Input, const std::string& SearchFor,
                                const std::string& ReplaceWith) {
  return StringReplace(Input, SearchFor, ReplaceWith);
}

bool QorStringReplace(std::string& Source, const std::string& SearchFor,
                      const std::string& ReplaceWith) {
  if (SearchFor == ReplaceWith || textdetail::PosOf(SearchFor, Source) == 0) return false;
  static const std::string Marker = "$$##@@";
  if (SearchFor.find_first_of("$#@") != std::string::npos) {
    // Could overlap the marker: replacing occurrence by occurrence might never end.
    Source = StringReplace(Source, SearchFor, ReplaceWith);
    return true;
  }
  // No occurrence can overlap a marker, so replacing the first occurrence again
  // and again is one left-to-right pass.
  Source = StringReplace(StringReplace(Source, SearchFor, Marker), Marker, ReplaceWith);
  return true;
}

std::string ReplaceChar(const std::string& Input, char FromChar, char ToChar) {
  std::string result = Input;
  for (char& c : result)
    if (c == FromChar) c = ToChar;
  return result;
}

std::string SwapChar(const std::string& Text, char FromChar, char ToChar) {
  return ReplaceChar(Text, FromChar, ToChar);
}

std::string ReplaceChars(const std::string& Input, const std::string& FromChars, char ToChar) {
  std::string result = Input;
  for (char& c : result)
    if (FromChars.find(c) != std::string::npos) c = ToChar;
  return result;
}

std::string RemoveText(const std::string& Value, const std::string& Text, bool& Removed) {
  Removed = false;
  if (Text.empty() || Text.size() > Value.size()) return Value;
  for (size_t i = 0; i + Text.size() <= Value.size(); ++i) {
    if (textdetail::SameAscii(Value.data() + i, Text.data(), Text.size())) {
      Removed = true;
      std::string result = Value;
      result.erase(i, Text.size());
      return result;
    }
  }
  return Value;
}

std::string RemovePrefix(const std::string& Text, const std::string& Prefix) {
  return StartsWith(Text, Prefix, true) ? Text.substr(Prefix.size()) : Text;
}

std::string RemoveSuffix(const std::string& Text, const std::string& Suffix) {
  return EndsWith(Text, Suffix) ? Text.substr(0, Text.size() - Suffix.size()) : Text;
}

std::string RemoveTrailingText(const std::string& Text, const std::string& Suffix,
                               bool CaseSensitive) {
  if (Text.empty() || Suffix.size() > Text.size()) return Text;
  const size_t start = Text.size() - Suffix.size();
  const bool ends = CaseSensitive
                        ? Text.compare(start, Suffix.size(), Suffix) == 0
                        : textdetail::SameAscii(Text.data() + start, Suffix.data(), Suffix.size());
  return ends ? Text.substr(0, start) : Text;
}

std::string EnsurePrefix(const std::string& Text, const std::string& Prefix) {
  return StartsWith(Text, Prefix, true) ? Text : Prefix + Text;
}

std::string EnsureSuffix(const std::string& Text, const std::string& Suffix) {
  return EndsWith(Text, Suffix) ? Text : Text + Suffix;
}

std::string ReplaceTail(const std::string& Text, const std::string& Tail) {
  if (Text.size() < Tail.size()) return Text;
  return Text.substr(0, Text.size() - Tail.size()) + Tail;
}

std::string RemoveSpaces(const std::string& Value) {
  std::string result;
  result.reserve(Value.size());
  for (char c : Value)
    if (c != ' ') result += c;
  return result;
}

std::string RemoveLineBreaks(const std::string& Value) {
  std::string result;
  result.reserve(Value.size());
  for (char c : Value)
    if (c != '\r' && c != '\n') result += c;
  return result;
}

}  // namespace kx
