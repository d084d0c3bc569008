#include "hl7/MedicationDose.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/AsciiChars.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// "a/b" as a decimal text of at most four significant digits; the text
// unchanged when it is no fraction or divides by zero.
std::string DecimalOfFraction(const std::string& Amount) {
  const std::size_t slash = Amount.find('/');
  if (slash == std::string::npos) return Amount;
  double numerator = 0;
  double denominator = 0;
  const char* begin = Amount.data();
  const char* end = begin + Amount.size();
  const auto top = std::from_chars(begin, begin + slash, numerator);
  const auto bottom = std::from_chars(begin + slash + 1, end, denominator);
  if (top.ec != std::errc() || top.ptr != begin + slash || bottom.ec != std::errc() ||
      bottom.ptr != end || denominator == 0)
    return Amount;
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, numerator / denominator,
                                     std::chars_format::general, 4);
  return std::string(buffer, written.ptr);
}

// Amount: the signs, points and digits in order, with a slash that stands
// between two digits; Units: the rest without blanks, and the signs "+".
void SplitAmount(const std::string& Text, std::string& Amount, std::string& Units) {
  Amount.clear();
  Units.clear();
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    const bool fraction = c == '/' && i > 0 && IsAsciiDigit(Text[i - 1]) && i + 1 < Text.size() &&
                          IsAsciiDigit(Text[i + 1]);
    if (IsAsciiDigit(c) || c == '.' || c == '-' || c == '+' || fraction) Amount += c;
    // "+" counts in the units too ("2+ tablets").
    if (c == '+' || !(IsAsciiDigit(c) || c == '.' || c == '-' || c == ' ' || fraction)) Units += c;
  }
}

}  // namespace

TMedicationDose SplitDose(const std::string& Text) {
  TMedicationDose dose;
  SplitAmount(Text, dose.Amount, dose.Units);
  if (const std::size_t dash = dose.Amount.find('-'); dash != std::string::npos) {
    dose.Max = dose.Amount.substr(dash + 1);
    dose.Amount = dose.Amount.substr(0, dash);
    std::string ignored;
    SplitAmount(Text.substr(Text.find('-') + 1), ignored, dose.Units);
  }
  dose.Amount = DecimalOfFraction(dose.Amount);
  dose.Max = DecimalOfFraction(dose.Max);
  return dose;
}

TMedicationRoute RouteFromDrugName(const std::string& Name) {
  struct TRow {
    std::string_view Word, Identifier, Text;
  };
  static constexpr TRow kRoutes[] = {
#define X(Word, Identifier, Text) {Word, Identifier, Text},
#include "hl7/MedicationRoutes.def"
#undef X
  };
  const std::string upper = UpperCase(Name);
  for (const TRow& row : kRoutes)
    if (upper.find(row.Word) != std::string::npos)
      return {true, std::string(row.Identifier), std::string(row.Text), "HL70162"};
  return {false, {}, "Not specified", {}};
}

}  // namespace kx
