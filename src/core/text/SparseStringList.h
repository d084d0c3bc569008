// A list of strings addressed by index that grows when a position beyond its
// end is written and reads as empty beyond its end, so that the fields of a
// record can be set in any order. Not thread-safe: one owner uses it.
#pragma once

#include <string>

#include "platform/StringList.h"

namespace kx {

class TSparseStringList : public TObject {
 public:
  TSparseStringList() = default;

  // "" at or beyond Count (without growing); a negative index raises the
  // list's EStringListError.
  std::string Get(int Index) const;
  // Appends empty strings until Index exists, then sets it.
  void Put(int Index, const std::string& Value);
  // Appends empty strings until Index exists.
  void Grow(int Index);
  int Add(const std::string& Value) { return FStrings.Add(Value); }
  void Clear() { FStrings.Clear(); }
  int Count() const { return FStrings.Count(); }
  TStringList& Strings() { return FStrings; }
  const TStringList& Strings() const { return FStrings; }

 private:
  TStringList FStrings;
};

}  // namespace kx
