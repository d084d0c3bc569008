#include "hl7/HL7DataTypeClasses.h"

#include "core/text/TextFilters.h"
#include "platform/SysUtils.h"

namespace kx {

THL7DataTypeBase::THL7DataTypeBase(THL7MessageSegment* Root, int32_t NestingComponent)
    : THL7MessageBase(Root), FNestingComponent(NestingComponent) {
  if (!Root) RaiseAssertion("a data type needs its segment", "hl7/HL7DataTypeClasses", __LINE__);
}

std::string THL7DataTypeBase::ReadPart(int32_t Pos, int32_t Sub) {
  if (FInnerPart > 0) return Pos == 1 ? GetValue(FNestingComponent, FInnerPart) : std::string();
  return GetValueNested(FNestingComponent, Pos, Sub);
}

void THL7DataTypeBase::WritePart(int32_t Pos, int32_t Sub, const std::string& Value) {
  if (FInnerPart > 0) {
    if (Pos == 1) SetValue(Value, FNestingComponent, FInnerPart);
    return;
  }
  SetValueNested(FNestingComponent, Value, Pos, Sub);
}

void THL7DataTypeBase::WritePartAlways(int32_t Pos, const std::string& Value) {
  IHL7MessagePtr message = HL7Message();
  THL7ReplaceOnWriteScope replacing(*message, true);
  WritePart(Pos, 0, Value);
}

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
#undef KX_HL7_CLASS_FOR

template <class K>
void THL7DataTypeBase::MakePart(THL7MessageBase*& Part, int32_t Pos) {
  if constexpr (!std::is_same_v<K, HL7Kind_Text>) {
    auto* part = MakeChild<typename THL7ClassFor<K>::type>(FieldNo(), NestingOf(Pos));
    if (FNestingComponent != 0) part->SetInnerPart(Pos);
    Part = part;
  }
}

#define KX_HL7_MAKE_PART(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  MakePart<HL7Kind_##Kind>(F##Name, Pos);
#define KX_HL7_DEFINE_ROWS_CLASS(Class, Type, Intf)                               \
  Class::Class(THL7MessageSegment* Root, int32_t NestingComponent)                \
      : THL7DataTypeBase(Root, NestingComponent) {                                \
    KX_HL7_ROWS_##Type(KX_HL7_MAKE_PART, KX_HL7_TYPED_NO_OPERATION, Own)          \
  }                                                                               \
  void Class::HL7Assign(const IInterfacePtr& Source, bool, THL7Version) {         \
    HL7AssignValue(std::dynamic_pointer_cast<Intf>(Source), PartRef<Intf>(this)); \
  }
#define KX_HL7_DEFINE_DATATYPE_AT(Type, Intf)                                                      \
  template <>                                                                                      \
  std::shared_ptr<Intf> HL7DataTypeAt<Intf>(const THL7MessageSegmentPtr& Segment, int32_t FieldNo, \
                                            int32_t NestingComponent) {                            \
    return Segment->SubObjectRef<Intf>(                                                            \
        Segment->FieldObject<THL7##Type>(FieldNo, NestingComponent));                              \
  }
#define KX_HL7_DEFINE_TYPED_CLASS(Type, Intf) KX_HL7_DEFINE_ROWS_CLASS(THL7##Type, Type, Intf)
#define KX_HL7_DEFINE_SPECIAL_ROWS(Type, Intf) \
  KX_HL7_DEFINE_ROWS_CLASS(THL7##Type##Rows, Type, Intf)
KX_HL7_TYPED_CLASSES(KX_HL7_DEFINE_TYPED_CLASS)
KX_HL7_TYPED_SPECIALS(KX_HL7_DEFINE_SPECIAL_ROWS)
KX_HL7_TYPED_CLASSES(KX_HL7_DEFINE_DATATYPE_AT)
KX_HL7_TYPED_SPECIALS(KX_HL7_DEFINE_DATATYPE_AT)
KX_HL7_DEFINE_DATATYPE_AT(CM, IHL7CM)
#undef KX_HL7_DEFINE_SPECIAL_ROWS
#undef KX_HL7_DEFINE_DATATYPE_AT
#undef KX_HL7_DEFINE_ROWS_CLASS
#undef KX_HL7_DEFINE_TYPED_CLASS
#undef KX_HL7_MAKE_PART

void THL7CM::HL7Assign(const IInterfacePtr& Source, bool, THL7Version) {
  HL7AssignCM(std::dynamic_pointer_cast<IHL7CM>(Source), PartRef<IHL7CM>(this));
}

int32_t THL7CM::getcomponentcount() {
  const int32_t nesting = NestingComponent();
  int32_t count = nesting == 0 ? GetComponentCount() : SubComponentCount(nesting);
  while (count > 0 && ReadPart(count, 0).empty()) --count;
  return count;
}

namespace {
constexpr int32_t kXCNCheckDigit = 11;
constexpr int32_t kXCNIdentifierTypeCode = 13;
constexpr int32_t kXTNPhoneNumber = 7;

bool IsUPIN(const std::string& value) {
  return value.size() == 4 && SameText(value, "UPIN");
}
}  // namespace

void THL7XCN::SetIdentifierCheckDigit(const std::string& Value) {
  if (IsUPIN(Value)) {
    WritePart(kXCNIdentifierTypeCode, 0, Value);
    const std::string cleared;
    WritePartAlways(kXCNCheckDigit, cleared);
  } else {
    WritePart(kXCNCheckDigit, 0, Value);
  }
}

std::string THL7XCN::GetIdentifierTypeCode() {
  std::string code = ReadPart(kXCNIdentifierTypeCode, 0);
  return code.empty() ? ReadPart(kXCNCheckDigit, 0) : code;
}

std::string THL7XTN::GetPhoneNumber() {
  return DigitsOnly(ReadPart(kXTNPhoneNumber, 0));
}

void THL7XTN::SetPhoneNumber(const std::string& Value) {
  WritePart(kXTNPhoneNumber, 0, DigitsOnly(Value));
}

}  // namespace kx
