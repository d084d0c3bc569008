#include "hl7/HL7SortableList.h"

namespace kx {

void SortRepetitions(const IInterfacePtr& List, bool Descending) {
  IHL7SortableListPtr list = Supports<IHL7SortableList>(List);
  if (!list) return;
  const int32_t descending = Descending ? 1 : 0;
  const int32_t count = list->GetCount();
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t smallest = i;
    for (int32_t j = i + 1; j < count; ++j)
      if (list->Compare(j, smallest, descending) < 0) smallest = j;
    if (smallest != i) list->Swap(smallest, i);
  }
}

}  // namespace kx
