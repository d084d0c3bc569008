#include "core/data/IntegerList.h"

#include <algorithm>
#include <string>

#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

void TIntegerList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int32_t TIntegerList::Items(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TIntegerList::SetItems(int Index, int32_t Value) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = Value;
}

int TIntegerList::Add(int32_t Value) {
  FItems.push_back(Value);
  return Count() - 1;
}

void TIntegerList::AddList(const TIntegerList& Other) {
  if (&Other == this) {
    const std::vector<int32_t> copy = FItems;
    FItems.insert(FItems.end(), copy.begin(), copy.end());
    return;
  }
  FItems.insert(FItems.end(), Other.FItems.begin(), Other.FItems.end());
}

void TIntegerList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

int TIntegerList::IndexOf(int32_t Value) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Value);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TIntegerList::AddToStrings(TStrings& Strings) const {
  for (int32_t value : FItems) Strings.Add(std::to_string(value));
}

IIntegerListPtr NewIntegerList() {
  return TkxInterfacedObject::Create<TIntList>();
}

}  // namespace kx
