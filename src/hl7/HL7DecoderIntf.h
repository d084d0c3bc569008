// The interfaces of the data-type decoders (one composite value or a list of
// them held as HL7 text) and of their carrier segments (a private Z segment
// whose only field is a repeating field of that type).
//
// A decoder offers the sortable view (hl7/HL7SortableList.h) beside the typed
// list of its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7ListsIntf.h"
#include "hl7/HL7SortableList.h"

namespace kx {

class IHL7DTDecoder : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7DTDecoder");
  virtual std::string GetasText() = 0;
  virtual std::string GetDataType() = 0;
  virtual void SetasText(const std::string& Text) = 0;
  virtual void SetDataType(const std::string& Name) = 0;
};
using IHL7DTDecoderPtr = std::shared_ptr<IHL7DTDecoder>;

// The edit view of a decoder: items, their display text and the whole text.
#define KX_HL7_EDIT_INTERFACE(Name, Item, AddOperation)              \
  class Name : public virtual IInterface {                           \
   public:                                                           \
    static constexpr TGUID IID = HL7CatalogueIID(#Name);             \
    virtual Item##Ptr GetItem(int32_t Index) = 0;                    \
    virtual void SetItem(int32_t Index, const Item##Ptr& Value) = 0; \
    virtual std::string GetasText() = 0;                             \
    virtual void SetasText(const std::string& Text) = 0;             \
    virtual void Delete(int32_t Index) = 0;                          \
    virtual void Swap(int32_t Index1, int32_t Index2) = 0;           \
    virtual std::string GetItemText(int32_t Index) = 0;              \
    AddOperation(Item) virtual int32_t GetCount() = 0;               \
  };                                                                 \
  using Name##Ptr = std::shared_ptr<Name>;
#define KX_HL7_EDIT_ADD(Item) virtual int32_t Add(const Item##Ptr& Value) = 0;
#define KX_HL7_EDIT_NO_ADD(Item)
KX_HL7_EDIT_INTERFACE(IXCNEdit, IHL7XCN, KX_HL7_EDIT_ADD)
KX_HL7_EDIT_INTERFACE(IXADEdit, IHL7XAD, KX_HL7_EDIT_NO_ADD)
KX_HL7_EDIT_INTERFACE(IXPNEdit, IHL7XPN, KX_HL7_EDIT_ADD)
KX_HL7_EDIT_INTERFACE(ICEEdit, IHL7CE, KX_HL7_EDIT_ADD)
KX_HL7_EDIT_INTERFACE(IXTNEdit, IHL7XTN, KX_HL7_EDIT_ADD)
#undef KX_HL7_EDIT_ADD
#undef KX_HL7_EDIT_NO_ADD
#undef KX_HL7_EDIT_INTERFACE

class IHDEdit : public virtual IHL7HDList {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHDEdit");
  virtual std::string GetasText() = 0;
  virtual void SetasText(const std::string& Text) = 0;
};
using IHDEditPtr = std::shared_ptr<IHDEdit>;

class IRPEdit : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IRPEdit");
  virtual IHL7RPPtr GetRP() = 0;
  virtual std::string GetasText() = 0;
  virtual void SetasText(const std::string& Text) = 0;
  virtual void SetRP(const IHL7RPPtr& Value) = 0;
};
using IRPEditPtr = std::shared_ptr<IRPEdit>;

// The plain lists: items, append, delete (and swap or clear).
#define KX_HL7_PLAIN_LIST(Name, Item, Last)              \
  class Name : public virtual IInterface {               \
   public:                                               \
    static constexpr TGUID IID = HL7CatalogueIID(#Name); \
    virtual Item##Ptr GetItem(int32_t Index) = 0;        \
    virtual void Delete(int32_t Index) = 0;              \
    virtual int32_t GetCount() = 0;                      \
    virtual int32_t Add(const Item##Ptr& Value) = 0;     \
    Last                                                 \
  };                                                     \
  using Name##Ptr = std::shared_ptr<Name>;
KX_HL7_PLAIN_LIST(IHL7EIList, IHL7EI, virtual void Clear() = 0;)
KX_HL7_PLAIN_LIST(IEIList, IHL7EI, virtual void Clear() = 0;)
KX_HL7_PLAIN_LIST(IHL7EDList, IHL7ED, virtual void Swap(int32_t Index1, int32_t Index2) = 0;)
KX_HL7_PLAIN_LIST(IHL7SNList, IHL7SN, virtual void Swap(int32_t Index1, int32_t Index2) = 0;)
#undef KX_HL7_PLAIN_LIST

// The carrier segments: X(Type, Carrier id, list interface of the carrier or
// None). Item Index is repetition Index + 1 of field 1.
// clang-format off
#define KX_HL7_CARRIERS(X) \
  X(XCN, ZZ1, None) X(XAD, ZZ2, None) X(XPN, ZZ3, IHL7XPNList) X(CE, ZZ4, IHL7CEList) \
  X(XTN, ZZ5, IHL7XTNList) X(CX, ZZ6, IHL7CXList) X(HD, ZZ7, IHL7HDList) \
  X(RP, ZZ8, None) X(EI, ZZ9, None) X(ED, ZED, None) X(SN, Z10, None)
// clang-format on

// The list operation of a carrier: a new list view over field 1 on every
// call; the XTN, CX and HD carriers also publish it under their type's name.
#define KX_HL7_CARRIER_GET_LIST(List) virtual std::shared_ptr<List> GetList() = 0;
#define KX_HL7_CARRIER_PUBLISHED_LIST(Type)              \
  std::shared_ptr<IHL7##Type##List> Get##Type##_List() { \
    return GetList();                                    \
  }
#define KX_HL7_CARRIER_LIST_None
#define KX_HL7_CARRIER_LIST_IHL7XPNList KX_HL7_CARRIER_GET_LIST(IHL7XPNList)
#define KX_HL7_CARRIER_LIST_IHL7CEList KX_HL7_CARRIER_GET_LIST(IHL7CEList)
#define KX_HL7_CARRIER_LIST_IHL7XTNList \
  KX_HL7_CARRIER_GET_LIST(IHL7XTNList) KX_HL7_CARRIER_PUBLISHED_LIST(XTN)
#define KX_HL7_CARRIER_LIST_IHL7CXList \
  KX_HL7_CARRIER_GET_LIST(IHL7CXList) KX_HL7_CARRIER_PUBLISHED_LIST(CX)
#define KX_HL7_CARRIER_LIST_IHL7HDList \
  KX_HL7_CARRIER_GET_LIST(IHL7HDList) KX_HL7_CARRIER_PUBLISHED_LIST(HD)

#define KX_HL7_DECLARE_CARRIER_INTERFACE(Type, Carrier, List)              \
  class I##Carrier : public virtual IInterface {                           \
   public:                                                                 \
    static constexpr TGUID IID = HL7CatalogueIID("I" #Carrier);            \
    static constexpr const char* InterfaceName = "I" #Carrier;             \
    using Item = IHL7##Type;                                               \
    virtual IHL7##Type##Ptr GetItem(int32_t Index) = 0;                    \
    virtual void SetItem(int32_t Index, const IHL7##Type##Ptr& Value) = 0; \
    virtual int32_t GetCount() = 0;                                        \
    KX_HL7_CARRIER_LIST_##List                                             \
  };                                                                       \
  using I##Carrier##Ptr = std::shared_ptr<I##Carrier>;
KX_HL7_CARRIERS(KX_HL7_DECLARE_CARRIER_INTERFACE)
#undef KX_HL7_DECLARE_CARRIER_INTERFACE

}  // namespace kx
