// When two HL7 values are the same thing. Identities (HD, EI) compare
// exactly, with regard to case; names compare without regard to case; coded
// elements match on any shared pair of code and coding system, and a coding
// system spelled out in full also matches its short hashed form "99A-" and 16
// hexadecimal digits. Reentrant; no routine changes its arguments except the
// list maintenance routines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hl7/HL7DataTypesIntf.h"

namespace kx {

using TXCNList = std::vector<IHL7XCNPtr>;
using TCEList = std::vector<IHL7CEPtr>;

// Namespace ID, universal ID and type all equal (case-sensitive); two nil
// HDs are the same, a nil and a set one are not.
bool SameHD(IHL7HD* a, IHL7HD* b);
inline bool SameHD(const IHL7HDPtr& a, const IHL7HDPtr& b) {
  return SameHD(a.get(), b.get());
}
bool SameEI(IHL7EI* a, IHL7EI* b);
bool SameHDList(const std::vector<IHL7HDPtr>& a, const std::vector<IHL7HDPtr>& b);
// With a depth above 1 any component set, else the namespace ID.
bool IsHDSet(IHL7HD* hd, int depth);
int HDListIndexOf(IHL7HD* hd, const std::vector<IHL7HDPtr>& list);
inline bool HDListHasHD(IHL7HD* hd, const std::vector<IHL7HDPtr>& list) {
  return HDListIndexOf(hd, list) >= 0;
}

// Without complete: ID number, family and given name (without regard to case).
bool SameXCN(IHL7XCN* a, IHL7XCN* b, bool complete);
// Names equal (without regard to case) and the ID numbers equal, or either is "0000000Y".
bool SameProvider(IHL7XCN* a, IHL7XCN* b);
bool SameCX(IHL7CX* a, IHL7CX* b);
bool SameCXQualifiers(IHL7CX* a, IHL7CX* b);
bool IsCXQualified(IHL7CX* cx);
bool IsXCNSet(IHL7XCN* xcn);
bool SameXCNList(const TXCNList& a, const TXCNList& b);

// Coded elements.
bool SameCE(IHL7CE* a, IHL7CE* b, bool exact);
bool CEEquals(IHL7CE* a, IHL7CE* b);
bool CECodeMatches(IHL7CE* ce, std::string_view code, std::string_view codingSystem,
                   bool allowHash);
bool CECodeInSnomed(IHL7CE* ce, std::string_view code);
// "99A-" and 16 upper-case hexadecimal digits folded from the text's
// little-endian 64-bit words; empty for an empty text.
std::string HashedCodingSystem(std::string_view codingSystem);

// Lists.
bool XCNListHasXCN(IHL7XCN* xcn, const TXCNList& list);
bool XCNListHasID(std::string_view id, const TXCNList& list);
bool CEListHasMatchingCE(IHL7CE* ce, const TCEList& list);
int CEListIndexOf(IHL7CE* ce, const TCEList& list);
inline bool CEListHasCE(IHL7CE* ce, const TCEList& list) {
  return CEListIndexOf(ce, list) >= 0;
}
bool CEListFindIndex(IHL7CE* ce, const TCEList& list, int& index);
bool CEListHasText(IHL7CE* ce, const TCEList& list);

// Sort comparers: negative, 0 or positive; descending negates.
int CompareXCN(IHL7XCN* a, IHL7XCN* b, bool descending);
int CompareCE(IHL7CE* a, IHL7CE* b, bool descending);
// Address type, city, street address.
int CompareXAD(IHL7XAD* a, IHL7XAD* b, bool descending);
// Family, given and middle name.
int CompareXPN(IHL7XXN* a, IHL7XXN* b, bool descending);
// 0 for the same HD (SameHD); else namespace ID, universal ID and its type.
int CompareHD(IHL7HD* a, IHL7HD* b, bool descending);
// 0 when all four components are equal; else namespace ID, universal ID, its
// type and the entity identifier.
int CompareEI(IHL7EI* a, IHL7EI* b, bool descending);

// Later items whose ID number equals an earlier one's are deleted.
void XCNListRemoveDuplicates(TXCNList& list);
// Every item whose ID number an earlier item already had is appended to
// destination, in list order.
void XCNListMergeDuplicates(const TXCNList& list, TXCNList& destination);

}  // namespace kx
