#include "hl7/HL7DataTypeClasses.h"

#include "core/digests/Base64.h"
#include "core/digests/Digests.h"
#include "core/text/TextFilters.h"
#include "hl7/HL7Raise.h"
#include "platform/SysUtils.h"

namespace kx {

THL7DataTypeBase::THL7DataTypeBase(THL7MessageSegment* Root, int32_t NestingComponent)
    : THL7MessageBase(Root), FNestingComponent(NestingComponent) {
  if (!Root) RaiseAssertion("a data type needs its segment", "hl7/HL7DataTypeClasses", __LINE__);
}

std::string THL7DataTypeBase::ReadPart(int32_t Pos, int32_t Sub) {
  if (FPartOffset > 0) return GetValue(FNestingComponent, Pos + FPartOffset);
  if (FInnerPart > 0) return Pos == 1 ? GetValue(FNestingComponent, FInnerPart) : std::string();
  return GetValueNested(FNestingComponent, Pos, Sub);
}

void THL7DataTypeBase::WritePart(int32_t Pos, int32_t Sub, const std::string& Value) {
  if (FPartOffset > 0) {
    SetValue(Value, FNestingComponent, Pos + FPartOffset);
    return;
  }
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

template <class K>
void THL7DataTypeBase::MakePart(THL7MessageBase*& Part, int32_t Pos) {
  if constexpr (!std::is_same_v<K, HL7Kind_Text> && !std::is_same_v<K, HL7Kind_Bool> &&
                !std::is_same_v<K, HL7Kind_Int>) {
    auto* part = MakeChild<THL7ClassOf<K>>(FieldNo(), NestingOf(Pos));
    if (FNestingComponent != 0) part->SetInnerPart(Pos);
    Part = part;
  }
}

#define KX_HL7_MAKE_PART(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_IF_PLACED_##Pos(MakePart<HL7Kind_##Kind>(F##Name, Pos);)
#define KX_HL7_DEFINE_ROWS_CLASS(Class, Type, Intf)                               \
  Class::Class(THL7MessageSegment* Root, int32_t NestingComponent)                \
      : THL7DataTypeBase(Root, NestingComponent) {                                \
    KX_HL7_ROWS_##Type(KX_HL7_MAKE_PART, KX_HL7_TYPED_NO_OPERATION, Own)          \
  }                                                                               \
  void Class::HL7Assign(const IInterfacePtr& Source, bool, THL7Version) {         \
    HL7AssignValue(std::dynamic_pointer_cast<Intf>(Source), PartRef<Intf>(this)); \
  }
#define KX_HL7_DEFINE_TYPED_CLASS(Type, Intf) KX_HL7_DEFINE_ROWS_CLASS(THL7##Type, Type, Intf)
#define KX_HL7_DEFINE_SPECIAL_ROWS(Type, Intf) \
  KX_HL7_DEFINE_ROWS_CLASS(THL7##Type##Rows, Type, Intf)
KX_HL7_TYPED_CLASSES(KX_HL7_DEFINE_TYPED_CLASS)
KX_HL7_TYPED_SPECIALS(KX_HL7_DEFINE_SPECIAL_ROWS)
#undef KX_HL7_DEFINE_SPECIAL_ROWS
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

// ---- MA and NA

template <class Intf>
void THL7MultiplexedArray<Intf>::HL7Assign(const IInterfacePtr& Source, bool, THL7Version) {
  HL7AssignValue(std::dynamic_pointer_cast<Intf>(Source), this->template PartRef<Intf>(this));
}

template <class Intf>
void THL7MultiplexedArray<Intf>::MoveToSample(int32_t Index) {
  if (Index < 0)
    HL7RaiseError<EHL7ParameterError>(this, "Invalid sample index " + std::to_string(Index));
  SetRepeat(Index + 1);
}

template <class Intf>
KX_HL7_OUT(Strings)
THL7MultiplexedArray<Intf>::GetSampleValue(int32_t Index) {
  const auto count = static_cast<size_t>(SampleCount());
  if (FSamples.size() != count) {
    FSamples.clear();
    for (size_t i = 0; i < count; ++i) FSamples.push_back(std::make_shared<TStringList>());
  }
  MoveToSample(Index);
  while (FSamples.size() <= static_cast<size_t>(Index))
    FSamples.push_back(std::make_shared<TStringList>());
  const std::shared_ptr<TStringList>& sample = FSamples[static_cast<size_t>(Index)];
  sample->Clear();
  const int32_t components = GetComponentCount();
  for (int32_t k = 1; k <= components; ++k) sample->Add(ReadPart(k, 0));
  return sample;
}

template <class Intf>
void THL7MultiplexedArray<Intf>::SetSampleValue(int32_t Index, KX_HL7_IN(Strings) NewValue) {
  MoveToSample(Index);
  if (!NewValue) return;
  for (int32_t i = 0; i < NewValue->Count(); ++i) WritePart(i + 1, 0, NewValue->Strings(i));
}

template <class Intf>
void THL7MultiplexedArray<Intf>::WriteSampleValue(int32_t SampleIndex, int32_t PositionIndex,
                                                  const std::string& Value) {
  MoveToSample(SampleIndex);
  if (PositionIndex < 0)
    HL7RaiseError<EHL7ParameterError>(this,
                                      "Invalid sample position " + std::to_string(PositionIndex));
  WritePart(PositionIndex + 1, 0, Value);
}

template <class Intf>
void THL7MultiplexedArray<Intf>::Clear() {
  for (int32_t repeat = SampleCount(); repeat >= 1; --repeat)
    RootObject()->DeleteRepeat(FieldNo(), repeat);
  FSamples.clear();
}

template class THL7MultiplexedArray<IHL7MA>;
template class THL7MultiplexedArray<IHL7NA>;

// ---- CD

THL7CD::THL7CD(THL7MessageSegment* Root, int32_t NestingComponent)
    : THL7CDRows(Root, NestingComponent) {
  static_cast<THL7DataTypeBase*>(FChannelSensitivityUnits)->SetPartOffset(1);
}

// ---- RP and ED: type of data and subtype as enumerations

namespace {
constexpr int32_t kRPTypeOfData = 3;
constexpr int32_t kRPSubType = 4;
constexpr int32_t kEDTypeOfData = 2;
constexpr int32_t kEDSubType = 3;
constexpr int32_t kEDEncoding = 4;
constexpr int32_t kEDData = 5;

const char* const kEncodingASCII = "A";
const char* const kEncodingHex = "Hex";
const char* const kEncodingBase64 = "Base64";

bool IsMimeType(THL7ED_Type type) {
  return type >= THL7ED_Type::edMimeApplication && type <= THL7ED_Type::edMimeMultipart;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs of hexadecimal digits, all of them: anything else is not the
// content the value claims to hold.
TBytes StrictHexToBytes(const TObject* sender, const std::string& text) {
  if (text.size() % 2 != 0)
    HL7RaiseError<EHL7Exception>(sender, "Invalid hexadecimal ED data: odd length");
  TBytes bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0)
      HL7RaiseError<EHL7Exception>(
          sender, "Invalid hexadecimal ED data at position " + std::to_string(2 * i + 1));
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return bytes;
}

TBytes RemainingBytes(TStream& stream) {
  const int64_t remaining = stream.Size() - stream.Position();
  TBytes bytes(remaining > 0 ? static_cast<size_t>(remaining) : 0);
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}
}  // namespace

THL7ED_SubType THL7RP::GetData_SubType() {
  return StrToEDSubType(ReadPart(kRPSubType, 0));
}
void THL7RP::SetData_SubType(THL7ED_SubType Value) {
  WritePart(kRPSubType, 0, EDSubTypeToStr(Value));
}
THL7ED_Type THL7RP::GetData_Type() {
  return StrToEDType(ReadPart(kRPTypeOfData, 0));
}
void THL7RP::SetData_Type(THL7ED_Type Value) {
  WritePart(kRPTypeOfData, 0, EDTypeToStr(Value));
}
void THL7RP::DataTypesPresent(THL7ED_Type& AType, THL7ED_SubType& SubType) {
  AType = GetData_Type();
  SubType = GetData_SubType();
}

std::string HL7CheckedReferencePointer(const std::string& Pointer) {
  auto refuse = [&](const std::string& why) -> void {
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unsafe reference pointer: " + why);
  };
  if (Pointer.empty()) refuse("empty");
  if (Pointer.front() == '/') refuse("absolute path");
  if (Pointer.find('\\') != std::string::npos) refuse("backslash");
  if (Pointer.find(':') != std::string::npos) refuse("scheme or drive");
  for (const char c : Pointer)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) refuse("control character");
  size_t start = 0;
  while (start <= Pointer.size()) {
    const size_t end = std::min(Pointer.find('/', start), Pointer.size());
    if (Pointer.compare(start, end - start, "..") == 0) refuse("parent step");
    start = end + 1;
  }
  return Pointer;
}

std::string THL7ED::GetData() {
  IHL7MessagePtr message = HL7Message();
  THL7WordWrapScope unwrapped(*message, false);
  return ReadPart(kEDData, 0);
}

void THL7ED::SetData(const std::string& Value) {
  IHL7MessagePtr message = HL7Message();
  THL7WordWrapScope unwrapped(*message, false);
  WritePart(kEDData, 0, Value);
}

THL7ED_SubType THL7ED::GetData_SubType() {
  return StrToEDSubType(ReadPart(kEDSubType, 0));
}
void THL7ED::SetData_SubType(THL7ED_SubType Value) {
  WritePart(kEDSubType, 0, EDSubTypeToStr(Value));
}
THL7ED_Type THL7ED::GetData_Type() {
  return StrToEDType(ReadPart(kEDTypeOfData, 0));
}
void THL7ED::SetData_Type(THL7ED_Type Value) {
  WritePart(kEDTypeOfData, 0, EDTypeToStr(Value));
}
void THL7ED::DataTypesPresent(THL7ED_Type& AType, THL7ED_SubType& SubType) {
  AType = GetData_Type();
  SubType = GetData_SubType();
}

THL7ED_Encoding THL7ED::GetEncodingType() {
  const std::string encoding = ReadPart(kEDEncoding, 0);
  if (SameText(encoding, kEncodingBase64)) return THL7ED_Encoding::enBase64;
  if (SameText(encoding, kEncodingHex)) return THL7ED_Encoding::enHex;
  return THL7ED_Encoding::enASCII;
}

std::string THL7ED::GetTheHashCode() {
  return MD5HexOfString(GetData());
}

void THL7ED::Encode(const TBytes& Content, THL7ED_Encoding AEncoding, std::string& EncodingText,
                    std::string& Data) {
  switch (AEncoding) {
    case THL7ED_Encoding::enASCII:
      EncodingText = kEncodingASCII;
      Data.assign(Content.begin(), Content.end());
      return;
    case THL7ED_Encoding::enHex:
      HL7RaiseError<EHL7Exception>(this, "Hex encoding not implemented");
    case THL7ED_Encoding::enBase64:
      EncodingText = kEncodingBase64;
      Data = BytesToBase64(Content);
      return;
  }
  HL7RaiseError<EHL7Exception>(this, "Invalid ED Encoding");
}

void THL7ED::Store(const TBytes& Content, THL7ED_Type AType, THL7ED_SubType SubType,
                   THL7ED_Encoding AEncoding) {
  // Everything is worked out before the first write.
  const std::string typeText = EDTypeToStr(AType);
  std::string subTypeText = EDSubTypeToStr(SubType);
  if (IsMimeType(AType)) subTypeText = LowerCase(subTypeText);
  std::string encodingText;
  std::string data;
  Encode(Content, AEncoding, encodingText, data);
  IHL7MessagePtr message = HL7Message();
  THL7ReplaceOnWriteScope replacing(*message, true);
  WritePart(kEDTypeOfData, 0, typeText);
  WritePart(kEDSubType, 0, subTypeText);
  WritePart(kEDEncoding, 0, encodingText);
  SetData(data);
}

void THL7ED::AddStream(TStream& AStream, THL7ED_Type AType, THL7ED_SubType SubType,
                       THL7ED_Encoding AEncoding) {
  // Text is taken whole; Base64 from where the caller left the stream.
  if (AEncoding == THL7ED_Encoding::enASCII) AStream.SetPosition(0);
  Store(RemainingBytes(AStream), AType, SubType, AEncoding);
}

void THL7ED::AddString(const std::string& S, THL7ED_Type AType, THL7ED_SubType SubType,
                       THL7ED_Encoding AEncoding) {
  Store(TBytes(S.begin(), S.end()), AType, SubType, AEncoding);
}

void THL7ED::AddTBytes(const TBytes& Bytes, THL7ED_Type AType, THL7ED_SubType SubType,
                       THL7ED_Encoding AEncoding) {
  Store(Bytes, AType, SubType, AEncoding);
}

TBytes THL7ED::Decoded() {
  const std::string data = GetData();
  const std::string encoding = ReadPart(kEDEncoding, 0);
  if (SameText(encoding, kEncodingBase64)) {
    try {
      return Base64ToBytes(data);
    } catch (const EHL7Exception&) {
      throw;
    } catch (const std::exception& e) {
      HL7RaiseError<EHL7Exception>(this, std::string("Invalid Base64 ED data: ") + e.what());
    }
  }
  if (SameText(encoding, kEncodingHex)) return StrictHexToBytes(this, data);
  return TBytes(data.begin(), data.end());
}

void THL7ED::LoadDataStream(TStream& AStream) {
  const TBytes bytes = Decoded();
  if (!bytes.empty()) AStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void THL7ED::LoadDataStream(TStream& AStream, THL7ED_Type& AType, THL7ED_SubType& SubType) {
  LoadDataStream(AStream);
  DataTypesPresent(AType, SubType);
}

std::string THL7ED::LoadDataString() {
  const TBytes bytes = Decoded();
  return std::string(bytes.begin(), bytes.end());
}

std::string THL7ED::LoadDataString(THL7ED_Type& AType, THL7ED_SubType& SubType) {
  std::string text = LoadDataString();
  DataTypesPresent(AType, SubType);
  return text;
}

TBytes THL7ED::LoadDataTBytes() {
  return Decoded();
}

// The stored type and subtype texts stay as they are: only the content is
// encoded anew.
void THL7ED::ReEncode(THL7ED_Encoding NewEncoding) {
  if (GetData_Type() == THL7ED_Type::edNone)
    HL7RaiseError<EHL7ParameterError>(this, "Unknown ED Datatype");
  const TBytes content = Decoded();
  std::string encodingText;
  std::string data;
  Encode(content, NewEncoding, encodingText, data);
  IHL7MessagePtr message = HL7Message();
  THL7ReplaceOnWriteScope replacing(*message, true);
  WritePart(kEDEncoding, 0, encodingText);
  SetData(data);
}

void THL7ED::Clear() {
  IHL7MessagePtr message = HL7Message();
  THL7ReplaceOnWriteScope replacing(*message, true);
  const std::string empty;
  SetData(empty);
  WritePart(kEDSubType, 0, empty);
  WritePart(kEDEncoding, 0, empty);
  WritePart(kEDTypeOfData, 0, empty);
  IHL7HDPtr source = GetSourceApplication();
  source->SetNameSpaceID(empty);
  source->SetUniversalID(empty);
  source->SetUniversalIDType(empty);
}

// ---- QIP

namespace {
constexpr int32_t kQIPFieldName = 1;
constexpr int32_t kQIPValues = 2;
constexpr int32_t kSMAValues = 3;
constexpr int32_t kOBRPatientLocationType = 9;
const char* const kRegisterLocationMarker = "AUSHICPR";

int32_t CheckedIndex(const TObject* sender, int32_t Index) {
  if (Index < 0)
    HL7RaiseError<EHL7ParameterError>(sender, "Invalid value index " + std::to_string(Index));
  return Index;
}
}  // namespace

THL7QIP::THL7QIP(THL7MessageSegment* Root, int32_t NestingComponent)
    : THL7QIPRows(Root, NestingComponent), FValueList(std::make_shared<TStringList>()) {}

std::string THL7QIP::GetFieldName() {
  IHL7MessagePtr message = HL7Message();
  THL7WordWrapScope unwrapped(*message, false);
  return ReadPart(kQIPFieldName, 0);
}

KX_HL7_OUT(Strings) THL7QIP::GetValueList() {
  IHL7MessagePtr message = HL7Message();
  THL7WordWrapScope unwrapped(*message, false);
  FValueList->Clear();
  const int32_t count = SubComponentCount(kQIPValues);
  for (int32_t k = 1; k <= count; ++k) {
    std::string value = ReadPart(kQIPValues, k);
    if (value.empty()) break;
    FValueList->Add(value);
  }
  return FValueList;
}

void THL7QIP::SetValueList(KX_HL7_IN(Strings) Value) {
  if (!Value) return;
  for (int32_t i = 0; i < Value->Count(); ++i) WritePart(kQIPValues, i + 1, Value->Strings(i));
}

std::string THL7QIP::GetAValue(int32_t Index) {
  IHL7MessagePtr message = HL7Message();
  THL7WordWrapScope unwrapped(*message, false);
  return ReadPart(kQIPValues, CheckedIndex(this, Index) + 1);
}

void THL7QIP::SetAValue(int32_t Index, const std::string& Value) {
  WritePart(kQIPValues, CheckedIndex(this, Index) + 1, Value);
}

// ---- SMA

int32_t THL7SMA::GetValuesCount() {
  int32_t count = SubComponentCount(kSMAValues);
  while (count > 0 && ReadPart(kSMAValues, count).empty()) --count;
  return count;
}

std::string THL7SMA::GetValues(int32_t Index) {
  return ReadPart(kSMAValues, CheckedIndex(this, Index) + 1);
}

void THL7SMA::SetValues(int32_t Index, const std::string& Value) {
  WritePart(kSMAValues, CheckedIndex(this, Index) + 1, Value);
}

void THL7SMA::GetValueList(KX_HL7_IN(Strings) AList) {
  if (!AList) return;
  const int32_t count = GetValuesCount();
  for (int32_t i = 0; i < count; ++i) AList->Add(GetValues(i));
}

void THL7SMA::ClearValues() {
  IHL7MessagePtr message = HL7Message();
  THL7ReplaceOnWriteScope replacing(*message, true);
  const int32_t count = GetValuesCount();
  const std::string empty;
  for (int32_t k = 1; k <= count; ++k) WritePart(kSMAValues, k, empty);
  if (GetValuesCount() != 0)
    RaiseAssertion("Failed to clear values", "hl7/HL7DataTypeClasses", __LINE__);
}

// ---- OBR-32 to OBR-35

std::string THL7CM_OBR32_33_34_35::GetPatientLocationType() {
  std::string value = ReadPart(kOBRPatientLocationType, 0);
  return value == kRegisterLocationMarker ? std::string() : value;
}

void THL7CM_OBR32_33_34_35::SetPatientLocationType(const std::string& Value) {
  if (Value != kRegisterLocationMarker) WritePart(kOBRPatientLocationType, 0, Value);
}

}  // namespace kx
