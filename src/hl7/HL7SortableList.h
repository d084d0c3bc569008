// The sortable view of a repeating composite field, and the sort that works
// through it. The view reads and writes the field in place; sorting swaps
// repetitions of the message, so a list without an exchange operation cannot
// be sorted.
#pragma once

#include <cstdint>
#include <memory>

#include "hl7/HL7Catalogue.h"
#include "platform/Interface.h"

namespace kx {

class IHL7SortableList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7SortableList");
  // Named apart from a typed list's GetItem/SetItem: a decoder offers both
  // views on one object, with the same arguments and another result.
  virtual IInterfacePtr GetSortItem(int32_t Index) = 0;
  // Copies Value (which must offer the list's item interface) into item Index.
  virtual void SetSortItem(int32_t Index, const IInterfacePtr& Value) = 0;
  virtual void Swap(int32_t Index1, int32_t Index2) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual int32_t GetCount() = 0;
  // Below, at or above 0 as item Index1 sorts before, with or after item
  // Index2; the sign reversed when Descending is not 0.
  virtual int32_t Compare(int32_t Index1, int32_t Index2, int32_t Descending) = 0;
};
using IHL7SortableListPtr = std::shared_ptr<IHL7SortableList>;

// Sorts the items of List in place when it offers IHL7SortableList (a
// selection sort: at most count - 1 exchanges, each of two repetitions);
// anything else is left as it is.
void SortRepetitions(const IInterfacePtr& List, bool Descending);

}  // namespace kx
