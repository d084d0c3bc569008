#include "hl7/HL7Compare.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <span>

#include "hl7/HL7ReferenceTables.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

bool SameTexts(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  for (const auto& [a, b] : pairs)
    if (!SameText(a, b)) return false;
  return true;
}

// a's code and system equal (without regard to case) the given pair.
bool PairMatches(const std::string& code, const std::string& system, std::string_view wantedCode,
                 std::string_view wantedSystem) {
  return SameText(code, wantedCode) && SameText(system, wantedSystem);
}

int Ordered(int result, bool descending) {
  return descending ? -result : result;
}

// The first difference of the keys, compared without regard to case.
int CompareKeys(std::span<const std::pair<std::string, std::string>> keys) {
  for (const auto& [a, b] : keys)
    if (const int result = CompareText(a, b); result != 0) return result;
  return 0;
}

}  // namespace

bool SameHD(IHL7HD* a, IHL7HD* b) {
  if (!a || !b) return a == b;
  return a->GetNameSpaceID() == b->GetNameSpaceID() && a->GetUniversalID() == b->GetUniversalID() &&
         a->GetUniversalIDType() == b->GetUniversalIDType();
}

bool SameEI(IHL7EI* a, IHL7EI* b) {
  if (!a || !b) return a == b;
  return a->GetEntityIdentifier() == b->GetEntityIdentifier() && SameHD(a, b);
}

bool SameHDList(const std::vector<IHL7HDPtr>& a, const std::vector<IHL7HDPtr>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameHD(a[i], b[i])) return false;
  return true;
}

bool IsHDSet(IHL7HD* hd, int depth) {
  if (!hd) return false;
  if (depth > 1)
    return !hd->GetNameSpaceID().empty() || !hd->GetUniversalID().empty() ||
           !hd->GetUniversalIDType().empty();
  return !hd->GetNameSpaceID().empty();
}

int HDListIndexOf(IHL7HD* hd, const std::vector<IHL7HDPtr>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameHD(hd, list[i].get())) return static_cast<int>(i);
  return -1;
}

bool SameXCN(IHL7XCN* a, IHL7XCN* b, bool complete) {
  if (!a || !b) return a == b;
  if (!SameTexts({{a->GetIDNumber(), b->GetIDNumber()},
                  {a->GetFamilyName(), b->GetFamilyName()},
                  {a->GetGivenName(), b->GetGivenName()}}))
    return false;
  if (!complete) return true;
  return SameTexts({{a->GetMiddleName(), b->GetMiddleName()},
                    {a->GetSuffix(), b->GetSuffix()},
                    {a->GetPrefix(), b->GetPrefix()},
                    {a->GetDegree(), b->GetDegree()},
                    {a->GetSourceTable(), b->GetSourceTable()},
                    {a->GetNameTypeCode(), b->GetNameTypeCode()},
                    {a->GetIdentifierCheckDigit(), b->GetIdentifierCheckDigit()},
                    {a->GetCheckDigitSchemeCode(), b->GetCheckDigitSchemeCode()},
                    {a->GetIdentifierTypeCode(), b->GetIdentifierTypeCode()},
                    {a->GetNameAssemblyOrder(), b->GetNameAssemblyOrder()}}) &&
         SameHD(a->GetAssigningAuthority(), b->GetAssigningAuthority()) &&
         SameHD(a->GetAssigningFacility(), b->GetAssigningFacility()) &&
         SameCE(a->GetNameContext().get(), b->GetNameContext().get(), true) && [&] {
           IHL7DRPtr ra = a->GetNameValidityRange(), rb = b->GetNameValidityRange();
           if (!ra || !rb) return ra == rb;
           return SameTexts({{ra->GetRangeStartDate(), rb->GetRangeStartDate()},
                             {ra->GetRangeEndDate(), rb->GetRangeEndDate()}});
         }();
}

bool SameProvider(IHL7XCN* a, IHL7XCN* b) {
  if (!a || !b) return a == b;
  if (!SameTexts({{a->GetFamilyName(), b->GetFamilyName()},
                  {a->GetGivenName(), b->GetGivenName()},
                  {a->GetMiddleName(), b->GetMiddleName()}}))
    return false;
  return a->GetIDNumber() == b->GetIDNumber() || a->GetIDNumber() == "0000000Y" ||
         b->GetIDNumber() == "0000000Y";
}

bool SameCX(IHL7CX* a, IHL7CX* b) {
  if (!a || !b) return a == b;
  return a->GetIDNumber() == b->GetIDNumber() && a->GetCheckDigit() == b->GetCheckDigit() &&
         SameCXQualifiers(a, b);
}

bool SameCXQualifiers(IHL7CX* a, IHL7CX* b) {
  if (!a || !b) return a == b;
  return a->GetCheckDigitSchemeCode() == b->GetCheckDigitSchemeCode() &&
         a->GetIdentifierTypeCode() == b->GetIdentifierTypeCode() &&
         SameHD(a->GetAssigningAuthority(), b->GetAssigningAuthority()) &&
         SameHD(a->GetAssigningFacility(), b->GetAssigningFacility());
}

bool IsCXQualified(IHL7CX* cx) {
  return cx && (!cx->GetCheckDigitSchemeCode().empty() || !cx->GetIdentifierTypeCode().empty() ||
                IsHDSet(cx->GetAssigningAuthority().get(), 10) ||
                IsHDSet(cx->GetAssigningFacility().get(), 10));
}

bool IsXCNSet(IHL7XCN* xcn) {
  return xcn && (!xcn->GetFamilyName().empty() || !xcn->GetGivenName().empty() ||
                 !xcn->GetIDNumber().empty());
}

bool SameXCNList(const TXCNList& a, const TXCNList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameXCN(a[i].get(), b[i].get(), false)) return false;
  return true;
}

bool SameCE(IHL7CE* a, IHL7CE* b, bool exact) {
  if (!a || !b) return a == b;
  if (exact)
    return a->GetIdentifier() == b->GetIdentifier() && a->GetText() == b->GetText() &&
           a->GetNameOfCodingSystem() == b->GetNameOfCodingSystem() &&
           a->GetAlternateIdentifier() == b->GetAlternateIdentifier() &&
           a->GetAlternateText() == b->GetAlternateText() &&
           a->GetNameOfAlternateCodingSystem() == b->GetNameOfAlternateCodingSystem();
  if (!a->GetIdentifier().empty() &&
      CECodeMatches(b, a->GetIdentifier(), a->GetNameOfCodingSystem(), true))
    return true;
  return !a->GetAlternateIdentifier().empty() &&
         CECodeMatches(b, a->GetAlternateIdentifier(), a->GetNameOfAlternateCodingSystem(), true);
}

bool CEEquals(IHL7CE* a, IHL7CE* b) {
  if (!a || !b) return a == b;
  if (a->GetIdentifier() == b->GetIdentifier() &&
      a->GetNameOfCodingSystem() == b->GetNameOfCodingSystem())
    return true;
  if (!b->GetAlternateIdentifier().empty() && a->GetIdentifier() == b->GetAlternateIdentifier() &&
      a->GetNameOfCodingSystem() == b->GetNameOfAlternateCodingSystem())
    return true;
  if (a->GetAlternateIdentifier().empty()) return false;
  if (a->GetAlternateIdentifier() == b->GetIdentifier() &&
      a->GetNameOfAlternateCodingSystem() == b->GetNameOfCodingSystem())
    return true;
  return a->GetAlternateIdentifier() == b->GetAlternateIdentifier() &&
         a->GetNameOfAlternateCodingSystem() == b->GetNameOfAlternateCodingSystem();
}

bool CECodeMatches(IHL7CE* ce, std::string_view code, std::string_view codingSystem,
                   bool allowHash) {
  if (!ce) return false;
  if (PairMatches(ce->GetIdentifier(), ce->GetNameOfCodingSystem(), code, codingSystem) ||
      PairMatches(ce->GetAlternateIdentifier(), ce->GetNameOfAlternateCodingSystem(), code,
                  codingSystem))
    return true;
  return allowHash && CECodeMatches(ce, code, HashedCodingSystem(codingSystem), false);
}

bool CECodeInSnomed(IHL7CE* ce, std::string_view code) {
  if (!ce) return false;
  return (ce->GetIdentifier() == code && IsSnomedCodingSystem(ce->GetNameOfCodingSystem())) ||
         (ce->GetAlternateIdentifier() == code &&
          IsSnomedCodingSystem(ce->GetNameOfAlternateCodingSystem()));
}

std::string HashedCodingSystem(std::string_view codingSystem) {
  if (codingSystem.empty()) return {};
  uint64_t hash = codingSystem.size();
  for (size_t at = 0; at < codingSystem.size(); at += 8) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, codingSystem.data() + at, std::min<size_t>(8, codingSystem.size() - at));
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    hash = (hash << 1) ^ word;
  }
  return "99A-" + IntToHex(hash, 16);
}

bool XCNListHasXCN(IHL7XCN* xcn, const TXCNList& list) {
  return std::any_of(list.begin(), list.end(),
                     [&](const IHL7XCNPtr& item) { return SameXCN(xcn, item.get(), false); });
}

bool XCNListHasID(std::string_view id, const TXCNList& list) {
  return std::any_of(list.begin(), list.end(), [&](const IHL7XCNPtr& item) {
    return item && SameText(item->GetIDNumber(), id);
  });
}

bool CEListHasMatchingCE(IHL7CE* ce, const TCEList& list) {
  int index;
  return CEListFindIndex(ce, list, index);
}

int CEListIndexOf(IHL7CE* ce, const TCEList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (CEEquals(ce, list[i].get())) return static_cast<int>(i);
  return -1;
}

bool CEListFindIndex(IHL7CE* ce, const TCEList& list, int& index) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameCE(ce, list[i].get(), false)) {
      index = static_cast<int>(i);
      return true;
    }
  index = -1;
  return false;
}

bool CEListHasText(IHL7CE* ce, const TCEList& list) {
  return ce && std::any_of(list.begin(), list.end(), [&](const IHL7CEPtr& item) {
           return item && item->GetText() == ce->GetText();
         });
}

int CompareXCN(IHL7XCN* a, IHL7XCN* b, bool descending) {
  const std::pair<std::string, std::string> keys[] = {{a->GetFamilyName(), b->GetFamilyName()},
                                                      {a->GetGivenName(), b->GetGivenName()},
                                                      {a->GetMiddleName(), b->GetMiddleName()},
                                                      {a->GetIDNumber(), b->GetIDNumber()}};
  return Ordered(CompareKeys(keys), descending);
}

int CompareCE(IHL7CE* a, IHL7CE* b, bool descending) {
  const std::pair<std::string, std::string> keys[] = {
      {a->GetText(), b->GetText()},
      {a->GetIdentifier(), b->GetIdentifier()},
      {a->GetAlternateText(), b->GetAlternateText()}};
  return Ordered(CompareKeys(keys), descending);
}

int CompareXAD(IHL7XAD* a, IHL7XAD* b, bool descending) {
  const std::pair<std::string, std::string> keys[] = {
      {a->GetAddressType(), b->GetAddressType()},
      {a->GetCity(), b->GetCity()},
      {a->GetStreetAddress(), b->GetStreetAddress()}};
  return Ordered(CompareKeys(keys), descending);
}

int CompareXPN(IHL7XXN* a, IHL7XXN* b, bool descending) {
  const std::pair<std::string, std::string> keys[] = {{a->GetFamilyName(), b->GetFamilyName()},
                                                      {a->GetGivenName(), b->GetGivenName()},
                                                      {a->GetMiddleName(), b->GetMiddleName()}};
  return Ordered(CompareKeys(keys), descending);
}

int CompareHD(IHL7HD* a, IHL7HD* b, bool descending) {
  if (SameHD(a, b)) return 0;
  const std::pair<std::string, std::string> keys[] = {
      {a->GetNameSpaceID(), b->GetNameSpaceID()},
      {a->GetUniversalID(), b->GetUniversalID()},
      {a->GetUniversalIDType(), b->GetUniversalIDType()}};
  return Ordered(CompareKeys(keys), descending);
}

int CompareEI(IHL7EI* a, IHL7EI* b, bool descending) {
  if (SameEI(a, b)) return 0;
  const std::pair<std::string, std::string> keys[] = {
      {a->GetNameSpaceID(), b->GetNameSpaceID()},
      {a->GetUniversalID(), b->GetUniversalID()},
      {a->GetUniversalIDType(), b->GetUniversalIDType()},
      {a->GetEntityIdentifier(), b->GetEntityIdentifier()}};
  return Ordered(CompareKeys(keys), descending);
}

void XCNListRemoveDuplicates(TXCNList& list) {
  std::set<std::string> seen;
  TXCNList kept;
  for (const IHL7XCNPtr& item : list)
    if (seen.insert(item ? item->GetIDNumber() : std::string()).second) kept.push_back(item);
  list = std::move(kept);
}

void XCNListMergeDuplicates(const TXCNList& list, TXCNList& destination) {
  std::set<std::string> seen;
  for (const IHL7XCNPtr& item : list)
    if (!seen.insert(item ? item->GetIDNumber() : std::string()).second)
      destination.push_back(item);
}

}  // namespace kx
