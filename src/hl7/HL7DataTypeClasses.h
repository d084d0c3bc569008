// The typed data-type classes over a message: one class per data type,
// expanded from the type's component table onto THL7DataTypeBase.
//
// Nesting: a data type that is a whole field reads component Pos
// (sub-component Sub) of the field; one nested in component p of an enclosing
// composite reads sub-component Pos of component p. A composite component is
// a sub-object made once by its holder; its getter hands out the live
// sub-object (sharing the segment's count), its setter copies the given value
// into it with the type's copy routine and keeps nothing of the given object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7Assign.h"
#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7MessageObjects.h"

namespace kx {

// The data types whose tables hold only texts and composite components that
// have a place in the message: their classes are the table expansion alone.
// clang-format off
#define KX_HL7_TYPED_CLASSES(X) \
  X(HD, IHL7HD) X(EI, IHL7EI) X(CE, IHL7CE) X(CWE, IHL7CWE) X(CE_E, IHL7CE_E) X(CQ, IHL7CQ) \
  X(PL, IHL7PL) X(PT, IHL7PT) X(CK, IHL7CK) X(CX, IHL7CX) X(FN, IHL7FN) X(DR, IHL7DR) \
  X(XPN, IHL7XPN) X(SAD, IHL7SAD) X(XAD, IHL7XAD) \
  X(XON, IHL7XON) X(FC, IHL7FC) X(DLN, IHL7DLN) X(JCC, IHL7JCC) X(RI, IHL7RI) X(SCV, IHL7SCV) \
  X(CM_TQ2, IHL7CM_TQ2) X(VID, IHL7VID) X(SN, IHL7SN) X(CM_RXO8, IHL7CM_RXO8)
// The types with a rule of their own: THL7<Type>Rows is the expansion,
// THL7<Type> overrides the accessors the rule concerns.
#define KX_HL7_TYPED_SPECIALS(X) X(XCN, IHL7XCN) X(XTN, IHL7XTN)
// clang-format on

class THL7DataTypeBase : public THL7MessageBase {
 public:
  THL7DataTypeBase(THL7MessageSegment* Root, int32_t NestingComponent);

  int32_t NestingComponent() const { return FNestingComponent; }
  // A composite inside a nested one has one place only: sub-component
  // InnerPart of the nesting component holds its first part, and its other
  // parts have none (they read empty and are not written).
  void SetInnerPart(int32_t InnerPart) { FInnerPart = InnerPart; }

 protected:
  std::string ReadPart(int32_t Pos, int32_t Sub);
  void WritePart(int32_t Pos, int32_t Sub, const std::string& Value);
  // Writes even an empty value, whatever the message's ReplaceOnWrite.
  void WritePartAlways(int32_t Pos, const std::string& Value);
  // The nesting a composite component at Pos of this value gets.
  int32_t NestingOf(int32_t Pos) const { return FNestingComponent == 0 ? Pos : FNestingComponent; }

  template <class I>
  std::shared_ptr<I> PartRef(THL7MessageBase* Part) {
    return RootObject()->SubObjectRef<I>(Part);
  }
  // The composite-component row's class is made where every class is known.
  template <class K>
  void MakePart(THL7MessageBase*& Part, int32_t Pos);

 private:
  int32_t FNestingComponent = 0;
  int32_t FInnerPart = 0;
};

template <class K>
struct THL7KindAccess {
  template <class T>
  static std::shared_ptr<K> Get(T& self, int32_t, int32_t, THL7MessageBase* part) {
    return self.template PartRefOf<K>(part);
  }
  template <class T>
  static void Set(T& self, int32_t, int32_t, THL7MessageBase* part,
                  const std::shared_ptr<K>& value) {
    HL7AssignValue(value, self.template PartRefOf<K>(part));
  }
};
template <>
struct THL7KindAccess<HL7Kind_Text> {
  template <class T>
  static std::string Get(T& self, int32_t pos, int32_t sub, THL7MessageBase*) {
    return self.ReadPartOf(pos, sub);
  }
  template <class T>
  static void Set(T& self, int32_t pos, int32_t sub, THL7MessageBase*, const std::string& value) {
    self.WritePartOf(pos, sub, value);
  }
};

#define KX_HL7_TYPED_ROW(Pos, Sub, Name, Kind, Access, Copy, Owner)                             \
 protected:                                                                                     \
  THL7MessageBase* F##Name = nullptr;                                                           \
                                                                                                \
 public:                                                                                        \
  KX_HL7_IF_GET_##Access(KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() override {             \
    return THL7KindAccess<HL7Kind_##Kind>::Get(*this, Pos, Sub, F##Name);                       \
  }) KX_HL7_IF_SET_##Access(void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind) Value) override { \
    THL7KindAccess<HL7Kind_##Kind>::Set(*this, Pos, Sub, F##Name, Value);                       \
  })
#define KX_HL7_TYPED_NO_OPERATION(Result, Name, Parameters, Owner)

// THL7<Type>: the expansion of the type's rows. Types with a special rule
// derive from it and override the accessors concerned.
#define KX_HL7_DECLARE_ROWS_CLASS(Class, Type, Intf)                                              \
  class Class : public THL7DataTypeBase, public Intf {                                            \
   public:                                                                                        \
    explicit Class(THL7MessageSegment* Root, int32_t NestingComponent = 0);                       \
    void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override; \
    std::string ReadPartOf(int32_t Pos, int32_t Sub) { return ReadPart(Pos, Sub); }               \
    void WritePartOf(int32_t Pos, int32_t Sub, const std::string& V) { WritePart(Pos, Sub, V); }  \
    template <class I>                                                                            \
    std::shared_ptr<I> PartRefOf(THL7MessageBase* Part) {                                         \
      return PartRef<I>(Part);                                                                    \
    }                                                                                             \
    KX_HL7_ROWS_##Type(KX_HL7_TYPED_ROW, KX_HL7_TYPED_NO_OPERATION, Own)                          \
  };
#define KX_HL7_DECLARE_TYPED_CLASS(Type, Intf) KX_HL7_DECLARE_ROWS_CLASS(THL7##Type, Type, Intf)
#define KX_HL7_DECLARE_SPECIAL_ROWS(Type, Intf) \
  KX_HL7_DECLARE_ROWS_CLASS(THL7##Type##Rows, Type, Intf)
KX_HL7_TYPED_CLASSES(KX_HL7_DECLARE_TYPED_CLASS)
KX_HL7_TYPED_SPECIALS(KX_HL7_DECLARE_SPECIAL_ROWS)
#undef KX_HL7_DECLARE_SPECIAL_ROWS
#undef KX_HL7_DECLARE_ROWS_CLASS
#undef KX_HL7_DECLARE_TYPED_CLASS

// XCN: a check digit written as "UPIN" (any case) is the identifier type
// code, stored at component 13 with component 11 left empty; reading the type
// code falls back to component 11 when component 13 is empty.
class THL7XCN : public THL7XCNRows {
 public:
  using THL7XCNRows::THL7XCNRows;
  void SetIdentifierCheckDigit(const std::string& Value) override;
  std::string GetIdentifierTypeCode() override;
};

// XTN: the phone number is its digits alone, on read and on write.
class THL7XTN : public THL7XTNRows {
 public:
  using THL7XTNRows::THL7XTNRows;
  std::string GetPhoneNumber() override;
  void SetPhoneNumber(const std::string& Value) override;
};

// CM, a composite without a table of its own: components by 0-based index.
// The count runs to the last non-empty component, so values after empty ones
// are copied too.
class THL7CM : public THL7DataTypeBase, public IHL7CM {
 public:
  explicit THL7CM(THL7MessageSegment* Root, int32_t NestingComponent = 0)
      : THL7DataTypeBase(Root, NestingComponent) {}
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;
  int32_t getcomponentcount() override;
  std::string getcomponent(int32_t Index) override { return ReadPart(Index + 1, 0); }
  void setcomponent(int32_t Index, const std::string& Value) override {
    WritePart(Index + 1, 0, Value);
  }
};

// A data-type object of the class for interface I, given its segment (and the
// component it is nested in); its interface shares the segment's count.
template <class I>
std::shared_ptr<I> HL7DataTypeAt(const THL7MessageSegmentPtr& Segment, int32_t FieldNo,
                                 int32_t NestingComponent = 0);

}  // namespace kx
