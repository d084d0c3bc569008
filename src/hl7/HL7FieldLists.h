// The list views of one repeating field of a segment object: the list
// interfaces of hl7/HL7ListsIntf.h over the segment's own accessors.
//
// A view keeps no items. It holds a counted reference to its segment and the
// segment's callbacks for the field (count, item getter, and for text the
// item setter), so a segment class that overrides an accessor is seen through
// its lists too; deleting and swapping go to the segment's repetitions.
// A view is made per call of a list getter and is as cheap as the callbacks.
//
// One template serves every list interface: THL7FieldListCore has what every
// list has, THL7FieldListKind<List> adds the operations of one list
// interface, THL7FieldList<List> is the class handed out. The kind layer is
// where a list's own rules (kinds of identifiers, preferred items, sorting)
// belong: extend its specialisation, not the core.
//
// Not locked: used by the thread that owns the segment's message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "hl7/HL7Assign.h"
#include "hl7/HL7ListRules.h"
#include "hl7/HL7ListsIntf.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7SortableList.h"

namespace kx {

// The item kind of a list interface.
template <class List>
struct THL7ListItem;
#define KX_HL7_LIST_ITEM(Item, List) \
  template <>                        \
  struct THL7ListItem<List> {        \
    using Type = IHL7##Item;         \
  };
KX_HL7_LIST_ITEM(CE, IHL7CEList)
KX_HL7_LIST_ITEM(CWE, IHL7CWEList)
KX_HL7_LIST_ITEM(CX, IHL7CXList)
KX_HL7_LIST_ITEM(XCN, IHL7XCNList)
KX_HL7_LIST_ITEM(XPN, IHL7XPNList)
KX_HL7_LIST_ITEM(XAD, IHL7XADList)
KX_HL7_LIST_ITEM(XTN, IHL7XTNList)
KX_HL7_LIST_ITEM(HD, IHL7HDList)
#undef KX_HL7_LIST_ITEM
template <>
struct THL7ListItem<IHL7StringList> {
  using Type = HL7Kind_Text;
};

// The segment's side of a list view: repetitions count from 0 here.
template <class Item>
struct THL7FieldCallbacks {
  using TOut = typename THL7Kind<Item>::Out;
  using TIn = typename THL7Kind<Item>::In;
  std::function<int32_t()> Count;
  std::function<TOut(int32_t)> Get;
  // Text lists only.
  std::function<void(int32_t, TIn)> Set;
  // A field built without deleting or exchanging repetitions refuses them.
  bool CanDelete = true;
  bool CanSwap = true;
};

// The sortable view of a list whose row in hl7/HL7ListAdapters.def sorts:
// items compared by their sort keys, the first item's keys taken before the
// second is read (both share one object that follows the last read).
template <class List>
class THL7SortableFacet : public TkxInterfacedObject, public IHL7SortableList {
 public:
  using TItem = typename THL7ListItem<List>::Type;
  explicit THL7SortableFacet(std::shared_ptr<List> Items) : FList(std::move(Items)) {}
  IInterfacePtr GetSortItem(int32_t Index) override { return FList->GetItem(Index); }
  void SetSortItem(int32_t Index, const IInterfacePtr& Value) override {
    auto item = Supports<TItem>(Value);
    if (!item) throw EInvalidCast("Interface not supported");
    HL7AssignValue(item, FList->GetItem(Index));
  }
  void Swap(int32_t Index1, int32_t Index2) override { FList->Swap(Index1, Index2); }
  void Delete(int32_t Index) override { FList->Delete(Index); }
  int32_t GetCount() override { return FList->GetCount(); }
  int32_t Compare(int32_t Index1, int32_t Index2, int32_t Descending) override {
    const std::vector<std::string> first = HL7SortKeys(FList->GetItem(Index1));
    return HL7CompareSortKeys(first, HL7SortKeys(FList->GetItem(Index2)), Descending != 0);
  }

 private:
  std::shared_ptr<List> FList;
};

template <class List>
class THL7FieldListCore : public TkxInterfacedObject, public List {
 public:
  using TItem = typename THL7ListItem<List>::Type;
  using TOut = typename THL7Kind<TItem>::Out;
  using TIn = typename THL7Kind<TItem>::In;

  // StoredField is the field as the message stores it.
  THL7FieldListCore(THL7MessageSegmentPtr Segment, int32_t StoredField,
                    THL7FieldCallbacks<TItem> Callbacks)
      : FSegment(std::move(Segment)), FStoredField(StoredField), FCallbacks(std::move(Callbacks)) {}

  using List::Delete;
  int32_t GetCount() override { return FCallbacks.Count(); }
  // Index Count is the empty repetition after the last.
  TOut GetItem(int32_t Index) override {
    if (Index < 0) RaiseIndex(Index);
    return FCallbacks.Get(Index);
  }
  void Delete(int32_t Index) override {
    if (!FCallbacks.CanDelete) throw EHL7FailedMethod("Not Supported");
    CheckIndex(Index);
    FSegment->DeleteRepeat(FStoredField, Index + 1);
  }
  void Swap(int32_t Index1, int32_t Index2) override {
    if (!FCallbacks.CanSwap)
      throw EHL7FailedMethod(std::string(THL7ListAdapterRow<List>::SwapText));
    CheckIndex(Index1);
    CheckIndex(Index2);
    if (Index1 != Index2) FSegment->SwapRepeats(FStoredField, Index1 + 1, Index2 + 1);
  }
  IInterfacePtr QueryInterface(const TGUID& iid) override {
    if constexpr (THL7ListAdapterRow<List>::Sortable) {
      if (iid == IHL7SortableList::IID)
        return TkxInterfacedObject::Create<THL7SortableFacet<List>>(
            this->template SharedThis<List>());
    }
    return TkxInterfacedObject::QueryInterface(iid);
  }

 protected:
  // Copies Value into a new repetition after the last; answers its index.
  int32_t Append(TIn Value) {
    const int32_t index = GetCount();
    if constexpr (std::is_same_v<TItem, HL7Kind_Text>)
      SetText(index, Value);
    else
      HL7AssignValue(Value, FCallbacks.Get(index));
    return index;
  }
  void SetText(int32_t Index, const std::string& Value) {
    if (Index < 0) RaiseIndex(Index);
    if (!FCallbacks.Set) throw EHL7FailedMethod("This list cannot set items");
    FCallbacks.Set(Index, Value);
  }
  // The first repetition of Kind, re-read before it is handed out; without
  // one, a new repetition after the last carrying Kind's marks (for the
  // current address, the first repetition when there is any).
  template <class Kind>
  TOut SpecificItem(Kind AKind) {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
      if (HL7ItemOfKind(FCallbacks.Get(i), AKind)) return FCallbacks.Get(i);
    if constexpr (std::is_same_v<Kind, TXADType>)
      if (AKind == TXADType::xadCurrent && count > 0) return FCallbacks.Get(0);
    TOut item = FCallbacks.Get(count);
    HL7PresetItem(item, AKind);
    return item;
  }
  template <class Kind>
  void SetSpecific(Kind AKind, TIn Value) {
    HL7AssignValue(Value, SpecificItem(AKind));
  }
  // From the last to the first, so the positions still to visit stay valid.
  void DeleteInvalid() {
    for (int32_t i = GetCount() - 1; i >= 0; --i)
      if (!HL7ItemValid(FCallbacks.Get(i))) THL7FieldListCore::Delete(i);
  }
  void DeleteAll() {
    for (int32_t i = GetCount() - 1; i >= 0; --i) FSegment->DeleteRepeat(FStoredField, i + 1);
  }
  void CheckIndex(int32_t Index) {
    if (Index < 0 || Index >= GetCount()) RaiseIndex(Index);
  }
  [[noreturn]] static void RaiseIndex(int32_t Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  // The operations that need the rules of identifier kinds.
  [[noreturn]] static void NotSupported() { throw EListError("Not Supported"); }

  THL7MessageSegmentPtr FSegment;
  int32_t FStoredField;
  THL7FieldCallbacks<TItem> FCallbacks;
};

// The operations of one list interface beyond the core.
template <class List>
class THL7FieldListKind;

#define KX_HL7_LIST_KIND_BEGIN(List)                               \
  template <>                                                      \
  class THL7FieldListKind<List> : public THL7FieldListCore<List> { \
   public:                                                         \
    using THL7FieldListCore<List>::THL7FieldListCore;              \
    using THL7FieldListCore<List>::Delete;
#define KX_HL7_LIST_ADD(Item)                    \
  int32_t Add(const Item##Ptr& Value) override { \
    return Append(Value);                        \
  }
#define KX_HL7_LIST_INVALID              \
  void Delete_Invalid_Items() override { \
    this->DeleteInvalid();               \
  }
#define KX_HL7_LIST_SPECIFIC(Item, Kind)                              \
  Item##Ptr GetSpecificItem(Kind AKind) override {                    \
    return this->SpecificItem(AKind);                                 \
  }                                                                   \
  void SetSpecificItem(Kind AKind, const Item##Ptr& Value) override { \
    this->SetSpecific(AKind, Value);                                  \
  }
#define KX_HL7_LIST_KIND_END \
  }                          \
  ;

// clang-format off
KX_HL7_LIST_KIND_BEGIN(IHL7CEList)
  KX_HL7_LIST_ADD(IHL7CE)
  void Clear() override { DeleteAll(); }
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7CWEList)
  KX_HL7_LIST_ADD(IHL7CWE)
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7XADList)
  KX_HL7_LIST_SPECIFIC(IHL7XAD, TXADType)
  KX_HL7_LIST_INVALID
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7XCNList)
  KX_HL7_LIST_INVALID
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7XPNList)
  KX_HL7_LIST_SPECIFIC(IHL7XPN, TXPNType)
  KX_HL7_LIST_INVALID
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7HDList)
  KX_HL7_LIST_ADD(IHL7HD)
  KX_HL7_LIST_INVALID
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7CXList)
  KX_HL7_LIST_ADD(IHL7CX)
  KX_HL7_LIST_SPECIFIC(IHL7CX, TCXType)
  KX_HL7_LIST_INVALID
  // The last repetition of the kind; nothing is appended.
  IHL7CXPtr FindCompatibleItem(TCXType Kind) override {
    for (int32_t i = GetCount() - 1; i >= 0; --i)
      if (HL7ItemOfKind(FCallbacks.Get(i), Kind)) return FCallbacks.Get(i);
    return nullptr;
  }
  bool FindCompatibleItem(TCXType Kind, IHL7CXPtr& CX) override {
    CX = FindCompatibleItem(Kind);
    return CX != nullptr;
  }
  void DeleteSpecificItem(TCXType Kind) override {
    for (int32_t i = GetCount() - 1; i >= 0; --i)
      if (HL7ItemOfKind(FCallbacks.Get(i), Kind)) Delete(i);
  }
  bool GetProviderID(std::string& IDNumber, TCXType& IDType) override {
    return HL7ProviderIDOf(*this, IDNumber, IDType);
  }
  bool ItemExists(TCXType Kind) override { return FindCompatibleItem(Kind) != nullptr; }
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7XTNList)
  KX_HL7_LIST_SPECIFIC(IHL7XTN, TXTNType)
  KX_HL7_LIST_INVALID
  // The first repetition of the kind only.
  void Delete(TXTNType Kind) override {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
      if (HL7ItemOfKind(FCallbacks.Get(i), Kind)) return Delete(i);
  }
  void SetItem(int32_t Index, const IHL7XTNPtr& Value) override {
    if (Index < 0) RaiseIndex(Index);
    HL7AssignValue(Value, FCallbacks.Get(Index));
  }
  bool ItemExists(TXTNType Kind) override {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
      if (HL7ItemOfKind(FCallbacks.Get(i), Kind)) return true;
    return false;
  }
KX_HL7_LIST_KIND_END

KX_HL7_LIST_KIND_BEGIN(IHL7StringList)
  void SetItem(int32_t Index, const std::string& NewValue) override { SetText(Index, NewValue); }
KX_HL7_LIST_KIND_END
// clang-format on

#undef KX_HL7_LIST_KIND_BEGIN
#undef KX_HL7_LIST_ADD
#undef KX_HL7_LIST_INVALID
#undef KX_HL7_LIST_SPECIFIC
#undef KX_HL7_LIST_KIND_END

template <class List>
class THL7FieldList final : public THL7FieldListKind<List> {
 public:
  using THL7FieldListKind<List>::THL7FieldListKind;
};

// A new list view of one field of Segment.
template <class List>
std::shared_ptr<List> HL7FieldList(
    THL7MessageSegmentPtr Segment, int32_t StoredField,
    THL7FieldCallbacks<typename THL7ListItem<List>::Type> Callbacks) {
  return TkxInterfacedObject::Create<THL7FieldList<List>>(std::move(Segment), StoredField,
                                                          std::move(Callbacks));
}

}  // namespace kx
