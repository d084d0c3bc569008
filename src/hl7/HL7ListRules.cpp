#include "hl7/HL7ListRules.h"

#include <array>

#include "hl7/HL7CXTypeChecks.h"
#include "hl7/HL7Compare.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7Validators.h"
#include "platform/SysUtils.h"

namespace kx {

namespace listrules_detail {

// Name type codes by TXPNType and address types by TXADType; None has none.
constexpr std::array<std::string_view, 11> kNameTypeCodes = {"",  "A", "L", "D", "M", "C",
                                                             "B", "P", "S", "T", "U"};
constexpr std::array<std::string_view, 14> kAddressTypes = {"",  "C",   "P",  "M", "B", "O",  "H",
                                                            "N", "BDL", "BR", "F", "L", "RH", "BA"};

template <size_t N, class E>
std::string_view CodeOf(const std::array<std::string_view, N>& codes, E kind) {
  const auto i = static_cast<size_t>(kind);
  return i < N ? codes[i] : std::string_view();
}

}  // namespace listrules_detail

bool HL7ItemOfKind(const IHL7XPNPtr& Item, TXPNType Kind) {
  const std::string_view code = listrules_detail::CodeOf(listrules_detail::kNameTypeCodes, Kind);
  return !code.empty() && SameText(Item->GetNameTypeCode(), code);
}

bool HL7ItemOfKind(const IHL7XADPtr& Item, TXADType Kind) {
  const std::string_view code = listrules_detail::CodeOf(listrules_detail::kAddressTypes, Kind);
  if (code.empty()) return false;
  const std::string type = Item->GetAddressType();
  if (Kind == TXADType::xadCurrent)
    return type.empty() || type == "H" || SameText(type, "C") || SameText(type, "P");
  return SameText(type, code);
}

bool HL7ItemOfKind(const IHL7XTNPtr& Item, TXTNType Kind) {
  return XTNIsOfKind(Item, Kind);
}

bool HL7ItemOfKind(const IHL7CXPtr& Item, TCXType Kind) {
  return TSpecificCX::IsCXOfKind(Item, Kind);
}

void HL7PresetItem(const IHL7XPNPtr& Item, TXPNType Kind) {
  const std::string_view code = listrules_detail::CodeOf(listrules_detail::kNameTypeCodes, Kind);
  if (!code.empty()) Item->SetNameTypeCode(std::string(code));
}

void HL7PresetItem(const IHL7XADPtr& Item, TXADType Kind) {
  const std::string_view code = listrules_detail::CodeOf(listrules_detail::kAddressTypes, Kind);
  if (!code.empty()) Item->SetAddressType(std::string(code));
}

void HL7PresetItem(const IHL7XTNPtr& Item, TXTNType Kind) {
  HL7AssignValue(IHL7XTNPtr(HL7TelecomPreset(Kind)), Item);
}

void HL7PresetItem(const IHL7CXPtr& Item, TCXType Kind) {
  HL7AssignValue(IHL7CXPtr(TSpecificCX::Create(Kind)), Item);
}

bool HL7ItemValid(const IHL7XPNPtr& Item) {
  return IsXPNAssigned(Item.get());
}
bool HL7ItemValid(const IHL7XADPtr& Item) {
  return IsXADAssigned(Item.get());
}
bool HL7ItemValid(const IHL7XTNPtr& Item) {
  return !Item->GetPhoneNumber().empty() || !Item->GetEmailAddress().empty();
}
bool HL7ItemValid(const IHL7CXPtr& Item) {
  return IsValidCX(Item.get());
}
bool HL7ItemValid(const IHL7XCNPtr& Item) {
  return IsXCNAssigned(Item.get());
}
bool HL7ItemValid(const IHL7HDPtr& Item) {
  return IsHDSet(Item.get(), 2);
}

std::vector<std::string> HL7SortKeys(const IHL7XPNPtr& Item) {
  return {Item->GetFamilyName(), Item->GetGivenName(), Item->GetMiddleName()};
}
std::vector<std::string> HL7SortKeys(const IHL7XADPtr& Item) {
  return {Item->GetAddressType(), Item->GetCity(), Item->GetStreetAddress()};
}
std::vector<std::string> HL7SortKeys(const IHL7XCNPtr& Item) {
  return {Item->GetFamilyName(), Item->GetGivenName(), Item->GetMiddleName(), Item->GetIDNumber()};
}
std::vector<std::string> HL7SortKeys(const IHL7CEPtr& Item) {
  return {Item->GetText(), Item->GetIdentifier(), Item->GetAlternateText()};
}
std::vector<std::string> HL7SortKeys(const IHL7CWEPtr& Item) {
  return {Item->GetText(), Item->GetIdentifier(), Item->GetAlternateText()};
}

int32_t HL7CompareSortKeys(const std::vector<std::string>& A, const std::vector<std::string>& B,
                           bool Descending) {
  int32_t result = 0;
  for (size_t i = 0; i < A.size() && i < B.size() && result == 0; ++i)
    result = AnsiCompareText(A[i], B[i]);
  return Descending ? -result : result;
}

bool HL7ProviderIDOf(IHL7CXList& List, std::string& IDNumber, TCXType& IDType) {
  IDNumber.clear();
  IDType = TCXType::cxNone;
  std::string validated, formatted;
  const int32_t count = List.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    IHL7CXPtr item = List.GetItem(i);
    const std::string id = item->GetIDNumber();
    const TCXType kind = CXTypeCheck(item);
    if (kind == TCXType::cxProviderNumber) {
      IDNumber = id;
      IDType = kind;
      return true;
    }
    if (kind != TCXType::cxOrvane) continue;
    if (IsProviderNumberKind(id)) validated = id;
    if (ValidateOrvaneID(id, false)) formatted = id;
  }
  const std::string& chosen = !validated.empty() ? validated : formatted;
  if (chosen.empty()) return false;
  IDNumber = chosen;
  IDType = TCXType::cxOrvane;
  return true;
}

}  // namespace kx
