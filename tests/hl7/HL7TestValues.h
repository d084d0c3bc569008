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

}  // namespace kx::test
