#include "core/text/SparseStringList.h"

namespace kx {

std::string TSparseStringList::Get(int Index) const {
  if (Index >= FStrings.Count()) return {};
  return FStrings.Get(Index);  // a negative index is the list's error
}

void TSparseStringList::Put(int Index, const std::string& Value) {
  Grow(Index);
  FStrings.Put(Index, Value);
}

void TSparseStringList::Grow(int Index) {
  while (FStrings.Count() <= Index) FStrings.Add(std::string());
}

}  // namespace kx
