#include "core/text/NamePrefix.h"

#include <array>
#include <string_view>

#include "core/text/TextDetail.h"

namespace kx {

namespace nameprefix {

struct TPrefixMap {
  std::string_view Spelling;
  TNamePrefixKind Prefix;
};

// First match first; the empty spelling stands for "no prefix".
constexpr TPrefixMap PrefixTable[] = {
    {"", npNone},          {"MR", npMr},
    {"MISTER", npMr},      {"MISS", npMiss},
    {"MS", npMs},          {"MRS", npMrs},
    {"DR", npDr},          {"DOCTOR", npDr},
    {"DOC", npDr},         {"PROF", npProf},
    {"PROFESSOR", npProf}, {"MSTR", npMaster},
    {"MASTER", npMaster},  {"ASSOCPROF", npAssocProf},
    {"REV", npRev},        {"REVEREND", npRev},
    {"BR", npBr},          {"SR", npSr},
    {"SIR", npSir},
};

constexpr std::array<std::string_view, npSir + 1> PrefixTexts{
    "", "Mr", "Miss", "Ms", "Mrs", "Dr", "Prof", "Master", "Assoc Prof", "Rev", "Br", "Sr", "Sir"};

}  // namespace nameprefix

bool FindNamePrefix(const std::string& Spelling, TNamePrefixKind& Prefix) {
  for (const auto& row : nameprefix::PrefixTable) {
    if (row.Spelling.size() == Spelling.size() &&
        textdetail::SameAscii(row.Spelling.data(), Spelling.data(), Spelling.size())) {
      Prefix = row.Prefix;
      return true;
    }
  }
  return false;
}

std::string NamePrefixText(TNamePrefixKind Prefix) {
  const auto index = static_cast<size_t>(Prefix);
  return index < nameprefix::PrefixTexts.size() ? std::string(nameprefix::PrefixTexts[index])
                                                : std::string();
}

std::string NormaliseNamePrefix(const std::string& Text) {
  std::string letters;
  for (char c : Text)
    if (textdetail::IsAsciiLetter(c)) letters += c;
  TNamePrefixKind kind;
  if (letters.empty() || !FindNamePrefix(letters, kind)) return Text;
  return NamePrefixText(kind);
}

}  // namespace kx
