// Lists of values that belong to no message: entity identifiers, provider
// segments and print parameters. Each keeps references to its items, not
// copies.
//
// Thread safety: every single operation takes the list's lock; a sequence of
// operations (count, then delete) is the caller's to guard.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DecoderIntf.h"
#include "hl7/HL7ServiceIntf.h"

namespace kx {

// Interface references under one lock; an index outside 0..count-1 raises
// EListError.
template <class I>
class TLockedInterfaceList {
 public:
  using ItemPtr = std::shared_ptr<I>;
  int32_t Add(ItemPtr Item) {
    std::lock_guard guard(FLock);
    FItems.push_back(std::move(Item));
    return static_cast<int32_t>(FItems.size()) - 1;
  }
  ItemPtr Get(int32_t Index) {
    std::lock_guard guard(FLock);
    return FItems[Checked(Index)];
  }
  void Delete(int32_t Index) {
    std::lock_guard guard(FLock);
    FItems.erase(FItems.begin() + Checked(Index));
  }
  void Clear() {
    std::lock_guard guard(FLock);
    FItems.clear();
  }
  int32_t Count() {
    std::lock_guard guard(FLock);
    return static_cast<int32_t>(FItems.size());
  }

 private:
  size_t Checked(int32_t Index) const;

  std::mutex FLock;
  std::vector<ItemPtr> FItems;
};

class TEIList : public TkxInterfacedObject, public IHL7EIList, public IEIList {
 public:
  IHL7EIPtr GetItem(int32_t Index) override { return FItems.Get(Index); }
  void Clear() override { FItems.Clear(); }
  void Delete(int32_t Index) override { FItems.Delete(Index); }
  int32_t GetCount() override { return FItems.Count(); }
  // Keeps Value itself and answers its index.
  int32_t Add(const IHL7EIPtr& Value) override { return FItems.Add(Value); }

 private:
  TLockedInterfaceList<IHL7EI> FItems;
};

class TPRDList : public TkxInterfacedObject, public IPRDList {
 public:
  // A new empty PRD segment in a message of its own, appended and answered.
  IPRDPtr Add() override;
  IPRDPtr GetItem(int32_t Index) override { return FItems.Get(Index); }
  void Clear() override { FItems.Clear(); }
  void Delete(int32_t Index) override { FItems.Delete(Index); }
  int32_t Getcount() override { return FItems.Count(); }

 private:
  TLockedInterfaceList<IPRD> FItems;
};

class TPrinterParams : public TkxInterfacedObject, public IParamPrint {
 public:
  IHL7EIPtr GetEI() override { return FEI; }
  int32_t GetSID() override { return FSID; }
  IHL7XCNPtr GetSXCN() override { return FSXCN; }
  void SetSID(int32_t Value) override { FSID = Value; }
  void SetSXCN(const IHL7XCNPtr& Value) override { FSXCN = Value; }
  void SetEI(const IHL7EIPtr& Value) override { FEI = Value; }

 private:
  IHL7EIPtr FEI;
  int32_t FSID = 0;
  IHL7XCNPtr FSXCN;
};

class TPrinterParamsList : public TkxInterfacedObject, public IParamPrintList {
 public:
  ~TPrinterParamsList() override { Clear(); }
  // A new item with no values, appended and answered.
  IParamPrintPtr Add() override;
  IParamPrintPtr GetItem(int32_t Index) override { return FItems.Get(Index); }
  // Deletes from the last item to the first.
  void Clear() override;
  // An index at or past the count is an assertion failure.
  void Delete(int32_t Index) override;
  int32_t Getcount() override { return FItems.Count(); }

 private:
  TLockedInterfaceList<IParamPrint> FItems;
};

}  // namespace kx
