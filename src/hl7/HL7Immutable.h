// Read-only copies of HL7 values, expanded from the data types' component
// tables. The registrar hands its identities and the logged-in user to every
// thread as these copies: every getter answers the copy taken at
// construction, every setter raises EHL7ImmutableViolationAttempt "cannot be
// set property on immutable object" and leaves the value as it was.
// Composite components are immutable copies too. Immutable values are shared
// between threads without a lock.
#pragma once

#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7ListsIntf.h"

namespace kx {

inline constexpr const char* kImmutableSetterMessage = "cannot be set property on immutable object";

// Raises EHL7ImmutableViolationAttempt with the message.
[[noreturn]] void RaiseImmutableViolation(const TObject* sender, const std::string& message);

// Immutable copies of values (an empty immutable value for none); a text is
// its own copy.
inline std::string ImmutableOf(const std::string& text) {
  return text;
}
IHL7HDPtr ImmutableOf(const IHL7HDPtr& source);
IHL7FNPtr ImmutableOf(const IHL7FNPtr& source);
IHL7CEPtr ImmutableOf(const IHL7CEPtr& source);
IHL7DRPtr ImmutableOf(const IHL7DRPtr& source);
IHL7XCNPtr ImmutableOf(const IHL7XCNPtr& source);

// One stored component: a member, its getter and a refusing setter.
#define KX_HL7_IMMUTABLE_ACCESSORS(Pos, Sub, Name, Kind, Access, Copy, Owner)             \
  KX_HL7_IF_GET_##Access(KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() override {       \
    return F##Name;                                                                       \
  }) KX_HL7_IF_SET_##Access(void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind)) override { \
    RaiseImmutableViolation(this, kImmutableSetterMessage);                               \
  })
#define KX_HL7_IMMUTABLE_MEMBER(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_OUT(Kind) F##Name = ImmutableOf(KX_HL7_OUT(Kind){});
#define KX_HL7_IMMUTABLE_COPY(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_IF_GET_##Access(F##Name = ImmutableOf(source.KX_HL7_GETTER_##Access(Name)());)
#define KX_HL7_IMMUTABLE_NO_OPERATION(Result, Name, Parameters, Owner)

// The body of TImmutable<Type>: an empty value, a copy of a source, and the
// type's accessors.
#define KX_HL7_IMMUTABLE_BODY(Type)                                                            \
 public:                                                                                       \
  TImmutable##Type() = default;                                                                \
  explicit TImmutable##Type(IHL7##Type& source){KX_HL7_ROWS_##Type(                            \
      KX_HL7_IMMUTABLE_COPY, KX_HL7_IMMUTABLE_NO_OPERATION,                                    \
      Own)} KX_HL7_ROWS_##Type(KX_HL7_IMMUTABLE_ACCESSORS, KX_HL7_IMMUTABLE_NO_OPERATION, Own) \
                                                                                               \
      private : KX_HL7_ROWS_##Type(KX_HL7_IMMUTABLE_MEMBER, KX_HL7_IMMUTABLE_NO_OPERATION, Own)

class TImmutableHD : public TkxInterfacedObject, public virtual IHL7HD {
  KX_HL7_IMMUTABLE_BODY(HD)

 public:
  TImmutableHD(std::string nameSpaceID, std::string universalID, std::string universalIDType)
      : FNameSpaceID(std::move(nameSpaceID)),
        FUniversalID(std::move(universalID)),
        FUniversalIDType(std::move(universalIDType)) {}
};

class TImmutableFN : public TkxInterfacedObject, public virtual IHL7FN {
  KX_HL7_IMMUTABLE_BODY(FN)

 public:
  explicit TImmutableFN(std::string surname) : FSurname(std::move(surname)) {}
};

class TImmutableCE : public TkxInterfacedObject, public virtual IHL7CE {
  KX_HL7_IMMUTABLE_BODY(CE)
};

class TImmutableDR : public TkxInterfacedObject, public virtual IHL7DR {
  KX_HL7_IMMUTABLE_BODY(DR)
};

// Answers both IHL7XCN and IHL7XXN; the family name is the surname of its FN.
class TImmutableXCN : public TkxInterfacedObject, public virtual IHL7XCN {
  KX_HL7_IMMUTABLE_BODY(XCN)

 public:
  // A person known by ID number, family name and given name only.
  TImmutableXCN(std::string idNumber, const std::string& familyName, std::string givenName) {
    FIDNumber = std::move(idNumber);
    FGivenName = std::move(givenName);
    FFamilyName = familyName;
    FFamilyNameEx = TkxInterfacedObject::Create<TImmutableFN>(familyName);
  }
};

// An immutable list of immutable HD copies, in the order of the source.
class THDImmutableList : public TkxInterfacedObject, public virtual IHL7HDList {
 public:
  THDImmutableList() = default;
  explicit THDImmutableList(const std::vector<IHL7HDPtr>& source);
  explicit THDImmutableList(IHL7HDList& source);
  int32_t GetCount() override { return static_cast<int32_t>(FItems.size()); }
  // EListError for an index outside 0 .. count-1.
  IHL7HDPtr GetItem(int32_t index) override;
  const std::vector<IHL7HDPtr>& Items() const { return FItems; }
  // Each raises EHL7ImmutableViolationAttempt "Cannot <operation> to immutable object".
  int32_t Add(const IHL7HDPtr& hd) override;
  void Delete(int32_t index) override;
  void Swap(int32_t index1, int32_t index2) override;
  void Delete_Invalid_Items() override;

 private:
  std::vector<IHL7HDPtr> FItems;
};
using THDImmutableListPtr = std::shared_ptr<THDImmutableList>;

// Immutable copies of every HD, in order.
std::vector<IHL7HDPtr> ImmutableHDs(const std::vector<IHL7HDPtr>& source);
inline IHL7HDPtr ImmutableHD(const IHL7HDPtr& source) {
  return ImmutableOf(source);
}

}  // namespace kx
