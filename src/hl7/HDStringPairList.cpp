#include "hl7/HDStringPairList.h"

#include "hl7/HL7Assign.h"
#include "hl7/HL7DefaultHD.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {
constexpr const char* PairListUnit = "lib\\collections\\UHDStringPairList";
}

int32_t THDStringPairList::Count() const {
  Assert(FHDs.size() == FStrings.size(), "HD and string lists differ in length", PairListUnit,
         __LINE__);
  return static_cast<int32_t>(FHDs.size());
}

void THDStringPairList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

IHL7HDPtr THDStringPairList::HD(int32_t Index) const {
  CheckIndex(Index);
  return FHDs[Index];
}

std::string THDStringPairList::Strings(int32_t Index) const {
  CheckIndex(Index);
  return FStrings[Index];
}

int32_t THDStringPairList::Add(const IHL7HDPtr& HD, const std::string& S) {
  Assert(HD != nullptr, "Cannot add a nil HD", PairListUnit, __LINE__);
  auto copy = TkxInterfacedObject::Create<TDefaultHD>();
  HL7AssignHD(HD, copy, THL7Version::vNone);
  FHDs.push_back(copy);
  FStrings.push_back(S);
  return Count() - 1;
}

void THDStringPairList::Delete(int32_t Index) {
  CheckIndex(Index);
  FHDs.erase(FHDs.begin() + Index);
  FStrings.erase(FStrings.begin() + Index);
}

void THDStringPairList::Clear() {
  while (!FHDs.empty()) FHDs.pop_back();
  FStrings.clear();
}

int32_t THDStringPairList::IndexOf(const IHL7HDPtr& HD, const std::string& S) const {
  if (!HD) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (FStrings[i] == S && HL7HDEquals(FHDs[i], HD)) return i;
  return -1;
}

int32_t THDStringPairList::IndexOfText(const std::string& Text, const std::string& S,
                                       bool CaseSensitive) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FStrings[i] != S) continue;
    const std::string ns = FHDs[i]->GetNameSpaceID();
    if (CaseSensitive ? ns == Text : SameText(ns, Text)) return i;
  }
  return -1;
}

}  // namespace kx
