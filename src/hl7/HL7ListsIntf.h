// The list interfaces: views over one repeating field of one holder. Index i
// is the field's repetition i + 1; asking for the index equal to GetCount
// gives an empty repetition that exists once a value is written into it.
// Add appends a copy of the given value and answers its index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7DataTypesIntf.h"

namespace kx {

// The operations every composite list has, by item interface.
#define KX_HL7_LIST_COMMON(Item)                \
  virtual int32_t GetCount() = 0;               \
  virtual Item##Ptr GetItem(int32_t Index) = 0; \
  virtual void Delete(int32_t Index) = 0;       \
  virtual void Swap(int32_t Index1, int32_t Index2) = 0;

class IHL7CEList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7CEList");
  KX_HL7_LIST_COMMON(IHL7CE)
  virtual int32_t Add(const IHL7CEPtr& ACE) = 0;
  virtual void Clear() = 0;
};

class IHL7CWEList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7CWEList");
  KX_HL7_LIST_COMMON(IHL7CWE)
  virtual int32_t Add(const IHL7CWEPtr& ACWE) = 0;
};

class IHL7XADList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7XADList");
  KX_HL7_LIST_COMMON(IHL7XAD)
  virtual IHL7XADPtr GetSpecificItem(TXADType Index) = 0;
  virtual void SetSpecificItem(TXADType Index, const IHL7XADPtr& Value) = 0;
  virtual void Delete_Invalid_Items() = 0;
};

class IHL7XCNList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7XCNList");
  KX_HL7_LIST_COMMON(IHL7XCN)
  virtual void Delete_Invalid_Items() = 0;
};

class IHL7XPNList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7XPNList");
  KX_HL7_LIST_COMMON(IHL7XPN)
  virtual IHL7XPNPtr GetSpecificItem(TXPNType Index) = 0;
  virtual void SetSpecificItem(TXPNType Index, const IHL7XPNPtr& Value) = 0;
  virtual void Delete_Invalid_Items() = 0;
};

class IHL7HDList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7HDList");
  KX_HL7_LIST_COMMON(IHL7HD)
  virtual int32_t Add(const IHL7HDPtr& AHD) = 0;
  virtual void Delete_Invalid_Items() = 0;
};

class IHL7CXList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7CXList");
  KX_HL7_LIST_COMMON(IHL7CX)
  virtual int32_t Add(const IHL7CXPtr& ACX) = 0;
  virtual IHL7CXPtr FindCompatibleItem(TCXType ACXType) = 0;
  virtual bool FindCompatibleItem(TCXType ACXType, IHL7CXPtr& ACX) = 0;
  virtual void DeleteSpecificItem(TCXType Index) = 0;
  virtual IHL7CXPtr GetSpecificItem(TCXType Index) = 0;
  virtual void SetSpecificItem(TCXType Index, const IHL7CXPtr& Value) = 0;
  virtual void Delete_Invalid_Items() = 0;
  virtual bool GetProviderID(std::string& IDNumber, TCXType& IDType) = 0;
  virtual bool ItemExists(TCXType ACXType) = 0;
};

class IHL7StringList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7StringList");
  virtual int32_t GetCount() = 0;
  virtual std::string GetItem(int32_t Index) = 0;
  virtual void SetItem(int32_t Index, const std::string& NewValue) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Swap(int32_t Index1, int32_t Index2) = 0;
};

class IHL7XTNList : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7XTNList");
  KX_HL7_LIST_COMMON(IHL7XTN)
  virtual void Delete(TXTNType AXTNType) = 0;
  virtual void SetItem(int32_t Index, const IHL7XTNPtr& Value) = 0;
  virtual IHL7XTNPtr GetSpecificItem(TXTNType Index) = 0;
  virtual void SetSpecificItem(TXTNType Index, const IHL7XTNPtr& Value) = 0;
  virtual void Delete_Invalid_Items() = 0;
  virtual bool ItemExists(TXTNType XTNType) = 0;
};

#undef KX_HL7_LIST_COMMON

using IHL7CEListPtr = std::shared_ptr<IHL7CEList>;
using IHL7CWEListPtr = std::shared_ptr<IHL7CWEList>;
using IHL7XADListPtr = std::shared_ptr<IHL7XADList>;
using IHL7XCNListPtr = std::shared_ptr<IHL7XCNList>;
using IHL7XPNListPtr = std::shared_ptr<IHL7XPNList>;
using IHL7HDListPtr = std::shared_ptr<IHL7HDList>;
using IHL7CXListPtr = std::shared_ptr<IHL7CXList>;
using IHL7StringListPtr = std::shared_ptr<IHL7StringList>;
using IHL7XTNListPtr = std::shared_ptr<IHL7XTNList>;

// The lists the copy routines handle: X(Item, List), item copy HL7Assign<Item>.
#define KX_HL7_LISTS(X) \
  X(CE, IHL7CEList)     \
  X(CWE, IHL7CWEList)   \
  X(CX, IHL7CXList)     \
  X(XCN, IHL7XCNList)   \
  X(XPN, IHL7XPNList)   \
  X(XAD, IHL7XADList)   \
  X(XTN, IHL7XTNList)   \
  X(HD, IHL7HDList)     \
  X(String, IHL7StringList)

}  // namespace kx
