#include "HL7AssignWalkers.h"

#include <type_traits>

namespace kx::test {

template <class K, class Getter, class Setter>
void FillOne(Getter Get, Setter Set, const std::string& Tag) {
  if constexpr (std::is_same_v<K, HL7Kind_Text>) {
    Set(Tag);
  } else if constexpr (std::is_same_v<K, HL7Kind_Bool>) {
    Set(true);
  } else if constexpr (requires { Fill(Get(), Tag); }) {
    Fill(Get(), Tag);
  }
}

template <class K, class Getter>
void DiffOne(Getter GetA, Getter GetB, const std::string& Path,
             std::vector<std::string>& Differences) {
  if constexpr (std::is_same_v<K, HL7Kind_Text> || std::is_same_v<K, HL7Kind_Bool>) {
    if (GetA() != GetB()) Differences.push_back(Path);
  } else if constexpr (requires { Diff(GetA(), GetB(), Path, Differences); }) {
    auto a = GetA();
    auto b = GetB();
    if (a && b) Diff(a, b, Path, Differences);
  }
}

// Components a copy or a clear writes: those marked copied; composites that
// are cleared by setting nil keep whatever their own rule leaves.
template <class K, class Getter>
void FilledOne(Getter Get, bool Nested, const std::string& Path, std::vector<std::string>& Filled) {
  if constexpr (std::is_same_v<K, HL7Kind_Text>) {
    if (!Get().empty()) Filled.push_back(Path);
  } else if constexpr (std::is_same_v<K, HL7Kind_Bool>) {
    if (Get()) Filled.push_back(Path);
  } else if constexpr (requires { CollectFilled(Get(), Path, Filled); }) {
    if (Nested && Get()) CollectFilled(Get(), Path, Filled);
  }
}

#define KX_TEST_NESTED_Copy false
#define KX_TEST_NESTED_CopyClearIn true
#define KX_TEST_NESTED_InPlace true
#define KX_TEST_NESTED_InPlaceClearNil false
#define KX_TEST_COPIED_Copy(x) x
#define KX_TEST_COPIED_CopyClearIn(x) x
#define KX_TEST_COPIED_InPlace(x) x
#define KX_TEST_COPIED_InPlaceClearNil(x) x
#define KX_TEST_COPIED_NoCopy(x)
#define KX_TEST_READ_WRITE(Access, x) KX_HL7_IF_GET_##Access(KX_HL7_IF_SET_##Access(x))

#define KX_TEST_FILL_C(Pos, Sub, Name, Kind, Access, Copy, Owner)                                 \
  KX_TEST_READ_WRITE(                                                                             \
      Access,                                                                                     \
      FillOne<HL7Kind_##Kind>([&] { return Value->KX_HL7_GETTER_##Access(Name)(); },              \
                              [&](KX_HL7_IN(Kind) v) { Value->KX_HL7_SETTER_##Access(Name)(v); }, \
                              Tag + "." #Name);)
// Every readable component but those no copy routine moves: the name's
// representation code, and the family name and street address texts, which
// the typed classes read from the nested FN and SAD the copy does move.
bool MovedByCopies(const std::string& Name) {
  return Name != "NameRepresentationCode" && Name != "FamilyName" && Name != "StreetAddress";
}
#define KX_TEST_DIFF_C(Pos, Sub, Name, Kind, Access, Copy, Owner)                               \
  KX_HL7_IF_GET_##Access(                                                                       \
      if (MovedByCopies(#Name)) DiffOne<HL7Kind_##Kind>(                                        \
          std::function<KX_HL7_OUT(Kind)()>([&] { return A->KX_HL7_GETTER_##Access(Name)(); }), \
          std::function<KX_HL7_OUT(Kind)()>([&] { return B->KX_HL7_GETTER_##Access(Name)(); }), \
          Path + "." #Name, Differences);)
#define KX_TEST_FILLED_C(Pos, Sub, Name, Kind, Access, Copy, Owner)                    \
  KX_TEST_COPIED_##Copy(KX_HL7_IF_GET_##Access(                                        \
      FilledOne<HL7Kind_##Kind>([&] { return Value->KX_HL7_GETTER_##Access(Name)(); }, \
                                KX_TEST_NESTED_##Copy, Path + "." #Name, Filled);))
#define KX_TEST_NO_O(Result, Name, Parameters, Owner)

#define KX_TEST_DEFINE_WALKERS(Type, Intf, Parent, Rule, Id)                               \
  [[maybe_unused]] void Fill([[maybe_unused]] const Intf##Ptr& Value,                      \
                             [[maybe_unused]] const std::string& Tag) {                    \
    KX_HL7_ROWS_##Type(KX_TEST_FILL_C, KX_TEST_NO_O, Own)                                  \
  }                                                                                        \
  [[maybe_unused]] void Diff([[maybe_unused]] const Intf##Ptr& A,                          \
                             [[maybe_unused]] const Intf##Ptr& B,                          \
                             [[maybe_unused]] const std::string& Path,                     \
                             [[maybe_unused]] std::vector<std::string>& Differences) {     \
    KX_HL7_ROWS_##Type(KX_TEST_DIFF_C, KX_TEST_NO_O, Own)                                  \
  }                                                                                        \
  [[maybe_unused]] void CollectFilled([[maybe_unused]] const Intf##Ptr& Value,             \
                                      [[maybe_unused]] const std::string& Path,            \
                                      [[maybe_unused]] std::vector<std::string>& Filled) { \
    KX_HL7_ROWS_##Type(KX_TEST_FILLED_C, KX_TEST_NO_O, Own)                                \
  }
KX_HL7_DATATYPES(KX_TEST_DEFINE_WALKERS)
#undef KX_TEST_DEFINE_WALKERS

}  // namespace kx::test
