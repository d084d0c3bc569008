// A list of 32-bit integers, and its reference-counted holder for callers that
// pass integer lists through interfaces (data managers, stores, handlers).
// Not thread-safe: one owner uses a list at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object/InterfacedObject.h"

namespace kx {

class TStrings;

// A bad index raises EListError "List index out of bounds (<index>)".
class TIntegerList : public TObject {
 public:
  TIntegerList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  int32_t Items(int Index) const;
  void SetItems(int Index, int32_t Value);
  int32_t Get(int Index) const { return Items(Index); }
  void Put(int Index, int32_t Value) { SetItems(Index, Value); }
  int32_t operator[](int Index) const { return Items(Index); }
  // Answers the new item's index.
  int Add(int32_t Value);
  void AddList(const TIntegerList& Other);
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  int IndexOf(int32_t Value) const;  // -1 when absent
  // Appends the decimal text of every item, without clearing the list.
  void AddToStrings(TStrings& Strings) const;

 private:
  void CheckIndex(int Index) const;

  std::vector<int32_t> FItems;
};

class IIntegerList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{868F8786-3E21-408F-A097-5DEFEF22604D}");
  virtual TIntegerList& GetList() = 0;
  TIntegerList& List() { return GetList(); }
};
using IIntegerListPtr = std::shared_ptr<IIntegerList>;

class TIntList : public TkxInterfacedObject, public virtual IIntegerList {
 public:
  TIntList() = default;
  TIntegerList& GetList() override { return FList; }

 private:
  TIntegerList FList;
};

IIntegerListPtr NewIntegerList();

}  // namespace kx
