// A map of names to interfaces over a string list: each line is a key, its
// object the interface, on which the map holds one reference. Keys given to
// Add, Find, IndexOf and Remove are upper-cased. Not thread-safe: one owner
// uses a map at a time.
#pragma once

#include <string>

#include "platform/Interface.h"
#include "platform/StringList.h"

namespace kx {

class TInterfaceMap : public TObject {
 public:
  TInterfaceMap() = default;
  TInterfaceMap(const TInterfaceMap&) = delete;
  TInterfaceMap& operator=(const TInterfaceMap&) = delete;

  // Stores Intf under the upper-cased key (duplicates allowed unless the list is
  // sorted and refuses them) and answers the index. Intf must be assigned.
  int Add(const std::string& Key, const IInterfacePtr& Intf);
  int AddInt(int Number, const IInterfacePtr& Intf);
  // The interface stored under the upper-cased key; empty when absent.
  IInterfacePtr Find(const std::string& Key) const;
  int IndexOf(const std::string& Key) const;  // -1 when absent
  // Hands the interface under the upper-cased key to Intf, drops the map's
  // reference and the entry; false (Intf empty) when absent.
  bool Remove(const std::string& Key, IInterfacePtr& Intf);
  bool RemoveInt(int Number);
  void Delete(int Index);
  void Clear() { FList.Clear(); }

  int Count() const { return FList.Count(); }
  std::string Keys(int Index) const { return FList.Get(Index); }
  IInterfacePtr Items(int Index) const;
  // The part of the key before its first "="; "" when it has none.
  std::string Names(int Index) const { return FList.Names(Index); }
  // Replaces the entry's key (as given, not upper-cased) and interface.
  void Put(int Index, const std::string& Key, const IInterfacePtr& Intf);
  // Inserts the key (as given) and the interface.
  void Insert(int Index, const std::string& Key, const IInterfacePtr& Intf);

  bool CaseSensitive() const { return FList.CaseSensitive(); }
  void SetCaseSensitive(bool Value) { FList.SetCaseSensitive(Value); }
  TDuplicates Duplicates() const { return FList.Duplicates(); }
  void SetDuplicates(TDuplicates Value) { FList.SetDuplicates(Value); }
  bool Sorted() const { return FList.Sorted(); }
  void SetSorted(bool Value) { FList.SetSorted(Value); }
  void Sort() { FList.Sort(); }

 private:
  TStringList FList;  // line objects hold IInterfacePtr
};

}  // namespace kx
