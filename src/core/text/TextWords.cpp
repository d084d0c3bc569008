#include "core/text/TextWords.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/text/DateTimeUtils.h"
#include "core/text/NamePrefix.h"
#include "core/text/TextCase.h"
#include "core/text/TextDetail.h"
#include "core/text/TextFilters.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace kx {

namespace textwords {

struct TStreetType {
  std::string_view Abbreviation;
  std::string_view Word;
};

// Sorted by abbreviation for the binary search; built at compile time and
// read-only, so every thread may read it.
constexpr TStreetType StreetTypes[] = {
    {"ALLY", "Alley"},    {"ARC", "Arcade"},     {"AV", "Avenue"},      {"AVE", "Avenue"},
    {"BL", "Boulevard"},  {"BLV", "Boulevard"},  {"BLVD", "Boulevard"}, {"BYPA", "Bypass"},
    {"CCT", "Circuit"},   {"CDS", "Cul-de-sac"}, {"CL", "Close"},       {"CR", "Crescent"},
    {"CRES", "Crescent"}, {"CRN", "Corner"},     {"CRT", "Court"},      {"CT", "Court"},
    {"DR", "Drive"},      {"DRV", "Drive"},      {"DV", "Drive"},       {"ESP", "Esplanade"},
    {"GR", "Grove"},      {"GRN", "Green"},      {"HWY", "Highway"},    {"JNC", "Junction"},
    {"LN", "Lane"},       {"PD", "Parade"},      {"PDE", "Parade"},     {"PK", "Pocket"},
    {"PKT", "Pocket"},    {"PL", "Place"},       {"PO", "P O"},         {"RD", "Road"},
    {"RDGE", "Ridge"},    {"SQ", "Square"},      {"ST", "Street"},      {"TC", "Terrace"},
    {"TCE", "Terrace"},
};

constexpr bool StreetTypesSorted() {
  for (size_t i = 1; i < std::size(StreetTypes); ++i)
    if (!(StreetTypes[i - 1].Abbreviation < StreetTypes[i].Abbreviation)) return false;
  return true;
}
static_assert(StreetTypesSorted(), "the street-type table must stay sorted");

// The street-type word for an upper-cased, trimmed key; empty when absent.
std::string_view LookupStreetType(const std::string& Key) {
  const auto it = std::lower_bound(std::begin(StreetTypes), std::end(StreetTypes), Key,
                                   [](const TStreetType& row, const std::string& key) {
                                     return row.Abbreviation < std::string_view(key);
                                   });
  if (it == std::end(StreetTypes) || it->Abbreviation != Key) return {};
  return it->Word;
}

constexpr std::array<std::string_view, 12> MonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 8> StateAbbreviations{"QLD", "NSW", "VIC", "TAS",
                                                             "SA",  "WA",  "NT",  "ACT"};
constexpr std::array<std::string_view, 20> SmallNumbers{
    "Zero",     "One",     "Two",     "Three",     "Four",     "Five",    "Six",
    "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
constexpr std::array<std::string_view, 10> Tens{"",      "",      "Twenty",  "Thirty", "Forty",
                                                "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

void AddWord(std::string& Words, std::string_view Word) {
  if (!Words.empty()) Words += ' ';
  Words += Word;
}

// Words of a group of three digits (hundreds, tens, units); zero digits give none.
void AddGroupWords(std::string& Words, int Group) {
  const int hundreds = Group / 100;
  const int tens = (Group / 10) % 10;
  const int units = Group % 10;
  if (hundreds > 0) {
    AddWord(Words, SmallNumbers[static_cast<size_t>(hundreds)]);
    AddWord(Words, "Hundred");
  }
  if (tens == 1) {
    AddWord(Words, SmallNumbers[static_cast<size_t>(10 + units)]);
    return;
  }
  if (tens > 1) AddWord(Words, Tens[static_cast<size_t>(tens)]);
  if (units > 0) AddWord(Words, SmallNumbers[static_cast<size_t>(units)]);
}

// Reader of XML Schema date-time text with one character of look-ahead; the end
// of the text reads as NUL.
class TXMLDateTimeReader {
 public:
  explicit TXMLDateTimeReader(const std::string& Text) : FText(Text) {}

  TDateTime Read() {
    const int year = Digits(4);
    int month = 1;
    int day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int64_t offsetMinutes = 0;
    if (Accept('-')) {
      month = Digits(2);
      if (Accept('-')) day = Digits(2);
    }
    if (Accept('T')) {
      hour = Digits(2);
      if (Accept(':')) {
        minute = Digits(2);
        if (Accept(':')) {
          second = Digits(2);
          if (Accept('.')) millisecond = Digits(3);
        }
      }
      if (Accept('Z')) {
        offsetMinutes = 0;
      } else if (Peek() == '+' || Peek() == '-') {
        const bool negative = Next() == '-';
        int64_t zone = static_cast<int64_t>(Digits(2)) * 60;
        if (Accept(':')) zone += Digits(2);
        offsetMinutes = negative ? -zone : zone;
      } else {
        Fail();
      }
    }
    if (Peek() != '\0') Fail();
    const TDateTime local = EncodeDateTime(year, month, day, hour, minute, second, millisecond);
    return MillisecondsToDateTime(DateTimeToMilliseconds(local) - offsetMinutes * 60 * 1000);
  }

 private:
  char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
  char Next() { return FPos < FText.size() ? FText[FPos++] : '\0'; }
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++FPos;
    return true;
  }
  int Digits(int Count) {
    int value = 0;
    for (int i = 0; i < Count; ++i) {
      const char c = Next();
      if (!textdetail::IsAsciiDigit(c)) Fail();
      value = value * 10 + (c - '0');
    }
    return value;
  }
  [[noreturn]] void Fail() const {
    throw EConvertError("XML DateTime conversion error (" + FText + ")");
  }

  const std::string& FText;
  size_t FPos = 0;
};

}  // namespace textwords

// --- Names and addresses ------------------------------------------------------

std::string FixPrefix(const std::string& Input) {
  const std::string letters = UpperCase(JustLetters(Input));
  TNamePrefixKind kind;
  if (letters.empty() || !FindNamePrefix(letters, kind)) return {};
  return NamePrefixText(kind);
}

std::string ReplaceAddressAbrev(const std::string& instring) {
  const std::string_view word = textwords::LookupStreetType(UpperCase(Trim(instring)));
  if (word.empty()) return instring;
  return std::string(word) + ' ';
}

std::string FormatAddress(const std::string& instring) {
  std::string rest = LowerCase(instring) + ' ';
  std::replace(rest.begin(), rest.end(), ',', ' ');
  std::string result;
  result.reserve(rest.size() + 16);
  size_t pos = 0;  // start of the remaining text within rest
  while (rest.size() - pos > 1) {
    const size_t blank = rest.find(' ', pos);
    const size_t end = blank == std::string::npos ? rest.size() : blank + 1;
    std::string word = rest.substr(pos, end - pos);
    pos = end;
    if (!word.empty()) {
      if (word[0] == '\'') {
        if (word.size() > 1) word[1] = AsciiUpper(word[1]);
      } else {
        word[0] = AsciiUpper(word[0]);
      }
    }
    if (!IsDigitsDotsBlanks(word))
      word.erase(std::remove(word.begin(), word.end(), '.'), word.end());
    const bool lastWord = rest.find_first_not_of(' ', pos) == std::string::npos;
    const std::string key = UpperCase(Trim(word));
    if (key != "ST" || lastWord) {
      const std::string_view expanded = textwords::LookupStreetType(key);
      if (!expanded.empty()) word = std::string(expanded) + ' ';
    }
    result += word;
    while (pos < rest.size() && rest[pos] == ' ') ++pos;
  }
  return Trim(result);
}

// --- Words, months, dates ------------------------------------------------------

std::string ConvertIntegerToWords(int Number) {
  constexpr int Lowest = 0;
  constexpr int Highest = 999999;
  if (Number < Lowest || Number > Highest)
    throw Exception("ConvertIntegerToWords: Integer \"" + std::to_string(Number) +
                    "\" not within range \"" + std::to_string(Lowest) + " - " +
                    std::to_string(Highest) + "\".");
  if (Number == 0) return std::string(textwords::SmallNumbers[0]);
  std::string words;
  const int thousands = Number / 1000;
  if (thousands > 0) {
    textwords::AddGroupWords(words, thousands);
    textwords::AddWord(words, "Thousand");
  }
  textwords::AddGroupWords(words, Number % 1000);
  return words;
}

void GetMonthNames(TStrings* List) {
  Assert(List != nullptr, "Assertion failure", textdetail::UnitKxString, __LINE__);
  FillMonthNames(List);
}

int StrToMonth(const std::string& S) {
  if (S.empty()) return 0;
  for (size_t i = 0; i < textwords::MonthNames.size(); ++i) {
    const std::string_view name = textwords::MonthNames[i];
    if (S.size() <= name.size() && textdetail::SameAscii(name.data(), S.data(), S.size()))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void GetStateAbbreviations(TStrings* List) {
  Assert(List != nullptr, "Assertion failure", textdetail::UnitKxString, __LINE__);
  List->Clear();
  for (std::string_view state : textwords::StateAbbreviations) List->Add(std::string(state));
}

TDateTime XMLDateTimeToDateTime(const std::string& Text) {
  return textwords::TXMLDateTimeReader(Text).Read();
}

TDateTime XMLDateTimeToDateTimeDef(const std::string& Text, TDateTime Default) {
  try {
    return XMLDateTimeToDateTime(Text);
  } catch (const std::exception&) {
    return Default;
  }
}

// --- Small documents and the command line ---------------------------------

std::string LinkToFileRTF(const std::string& Text) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
         "{\\colortbl ;\\red0\\green0\\blue255;}{\\*\\generator Msftedit 5.41.15.1515;}"
         "\\viewkind4\\uc1\\pard\\lang1033\\f0\\fs20 Link to File:\\par\\par" +
         Text + "\\ulnone\\f0\\fs20\\par\\par\\par}";
}

std::string ParamStringValue(const std::string& Name) {
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() < Name.size() ||
        !textdetail::SameAscii(argument.data(), Name.data(), Name.size()))
      continue;
    const size_t equals = argument.find('=');
    if (equals == std::string::npos) return {};
    return Trim(argument.substr(equals + 1));
  }
  return {};
}

void RealizeString(std::string& s) {
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
}

}  // namespace kx
