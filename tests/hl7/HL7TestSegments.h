// Stand-ins for the typed segment classes and their list views, expanded from
// the segment field tables: each reads and writes its fields in a real
// string-level message. Apart from the value stand-ins, for the sources that
// copy or check whole segments (they are heavy to compile).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "HL7TestValues.h"

namespace kx::test {

// An observation value of any type, as the text of its repetition.
class TTestObservationValue : public TTestValueBase, public IHL7SimpleTypes {
 public:
  using TTestValueBase::TTestValueBase;
  std::string GetSimpleTypeValue(bool) override { return ReadText(1, 0, "Value"); }
  void SetSimpleTypeValue(const std::string& NewValue) override {
    WriteText(1, 0, "Value", NewValue);
  }
};

// A segment of a real message, read and written at its fields.
class TTestSegmentBase : public TkxInterfacedObject, public IHL7Segment {
 public:
  TTestSegmentBase(THL7_MessagePtr Message, int32_t Index, std::string_view Name)
      : FMessage(std::move(Message)),
        FIndex(Index),
        FHeader(Name == "MSH" || Name == "FHS" || Name == "BHS") {}

  int32_t GetSegmentIndex() override { return FIndex; }
  std::string GetSegmentString() override { return FMessage->GetHL7SegmentString(FIndex); }
  IHL7MessagePtr HL7Message() override { return FMessage; }
  std::string ReadValue(int32_t AFieldNo, int32_t ARepeatNo, int32_t AComponent,
                        int32_t ASubComponent) override {
    Seek(AFieldNo, ARepeatNo, AComponent, ASubComponent);
    return FMessage->GetValue();
  }
  void SetSegmentString(const std::string& Value) override {
    FMessage->SetHL7SegmentString(FIndex, Value);
  }

  int32_t Stored(int32_t Field) const { return FHeader ? Field - 1 : Field; }
  void Seek(int32_t Field, int32_t Rep, int32_t Component, int32_t SubComponent) {
    FMessage->SetSegmentIndex(FIndex);
    FMessage->SetHL7Field(Field);
    FMessage->SetHL7RepeatNo(Rep);
    FMessage->SetHL7Component(Component);
    FMessage->SetHL7SubComponent(SubComponent);
  }
  int32_t Count(int32_t Field) {
    Seek(Stored(Field), 0, 0, 0);
    return FMessage->RepeatCount();
  }
  void DeleteRep(int32_t Field, int32_t Index) {
    FMessage->DeleteRepeat(FIndex, Stored(Field), Index + 1);
  }
  void SwapReps(int32_t Field, int32_t Index1, int32_t Index2) {
    FMessage->SwapRepeat(FIndex, Stored(Field), Index1 + 1, Index2 + 1);
  }

  // Repetition Index of a field (0 for a single field's only one).
  template <class K>
  typename THL7Kind<K>::Out FieldGet(int32_t Field, int32_t Index, const char* Name) {
    if constexpr (std::is_same_v<K, HL7Kind_Text>) {
      // MSH-1 is no stored field: the stand-in keeps it beside the message.
      if (Stored(Field) < 1) return FSide[Name];
      Seek(Stored(Field), Index + 1, 1, 0);
      return FMessage->GetValue();
    } else if constexpr (std::is_same_v<K, HL7Kind_Bool>) {
      return FSide[Name] == "1";
    } else {
      auto& [anchor, value] = FFields[Name];
      if (!anchor) {
        anchor = std::make_shared<TTestAnchor>(TTestAnchor{FMessage, FIndex, Stored(Field), 1});
        if constexpr (std::is_same_v<K, IInterface>)
          value = TkxInterfacedObject::Create<TTestObservationValue>(anchor, 0);
        else
          value = std::dynamic_pointer_cast<IInterface>(NewTestValue<K>(anchor, 0));
      }
      anchor->Rep = Index + 1;
      return std::dynamic_pointer_cast<K>(value);
    }
  }
  template <class K>
  void FieldPut(int32_t Field, int32_t Index, const char* Name, typename THL7Kind<K>::In Value) {
    if constexpr (std::is_same_v<K, HL7Kind_Text>) {
      if (Stored(Field) < 1) {
        FSide[Name] = Value;
        return;
      }
      Seek(Stored(Field), Index + 1, 1, 0);
      FMessage->SetValue(Value);
    } else if constexpr (std::is_same_v<K, HL7Kind_Bool>) {
      FSide[Name] = Value ? "1" : "";
    } else if constexpr (std::is_same_v<K, IInterface>) {
      auto own = std::dynamic_pointer_cast<IHL7SimpleTypes>(FieldGet<K>(Field, Index, Name));
      HL7AssignSimpleTypes(Supports<IHL7SimpleTypes>(Value), own);
    } else {
      auto own = FieldGet<K>(Field, Index, Name);
      if constexpr (requires { HL7AssignValue(Value, own); }) HL7AssignValue(Value, own);
    }
  }

 protected:
  THL7_MessagePtr FMessage;
  int32_t FIndex;
  bool FHeader;
  std::map<std::string, std::string> FSide;
  std::map<std::string, std::pair<TTestAnchorPtr, IInterfacePtr>> FFields;
};

// The list view of one repeating field of a stand-in segment.
template <class ListIntf, class Item>
class TTestList : public TkxInterfacedObject, public ListIntf {
 public:
  TTestList(TTestSegmentBase* Segment, int32_t Field, const char* Name)
      : FSegment(Segment), FField(Field), FName(Name) {}
  using ListIntf::Delete;
  int32_t GetCount() override { return FSegment->Count(FField); }
  typename THL7Kind<Item>::Out GetItem(int32_t Index) override {
    return FSegment->FieldGet<Item>(FField, Index, FName);
  }
  void Delete(int32_t Index) override { FSegment->DeleteRep(FField, Index); }
  void Swap(int32_t Index1, int32_t Index2) override { FSegment->SwapReps(FField, Index1, Index2); }

 protected:
  int32_t Append(typename THL7Kind<Item>::In Value) {
    const int32_t index = GetCount();
    FSegment->FieldPut<Item>(FField, index, FName, Value);
    return index;
  }
  [[noreturn]] static void NotSupported() { throw EListError("Not Supported"); }

  TTestSegmentBase* FSegment;
  int32_t FField;
  const char* FName;
};

#define KX_TEST_LIST_CTOR(Intf, Item) using TTestList<Intf, Item>::TTestList;
#define KX_TEST_ADD(Intf, Item)                  \
  int32_t Add(const Intf##Ptr& Value) override { \
    return this->Append(Value);                  \
  }
#define KX_TEST_INVALID                  \
  void Delete_Invalid_Items() override { \
    NotSupported();                      \
  }
#define KX_TEST_SPECIFIC(Item, Kind)                      \
  Item##Ptr GetSpecificItem(Kind) override {              \
    NotSupported();                                       \
  }                                                       \
  void SetSpecificItem(Kind, const Item##Ptr&) override { \
    NotSupported();                                       \
  }

class TTestCEList : public TTestList<IHL7CEList, IHL7CE> {
 public:
  KX_TEST_LIST_CTOR(IHL7CEList, IHL7CE)
  KX_TEST_ADD(IHL7CE, IHL7CE)
  void Clear() override {
    for (int32_t i = GetCount() - 1; i >= 0; --i) Delete(i);
  }
};
class TTestCWEList : public TTestList<IHL7CWEList, IHL7CWE> {
 public:
  KX_TEST_LIST_CTOR(IHL7CWEList, IHL7CWE)
  KX_TEST_ADD(IHL7CWE, IHL7CWE)
};
class TTestXADList : public TTestList<IHL7XADList, IHL7XAD> {
 public:
  KX_TEST_LIST_CTOR(IHL7XADList, IHL7XAD)
  KX_TEST_SPECIFIC(IHL7XAD, TXADType)
  KX_TEST_INVALID
};
class TTestXCNList : public TTestList<IHL7XCNList, IHL7XCN> {
 public:
  KX_TEST_LIST_CTOR(IHL7XCNList, IHL7XCN)
  KX_TEST_INVALID
};
class TTestXPNList : public TTestList<IHL7XPNList, IHL7XPN> {
 public:
  KX_TEST_LIST_CTOR(IHL7XPNList, IHL7XPN)
  KX_TEST_SPECIFIC(IHL7XPN, TXPNType)
  KX_TEST_INVALID
};
class TTestHDList : public TTestList<IHL7HDList, IHL7HD> {
 public:
  KX_TEST_LIST_CTOR(IHL7HDList, IHL7HD)
  KX_TEST_ADD(IHL7HD, IHL7HD)
  KX_TEST_INVALID
};
class TTestCXList : public TTestList<IHL7CXList, IHL7CX> {
 public:
  KX_TEST_LIST_CTOR(IHL7CXList, IHL7CX)
  KX_TEST_ADD(IHL7CX, IHL7CX)
  KX_TEST_SPECIFIC(IHL7CX, TCXType)
  KX_TEST_INVALID
  IHL7CXPtr FindCompatibleItem(TCXType) override { NotSupported(); }
  bool FindCompatibleItem(TCXType, IHL7CXPtr&) override { NotSupported(); }
  void DeleteSpecificItem(TCXType) override { NotSupported(); }
  bool GetProviderID(std::string&, TCXType&) override { NotSupported(); }
  bool ItemExists(TCXType) override { NotSupported(); }
};
class TTestXTNList : public TTestList<IHL7XTNList, IHL7XTN> {
 public:
  KX_TEST_LIST_CTOR(IHL7XTNList, IHL7XTN)
  KX_TEST_SPECIFIC(IHL7XTN, TXTNType)
  KX_TEST_INVALID
  using TTestList<IHL7XTNList, IHL7XTN>::Delete;
  void Delete(TXTNType) override { NotSupported(); }
  void SetItem(int32_t Index, const IHL7XTNPtr& Value) override {
    FSegment->FieldPut<IHL7XTN>(FField, Index, FName, Value);
  }
  bool ItemExists(TXTNType) override { NotSupported(); }
};
class TTestStringList : public TTestList<IHL7StringList, HL7Kind_Text> {
 public:
  KX_TEST_LIST_CTOR(IHL7StringList, HL7Kind_Text)
  void SetItem(int32_t Index, const std::string& NewValue) override {
    FSegment->FieldPut<HL7Kind_Text>(FField, Index, FName, NewValue);
  }
};

template <class List>
struct TTestListClass;
#define KX_TEST_LIST_CLASS(Item, ListIntf) \
  template <>                              \
  struct TTestListClass<ListIntf> {        \
    using Class = TTest##Item##List;       \
  };
KX_HL7_LISTS(KX_TEST_LIST_CLASS)
#undef KX_TEST_LIST_CLASS

#define KX_TEST_KIND(Kind) HL7Kind_##Kind
#define KX_TEST_F(Field, Name, Kind, Acc, Copy)                                                   \
  KX_HL7_IS_SINGLE_##Acc(KX_HL7_OUT(Kind) Get##Name() override {                                  \
    return FieldGet<KX_TEST_KIND(Kind)>(Field, 0, #Name);                                         \
  }) KX_HL7_IS_SINGLE_##Acc(KX_HL7_HAS_SET_##Acc(void Set##Name(KX_HL7_IN(Kind) Value) override { \
    FieldPut<KX_TEST_KIND(Kind)>(Field, 0, #Name, Value);                                         \
  })) KX_HL7_HAS_G_##Acc(KX_HL7_OUT(Kind) Get##Name(int32_t Index) override {                     \
    return FieldGet<KX_TEST_KIND(Kind)>(Field, Index, #Name);                                     \
  }) KX_HL7_HAS_S_##Acc(void Set##Name(int32_t Index, KX_HL7_IN(Kind) Value) override {           \
    FieldPut<KX_TEST_KIND(Kind)>(Field, Index, #Name, Value);                                     \
  }) KX_HL7_HAS_C_##Acc(int32_t Name##_count() override {                                         \
    return Count(Field);                                                                          \
  }) KX_HL7_HAS_L_##Acc(KX_HL7_LIST_TYPE(Kind) Get##Name##_List() override {                      \
    using TList = typename TTestListClass<THL7ListOf<KX_TEST_KIND(Kind)>::Type>::Class;           \
    return TkxInterfacedObject::Create<TList>(this, Field, #Name);                                \
  }) KX_HL7_HAS_A_##Acc(void Add##Name(KX_HL7_IN(Kind) Value) override {                          \
    FieldPut<KX_TEST_KIND(Kind)>(Field, Count(Field), #Name, Value);                              \
  }) KX_HL7_HAS_D_##Acc(void Delete##Name(int32_t Index) override { DeleteRep(Field, Index); })
#define KX_TEST_SEG_O(Result, Name, Parameters) \
  Result Name Parameters override {             \
    return Result{};                            \
  }

// TTestSeg<SEG>: the stand-in of every segment interface.
#define KX_TEST_SEGMENT_CLASS(Seg, Intf)                       \
  class TTestSeg##Seg : public TTestSegmentBase, public Intf { \
   public:                                                     \
    TTestSeg##Seg(THL7_MessagePtr Message, int32_t Index)      \
        : TTestSegmentBase(std::move(Message), Index, #Seg) {} \
    KX_HL7_FIELDS_##Seg(KX_TEST_F, KX_TEST_SEG_O)              \
  };
KX_HL7_SEGMENTS(KX_TEST_SEGMENT_CLASS)
#undef KX_TEST_SEGMENT_CLASS

// An observation with editing metadata: the OBX stand-in with the suffix
// and editor values kept beside the message.
class TTestEditedOBX : public TTestSegOBX, public IOBXEditor, public IOBXSuffix {
 public:
  using TTestSegOBX::TTestSegOBX;
  std::string ClassName, Decimals, Version, Suffix;

  std::string GetObservationIDSuffix() override { return Suffix; }
  void SetObservationIDSuffix(const std::string& Value) override { Suffix = Value; }
  std::string getEdit_ClassName() override { return ClassName; }
  void setEdit_ClassName(const std::string& Value) override { ClassName = Value; }
  std::string getEdit_DecimalPlaces() override { return Decimals; }
  void setEdit_DecimalPlaces(const std::string& Value) override { Decimals = Value; }
  std::string getEdit_Version() override { return Version; }
  void setEdit_Version(const std::string& Value) override { Version = Value; }
  // The rest of the metadata stays empty here: no list of it exists.
  std::string getEdit_ValueType(int32_t) override { return {}; }
  IHL7CEPtr getEdit_ValueChoices(int32_t) override { return nullptr; }
  IHL7CEPtr getEdit_UnitChoices(int32_t) override { return nullptr; }
  std::string getEdit_Snomed_Options(int32_t) override { return {}; }
  std::string getEdit_MinDatemask() override { return {}; }
  std::string getEdit_MaxDatemask() override { return {}; }
  std::string getEdit_ArchetypeChoices(int32_t) override { return {}; }
  std::string getEdit_OriginalValue() override { return {}; }
  std::string getEdit_Options(int32_t) override { return {}; }
  std::string getEdit_LastEditor() override { return {}; }
  void setEdit_ValueType(int32_t, const std::string&) override {}
  void setEdit_ValueChoices(int32_t, const IHL7CEPtr&) override {}
  void setEdit_UnitChoices(int32_t, const IHL7CEPtr&) override {}
  void setEdit_Snomed_Options(int32_t, const std::string&) override {}
  void setEdit_MinDatemask(const std::string&) override {}
  void setEdit_MaxDatemask(const std::string&) override {}
  void setEdit_ArchetypeChoices(int32_t, const std::string&) override {}
  void setEdit_OriginalValue(const std::string&) override {}
  void setEdit_Options(int32_t, const std::string&) override {}
  void setEdit_LastEditor(const std::string&) override {}
  int32_t Edit_ValueType_count() override { return 0; }
  int32_t Edit_ValueChoices_count() override { return 0; }
  int32_t Edit_UnitChoices_count() override { return 0; }
  int32_t Edit_Snomed_Options_count() override { return 0; }
  int32_t Edit_ArchetypeChoices_count() override { return 0; }
  int32_t Edit_Options_count() override { return 0; }
  IHL7StringListPtr GetEdit_ValueType_List() override { return nullptr; }
  IHL7CEListPtr GetEdit_ValueChoices_List() override { return nullptr; }
  IHL7CEListPtr GetEdit_UnitChoices_List() override { return nullptr; }
  IHL7StringListPtr GetEdit_Snomed_Options_List() override { return nullptr; }
  IHL7StringListPtr GetEdit_ArchetypeChoices_List() override { return nullptr; }
  std::string GetEdit_HasDateField() override { return {}; }
  IHL7StringListPtr GetEdit_Options_List() override { return nullptr; }
  void SetEdit_HasDateField(const std::string&) override {}
};

}  // namespace kx::test
