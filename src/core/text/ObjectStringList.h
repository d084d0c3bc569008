// A string list that may own the objects of its lines.
//
// Ownership travels with the line's object (a TListObject, platform/StringList.h):
// an owning list is given its objects as std::shared_ptr<TObject>, so Clear,
// Delete and the list's end release the object of every line they remove and
// an object that only the list holds is freed with its line; a list that does
// not own its objects is given plain pointers (TObject*) and never frees them.
// OwnsObjects records which of the two a list is. Not thread-safe.
#pragma once

#include "platform/StringList.h"

namespace kx {

class TObjectStringList : public TStringList {
 public:
  explicit TObjectStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}

  bool OwnsObjects() const { return FOwnsObjects; }

 private:
  bool FOwnsObjects;
};

}  // namespace kx
