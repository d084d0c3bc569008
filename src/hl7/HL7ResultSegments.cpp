#include "hl7/HL7ResultSegments.h"

#include <functional>
#include <string_view>

#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7SegmentClassRows.h"
#include "platform/SysUtils.h"

namespace kx {

namespace resultsegments_detail {

// A negative index is a caller's fault; the failure names the getter.
void CheckPIDIndex(int32_t index, const char* getter) {
  if (index < 0) throw EListError(std::string("Passed negative index to THL7PID.") + getter);
}
constexpr int32_t kProcessedField = 50;

bool ReadProcessed(THL7SegmentObject& segment) {
  return rtl::StrToBoolDef(segment.ReadText(kProcessedField), false);
}
void WriteProcessed(THL7SegmentObject& segment, bool value) {
  segment.WriteText(kProcessedField, value ? "-1" : "0");
}

// Sets one of the message's switches for one read or write and puts it
// back, whatever the access raised.
template <bool (IHL7Message::*Get)() const, void (IHL7Message::*Set)(bool)>
class TMessageSwitchScope {
 public:
  TMessageSwitchScope(IHL7Message& message, bool value)
      : FMessage(message), FSaved((message.*Get)()) {
    (FMessage.*Set)(value);
  }
  ~TMessageSwitchScope() { (FMessage.*Set)(FSaved); }
  TMessageSwitchScope(const TMessageSwitchScope&) = delete;
  TMessageSwitchScope& operator=(const TMessageSwitchScope&) = delete;

 private:
  IHL7Message& FMessage;
  bool FSaved;
};
// Word wrap of decoded text; raw mode (escapes as stored).
using TWordWrapScope = TMessageSwitchScope<&IHL7Message::WordWrap, &IHL7Message::SetWordWrap>;
using TRawScope = TMessageSwitchScope<&IHL7Message::Raw, &IHL7Message::SetRaw>;

// The text of one repetition of a simple observation value: the whole
// repetition, or one component of it.
class THL7OBXText : public THL7MessageBase, public IHL7SimpleTypes {
 public:
  THL7OBXText(THL7MessageSegment* Root, int32_t Component)
      : THL7MessageBase(Root), FComponent(Component) {}
  std::string GetSimpleTypeValue(bool Wordwrapped) override {
    TWordWrapScope wrap(*HL7Message(), Wordwrapped);
    return GetValue(FComponent, 0);
  }
  void SetSimpleTypeValue(const std::string& NewValue) override {
    SetValue(NewValue, FComponent, 0);
  }

 private:
  int32_t FComponent;
};

}  // namespace resultsegments_detail

namespace rsd = resultsegments_detail;

// ---- Copies that ignore a nil source --------------------------------------------------------

namespace resultsegments_detail {

template <class I>
bool AcceptSource(const TObject* segment, const IInterfacePtr& Source, const char* Interface) {
  if (!Source) return false;
  if (!Supports<I>(Source))
    HL7RaiseError<EHL7Exception>(segment, std::string("No ") + Interface + " interface");
  return true;
}

}  // namespace resultsegments_detail

#define KX_HL7_DEFINE_ASSIGN_IGNORING_NIL(Seg)                                       \
  void THL7##Seg##Segment::HL7Assign(const IInterfacePtr& Source, bool FieldByField, \
                                     THL7Version Version) {                          \
    if (rsd::AcceptSource<I##Seg>(this, Source, "I" #Seg))                           \
      THL7##Seg::HL7Assign(Source, FieldByField, Version);                           \
  }
KX_HL7_DEFINE_ASSIGN_IGNORING_NIL(MSH)
KX_HL7_DEFINE_ASSIGN_IGNORING_NIL(MSA)
KX_HL7_DEFINE_ASSIGN_IGNORING_NIL(ERR)
KX_HL7_DEFINE_ASSIGN_IGNORING_NIL(EVN)
#undef KX_HL7_DEFINE_ASSIGN_IGNORING_NIL

// ---- MSH, ERR ----------------------------------------------------------------------------------

std::string THL7MSHSegment::GetEncoding_Characters() {
  IHL7MessagePtr message = HL7Message();
  return message->Component_Sep() + message->Repetition_Sep() + message->Escape_Char() +
         message->SubComponent_Sep();
}

void THL7MSHSegment::SetEncoding_Characters(const std::string&) {
  WriteText(2, GetEncoding_Characters());
}

std::string THL7ERRSegment::ErrorCodeIdentifier(int index) {
  return GetError_Code(index)->GetCodeIdentifyingError()->GetIdentifier();
}

std::string THL7ERRSegment::ErrorCodeText(int index) {
  return GetError_Code(index)->GetCodeIdentifyingError()->GetText();
}

// ---- PID ---------------------------------------------------------------------------------------

#define KX_PID_DEFINE_INDEXED(Name, Item)              \
  Item##Ptr THL7PIDSegment::Get##Name(int32_t Index) { \
    rsd::CheckPIDIndex(Index, "Get" #Name);            \
    return THL7PID::Get##Name(Index);                  \
  }
KX_PID_INDEXED(KX_PID_DEFINE_INDEXED)
#undef KX_PID_DEFINE_INDEXED

std::string THL7PIDSegment::GetIdentity_Reliability_Code(int32_t Index) {
  rsd::CheckPIDIndex(Index, "GetIdentity_Reliability_Code");
  return THL7PID::GetIdentity_Reliability_Code(Index);
}

IHL7XTNListPtr THL7PIDSegment::GetPhone_Number_Home_List() {
  return HL7FieldList<IHL7XTNList>(
      Self(), StoredField(13),
      {[this] { return Phone_Number_Home_count(); },
       [this](int32_t i) { return GetPhone_Number_Home(i); }, nullptr, true, false});
}

IHL7XTNListPtr THL7PIDSegment::GetPhone_Number_Business_List() {
  return HL7FieldList<IHL7XTNList>(
      Self(), StoredField(14),
      {[this] { return Phone_Number_Business_count(); },
       [this](int32_t i) { return GetPhone_Number_Business(i); }, nullptr, true, false});
}

IHL7CXListPtr THL7PIDSegment::GetMothers_Identifier_List() {
  return HL7FieldList<IHL7CXList>(
      Self(), StoredField(21),
      {[this] { return Mothers_Identifier_count(); },
       [this](int32_t i) { return GetMothers_Identifier(i); }, nullptr, false, false});
}

// ---- OBR, ORC ----------------------------------------------------------------------------------

THL7OBRSegment::THL7OBRSegment(IHL7MessagePtr Message)
    : THL7OBR(std::move(Message)),
      FFillerItems(MakeChild<THL7OBR20QLD>(20)),
      FOrders(MakeChild<TOBROrders>(39)) {}

bool THL7OBRSegment::GetPKIProcessed() {
  return rsd::ReadProcessed(*this);
}
void THL7OBRSegment::SetPKIProcessed(bool Value) {
  rsd::WriteProcessed(*this, Value);
}
bool THL7ORCSegment::GetPKIProcessed() {
  return rsd::ReadProcessed(*this);
}
void THL7ORCSegment::SetPKIProcessed(bool Value) {
  rsd::WriteProcessed(*this, Value);
}

std::string THL7ORCSegment::GetDigitalSignatureStatus() {
  return ReadText(51);
}
void THL7ORCSegment::SetDigitalSignatureStatus(const std::string& Value) {
  WriteText(51, Value);
}
IHL7CWEPtr THL7ORCSegment::GetOrder_Status_Modifier() {
  return Composite<IHL7CWE>(25);
}
void THL7ORCSegment::SetOrder_Status_Modifier(const IHL7CWEPtr& Value) {
  HL7AssignValue(Value, Composite<IHL7CWE>(25));
}

// ---- The observation value classes
// ---------------------------------------------------------------

bool THL7OBXBase::IsDataType(const std::string& Code) {
  return SameText(Code, GetDataType());
}

namespace resultsegments_detail {

// A value of data-type class C with interface I on the repetitions of OBX-5.
template <class C, class I>
class THL7OBXTyped : public THL7OBXBase {
 public:
  explicit THL7OBXTyped(THL7MessageSegment* Root) : THL7OBXBase(Root), FInner(MakeChild<C>(5)) {}
  IInterfacePtr GetObservation_Value(int32_t Repetition) override { return At(Repetition); }
  void SetObservation_Value(int32_t Repetition, const IInterfacePtr& Value) override {
    std::shared_ptr<I> value = Supports<I>(Value);
    if (Value && !value) throw EInvalidCast("Interface not supported");
    HL7AssignValue(value, At(Repetition));
  }

 protected:
  std::shared_ptr<I> At(int32_t Repetition) {
    FInner->SetRepeat(Repetition);
    return RootObject()->template SubObjectRef<I>(FInner);
  }

 private:
  C* FInner;
};

// A text value: the whole repetition (component 0) or its first component.
class THL7OBXTextBase : public THL7OBXBase {
 public:
  THL7OBXTextBase(THL7MessageSegment* Root, int32_t Component)
      : THL7OBXBase(Root), FInner(MakeChild<THL7OBXText>(5, Component)) {}
  IInterfacePtr GetObservation_Value(int32_t Repetition) override { return At(Repetition); }

 protected:
  std::shared_ptr<IHL7SimpleTypes> At(int32_t Repetition) {
    FInner->SetRepeat(Repetition);
    return RootObject()->SubObjectRef<IHL7SimpleTypes>(FInner);
  }
  static IHL7SimpleTypesPtr TextOf(const IInterfacePtr& Value, const char* Failure) {
    IHL7SimpleTypesPtr text = Supports<IHL7SimpleTypes>(Value);
    if (Value && !text) throw Exception(Failure);
    return text;
  }

 private:
  THL7OBXText* FInner;
};

}  // namespace resultsegments_detail

#define KX_OBX_TYPED(Type, Intf)                                     \
  class THL7OBX##Type : public rsd::THL7OBXTyped<THL7##Type, Intf> { \
   public:                                                           \
    using rsd::THL7OBXTyped<THL7##Type, Intf>::THL7OBXTyped;         \
    std::string GetDataType() override { return #Type; }             \
  };
KX_OBX_TYPED(CK, IHL7CK)
KX_OBX_TYPED(CP, IHl7CP)
KX_OBX_TYPED(CX, IHL7CX)
KX_OBX_TYPED(ED, IHL7ED)
KX_OBX_TYPED(MO, IHL7MO)
KX_OBX_TYPED(RP, IHL7RP)
KX_OBX_TYPED(SN, IHL7SN)
KX_OBX_TYPED(XAD, IHL7XAD)
KX_OBX_TYPED(XCN, IHL7XCN)
KX_OBX_TYPED(XON, IHL7XON)
KX_OBX_TYPED(XPN, IHL7XPN)
KX_OBX_TYPED(XTN, IHL7XTN)
KX_OBX_TYPED(CD, IHL7CD)
KX_OBX_TYPED(NA, IHL7NA)
KX_OBX_TYPED(MA, IHL7MA)
KX_OBX_TYPED(EI, IHL7EI)
KX_OBX_TYPED(DR, IHL7DR)
KX_OBX_TYPED(TQ, IHL7TQ)
KX_OBX_TYPED(CE, IHL7CE)
#undef KX_OBX_TYPED

namespace resultsegments_detail {

bool CodeIn(const std::string& code, std::initializer_list<std::string_view> codes) {
  for (std::string_view c : codes)
    if (SameText(code, c)) return true;
  return false;
}

}  // namespace resultsegments_detail

// Coded values: the coded-with-exceptions kinds read as CE.
class THL7OBXCodedElement : public THL7OBXCE {
 public:
  using THL7OBXCE::THL7OBXCE;
  bool IsDataType(const std::string& Code) override {
    return rsd::CodeIn(Code, {"CE", "CF", "CWE", "CNE"});
  }
};
class THL7OBXCF : public THL7OBXCodedElement {
 public:
  using THL7OBXCodedElement::THL7OBXCodedElement;
  std::string GetDataType() override { return "CF"; }
};

class THL7OBXSimpleTypes : public rsd::THL7OBXTextBase {
 public:
  explicit THL7OBXSimpleTypes(THL7MessageSegment* Root) : THL7OBXTextBase(Root, 0) {}
  std::string GetDataType() override { return ""; }
  bool IsDataType(const std::string& Code) override {
    return rsd::CodeIn(Code, {"ST", "DT", "TM", "NM"});
  }
  void SetObservation_Value(int32_t Repetition, const IInterfacePtr& Value) override {
    IHL7SimpleTypesPtr target = At(Repetition);
    rsd::TWordWrapScope wrap(*HL7Message(), false);
    HL7AssignSimpleTypes(Supports<IHL7SimpleTypes>(Value), target);
  }
};

class THL7OBXFT : public rsd::THL7OBXTextBase {
 public:
  explicit THL7OBXFT(THL7MessageSegment* Root) : THL7OBXTextBase(Root, 0) {}
  std::string GetDataType() override { return "FT"; }
  void SetObservation_Value(int32_t Repetition, const IInterfacePtr& Value) override {
    HL7AssignSimpleTypes(TextOf(Value, "No interfaces to work with FT OBX"), At(Repetition));
  }
};

// Text: only the first repetition exists for it.
class THL7OBXTX : public rsd::THL7OBXTextBase {
 public:
  explicit THL7OBXTX(THL7MessageSegment* Root) : THL7OBXTextBase(Root, 0) {}
  std::string GetDataType() override { return "TX"; }
  IInterfacePtr GetObservation_Value(int32_t Repetition) override {
    if (Repetition > 1) throw Exception("Only Check First Value");
    return At(Repetition);
  }
  void SetObservation_Value(int32_t Repetition, const IInterfacePtr& Value) override {
    if (Repetition > 1)
      throw Exception("Text values are converted to Free Text, only set first value");
    HL7AssignSimpleTypes(TextOf(Value, "Must Support SimpleType Interface in OBX TX Type"),
                         At(Repetition));
  }
};

class THL7OBXTS : public rsd::THL7OBXTextBase {
 public:
  explicit THL7OBXTS(THL7MessageSegment* Root) : THL7OBXTextBase(Root, 1) {}
  std::string GetDataType() override { return "TS"; }
  void SetObservation_Value(int32_t Repetition, const IInterfacePtr& Value) override {
    IHL7SimpleTypesPtr text = Supports<IHL7SimpleTypes>(Value);
    At(Repetition)->SetSimpleTypeValue(text ? text->GetSimpleTypeValue(false) : std::string());
  }
};

// No type, or the null value: values read as text, and a set writes nothing
// but an empty first component.
class THL7OBXNULL : public rsd::THL7OBXTextBase {
 public:
  explicit THL7OBXNULL(THL7MessageSegment* Root) : THL7OBXTextBase(Root, 1) {}
  std::string GetDataType() override { return "SimpleTypes"; }
  bool IsDataType(const std::string& Code) override { return Code.empty() || Code == "\"\""; }
  void SetObservation_Value(int32_t Repetition, const IInterfacePtr&) override {
    At(Repetition)->SetSimpleTypeValue("");
  }
};

namespace resultsegments_detail {

using THL7OBXCECoded = THL7OBXCodedElement;

struct TOBXValueTypeRow {
  std::string_view Code;
  std::function<std::unique_ptr<THL7OBXBase>(THL7MessageSegment*)> Make;
};

const std::array<TOBXValueTypeRow, 31>& ValueTypes() {
#define KX_OBX_CLASS_CE THL7OBXCodedElement
#define KX_OBX_CLASS_CF THL7OBXCF
#define KX_OBX_CLASS_OF(Class) KX_OBX_CLASS_##Class
#define KX_OBX_VALUE_TYPE(Code, Class)                                                  \
  TOBXValueTypeRow{Code, [](THL7MessageSegment* root) -> std::unique_ptr<THL7OBXBase> { \
                     return std::make_unique<THL7OBX##Class>(root);                     \
                   }},
  static const std::array<TOBXValueTypeRow, 31> rows = {{
#include "hl7/HL7OBXValueTypes.def"
  }};
  return rows;
}

}  // namespace resultsegments_detail

// ---- OBX ---------------------------------------------------------------------------------------

THL7OBXSegment::THL7OBXSegment(IHL7MessagePtr Message) : THL7OBX(std::move(Message)) {}
THL7OBXSegment::~THL7OBXSegment() = default;

std::string THL7OBXSegment::GetValue_Type() {
  const std::string code = THL7OBX::GetValue_Type();
  return code == "TX" ? "FT" : code;
}

THL7OBXBase* THL7OBXSegment::Select() {
  const std::string code = THL7OBX::GetValue_Type();
  if (FCurrent && FCurrent->IsDataType(code)) return FCurrent;
  if (FCurrent) ClearValues();
  const auto& rows = rsd::ValueTypes();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!SameText(rows[i].Code, code)) continue;
    if (!FValues[i]) FValues[i] = rows[i].Make(this);
    FCurrent = FValues[i].get();
    return FCurrent;
  }
  throw Exception("Unknown OBX datatype: " + code);
}

void THL7OBXSegment::ClearValues() {
  if (!FCurrent) return;
  HL7Message()->SetReplaceOnWrite(true);
  const int32_t count = Observation_Value_count();
  for (int32_t k = 1; k <= count; ++k) FCurrent->ClearObservation_Value(k);
  FCurrent = nullptr;
}

// The old class must be able to clear every value before OBX-2 changes:
// text keeps only one value, so leaving it with more is refused first.
void THL7OBXSegment::SetValue_Type(const std::string& Value) {
  if (THL7OBX::GetValue_Type() == Value) return;
  if (FCurrent && FCurrent->GetDataType() == "TX" && Observation_Value_count() > 1)
    throw Exception("Text values are converted to Free Text, only set first value");
  THL7OBX::SetValue_Type(Value);
  ClearValues();
}

IInterfacePtr THL7OBXSegment::GetObservation_Value(int32_t Index) {
  return Select()->GetObservation_Value(Index + 1);
}

void THL7OBXSegment::SetObservation_Value(int32_t Index, const IInterfacePtr& Value) {
  Select()->SetObservation_Value(Index + 1, Value);
}

void THL7OBXSegment::AddObsvervation_Value(const IInterfacePtr& Value) {
  THL7OBXBase* value = Select();
  value->SetObservation_Value(Observation_Value_count() + 1, Value);
}

std::string THL7OBXSegment::ValueAsString() {
  const std::string type = GetValue_Type();
  if (!rsd::CodeIn(type, {"ST", "FT", "DT", "TS", "TX", "NM"}) || type != UpperCase(type))
    return "";
  IHL7SimpleTypesPtr text = Supports<IHL7SimpleTypes>(GetObservation_Value(0));
  return text ? text->GetSimpleTypeValue(false) : "";
}

// ---- OBX: raw value, suffix and editing metadata ----------------------------------------------

namespace resultsegments_detail {

constexpr std::string_view kEditorClasses[] = {
#define KX_OBX_EDITOR_CLASS(Name) Name,
#include "hl7/HL7OBXEditorClasses.def"
#undef KX_OBX_EDITOR_CLASS
};

}  // namespace resultsegments_detail

std::string KnownOBXEditorClass(const std::string& Name) {
  for (std::string_view known : rsd::kEditorClasses)
    if (SameText(Name, known)) return std::string(known);
  return "";
}

std::string THL7OBXSegment::GetRawValue() {
  const std::string type = GetValue_Type();
  if (type != "FT" && type != "ST") return "";
  IInterfacePtr value = GetObservation_Value(0);
  rsd::TRawScope raw(*HL7Message(), true);
  IHL7SimpleTypesPtr text = Supports<IHL7SimpleTypes>(value);
  return text ? text->GetSimpleTypeValue(false) : "";
}

std::string THL7OBXSegment::GetObservationIDSuffix() {
  return ReadValue(3, 1, 1, 2);
}

void THL7OBXSegment::SetObservationIDSuffix(const std::string& Value) {
  SetField(3);
  SetRepeat(0);
  SetValue(Value, 1, 2);
}

// What a sender put in OBX-20 is never handed on as a class to create: a
// name outside the known editors reads as no editor at all.
std::string THL7OBXSegment::getEdit_ClassName() {
  return KnownOBXEditorClass(ReadText(kEditClassNameField));
}

// A segment copied without force moves its text: OBX-20 then reads through
// the getter's filter like any received one. Every other copy writes the
// source's editor class through the setter, so it is checked first.
void THL7OBXSegment::HL7Assign(const IInterfacePtr& Source, bool FieldByField,
                               THL7Version Version) {
  if (const IOBXEditorPtr editor = Supports<IOBXEditor>(Source);
      editor && (FieldByField || !Supports<IHL7Segment>(Source))) {
    const std::string name = editor->getEdit_ClassName();
    if (!name.empty() && KnownOBXEditorClass(name).empty())
      HL7RaiseError<EHL7Exception>(this, "Unknown OBX editor class: " + name);
  }
  THL7OBX::HL7Assign(Source, FieldByField, Version);
}

void THL7OBXSegment::setEdit_ClassName(const std::string& Value) {
  const std::string known = KnownOBXEditorClass(Value);
  if (!Value.empty() && known.empty())
    HL7RaiseError<EHL7Exception>(this, "Unknown OBX editor class: " + Value);
  WriteText(kEditClassNameField, known);
}

#define KX_OBX_DEFINE_EDIT_TEXT_LIST(Name, Field)                                                 \
  IHL7StringListPtr THL7OBXSegment::GetEdit_##Name##_List() {                                     \
    return HL7FieldList<IHL7StringList>(                                                          \
        Self(), StoredField(Field),                                                               \
        {[this] { return CountOf(Field); },                                                       \
         [this](int32_t Index) { return ReadTextAt(Field, Index); },                              \
         [this](int32_t Index, const std::string& Value) { WriteTextAt(Field, Index, Value); }}); \
  }
#define KX_OBX_DEFINE_EDIT_CE_LIST(Name, Field)                                          \
  IHL7CEPtr THL7OBXSegment::getEdit_##Name(int32_t Index) {                              \
    return CompositeAt<IHL7CE>(Field, Index);                                            \
  }                                                                                      \
  void THL7OBXSegment::setEdit_##Name(int32_t Index, const IHL7CEPtr& Value) {           \
    HL7AssignValue(Value, CompositeAt<IHL7CE>(Field, Index));                            \
  }                                                                                      \
  IHL7CEListPtr THL7OBXSegment::GetEdit_##Name##_List() {                                \
    return HL7FieldList<IHL7CEList>(                                                     \
        Self(), StoredField(Field),                                                      \
        {[this] { return CountOf(Field); },                                              \
         [this](int32_t Index) { return CompositeAt<IHL7CE>(Field, Index); }, nullptr}); \
  }
KX_OBX_EDIT_TEXT_LISTS(KX_OBX_DEFINE_EDIT_TEXT_LIST)
KX_OBX_EDIT_CE_LISTS(KX_OBX_DEFINE_EDIT_CE_LIST)
#undef KX_OBX_DEFINE_EDIT_TEXT_LIST
#undef KX_OBX_DEFINE_EDIT_CE_LIST

// ---- Registration ------------------------------------------------------------------------------

void RegisterResultSegments() {
  RegisterHL7SegmentClass<THL7MSHSegment>("MSH");
  RegisterHL7SegmentClass<THL7ERRSegment>("ERR");
  RegisterHL7SegmentClass<THL7MSASegment>("MSA");
  RegisterHL7SegmentClass<THL7EVNSegment>("EVN");
  RegisterHL7SegmentClass<THL7PIDSegment>("PID");
  RegisterHL7SegmentClass<THL7OBRSegment>("OBR");
  RegisterHL7SegmentClass<THL7ORCSegment>("ORC");
  RegisterHL7SegmentClass<THL7OBXSegment>("OBX");
}

}  // namespace kx
