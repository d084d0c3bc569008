// The HL7 segment interfaces, one abstract class per row of KX_HL7_SEGMENTS,
// its accessors expanded from the segment's field table (hl7/HL7Segments.def
// describes the rows). A typed segment reads and writes the string-level
// message it sits on; a composite read accessor returns the segment's live
// component, and the object a repeating composite field returns is one per
// field, moved to the requested repetition at each call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7ListsIntf.h"
#include "hl7/HL7Segments.def"

namespace kx {

class IAIX;
class IOBROrders;
using IAIXPtr = std::shared_ptr<IAIX>;
using IOBROrdersPtr = std::shared_ptr<IOBROrders>;
using HL7Kind_IOBROrders = IOBROrders;
using HL7Kind_IInterface = IInterface;

// The list interface over repetitions of a kind.
template <class K>
struct THL7ListOf;
#define KX_HL7_LIST_OF(Item, List)     \
  template <>                          \
  struct THL7ListOf<HL7Kind_I##Item> { \
    using Type = List;                 \
  };
KX_HL7_LIST_OF(HL7CE, IHL7CEList)
KX_HL7_LIST_OF(HL7CWE, IHL7CWEList)
KX_HL7_LIST_OF(HL7CX, IHL7CXList)
KX_HL7_LIST_OF(HL7XCN, IHL7XCNList)
KX_HL7_LIST_OF(HL7XPN, IHL7XPNList)
KX_HL7_LIST_OF(HL7XAD, IHL7XADList)
KX_HL7_LIST_OF(HL7XTN, IHL7XTNList)
KX_HL7_LIST_OF(HL7HD, IHL7HDList)
#undef KX_HL7_LIST_OF
template <>
struct THL7ListOf<HL7Kind_Text> {
  using Type = IHL7StringList;
};
#define KX_HL7_LIST_TYPE(Kind) std::shared_ptr<THL7ListOf<HL7Kind_##Kind>::Type>

// Which accessors an Accessors column value has: KX_HL7_HAS_<letter>_<value>(x)
// is x when it has that accessor.
#define KX_HL7_HAS_G_GSC(x) x
#define KX_HL7_HAS_S_GSC(x) x
#define KX_HL7_HAS_C_GSC(x) x
#define KX_HL7_HAS_L_GSC(x)
#define KX_HL7_HAS_A_GSC(x)
#define KX_HL7_HAS_D_GSC(x)
#define KX_HL7_HAS_G_GSCL(x) x
#define KX_HL7_HAS_S_GSCL(x) x
#define KX_HL7_HAS_C_GSCL(x) x
#define KX_HL7_HAS_L_GSCL(x) x
#define KX_HL7_HAS_A_GSCL(x)
#define KX_HL7_HAS_D_GSCL(x)
#define KX_HL7_HAS_G_GSCLA(x) x
#define KX_HL7_HAS_S_GSCLA(x) x
#define KX_HL7_HAS_C_GSCLA(x) x
#define KX_HL7_HAS_L_GSCLA(x) x
#define KX_HL7_HAS_A_GSCLA(x) x
#define KX_HL7_HAS_D_GSCLA(x)
#define KX_HL7_HAS_G_GSCA(x) x
#define KX_HL7_HAS_S_GSCA(x) x
#define KX_HL7_HAS_C_GSCA(x) x
#define KX_HL7_HAS_L_GSCA(x)
#define KX_HL7_HAS_A_GSCA(x) x
#define KX_HL7_HAS_D_GSCA(x)
#define KX_HL7_HAS_G_GSCD(x) x
#define KX_HL7_HAS_S_GSCD(x) x
#define KX_HL7_HAS_C_GSCD(x) x
#define KX_HL7_HAS_L_GSCD(x)
#define KX_HL7_HAS_A_GSCD(x)
#define KX_HL7_HAS_D_GSCD(x) x
#define KX_HL7_HAS_G_L(x)
#define KX_HL7_HAS_S_L(x)
#define KX_HL7_HAS_C_L(x)
#define KX_HL7_HAS_L_L(x) x
#define KX_HL7_HAS_A_L(x)
#define KX_HL7_HAS_D_L(x)
#define KX_HL7_HAS_G_A(x)
#define KX_HL7_HAS_S_A(x)
#define KX_HL7_HAS_C_A(x)
#define KX_HL7_HAS_L_A(x)
#define KX_HL7_HAS_A_A(x) x
#define KX_HL7_HAS_D_A(x)
// Single and SingleR have no repeating accessors.
#define KX_HL7_HAS_G_Single(x)
#define KX_HL7_HAS_S_Single(x)
#define KX_HL7_HAS_C_Single(x)
#define KX_HL7_HAS_L_Single(x)
#define KX_HL7_HAS_A_Single(x)
#define KX_HL7_HAS_D_Single(x)
#define KX_HL7_HAS_G_SingleR(x)
#define KX_HL7_HAS_S_SingleR(x)
#define KX_HL7_HAS_C_SingleR(x)
#define KX_HL7_HAS_L_SingleR(x)
#define KX_HL7_HAS_A_SingleR(x)
#define KX_HL7_HAS_D_SingleR(x)
#define KX_HL7_IS_SINGLE_Single(x) x
#define KX_HL7_IS_SINGLE_SingleR(x) x
#define KX_HL7_IS_SINGLE_GSC(x)
#define KX_HL7_IS_SINGLE_GSCL(x)
#define KX_HL7_IS_SINGLE_GSCLA(x)
#define KX_HL7_IS_SINGLE_GSCA(x)
#define KX_HL7_IS_SINGLE_GSCD(x)
#define KX_HL7_IS_SINGLE_L(x)
#define KX_HL7_IS_SINGLE_A(x)
#define KX_HL7_HAS_SET_Single(x) x
#define KX_HL7_HAS_SET_SingleR(x)

// Declarations of a segment's field rows, with Tail "= 0" for the interface
// and "override" for an implementation.
#define KX_HL7_FIELD_ACCESSORS(Field, Name, Kind, Acc, Tail)                                     \
  KX_HL7_IS_SINGLE_##Acc(virtual KX_HL7_OUT(Kind) Get##Name() Tail;) KX_HL7_IS_SINGLE_##Acc(     \
      KX_HL7_HAS_SET_##Acc(virtual void Set##Name(KX_HL7_IN(Kind) Value) Tail;))                 \
      KX_HL7_HAS_G_##Acc(virtual KX_HL7_OUT(Kind) Get##Name(int32_t Index) Tail;)                \
          KX_HL7_HAS_S_##Acc(virtual void Set##Name(int32_t Index, KX_HL7_IN(Kind) Value) Tail;) \
              KX_HL7_HAS_C_##Acc(virtual int32_t Name##_count() Tail;)                           \
                  KX_HL7_HAS_L_##Acc(virtual KX_HL7_LIST_TYPE(Kind) Get##Name##_List() Tail;)    \
                      KX_HL7_HAS_A_##Acc(virtual void Add##Name(KX_HL7_IN(Kind) Value) Tail;)    \
                          KX_HL7_HAS_D_##Acc(virtual void Delete##Name(int32_t Index) Tail;)
#define KX_HL7_DECLARE_F(Field, Name, Kind, Acc, Copy) \
  KX_HL7_FIELD_ACCESSORS(Field, Name, Kind, Acc, = 0)
#define KX_HL7_DECLARE_SEG_O(Result, Name, Parameters) virtual Result Name Parameters = 0;

#define KX_HL7_FORWARD_SEGMENT(Seg, Intf) \
  class Intf;                             \
  using Intf##Ptr = std::shared_ptr<Intf>;
KX_HL7_SEGMENTS(KX_HL7_FORWARD_SEGMENT)
#undef KX_HL7_FORWARD_SEGMENT

#define KX_HL7_DECLARE_SEGMENT(Seg, Intf)                       \
  class Intf : public virtual IInterface {                      \
   public:                                                      \
    static constexpr TGUID IID = HL7CatalogueIID(#Intf);        \
    KX_HL7_FIELDS_##Seg(KX_HL7_DECLARE_F, KX_HL7_DECLARE_SEG_O) \
  };
KX_HL7_SEGMENTS(KX_HL7_DECLARE_SEGMENT)
#undef KX_HL7_DECLARE_SEGMENT

}  // namespace kx
