#include "core/object/InterfaceMap.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace interfacemap {
constexpr char Unit[] = "lib\\collections\\InterfaceMap";
}

int TInterfaceMap::Add(const std::string& Key, const IInterfacePtr& Intf) {
  Assert(Intf != nullptr, "", interfacemap::Unit, __LINE__);
  return FList.AddObject(UpperCase(Key), TListObject(Intf));
}

int TInterfaceMap::AddInt(int Number, const IInterfacePtr& Intf) {
  return Add(std::to_string(Number), Intf);
}

IInterfacePtr TInterfaceMap::Find(const std::string& Key) const {
  const int index = IndexOf(Key);
  return index < 0 ? nullptr : Items(index);
}

int TInterfaceMap::IndexOf(const std::string& Key) const {
  return FList.IndexOf(UpperCase(Key));
}

bool TInterfaceMap::Remove(const std::string& Key, IInterfacePtr& Intf) {
  const int index = IndexOf(Key);
  if (index < 0) {
    Intf.reset();
    return false;
  }
  Intf = Items(index);
  FList.Delete(index);
  return true;
}

bool TInterfaceMap::RemoveInt(int Number) {
  IInterfacePtr dropped;
  return Remove(std::to_string(Number), dropped);
}

void TInterfaceMap::Delete(int Index) {
  FList.Delete(Index);
}

IInterfacePtr TInterfaceMap::Items(int Index) const {
  return FList.GetObject(Index).As<IInterfacePtr>();
}

void TInterfaceMap::Put(int Index, const std::string& Key, const IInterfacePtr& Intf) {
  FList.Put(Index, Key);
  FList.PutObject(Index, TListObject(Intf));
}

void TInterfaceMap::Insert(int Index, const std::string& Key, const IInterfacePtr& Intf) {
  FList.InsertObject(Index, Key, TListObject(Intf));
}

}  // namespace kx
