// The segments of result messages where a rule goes beyond the field table:
// the header's delimiters, the error segment read by the exception factory,
// the patient identification's index checks and list limits, the order and
// observation request's own fields (the processed mark, filler items, order
// details), and the observation's typed values chosen by OBX-2.
//
// Each derives from the generated class of its segment and overrides only
// what has a rule; RegisterResultSegments makes them the classes of their
// segments. Used by the thread that owns the message, as every segment.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/errors/Exceptions.h"
#include "hl7/HL7OBR20QLD.h"
#include "hl7/HL7OBROrders.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7ServiceIntf.h"

namespace kx {

void RegisterResultSegments();

// The copy of the header, acknowledgement, error and event segments ignores a nil source and
// refuses another segment with "No I<SEG> interface" before anything changes.
#define KX_HL7_ASSIGN_IGNORING_NIL \
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override

// MSH-2 reads the message's own encoding characters; writing it writes them
// again (the message keeps its delimiters).
class THL7MSHSegment : public THL7MSH {
 public:
  using THL7MSH::THL7MSH;
  KX_HL7_ASSIGN_IGNORING_NIL;
  std::string GetEncoding_Characters() override;
  void SetEncoding_Characters(const std::string& Value) override;
};

// ERR-1's codes, as the exception factory reads an error reply.
class THL7ERRSegment : public THL7ERR, public IHL7ErrorCodes {
 public:
  using THL7ERR::THL7ERR;
  KX_HL7_ASSIGN_IGNORING_NIL;
  int ErrorCodeCount() override { return Error_Code_count(); }
  std::string ErrorCodeIdentifier(int index) override;
  std::string ErrorCodeText(int index) override;
};

class THL7MSASegment : public THL7MSA {
 public:
  using THL7MSA::THL7MSA;
  KX_HL7_ASSIGN_IGNORING_NIL;
};

class THL7EVNSegment : public THL7EVN {
 public:
  using THL7EVN::THL7EVN;
  KX_HL7_ASSIGN_IGNORING_NIL;
};

// The indexed getters refuse a negative index, naming the getter; the home
// and business telephones cannot be exchanged, the mother's identifiers
// neither deleted nor exchanged through their lists.
class THL7PIDSegment : public THL7PID {
 public:
  using THL7PID::THL7PID;
#define KX_PID_INDEXED(X)                                                                     \
  X(Internal_ID, IHL7CX)                                                                      \
  X(Alternate_ID, IHL7CX)                                                                     \
  X(Patient_Name, IHL7XPN)                                                                    \
  X(Patient_Alias, IHL7XPN)                                                                   \
  X(Race, IHL7CE) X(Patient_Address, IHL7XAD) X(Phone_Number_Home, IHL7XTN)                   \
      X(Phone_Number_Business, IHL7XTN) X(Mothers_Identifier, IHL7CX) X(Ethnic_Group, IHL7CE) \
          X(Citizenship, IHL7CE)
#define KX_PID_DECLARE_INDEXED(Name, Item) Item##Ptr Get##Name(int32_t Index) override;
  KX_PID_INDEXED(KX_PID_DECLARE_INDEXED)
#undef KX_PID_DECLARE_INDEXED
  std::string GetIdentity_Reliability_Code(int32_t Index) override;
  IHL7XTNListPtr GetPhone_Number_Home_List() override;
  IHL7XTNListPtr GetPhone_Number_Business_List() override;
  IHL7CXListPtr GetMothers_Identifier_List() override;
};

// OBR-50 holds the processed mark ("-1" or "0"); OBR-20 is read and written
// as filler items; OBR-39 and OBR-12 through the order details.
class THL7OBRSegment : public THL7OBR {
 public:
  explicit THL7OBRSegment(IHL7MessagePtr Message);
  bool GetPKIProcessed() override;
  void SetPKIProcessed(bool Value) override;
  std::string GetFiller_Field_1() override { return FFillerItems->GetText(); }
  void SetFiller_Field_1(const std::string& Value) override { FFillerItems->SetText(Value); }
  IOBR20QLDPtr GetFiller_Field_1_QLD() { return SubObjectRef<IOBR20QLD>(FFillerItems); }
  IOBROrdersPtr GetOrders() override { return SubObjectRef<IOBROrders>(FOrders); }

 private:
  THL7OBR20QLD* FFillerItems;
  TOBROrders* FOrders;
};

// ORC-50 holds the processed mark as OBR-50 does, ORC-51 the signature
// status; the order status modifier is ORC-25.
class THL7ORCSegment : public THL7ORC {
 public:
  using THL7ORC::THL7ORC;
  bool GetPKIProcessed() override;
  void SetPKIProcessed(bool Value) override;
  std::string GetDigitalSignatureStatus() override;
  void SetDigitalSignatureStatus(const std::string& Value) override;
  IHL7CWEPtr GetOrder_Status_Modifier() override;
  void SetOrder_Status_Modifier(const IHL7CWEPtr& Value) override;
};

// One typed view of OBX-5 for the value types of one row of
// hl7/HL7OBXValueTypes.def. Repetitions count from 1 here.
class THL7OBXBase : public THL7MessageBase {
 public:
  explicit THL7OBXBase(THL7MessageSegment* Root) : THL7MessageBase(Root) { SetField(5); }
  virtual std::string GetDataType() = 0;
  virtual bool IsDataType(const std::string& Code);
  virtual IInterfacePtr GetObservation_Value(int32_t Repetition) = 0;
  virtual void SetObservation_Value(int32_t Repetition, const IInterfacePtr& Value) = 0;
  void ClearObservation_Value(int32_t Repetition) { SetObservation_Value(Repetition, nullptr); }
};

// The editor class named in OBX-20 when it is one of the known editors
// (hl7/HL7OBXEditorClasses.def), in the table's spelling; empty otherwise.
std::string KnownOBXEditorClass(const std::string& Name);

// The observation: OBX-2 chooses the value class of OBX-5 (a stored "TX"
// reads as "FT"); a code outside the table makes every value access raise
// "Unknown OBX datatype: <code>". Changing OBX-2 after values were read
// clears them through the old class; a change that class cannot clear (text
// with more than one repetition) is refused before OBX-2 is written.
//
// Fields 20 to 33 hold the observation's editing metadata (IOBXEditor); the
// suffix is OBX-3.1.2 (IOBXSuffix). OBX-20 names the editor class: it reads
// back only when it names a known editor, and only known editors (or the
// empty text) are written.
class THL7OBXSegment : public THL7OBX, public IOBXEditor, public IOBXSuffix, public IOBXRawValue {
 public:
  explicit THL7OBXSegment(IHL7MessagePtr Message);
  ~THL7OBXSegment() override;
  std::string GetValue_Type() override;
  void SetValue_Type(const std::string& Value) override;
  IInterfacePtr GetObservation_Value(int32_t Index) override;
  void SetObservation_Value(int32_t Index, const IInterfacePtr& Value) override;
  void AddObsvervation_Value(const IInterfacePtr& Value) override;
  std::string ValueAsString() override;
  // A copy that would write an unknown editor class into OBX-20 is refused
  // before any field is written.
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;

  // IOBXRawValue: the first value of an "FT" or "ST" observation as stored.
  std::string GetRawValue() override;

  // IOBXSuffix
  std::string GetObservationIDSuffix() override;
  void SetObservationIDSuffix(const std::string& Value) override;

  // IOBXEditor. A received OBX-20 that names no known editor reads as empty
  // (the observation then has no editor); setting such a name raises
  // EHL7Exception "Unknown OBX editor class: <name>" and writes nothing.
  std::string getEdit_ClassName() override;
  void setEdit_ClassName(const std::string& Value) override;
  std::string GetEdit_HasDateField() override { return ReadText(kHasDateField); }
  void SetEdit_HasDateField(const std::string& Value) override { WriteText(kHasDateField, Value); }

  // clang-format off
// The editing fields by kind: (name, OBX field).
#define KX_OBX_EDIT_TEXTS(X) \
  X(DecimalPlaces, 25) X(MinDatemask, 26) X(MaxDatemask, 27) X(OriginalValue, 29) X(Version, 31) \
  X(LastEditor, 32)
#define KX_OBX_EDIT_TEXT_LISTS(X) \
  X(ValueType, 21) X(Snomed_Options, 24) X(ArchetypeChoices, 28) X(Options, 30)
#define KX_OBX_EDIT_CE_LISTS(X) X(ValueChoices, 22) X(UnitChoices, 23)
#define KX_OBX_DECLARE_EDIT_TEXT(Name, Field)                                              \
  std::string getEdit_##Name() override { return ReadText(Field); }                        \
  void setEdit_##Name(const std::string& Value) override { WriteText(Field, Value); }
#define KX_OBX_DECLARE_EDIT_TEXT_LIST(Name, Field)                                         \
  std::string getEdit_##Name(int32_t Index) override { return ReadTextAt(Field, Index); }  \
  void setEdit_##Name(int32_t Index, const std::string& Value) override {                  \
    WriteTextAt(Field, Index, Value);                                                      \
  }                                                                                        \
  int32_t Edit_##Name##_count() override { return CountOf(Field); }                        \
  IHL7StringListPtr GetEdit_##Name##_List() override;
#define KX_OBX_DECLARE_EDIT_CE_LIST(Name, Field)                                           \
  IHL7CEPtr getEdit_##Name(int32_t Index) override;                                        \
  void setEdit_##Name(int32_t Index, const IHL7CEPtr& Value) override;                     \
  int32_t Edit_##Name##_count() override { return CountOf(Field); }                        \
  IHL7CEListPtr GetEdit_##Name##_List() override;
  KX_OBX_EDIT_TEXTS(KX_OBX_DECLARE_EDIT_TEXT)
  KX_OBX_EDIT_TEXT_LISTS(KX_OBX_DECLARE_EDIT_TEXT_LIST)
  KX_OBX_EDIT_CE_LISTS(KX_OBX_DECLARE_EDIT_CE_LIST)
#undef KX_OBX_DECLARE_EDIT_TEXT
#undef KX_OBX_DECLARE_EDIT_TEXT_LIST
#undef KX_OBX_DECLARE_EDIT_CE_LIST
  // clang-format on

 protected:
  void SegmentIndexChanged() override {
    FCurrent = nullptr;
  }

 private:
  THL7OBXBase* Select();
  void ClearValues();

  static constexpr int32_t kEditClassNameField = 20;
  static constexpr int32_t kHasDateField = 33;
  static constexpr size_t kValueTypeCount = 31;
  std::array<std::unique_ptr<THL7OBXBase>, kValueTypeCount> FValues;
  THL7OBXBase* FCurrent = nullptr;
};

}  // namespace kx
