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
#include <vector>

#include "hl7/HL7Assign.h"
#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7MessageObjects.h"
#include "platform/StringList.h"

namespace kx {

// The data types whose tables hold only texts and composite components that
// have a place in the message: their classes are the table expansion alone.
// clang-format off
#define KX_HL7_TYPED_CLASSES(X) \
  X(HD, IHL7HD) X(EI, IHL7EI) X(CE, IHL7CE) X(CWE, IHL7CWE) X(CE_E, IHL7CE_E) X(CQ, IHL7CQ) \
  X(PL, IHL7PL) X(PT, IHL7PT) X(CK, IHL7CK) X(CX, IHL7CX) X(FN, IHL7FN) X(DR, IHL7DR) \
  X(XPN, IHL7XPN) X(SAD, IHL7SAD) X(XAD, IHL7XAD) \
  X(XON, IHL7XON) X(FC, IHL7FC) X(DLN, IHL7DLN) X(JCC, IHL7JCC) X(RI, IHL7RI) X(SCV, IHL7SCV) \
  X(CM_TQ2, IHL7CM_TQ2) X(VID, IHL7VID) X(SN, IHL7SN) X(CM_RXO8, IHL7CM_RXO8) \
  X(MO, IHL7MO) X(CP, IHl7CP) X(TQ, IHL7TQ) X(OrderSequence, IHL7OrderSequence) \
  X(QSC, IHL7QSC) X(RCD, IHL7RCD) X(PRD_ID, IHL7PRD_ID) X(SCD, IHL7SCD) X(EMD, IHL7EMD) \
  X(OCC, IHL7OCC) X(CM_ERR1, IHL7CM_ERR1) X(CM_MSH9, IHL7CM_MSH9) X(CM_PV137, IHL7CM_PV137) \
  X(CM_ORC8_OBR29, IHL7CM_ORC8_OBR29) X(CM_ORC8, IHL7CM_ORC8) X(CM_BLG1, IHL7CM_BLG1) \
  X(CM_OBR15, IHL7CM_OBR15) X(CM_OBR23, IHL7CM_OBR23) X(CM_OBR26, IHL7CM_OBR26) \
  X(CM_STF, IHL7CM_STF)
// The types with a rule of their own: THL7<Type>Rows is the expansion (rows
// without a place, Pos 0, are left to the rule), THL7<Type> overrides the
// accessors the rule concerns and supplies the operations.
#define KX_HL7_TYPED_SPECIALS(X) \
  X(XCN, IHL7XCN) X(XTN, IHL7XTN) X(CD, IHL7CD) X(RP, IHL7RP) X(ED, IHL7ED) X(QIP, IHL7QIP) \
  X(SMA, IHL7SMA) X(CM_OBR32_33_34_35, IHL7CM_OBR32_33_34_35)
// clang-format on

class THL7DataTypeBase : public THL7MessageBase {
 public:
  THL7DataTypeBase(THL7MessageSegment* Root, int32_t NestingComponent);

  int32_t NestingComponent() const { return FNestingComponent; }
  // A composite inside a nested one has one place only: sub-component
  // InnerPart of the nesting component holds its first part, and its other
  // parts have none (they read empty and are not written).
  void SetInnerPart(int32_t InnerPart) { FInnerPart = InnerPart; }
  // A value whose parts follow other sub-components of its nesting
  // component: part k lies at sub-component k + Offset.
  void SetPartOffset(int32_t Offset) { FPartOffset = Offset; }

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
  int32_t FPartOffset = 0;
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

// A flag is stored "T" or "F" and reads true for "T" in either case.
template <>
struct THL7KindAccess<HL7Kind_Bool> {
  template <class T>
  static bool Get(T& self, int32_t pos, int32_t sub, THL7MessageBase*) {
    const std::string value = self.ReadPartOf(pos, sub);
    return value == "T" || value == "t";
  }
  template <class T>
  static void Set(T& self, int32_t pos, int32_t sub, THL7MessageBase*, bool value) {
    self.WritePartOf(pos, sub, value ? "T" : "F");
  }
};

// A row at Pos 0 has no place in the message: its accessors belong to the
// type's rule, so the expansion leaves them out.
#define KX_HL7_IF_PLACED_0(x)
#define KX_HL7_IF_PLACED_1(x) x
#define KX_HL7_IF_PLACED_2(x) x
#define KX_HL7_IF_PLACED_3(x) x
#define KX_HL7_IF_PLACED_4(x) x
#define KX_HL7_IF_PLACED_5(x) x
#define KX_HL7_IF_PLACED_6(x) x
#define KX_HL7_IF_PLACED_7(x) x
#define KX_HL7_IF_PLACED_8(x) x
#define KX_HL7_IF_PLACED_9(x) x
#define KX_HL7_IF_PLACED_10(x) x
#define KX_HL7_IF_PLACED_11(x) x
#define KX_HL7_IF_PLACED_12(x) x
#define KX_HL7_IF_PLACED_13(x) x
#define KX_HL7_IF_PLACED_14(x) x
#define KX_HL7_IF_PLACED_15(x) x
#define KX_HL7_IF_PLACED_16(x) x
#define KX_HL7_IF_PLACED_17(x) x
#define KX_HL7_IF_PLACED_18(x) x
#define KX_HL7_IF_PLACED_19(x) x
#define KX_HL7_IF_PLACED_20(x) x
#define KX_HL7_IF_PLACED_21(x) x
#define KX_HL7_IF_PLACED_22(x) x
#define KX_HL7_IF_PLACED_23(x) x
#define KX_HL7_IF_PLACED_24(x) x
#define KX_HL7_IF_PLACED_25(x) x

#define KX_HL7_TYPED_ROW(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_IF_PLACED_##Pos(KX_HL7_TYPED_PLACED_ROW(Pos, Sub, Name, Kind, Access))
#define KX_HL7_TYPED_PLACED_ROW(Pos, Sub, Name, Kind, Access)                                   \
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

// MA and NA: the samples are the repetitions of the field, the values of a
// sample its components. The object keeps one list per sample it has handed
// out; a list stays valid until the object is cleared or destroyed.
template <class Intf>
class THL7MultiplexedArray : public THL7DataTypeBase, public Intf {
 public:
  explicit THL7MultiplexedArray(THL7MessageSegment* Root, int32_t NestingComponent = 0)
      : THL7DataTypeBase(Root, NestingComponent) {}
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;
  KX_HL7_OUT(Strings) GetSampleValue(int32_t Index) override;
  void Clear() override;
  int32_t SampleCount() override { return GetCount(); }
  void SetSampleValue(int32_t Index, KX_HL7_IN(Strings) NewValue) override;
  void WriteSampleValue(int32_t SampleIndex, int32_t PositionIndex,
                        const std::string& Value) override;

 private:
  void MoveToSample(int32_t Index);
  std::vector<std::shared_ptr<TStringList>> FSamples;
};
using THL7MA = THL7MultiplexedArray<IHL7MA>;
using THL7NA = THL7MultiplexedArray<IHL7NA>;

// CD: the sensitivity units are the sub-components of component 3 after the
// sensitivity itself, CE part k at (3, k + 1).
class THL7CD : public THL7CDRows {
 public:
  explicit THL7CD(THL7MessageSegment* Root, int32_t NestingComponent = 0);
};

// RP: the pointer arrives from outside and is only held here; whoever uses
// it as a path or an address checks it first (HL7CheckedReferencePointer).
class THL7RP : public THL7RPRows {
 public:
  using THL7RPRows::THL7RPRows;
  THL7ED_SubType GetData_SubType() override;
  void SetData_SubType(THL7ED_SubType Value) override;
  THL7ED_Type GetData_Type() override;
  void SetData_Type(THL7ED_Type Value) override;
  void DataTypesPresent(THL7ED_Type& AType, THL7ED_SubType& SubType) override;
};

// ED: encapsulated data, stored as text ("A"), hexadecimal ("Hex") or Base64.
// Content is validated and encoded completely before anything is written,
// so a failed store or decode leaves the value as it was.
class THL7ED : public THL7EDRows {
 public:
  using THL7EDRows::THL7EDRows;
  std::string GetData() override;
  void SetData(const std::string& Value) override;
  THL7ED_SubType GetData_SubType() override;
  void SetData_SubType(THL7ED_SubType Value) override;
  THL7ED_Type GetData_Type() override;
  void SetData_Type(THL7ED_Type Value) override;
  THL7ED_Encoding GetEncodingType() override;
  std::string GetTheHashCode() override;
  void AddStream(TStream& AStream, THL7ED_Type AType, THL7ED_SubType SubType,
                 THL7ED_Encoding AEncoding) override;
  void LoadDataStream(TStream& AStream, THL7ED_Type& AType, THL7ED_SubType& SubType) override;
  void LoadDataStream(TStream& AStream) override;
  void AddString(const std::string& S, THL7ED_Type AType, THL7ED_SubType SubType,
                 THL7ED_Encoding AEncoding) override;
  void AddTBytes(const TBytes& Bytes, THL7ED_Type AType, THL7ED_SubType SubType,
                 THL7ED_Encoding AEncoding) override;
  void Clear() override;
  std::string LoadDataString(THL7ED_Type& AType, THL7ED_SubType& SubType) override;
  std::string LoadDataString() override;
  void DataTypesPresent(THL7ED_Type& AType, THL7ED_SubType& SubType) override;
  TBytes LoadDataTBytes() override;
  void ReEncode(THL7ED_Encoding NewEncoding) override;

 private:
  void Store(const TBytes& Content, THL7ED_Type AType, THL7ED_SubType SubType,
             THL7ED_Encoding AEncoding);
  void Encode(const TBytes& Content, THL7ED_Encoding AEncoding, std::string& EncodingText,
              std::string& Data);
  TBytes Decoded();
};

// QIP: the field name, and the values as the sub-components of component 2.
class THL7QIP : public THL7QIPRows {
 public:
  explicit THL7QIP(THL7MessageSegment* Root, int32_t NestingComponent = 0);
  std::string GetFieldName() override;
  KX_HL7_OUT(Strings) GetValueList() override;
  void SetValueList(KX_HL7_IN(Strings) Value) override;
  std::string GetAValue(int32_t Index) override;
  void SetAValue(int32_t Index, const std::string& Value) override;

 private:
  std::shared_ptr<TStringList> FValueList;
};

// SMA: the allowed values are the sub-components of component 3.
class THL7SMA : public THL7SMARows {
 public:
  using THL7SMARows::THL7SMARows;
  int32_t GetValuesCount() override;
  void ClearValues() override;
  void GetValueList(KX_HL7_IN(Strings) AList) override;
  std::string GetValues(int32_t Index) override;
  void SetValues(int32_t Index, const std::string& Value) override;
};

// OBR-32 to OBR-35: the register's location marker "AUSHICPR" at component 9
// reads as empty and is never written.
class THL7CM_OBR32_33_34_35 : public THL7CM_OBR32_33_34_35Rows {
 public:
  using THL7CM_OBR32_33_34_35Rows::THL7CM_OBR32_33_34_35Rows;
  std::string GetPatientLocationType() override;
  void SetPatientLocationType(const std::string& Value) override;
};

// The names the segment classes know these composites by.
using THL7CM_ORC_OBR = THL7CM_ORC8_OBR29;
using THL7CM_OBR29 = THL7CM_ORC8_OBR29;
using THL7CM_OBR_Common = THL7CM_OBR32_33_34_35;

// The class of every data-type interface: THL7ClassFor<Intf>::type. A segment
// class makes the class of a field's kind as its sub-object with
// FieldObject<THL7ClassFor<Intf>::type>(FieldNo, Nesting).
template <class I>
struct THL7ClassFor;
#define KX_HL7_CLASS_FOR(Type, Intf) \
  template <>                        \
  struct THL7ClassFor<Intf> {        \
    using type = THL7##Type;         \
  };
KX_HL7_TYPED_CLASSES(KX_HL7_CLASS_FOR)
KX_HL7_TYPED_SPECIALS(KX_HL7_CLASS_FOR)
KX_HL7_CLASS_FOR(CM, IHL7CM)
KX_HL7_CLASS_FOR(MA, IHL7MA)
KX_HL7_CLASS_FOR(NA, IHL7NA)
#undef KX_HL7_CLASS_FOR
template <class I>
using THL7ClassOf = typename THL7ClassFor<I>::type;

// A data-type object of the class for interface I, given its segment (and the
// component it is nested in); its interface shares the segment's count.
template <class I>
std::shared_ptr<I> HL7DataTypeAt(const THL7MessageSegmentPtr& Segment, int32_t FieldNo,
                                 int32_t NestingComponent = 0) {
  return Segment->SubObjectRef<I>(Segment->FieldObject<THL7ClassOf<I>>(FieldNo, NestingComponent));
}

// Pointer as a relative path or a plain reference: not empty, no absolute
// path, no parent step, no scheme or drive, no control characters and no
// backslash. Raises EHL7ParameterError otherwise; returns it unchanged.
std::string HL7CheckedReferencePointer(const std::string& Pointer);

}  // namespace kx
