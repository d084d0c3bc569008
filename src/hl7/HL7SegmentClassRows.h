// The definitions of the generated segment classes, for the units that expand
// them (hl7/segclasses): how each kind of field is read and written, and the
// row expansion. A unit defines one class with
//     #define KX_HL7_SEGMENT_CLASS THL7STF
//     KX_HL7_DEFINE_SEGMENT_CLASS(STF, ISTF)
//     #undef KX_HL7_SEGMENT_CLASS
// (the rows name their class through KX_HL7_SEGMENT_CLASS). A segment left out
// of every unit fails to link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Assign.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7SegmentClasses.h"

namespace kx {

// True for the interfaces that have a data-type class (HL7DataTypeAt).
template <class K>
inline constexpr bool kHL7HasDataTypeClass = false;
#define KX_HL7_HAS_CLASS(Type, Intf) \
  template <>                        \
  inline constexpr bool kHL7HasDataTypeClass<Intf> = true;
KX_HL7_TYPED_CLASSES(KX_HL7_HAS_CLASS)
KX_HL7_TYPED_SPECIALS(KX_HL7_HAS_CLASS)
KX_HL7_HAS_CLASS(CM, IHL7CM)
#undef KX_HL7_HAS_CLASS

template <class K>
std::shared_ptr<K> THL7SegmentObject::Composite(int32_t Field) {
  return HL7DataTypeAt<K>(Self(), StoredField(Field));
}

template <class K>
std::shared_ptr<K> THL7SegmentObject::CompositeAt(int32_t Field, int32_t Index) {
  CheckIndex(Index);
  std::shared_ptr<K> value = HL7DataTypeAt<K>(Self(), StoredField(Field));
  dynamic_cast<THL7MessageBase&>(*value).SetRepeat(Index + 1);
  return value;
}

[[noreturn]] void HL7RaiseNoDataTypeClass(THL7SegmentObject& Segment, int32_t Field);

// How a field of kind K is read and written; Index counts repetitions from 0.
template <class K>
struct THL7SegmentKind {
  using TPtr = std::shared_ptr<K>;
  static TPtr Get(THL7SegmentObject& S, int32_t Field) {
    if constexpr (kHL7HasDataTypeClass<K>)
      return S.Composite<K>(Field);
    else
      HL7RaiseNoDataTypeClass(S, Field);
  }
  static TPtr GetAt(THL7SegmentObject& S, int32_t Field, int32_t Index) {
    if constexpr (kHL7HasDataTypeClass<K>)
      return S.CompositeAt<K>(Field, Index);
    else
      HL7RaiseNoDataTypeClass(S, Field);
  }
  static void Set(THL7SegmentObject& S, int32_t Field, const TPtr& Value) {
    Copy(Value, Get(S, Field));
  }
  static void SetAt(THL7SegmentObject& S, int32_t Field, int32_t Index, const TPtr& Value) {
    Copy(Value, GetAt(S, Field, Index));
  }
  static void Copy(const TPtr& Source, const TPtr& Dest) {
    if constexpr (requires { HL7AssignValue(Source, Dest); })
      HL7AssignValue(Source, Dest);
    else if constexpr (std::is_same_v<K, IHL7SimpleTypes>)
      HL7AssignSimpleTypes(Source, Dest);
  }
};

template <>
struct THL7SegmentKind<HL7Kind_Text> {
  static std::string Get(THL7SegmentObject& S, int32_t Field) { return S.ReadText(Field); }
  static std::string GetAt(THL7SegmentObject& S, int32_t Field, int32_t Index) {
    return S.ReadTextAt(Field, Index);
  }
  static void Set(THL7SegmentObject& S, int32_t Field, const std::string& Value) {
    S.WriteText(Field, Value);
  }
  static void SetAt(THL7SegmentObject& S, int32_t Field, int32_t Index, const std::string& Value) {
    S.WriteTextAt(Field, Index, Value);
  }
};

// A value whose type the segment decides: the field's components, as CM.
template <>
struct THL7SegmentKind<IInterface> {
  static IInterfacePtr Get(THL7SegmentObject& S, int32_t Field) {
    return S.Composite<IHL7CM>(Field);
  }
  static IInterfacePtr GetAt(THL7SegmentObject& S, int32_t Field, int32_t Index) {
    return S.CompositeAt<IHL7CM>(Field, Index);
  }
  static void Set(THL7SegmentObject& S, int32_t Field, const IInterfacePtr& Value) {
    HL7AssignCM(Supports<IHL7CM>(Value), S.Composite<IHL7CM>(Field));
  }
  static void SetAt(THL7SegmentObject& S, int32_t Field, int32_t Index,
                    const IInterfacePtr& Value) {
    HL7AssignCM(Supports<IHL7CM>(Value), S.CompositeAt<IHL7CM>(Field, Index));
  }
};

// The callbacks of a list view: the class's own count and item getter (and
// text setter) where the row has them, else the kind's access.
#define KX_HL7_SEGLIST_COUNT_GSCL(Field, Name) [this] { return Name##_count(); }
#define KX_HL7_SEGLIST_COUNT_GSCLA KX_HL7_SEGLIST_COUNT_GSCL
#define KX_HL7_SEGLIST_COUNT_L(Field, Name) [this] { return CountOf(Field); }
#define KX_HL7_SEGLIST_GET_GSCL(Field, Name, Kind) \
  [this](int32_t Index) { return Get##Name(Index); }
#define KX_HL7_SEGLIST_GET_GSCLA KX_HL7_SEGLIST_GET_GSCL
#define KX_HL7_SEGLIST_GET_L(Field, Name, Kind) \
  [this](int32_t Index) { return THL7SegmentKind<HL7Kind_##Kind>::GetAt(*this, Field, Index); }
#define KX_HL7_SEGLIST_SET_GSCL(Field, Name, Kind) \
  HL7ListTextSetter<HL7Kind_##Kind>(               \
      [this](int32_t Index, const auto& Value) { Set##Name(Index, Value); })
#define KX_HL7_SEGLIST_SET_GSCLA KX_HL7_SEGLIST_SET_GSCL
#define KX_HL7_SEGLIST_SET_L(Field, Name, Kind) nullptr

template <class K, class F>
std::function<void(int32_t, typename THL7Kind<K>::In)> HL7ListTextSetter(F Setter) {
  if constexpr (std::is_same_v<K, HL7Kind_Text>)
    return Setter;
  else
    return nullptr;
}

#define KX_HL7_SEGCLASS_KIND(Kind) THL7SegmentKind<HL7Kind_##Kind>
#define KX_HL7_SEGCLASS_DEFINE_F(Field, Name, Kind, Acc, Copy) \
  KX_HL7_SEGROW_EXPAND(KX_HL7_SEGCLASS_DEFINE_, Field, Name, Kind, Acc)
// A row without a field: the generated class has no rule for it.
#define KX_HL7_SEGCLASS_DEFINE_Unmapped(Field, Name, Kind, Acc)                                 \
  KX_HL7_IS_SINGLE_##Acc(KX_HL7_OUT(Kind)                                                       \
                             KX_HL7_SEGMENT_CLASS::Get##Name() { RaiseNotImplemented(#Name); }) \
      KX_HL7_IS_SINGLE_##Acc(KX_HL7_HAS_SET_##Acc(                                              \
          void KX_HL7_SEGMENT_CLASS::Set##Name(KX_HL7_IN(Kind)) { RaiseNotImplemented(#Name); }))
#define KX_HL7_SEGCLASS_DEFINE_O(Result, Name, Parameters) \
  Result KX_HL7_SEGMENT_CLASS::Name Parameters {           \
    RaiseNotImplemented(#Name);                            \
  }
#define KX_HL7_SEGCLASS_DEFINE_Flag(Field, Name, Kind, Acc)
#define KX_HL7_SEGCLASS_DEFINE_Mapped(Field, Name, Kind, Acc)                                      \
  KX_HL7_IS_SINGLE_##Acc(KX_HL7_OUT(Kind) KX_HL7_SEGMENT_CLASS::Get##Name() {                      \
    return KX_HL7_SEGCLASS_KIND(Kind)::Get(*this, Field);                                          \
  })                                                                                               \
      KX_HL7_IS_SINGLE_##Acc(                                                                      \
          KX_HL7_HAS_SET_##Acc(void KX_HL7_SEGMENT_CLASS::Set##Name(KX_HL7_IN(Kind) Value) {       \
            KX_HL7_SEGCLASS_KIND(Kind)::Set(*this, Field, Value);                                  \
          })) KX_HL7_HAS_G_##Acc(KX_HL7_OUT(Kind) KX_HL7_SEGMENT_CLASS::Get##Name(int32_t Index) { \
        return KX_HL7_SEGCLASS_KIND(Kind)::GetAt(*this, Field, Index);                             \
      }) KX_HL7_HAS_S_##Acc(void KX_HL7_SEGMENT_CLASS::Set##Name(int32_t Index,                    \
                                                                 KX_HL7_IN(Kind) Value) {          \
        KX_HL7_SEGCLASS_KIND(Kind)::SetAt(*this, Field, Index, Value);                             \
      }) KX_HL7_HAS_C_##Acc(int32_t KX_HL7_SEGMENT_CLASS::Name##_count() {                         \
        return CountOf(Field);                                                                     \
      }) KX_HL7_HAS_L_##Acc(KX_HL7_LIST_TYPE(Kind) KX_HL7_SEGMENT_CLASS::Get##Name##_List() {      \
        return HL7FieldList<THL7ListOf<HL7Kind_##Kind>::Type>(                                     \
            Self(), StoredField(Field),                                                            \
            {KX_HL7_SEGLIST_COUNT_##Acc(Field, Name), KX_HL7_SEGLIST_GET_##Acc(Field, Name, Kind), \
             KX_HL7_SEGLIST_SET_##Acc(Field, Name, Kind)});                                        \
      }) KX_HL7_HAS_A_##Acc(void KX_HL7_SEGMENT_CLASS::Add##Name(KX_HL7_IN(Kind) Value) {          \
        KX_HL7_SEGCLASS_KIND(Kind)::SetAt(*this, Field, CountOf(Field), Value);                    \
      }) KX_HL7_HAS_D_##Acc(void KX_HL7_SEGMENT_CLASS::Delete##Name(int32_t Index) {               \
        DeleteItem(Field, Index);                                                                  \
      })

#define KX_HL7_DEFINE_SEGMENT_CLASS(Seg, Intf)                                                     \
  THL7##Seg::THL7##Seg(IHL7MessagePtr Message) : THL7SegmentObject(std::move(Message), #Seg) {}    \
  void THL7##Seg::HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) { \
    const Intf##Ptr source = Supports<Intf>(Source);                                               \
    if (!source) RaiseSourceNotSupported(#Intf);                                                   \
    HL7Assign##Seg(source, std::shared_ptr<Intf>(Self(), this), FieldByField, Version);            \
  }                                                                                                \
  KX_HL7_FIELDS_##Seg(KX_HL7_SEGCLASS_DEFINE_F, KX_HL7_SEGCLASS_DEFINE_O) static_assert(           \
      !std::is_abstract_v<THL7##Seg>, "THL7" #Seg " implements all of " #Intf);

}  // namespace kx
