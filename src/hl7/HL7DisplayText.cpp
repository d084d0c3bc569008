#include "hl7/HL7DisplayText.h"

#include <cctype>

#include "core/text/NamePrefix.h"
#include "core/text/TextCase.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kDisplayTextUnit = "hl7/HL7DisplayText";

std::string Spaced(const std::string& text) {
  return text.empty() ? text : text + " ";
}
std::string Parenthesised(const std::string& text) {
  return Trim(text).empty() ? std::string() : "(" + text + ") ";
}
std::string Labelled(const std::string& label, const std::string& text) {
  return text.empty() ? text : label + " " + text + " ";
}
bool IsLowerLetter(char c) {
  return c >= 'a' && c <= 'z';
}

struct TXTNKindRow {
  int32_t Kind;
  const char* Name;
  const char* UseCode;
  const char* EquipmentType;
};
constexpr TXTNKindRow kXTNKinds[] = {
#define KX_XTN_KIND(Kind, Name, UseCode, EquipmentType) {Kind, Name, UseCode, EquipmentType},
#include "hl7/HL7TelephoneKinds.def"
};

enum class TCXPart { None, AF, AA, AAName };
struct TCXKindRow {
  int32_t Kind;
  const char* Name;
  const char* Before;
  TCXPart Part;
  const char* After;
  bool Shown;
};
constexpr TCXKindRow kCXKinds[] = {
#define KX_CX_KIND(Kind, Name, Before, Part, After, Shown) \
  {Kind, Name, Before, TCXPart::Part, After, Shown},
#include "hl7/HL7IdentifierKinds.def"
};

const TCXKindRow* CXKindRow(int32_t kind) {
  for (const TCXKindRow& row : kCXKinds)
    if (row.Kind == kind) return &row;
  return nullptr;
}

std::string NamespaceOf(const IHL7HDPtr& hd) {
  return hd ? hd->GetNameSpaceID() : std::string();
}

std::string JoinNonEmpty(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

// The digits of text from position at while they are digits, "-" or blanks.
std::string DigitRun(const std::string& text, size_t& at, bool allowSeparators) {
  std::string digits;
  while (at < text.size()) {
    const char c = text[at];
    if (std::isdigit(static_cast<unsigned char>(c)))
      digits += c;
    else if (!(allowSeparators && (c == '-' || c == ' ')) && !(!allowSeparators && c == '\0'))
      break;
    ++at;
  }
  return digits;
}

}  // namespace

std::string XCNToDisplayText(IHL7XCN* xcn, bool initials, bool showID, bool omitGivenName,
                             bool capitaliseFamily) {
  if (!xcn) return "Not assigned";
  std::string given = xcn->GetGivenName();
  if (initials && !given.empty())
    given = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(given[0]))));
  else if (capitaliseFamily)
    given = CapitaliseWords(given);
  std::string family = xcn->GetFamilyName();
  if (capitaliseFamily) family = CapitaliseWords(family);
  const std::string name = Trim(Spaced(NormaliseNamePrefix(xcn->GetPrefix())) +
                                (omitGivenName ? std::string() : Spaced(given)) + Spaced(family));
  if (!showID) return name;
  // The ID is shown upper-cased; the XCN keeps the ID as it was given.
  const std::string id = initials ? xcn->GetIDNumber() : UpperCase(xcn->GetIDNumber());
  return Trim(name + " " + Parenthesised(Trim(Spaced(id))));
}

std::string ProperCaseName(const std::string& name) {
  std::string text = LowerCase(name);
  bool afterLetter = false;
  for (char& c : text) {
    if (IsLowerLetter(c) && !afterLetter) c = static_cast<char>(std::toupper(c));
    afterLetter = IsLowerLetter(c) || (c >= 'A' && c <= 'Z');
  }
  if (text.starts_with("Mac") && text.size() > 3)
    text[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[3])));
  else if (text.starts_with("Mc") && text.size() > 2)
    text[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[2])));
  return text;
}

std::string PhoneDisplayText(const std::string& country, const std::string& area,
                             const std::string& number, const std::string& extension,
                             const std::string& anyText) {
  return Trim(Spaced(country) + Parenthesised(area) + Spaced(number) + Spaced(extension) +
              Spaced(anyText));
}

std::string XTNToDisplayText(IHL7XTN* xtn) {
  if (!xtn) return "Not assigned";
  if (xtn->GetTelecommunicationUseCode() == "NET")
    return Spaced(xtn->GetEmailAddress()) + Spaced(xtn->GetAnyText());
  return PhoneDisplayText(xtn->GetCountryCode(), xtn->GetAreaCode(), xtn->GetPhoneNumber(),
                          xtn->GetExtension(), xtn->GetAnyText());
}

int32_t GetXTNKind(const std::string& useCode, const std::string& equipmentType) {
  for (const TXTNKindRow& row : kXTNKinds) {
    if (useCode != row.UseCode) continue;
    const std::string_view wanted = row.EquipmentType;
    if (wanted.empty() || equipmentType == wanted ||
        (wanted == "Internet" && SameText(equipmentType, wanted)))
      return row.Kind;
  }
  return 1;
}

std::string XTNKindName(int32_t kind) {
  if (kind == 1) return "Unknown";
  for (const TXTNKindRow& row : kXTNKinds)
    if (row.Kind == kind) return row.Name;
  return "Unknown contact type";
}

void PhoneTextToList(const std::string& text, TStrings& list) {
  list.Clear();
  size_t at = 0;
  const size_t open = text.find('('), close = text.find(')');
  if (open != std::string::npos && close != std::string::npos && open < close) {
    list.Add("AREA_CODE=" + text.substr(open + 1, close - open - 1));
    if (open > 0) list.Add("COUNTRY_CODE=" + Trim(text.substr(0, open)));
    at = close + 1;
  }
  list.Add("PHONE_NUMBER=" + DigitRun(text, at, true));
  ++at;  // the character that ended the number
  for (; at < text.size(); ++at) {
    const char marker = text[at];
    const char* key = marker == 'X'   ? "EXTENSION="
                      : marker == 'B' ? "BEEPER="
                      : marker == 'C' ? "COMMENT="
                                      : nullptr;
    if (!key) continue;
    ++at;
    list.Add(key + DigitRun(text, at, false));
    --at;
  }
}

std::string CXKindName(int32_t kind) {
  const TCXKindRow* row = CXKindRow(kind);
  return row ? row->Name : "Unknown identifier";
}

int32_t CXKindFromName(const std::string& name) {
  for (const TCXKindRow& row : kCXKinds)
    if (SameText(name, row.Name)) return row.Kind;
  return 0;
}

std::string CXToDisplayTextOfKind(IHL7CX& cx, int32_t kind, bool withID) {
  const TCXKindRow* row = CXKindRow(kind);
  if (!row) row = CXKindRow(0);
  std::string text = withID && row->Shown ? cx.GetIDNumber() : std::string();
  IHL7HDPtr authority = cx.GetAssigningAuthority(), facility = cx.GetAssigningFacility();
  if (row->Kind == 0)
    return text + " " + Labelled("ID Type:", cx.GetIdentifierTypeCode()) +
           Labelled("Created by:", NamespaceOf(authority));
  if (row->Kind == 21)
    return text + NamespaceOf(authority) + " (" +
           (authority ? authority->GetUniversalID() : std::string()) + ")" +
           " (Private Health Fund)";
  text += row->Before;
  switch (row->Part) {
    case TCXPart::None:
      break;
    case TCXPart::AF:
      text += NamespaceOf(facility);
      break;
    case TCXPart::AA:
      text += NamespaceOf(authority);
      break;
    case TCXPart::AAName:
      text += GetHDDisplayName(authority.get());
      break;
  }
  return text + row->After;
}

std::string CEToDisplayText(IHL7CE* ce, bool preferAlternateText, bool withCode) {
  if (!ce) return {};
  std::string text;
  if (preferAlternateText && !ce->GetAlternateText().empty())
    text = Spaced(ce->GetAlternateText());
  else if (!ce->GetText().empty())
    text = ce->GetText();
  else if (!ce->GetAlternateText().empty())
    text = ce->GetAlternateText();
  else
    text = ce->GetIdentifier();
  if (!withCode && !text.empty()) return text;
  if (!ce->GetNameOfCodingSystem().empty() && !text.empty())
    return text + " (" + ce->GetNameOfCodingSystem() + ":" + ce->GetIdentifier() + ")";
  if (!ce->GetNameOfAlternateCodingSystem().empty())
    return text + " (" + ce->GetNameOfAlternateCodingSystem() + ":" + ce->GetAlternateIdentifier() +
           ")";
  return text;
}

std::string CEDisplayText(IHL7CE* ce, const std::string& defaultText) {
  for (const auto& [alternate, code] : {std::pair{false, false}, {true, false}, {true, true}}) {
    const std::string text = CEToDisplayText(ce, alternate, code);
    if (!Trim(text).empty()) return text;
  }
  return defaultText;
}

std::string ResultNameText(IHL7CE* ce) {
  if (!ce) return "UNIDENTIFIED RESULT";
  std::string name;
  if (ce->GetNameOfCodingSystem() == "LN")
    name = ce->GetIdentifier();
  else if (ce->GetNameOfAlternateCodingSystem() == "LN")
    name = ce->GetAlternateIdentifier();
  else
    for (const std::string& candidate :
         {ce->GetIdentifier(), ce->GetAlternateIdentifier(), ce->GetText(), ce->GetAlternateText()})
      if (!candidate.empty()) {
        name = candidate;
        break;
      }
  return UpperCase(name.empty() ? std::string("Unidentified Result") : name);
}

std::string GetHDDisplayName(IHL7HD* hd) {
  if (!hd) return {};
  auto copy = TkxInterfacedObject::Create<TDefaultHD>(hd->GetNameSpaceID(), hd->GetUniversalID(),
                                                      hd->GetUniversalIDType());
  return GetHL7Registrar()->HDName(copy, true);
}

std::string EIToDisplayText(IHL7EI* ei) {
  Assert(ei != nullptr, "Nil EI passed in for display", kDisplayTextUnit, __LINE__);
  return ei->GetEntityIdentifier() + " (" + GetHDDisplayName(ei) + ")";
}

std::string FNSurname(IHL7FN* fn) {
  return fn ? fn->GetSurname() : std::string();
}

std::string CEToCommaText(IHL7CE* ce) {
  if (!ce) return {};
  return JoinNonEmpty({ce->GetIdentifier(), ce->GetText(), ce->GetNameOfCodingSystem(),
                       ce->GetAlternateIdentifier(), ce->GetAlternateText(),
                       ce->GetNameOfAlternateCodingSystem()});
}

std::string HDToCommaText(IHL7HD* hd) {
  if (!hd) return {};
  return JoinNonEmpty({hd->GetNameSpaceID(), hd->GetUniversalID(), hd->GetUniversalIDType()});
}

std::string CXToCommaText(IHL7CX* cx) {
  if (!cx) return {};
  const std::string text = JoinNonEmpty(
      {cx->GetIDNumber(), cx->GetCheckDigit(), cx->GetCheckDigitSchemeCode(),
       "(" + HDToCommaText(cx->GetAssigningAuthority().get()) + "), ", cx->GetIdentifierTypeCode(),
       "(" + HDToCommaText(cx->GetAssigningFacility().get()) + "), "});
  return text.size() >= 2 ? text.substr(0, text.size() - 2) : text;
}

std::string DRToCommaText(IHL7DR* dr) {
  if (!dr || (dr->GetRangeStartDate().empty() && dr->GetRangeEndDate().empty())) return {};
  TStringList parts;
  parts.Add(dr->GetRangeStartDate());
  parts.Add(dr->GetRangeEndDate());
  return parts.CommaText();
}

}  // namespace kx
