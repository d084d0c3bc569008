// Stand-ins for the typed HL7 classes, expanded from the same component and
// field tables as the interfaces: a value either keeps its components in a
// map of its own (a detached value) or reads and writes them in a real
// string-level message at the places the tables give (a field of a segment,
// nested components as sub-components). They let the copy routines run on
// real message text until the typed classes exist.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7Decoder.h"

namespace kx::test {

// Where a message-backed value lies: a segment's stored field, at a
// repetition that a repeating field's accessors move.
struct TTestAnchor {
  THL7_MessagePtr Message;
  int32_t Segment = 0;
  int32_t Field = 0;
  int32_t Rep = 1;
};
using TTestAnchorPtr = std::shared_ptr<TTestAnchor>;

class TTestValueBase : public TkxInterfacedObject {
 public:
  // A detached value without an anchor; else a value at component Nest of the
  // anchor's field (0: the whole field).
  explicit TTestValueBase(TTestAnchorPtr Anchor = nullptr, int32_t Nest = 0)
      : FAnchor(std::move(Anchor)), FNest(Nest) {}

 protected:
  bool InMessage(int32_t Pos, int32_t Sub) const {
    return FAnchor && Pos > 0 && !(FNest > 0 && Sub > 0);
  }
  void Seek(int32_t Pos, int32_t Sub) const {
    const auto& m = FAnchor->Message;
    m->SetSegmentIndex(FAnchor->Segment);
    m->SetHL7Field(FAnchor->Field);
    m->SetHL7RepeatNo(FAnchor->Rep);
    m->SetHL7Component(FNest > 0 ? FNest : Pos);
    m->SetHL7SubComponent(FNest > 0 ? Pos : Sub);
  }
  std::string ReadText(int32_t Pos, int32_t Sub, const char* Name) {
    if (!InMessage(Pos, Sub)) return FSide[Name];
    Seek(Pos, Sub);
    return FAnchor->Message->GetValue();
  }
  void WriteText(int32_t Pos, int32_t Sub, const char* Name, const std::string& Value) {
    if (!InMessage(Pos, Sub)) {
      FSide[Name] = Value;
      return;
    }
    Seek(Pos, Sub);
    FAnchor->Message->SetValue(Value);
  }

  template <class K>
  typename THL7Kind<K>::Out Get(int32_t Pos, int32_t Sub, const char* Name);
  template <class K>
  void Put(int32_t Pos, int32_t Sub, const char* Name, typename THL7Kind<K>::In Value);

  TTestAnchorPtr FAnchor;
  int32_t FNest = 0;
  std::map<std::string, std::string> FSide;
  std::map<std::string, IInterfacePtr> FChildren;
};

// A new value of interface I (nil where the tables have no stand-in for it).
template <class I>
std::shared_ptr<I> NewTestValue(TTestAnchorPtr Anchor = nullptr, int32_t Nest = 0);

template <class K>
typename THL7Kind<K>::Out TTestValueBase::Get(int32_t Pos, int32_t Sub, const char* Name) {
  if constexpr (std::is_same_v<K, HL7Kind_Text>) {
    return ReadText(Pos, Sub, Name);
  } else if constexpr (std::is_same_v<K, HL7Kind_Bool>) {
    return ReadText(0, 0, Name) == "1";
  } else if constexpr (std::is_same_v<K, HL7Kind_Int>) {
    const std::string text = ReadText(0, 0, Name);
    return text.empty() ? 0 : std::stoi(text);
  } else if constexpr (std::is_enum_v<K>) {
    const std::string text = ReadText(0, 0, Name);
    return static_cast<K>(text.empty() ? 0 : std::stoi(text));
  } else {
    auto& child = FChildren[Name];
    if (!child) {
      // A composite component lies at its own component of a whole-field
      // value; deeper than that the stand-in keeps it detached.
      child = std::dynamic_pointer_cast<IInterface>(
          FNest == 0 && Pos > 0 ? NewTestValue<K>(FAnchor, Pos) : NewTestValue<K>());
    }
    return std::dynamic_pointer_cast<K>(child);
  }
}

template <class K>
void TTestValueBase::Put(int32_t Pos, int32_t Sub, const char* Name,
                         typename THL7Kind<K>::In Value) {
  if constexpr (std::is_same_v<K, HL7Kind_Text>) {
    WriteText(Pos, Sub, Name, Value);
  } else if constexpr (std::is_same_v<K, HL7Kind_Bool>) {
    WriteText(0, 0, Name, Value ? "1" : "");
  } else if constexpr (std::is_same_v<K, HL7Kind_Int> || std::is_enum_v<K>) {
    WriteText(0, 0, Name, std::to_string(static_cast<int>(Value)));
  } else {
    // A composite setter copies the given value into the holder's own.
    auto own = Get<K>(Pos, Sub, Name);
    if constexpr (requires { HL7AssignValue(Value, own); }) HL7AssignValue(Value, own);
  }
}

#define KX_TEST_C(Pos, Sub, Name, Kind, Access, Copy, Owner)                         \
  KX_HL7_IF_GET_##Access(KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() override {  \
    return Get<HL7Kind_##Kind>(Pos, Sub, #Name);                                     \
  }) KX_HL7_IF_SET_##Access(void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind) Value) \
                                override { Put<HL7Kind_##Kind>(Pos, Sub, #Name, Value); })
#define KX_TEST_O(Result, Name, Parameters, Owner)

// TTest<Type>: the stand-in of every data type; a type with operations of its
// own stays abstract and has none.
#define KX_TEST_VALUE_CLASS(Type, Intf, Parent, Rule, Id)  \
  class TTest##Type : public TTestValueBase, public Intf { \
   public:                                                 \
    using TTestValueBase::TTestValueBase;                  \
    KX_HL7_ROWS_##Type(KX_TEST_C, KX_TEST_O, Own)          \
  };
KX_HL7_DATATYPES(KX_TEST_VALUE_CLASS)
#undef KX_TEST_VALUE_CLASS

// The stand-in of each interface.
template <class I>
struct TTestClassOf {
  using Class = void;
};
#define KX_TEST_CLASS_OF(Type, Intf, Parent, Rule, Id) \
  template <>                                          \
  struct TTestClassOf<Intf> {                          \
    using Class = TTest##Type;                         \
  };
KX_HL7_DATATYPES(KX_TEST_CLASS_OF)
#undef KX_TEST_CLASS_OF

template <class I>
std::shared_ptr<I> NewTestValue(TTestAnchorPtr Anchor, int32_t Nest) {
  using T = typename TTestClassOf<I>::Class;
  if constexpr (std::is_void_v<T> || std::is_abstract_v<T>) {
    return nullptr;
  } else {
    return TkxInterfacedObject::Create<T>(std::move(Anchor), Nest);
  }
}

// ---- Segments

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
