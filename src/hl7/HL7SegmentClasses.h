// The segment classes: THL7<SEG> for every row of KX_HL7_SEGMENTS, a view
// over one segment of a string-level message that implements I<SEG>. Their
// accessors are expanded from the segment's field table (hl7/HL7Segments.def):
//   simple field      reads the first component of the field (or of
//                     repetition i + 1); writes it
//   composite field   the field's one data-type object (one per field and
//                     class, made on first use); an indexed getter moves that
//                     object to repetition i + 1, so every interface handed
//                     out for the field reads the repetition asked last
//   list              a new list view (hl7/HL7FieldLists.h) per call
//   count, add, delete   on the field's repetitions
// HL7Assign raises "Source should support I<SEG>" before changing anything
// when the source lacks I<SEG>, else copies with HL7Assign<SEG>.
//
// What a table cannot say needs a hand-written class: the operations of a
// segment's own (O rows) and the accessors of rows without a field (field 0)
// whose kind is a composite raise EHL7NotImplemented in the generated class.
// A row without a field of kind Bool is a flag kept by the object.
//
// A hand-written class for a segment derives from THL7<SEG>, overrides only
// the accessors that have a rule of their own, implements the O rows and the
// field-0 rows, and registers itself from its library's registration
// function with one call:
//     RegisterHL7SegmentClass<THL7STFStaff>("STF");
// which replaces the factory of the generated class, whatever the order in
// which the registration functions run.
//
// Lifetime and threads as for THL7MessageSegment: held by shared_ptr, used by
// the thread that owns the message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/object/Registrar.h"
#include "hl7/HL7FieldLists.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7SegmentsIntf.h"

namespace kx {

// The base of the generated classes: field access by HL7 field number.
class THL7SegmentObject : public THL7MessageSegment {
 public:
  // SegmentID decides the numbering: in MSH, FHS and BHS the field separator
  // is no stored field, so HL7 field n is stored field n - 1.
  THL7SegmentObject(IHL7MessagePtr Message, const char* SegmentID);

  const char* SegmentID() const { return FSegmentID; }
  int32_t StoredField(int32_t Field) const { return Field - FFieldShift; }
  // MSH-1 (FHS-1, BHS-1): reads the message's field separator; writing it
  // changes nothing, the message keeps its own delimiters.
  bool IsSeparatorField(int32_t Field) const { return FFieldShift == 1 && Field == 1; }

  // The first component of the field, or of repetition Index + 1.
  std::string ReadText(int32_t Field);
  std::string ReadTextAt(int32_t Field, int32_t Index);
  void WriteText(int32_t Field, const std::string& Value);
  void WriteTextAt(int32_t Field, int32_t Index, const std::string& Value);
  int32_t CountOf(int32_t Field);
  void DeleteItem(int32_t Field, int32_t Index);
  // The field's one object of the data-type class of K, at repetition
  // Index + 1 when Index is given. Defined for the kinds that have a class.
  template <class K>
  std::shared_ptr<K> Composite(int32_t Field);
  template <class K>
  std::shared_ptr<K> CompositeAt(int32_t Field, int32_t Index);
  THL7MessageSegmentPtr Self() { return shared_from_this(); }

 protected:
  [[noreturn]] void RaiseSourceNotSupported(const char* Interface);
  [[noreturn]] void RaiseNotImplemented(const char* Operation);
  static void CheckIndex(int32_t Index);

 private:
  const char* FSegmentID;
  int32_t FFieldShift;
};

// Which rows of a field table have accessors that read the message: the
// row's kind, Mapped (a field), Flag (no field, Bool) or Unmapped.
#define KX_HL7_PP_CAT(a, b) KX_HL7_PP_CAT_(a, b)
#define KX_HL7_PP_CAT_(a, b) a##b
#define KX_HL7_PP_SECOND(a, b, ...) b
#define KX_HL7_PP_PROBE(...) KX_HL7_PP_SECOND(__VA_ARGS__, 0, ~)
#define KX_HL7_PP_IS_ZERO_0 ~, 1
#define KX_HL7_PP_IS_BOOL_Bool ~, 1
#define KX_HL7_SEGROW(Field, Kind) \
  KX_HL7_PP_CAT(KX_HL7_SEGROW_, KX_HL7_PP_PROBE(KX_HL7_PP_IS_ZERO_##Field))(Kind)
#define KX_HL7_SEGROW_0(Kind) Mapped
#define KX_HL7_SEGROW_1(Kind) \
  KX_HL7_PP_CAT(KX_HL7_SEGROW_FIELDLESS_, KX_HL7_PP_PROBE(KX_HL7_PP_IS_BOOL_##Kind))
#define KX_HL7_SEGROW_FIELDLESS_0 Unmapped
#define KX_HL7_SEGROW_FIELDLESS_1 Flag
// Expands Macro_<row kind>(Field, Name, Kind, Acc).
#define KX_HL7_SEGROW_EXPAND(Macro, Field, Name, Kind, Acc) \
  KX_HL7_PP_CAT(Macro, KX_HL7_SEGROW(Field, Kind))(Field, Name, Kind, Acc)

#define KX_HL7_SEGCLASS_DECLARE_F(Field, Name, Kind, Acc, Copy) \
  KX_HL7_SEGROW_EXPAND(KX_HL7_SEGCLASS_DECLARE_, Field, Name, Kind, Acc)
#define KX_HL7_SEGCLASS_DECLARE_Mapped(Field, Name, Kind, Acc) \
  KX_HL7_FIELD_ACCESSORS(Field, Name, Kind, Acc, override)
#define KX_HL7_SEGCLASS_DECLARE_Unmapped KX_HL7_SEGCLASS_DECLARE_Mapped
#define KX_HL7_SEGCLASS_DECLARE_Flag(Field, Name, Kind, Acc) \
 private:                                                    \
  bool F##Name = false;                                      \
                                                             \
 public:                                                     \
  bool Get##Name() override {                                \
    return F##Name;                                          \
  }                                                          \
  void Set##Name(bool Value) override {                      \
    F##Name = Value;                                         \
  }
#define KX_HL7_SEGCLASS_DECLARE_O(Result, Name, Parameters) Result Name Parameters override;

#define KX_HL7_DECLARE_SEGMENT_CLASS(Seg, Intf)                                                   \
  class THL7##Seg : public THL7SegmentObject, public Intf {                                       \
   public:                                                                                        \
    explicit THL7##Seg(IHL7MessagePtr Message);                                                   \
    void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override; \
    KX_HL7_FIELDS_##Seg(KX_HL7_SEGCLASS_DECLARE_F, KX_HL7_SEGCLASS_DECLARE_O)                     \
  };
KX_HL7_SEGMENTS(KX_HL7_DECLARE_SEGMENT_CLASS)
#undef KX_HL7_DECLARE_SEGMENT_CLASS

// Registers the generated class of every segment under "THL7" + segment ID; a factory already
// registered under that name (a hand-written class) is kept.
void RegisterHL7SegmentClasses();

// Registers S as the class of segment SegmentID, replacing any other.
template <class S>
void RegisterHL7SegmentClass(const std::string& SegmentID) {
  static_assert(std::is_base_of_v<THL7MessageSegment, S> && !std::is_abstract_v<S>,
                "a segment class implements every operation of its interface");
  Registrar().RegisterClassFactory("THL7" + SegmentID,
                                   [] { return IInterfacePtr(std::make_shared<S>(nullptr)); });
}

}  // namespace kx
