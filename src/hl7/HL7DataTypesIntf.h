// The HL7 data-type interfaces: one abstract class per row of
// KX_HL7_DATATYPES, its operations expanded from the type's component table
// (hl7/HL7DataTypes.def describes the row format). A composite read accessor
// returns the holder's live component; a composite write accessor copies the
// given value into it and never keeps the given object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7Catalogue.h"
#include "hl7/HL7DataTypes.def"
#include "hl7/HL7Enums.h"
#include "platform/Interface.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

namespace kx {

// The value kinds of the tables' Kind column. A composite kind is its
// interface, passed and returned as a shared pointer.
struct HL7Kind_Text;
struct HL7Kind_Bool;
struct HL7Kind_Int;
using HL7Kind_Strings = TStrings;
using HL7Kind_TStream = TStream;
using HL7Kind_TBytes = TBytes;
using HL7Kind_THL7ED_Type = THL7ED_Type;
using HL7Kind_THL7ED_SubType = THL7ED_SubType;
using HL7Kind_THL7ED_Encoding = THL7ED_Encoding;

template <class K>
struct THL7Kind {
  using Out = std::shared_ptr<K>;
  using In = const std::shared_ptr<K>&;
};
template <>
struct THL7Kind<HL7Kind_Text> {
  using Out = std::string;
  using In = const std::string&;
};
template <>
struct THL7Kind<HL7Kind_Bool> {
  using Out = bool;
  using In = bool;
};
template <>
struct THL7Kind<HL7Kind_Int> {
  using Out = int32_t;
  using In = int32_t;
};
template <>
struct THL7Kind<TStream> {
  using Out = TStream&;
  using In = TStream&;
};
template <>
struct THL7Kind<TBytes> {
  using Out = TBytes;
  using In = const TBytes&;
};
template <class E>
requires std::is_enum_v<E>
struct THL7Kind<E> {
  using Out = E;
  using In = E;
};

#define KX_HL7_IN(Kind) THL7Kind<HL7Kind_##Kind>::In
#define KX_HL7_OUT(Kind) THL7Kind<HL7Kind_##Kind>::Out

// Accessor names by access kind.
#define KX_HL7_GETTER_RW(Name) Get##Name
#define KX_HL7_GETTER_R(Name) Get##Name
#define KX_HL7_GETTER_rw(Name) get##Name
#define KX_HL7_GETTER_r(Name) get##Name
#define KX_HL7_SETTER_RW(Name) Set##Name
#define KX_HL7_SETTER_W(Name) Set##Name
#define KX_HL7_SETTER_rw(Name) set##Name
// KX_HL7_IF_GET_<Access>(x) and KX_HL7_IF_SET_<Access>(x): x when the access
// kind has that accessor.
#define KX_HL7_IF_GET_RW(x) x
#define KX_HL7_IF_GET_R(x) x
#define KX_HL7_IF_GET_rw(x) x
#define KX_HL7_IF_GET_r(x) x
#define KX_HL7_IF_GET_W(x)
#define KX_HL7_IF_SET_RW(x) x
#define KX_HL7_IF_SET_W(x) x
#define KX_HL7_IF_SET_rw(x) x
#define KX_HL7_IF_SET_R(x)
#define KX_HL7_IF_SET_r(x)

// Declarations of a type's own rows.
#define KX_HL7_DECLARE_C(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_DECLARE_C_##Owner(Name, Kind, Access)
#define KX_HL7_DECLARE_C_Inh(Name, Kind, Access)
#define KX_HL7_DECLARE_C_Own(Name, Kind, Access)                                                \
  KX_HL7_IF_GET_##Access(virtual KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() = 0;)          \
      KX_HL7_IF_SET_##Access(virtual void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind) Value) = \
                                 0;)
#define KX_HL7_DECLARE_O(Result, Name, Parameters, Owner) \
  KX_HL7_DECLARE_O_##Owner(Result, Name, Parameters)
#define KX_HL7_DECLARE_O_Inh(Result, Name, Parameters)
#define KX_HL7_DECLARE_O_Own(Result, Name, Parameters) virtual Result Name Parameters = 0;

// An interface that the catalogue lists without a GUID cannot be asked for:
// Supports refuses it at compile time.
#define KX_HL7_ID_IID(Intf) static constexpr TGUID IID = HL7CatalogueIID(#Intf);
#define KX_HL7_ID_NoIID(Intf) using NotAskable = void;

#define KX_HL7_FORWARD_INTERFACE(Type, Intf, Parent, Rule, Id) \
  class Intf;                                                  \
  using Intf##Ptr = std::shared_ptr<Intf>;                     \
  using HL7Kind_##Intf = Intf;
KX_HL7_DATATYPES(KX_HL7_FORWARD_INTERFACE)
#undef KX_HL7_FORWARD_INTERFACE

#define KX_HL7_DECLARE_INTERFACE(Type, Intf, Parent, Rule, Id)                       \
  class Intf : public virtual Parent {                                               \
   public:                                                                           \
    KX_HL7_ID_##Id(Intf) KX_HL7_ROWS_##Type(KX_HL7_DECLARE_C, KX_HL7_DECLARE_O, Own) \
  };
KX_HL7_DATATYPES(KX_HL7_DECLARE_INTERFACE)
#undef KX_HL7_DECLARE_INTERFACE

// The one value of a simple field; Wordwrapped asks for formatted text
// decoded with word wrap.
class IHL7SimpleTypes : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7SimpleTypes");
  virtual std::string GetSimpleTypeValue(bool Wordwrapped) = 0;
  virtual void SetSimpleTypeValue(const std::string& NewValue) = 0;
};
using IHL7SimpleTypesPtr = std::shared_ptr<IHL7SimpleTypes>;
using HL7Kind_IHL7SimpleTypes = IHL7SimpleTypes;
void HL7AssignSimpleTypes(const IHL7SimpleTypesPtr& Source, const IHL7SimpleTypesPtr& Dest);

class IHL7Message;
// A typed segment as a whole: its 0-based position in its message, its wire
// text, the message, and one value read at field, repetition, component and
// sub-component (1-based, as the message cursor counts them).
class IHL7Segment : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7Segment");
  virtual int32_t GetSegmentIndex() = 0;
  virtual std::string GetSegmentString() = 0;
  virtual std::shared_ptr<IHL7Message> HL7Message() = 0;
  virtual std::string ReadValue(int32_t AFieldNo, int32_t ARepeatNo, int32_t AComponent,
                                int32_t ASubComponent) = 0;
  virtual void SetSegmentString(const std::string& Value) = 0;
};
using IHL7SegmentPtr = std::shared_ptr<IHL7Segment>;

// The number of operations a type's interface declares itself, from its rows.
namespace hl7rows {
#define KX_HL7_COUNT_C(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  +KX_HL7_COUNT_##Owner(KX_HL7_IF_GET_##Access(1) KX_HL7_IF_SET_##Access(+1))
#define KX_HL7_COUNT_O(Result, Name, Parameters, Owner) +KX_HL7_COUNT_##Owner(1)
#define KX_HL7_COUNT_Own(n) (0 + n)
#define KX_HL7_COUNT_Inh(n) 0
#define KX_HL7_OWN_OPERATIONS(Type, Intf, Parent, Rule, Id) \
  inline constexpr int32_t Intf##Operations =               \
      0 KX_HL7_ROWS_##Type(KX_HL7_COUNT_C, KX_HL7_COUNT_O, Own);
KX_HL7_DATATYPES(KX_HL7_OWN_OPERATIONS)
#undef KX_HL7_OWN_OPERATIONS
#undef KX_HL7_COUNT_C
#undef KX_HL7_COUNT_O
#undef KX_HL7_COUNT_Own
#undef KX_HL7_COUNT_Inh
}  // namespace hl7rows

}  // namespace kx
