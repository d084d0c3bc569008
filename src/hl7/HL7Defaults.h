// Detached values: data-type values that hold every component themselves,
// apart from any message (snapshots of one repetition, values built in code
// and then copied into a message, values kept after their message is gone).
// Texts are stored and returned as given. Expanded from the same component
// tables as the interfaces. One owner thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hl7/HL7Assign.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Enums.h"
#include "hl7/HL7ReferencePointer.h"
#include "hl7/HL7RowPlaces.h"

namespace kx {

// The telecom defaults of the place the program runs in, which the
// configuration registers; the telecom presets read them when made.
class IHL7TelecomDefaults : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6E2B9C14-83F1-4A7D-B5C0-2D94E1A7F356}");
  static constexpr std::string_view RegistryName = "IHL7TelecomDefaults";
  virtual std::string GetAreaCode() = 0;
  virtual std::string GetCountryCode() = 0;
  virtual std::string GetMobileAreaCode() = 0;
};
using IHL7TelecomDefaultsPtr = std::shared_ptr<IHL7TelecomDefaults>;

// The data types whose components are all texts.
#define KX_HL7_TEXT_DEFAULTS(X) \
  X(DR, IHL7DR) X(FN, IHL7FN) X(SAD, IHL7SAD) X(SN, IHL7SN) X(DLN, IHL7DLN) X(SCD, IHL7SCD)

#define KX_HL7_DECLARE_TEXT_DEFAULT(Type, Intf)                      \
  class TDefault##Type : public TkxInterfacedObject, public Intf {   \
   public:                                                           \
    KX_HL7_ROWS_##Type(KX_HL7_STORED_TEXT, KX_HL7_NO_OPERATION, Own) \
  };
KX_HL7_TEXT_DEFAULTS(KX_HL7_DECLARE_TEXT_DEFAULT)
#undef KX_HL7_DECLARE_TEXT_DEFAULT

class TDefaultCE : public TkxInterfacedObject, public IHL7CE {
 public:
  TDefaultCE() = default;
  TDefaultCE(std::string Identifier, std::string Text, std::string NameOfCodingSystem,
             std::string AlternateIdentifier = {}, std::string AlternateText = {},
             std::string NameOfAlternateCodingSystem = {})
      : FIdentifier(std::move(Identifier)),
        FText(std::move(Text)),
        FNameOfCodingSystem(std::move(NameOfCodingSystem)),
        FAlternateIdentifier(std::move(AlternateIdentifier)),
        FAlternateText(std::move(AlternateText)),
        FNameOfAlternateCodingSystem(std::move(NameOfAlternateCodingSystem)) {}
  KX_HL7_ROWS_CE(KX_HL7_STORED_TEXT, KX_HL7_NO_OPERATION, Own)
};

// The detached class of a composite component's interface.
template <class I>
struct THL7DefaultFor;
#define KX_HL7_DEFAULT_FOR(Type, Intf) \
  template <>                          \
  struct THL7DefaultFor<Intf> {        \
    using type = TDefault##Type;       \
  };
KX_HL7_TEXT_DEFAULTS(KX_HL7_DEFAULT_FOR)
KX_HL7_DEFAULT_FOR(HD, IHL7HD)
KX_HL7_DEFAULT_FOR(CE, IHL7CE)
#undef KX_HL7_DEFAULT_FOR

// A component held by a detached value: a text, or a detached value of the
// component's type made with its holder. A composite setter copies the given
// value into the held one with the type's copy routine and never keeps the
// given object, so a value given to a setter and the holder stay independent.
template <class K>
class THL7StoredPart {
 public:
  std::shared_ptr<K> Get() const { return FValue; }
  void Set(const std::shared_ptr<K>& Value) { HL7AssignValue(Value, FValue); }

 private:
  std::shared_ptr<K> FValue = TkxInterfacedObject::Create<typename THL7DefaultFor<K>::type>();
};
template <>
class THL7StoredPart<HL7Kind_Text> {
 public:
  const std::string& Get() const { return FValue; }
  void Set(const std::string& Value) { FValue = Value; }

 private:
  std::string FValue;
};

// The rows of a value with composite components; rows that are parts of
// another component (Sub > 0) or have no place (Pos 0) are the class's own.
#define KX_HL7_STORED_ROW(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_IF_PLACED_##Pos(KX_HL7_IF_WHOLE_##Sub(KX_HL7_STORED_PART(Name, Kind, Access)))
#define KX_HL7_STORED_PART(Name, Kind, Access)                                       \
 private:                                                                            \
  THL7StoredPart<HL7Kind_##Kind> F##Name;                                            \
                                                                                     \
 public:                                                                             \
  KX_HL7_IF_GET_##Access(KX_HL7_OUT(Kind) KX_HL7_GETTER_##Access(Name)() override {  \
    return F##Name.Get();                                                            \
  }) KX_HL7_IF_SET_##Access(void KX_HL7_SETTER_##Access(Name)(KX_HL7_IN(Kind) Value) \
                                override { F##Name.Set(Value); })

class TDefaultEI : public TkxInterfacedObject, public IHL7EI {
 public:
  TDefaultEI() = default;
  TDefaultEI(const std::string& EntityIdentifier, const std::string& NameSpaceID,
             const std::string& UniversalID, const std::string& UniversalIDType);
  KX_HL7_ROWS_EI(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
};

// CWE: the same nine components as CE.
class TDefaultCWE : public TkxInterfacedObject, public IHL7CWE {
 public:
  KX_HL7_ROWS_CWE(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
};

// XCN and XPN: the family name is the surname of the held FamilyNameEx.
class TDefaultXCN : public TkxInterfacedObject, public IHL7XCN {
 public:
  KX_HL7_ROWS_XCN(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
  std::string GetFamilyName() override { return FFamilyNameEx.Get()->GetSurname(); }
  void SetFamilyName(const std::string& Value) override { FFamilyNameEx.Get()->SetSurname(Value); }
};

class TDefaultXPN : public TkxInterfacedObject, public IHL7XPN {
 public:
  KX_HL7_ROWS_XPN(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
  std::string GetFamilyName() override { return FFamilyNameEx.Get()->GetSurname(); }
  void SetFamilyName(const std::string& Value) override { FFamilyNameEx.Get()->SetSurname(Value); }
};

// XAD: the street address is that of the held StreetAddressEx.
class TDefaultXAD : public TkxInterfacedObject, public IHL7XAD {
 public:
  KX_HL7_ROWS_XAD(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
  std::string GetStreetAddress() override { return FStreetAddressEx.Get()->GetStreetAddress(); }
  void SetStreetAddress(const std::string& Value) override {
    FStreetAddressEx.Get()->SetStreetAddress(Value);
  }
};

class TDefaultPL : public TkxInterfacedObject, public IHL7PL {
 public:
  KX_HL7_ROWS_PL(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
};

class TDefaultRPRows : public TkxInterfacedObject, public IHL7RP {
 public:
  KX_HL7_ROWS_RP(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
};
// RP: the pointer is held as given; check it (HL7CheckedReferencePointer)
// before any use as a path or an address.
class TDefaultRP : public THL7RPTypeViews<TDefaultRPRows> {
 public:
  TDefaultRP() = default;
  TDefaultRP(const std::string& Pointer, const std::string& NameSpaceID,
             const std::string& UniversalID, const std::string& UniversalIDType,
             const std::string& TypeOfData, const std::string& SubType);
};

// XTN: empty, or the telecom preset of a kind: the use and equipment codes of
// Kind, with the local area and country codes where the kind calls for them
// (xtNone is no kind and raises EHL7Exception).
class TDefaultXTN : public TkxInterfacedObject, public IHL7XTN {
 public:
  TDefaultXTN() = default;
  explicit TDefaultXTN(TXTNType Kind);
  KX_HL7_ROWS_XTN(KX_HL7_STORED_ROW, KX_HL7_NO_OPERATION, Own)
};

// A person name marked with the name type code of a kind.
class TSpecificXPN : public TDefaultXPN {
 public:
  // xpnNone writes nothing; a kind outside the table raises EHL7FailedMethod.
  explicit TSpecificXPN(TXPNType Kind);
  TXPNType Kind() const { return FKind; }
  // The XPN's name type code is Kind's, ignoring case; never for xpnNone.
  static bool IsCompatibleXPN(const IHL7XPNPtr& XPN, TXPNType Kind);

 private:
  TXPNType FKind;
};

// An address marked with the address type of a kind.
class TSpecificXAD : public TDefaultXAD {
 public:
  explicit TSpecificXAD(TXADType Kind);
  TXADType Kind() const { return FKind; }
  // The XAD's address type is Kind's, ignoring case; xadCurrent also takes
  // "P", exactly "H" and the empty type; never for xadNone.
  static bool IsCompatibleXAD(const IHL7XADPtr& XAD, TXADType Kind);

 private:
  TXADType FKind;
};

// A telecom value already marked with the use and equipment codes of Kind,
// with the local area and country codes where the kind calls for them.
// xtNone is no kind: it raises EHL7Exception.
std::shared_ptr<TDefaultXTN> HL7TelecomPreset(TXTNType Kind);
// True when both codes of XTN are Kind's, compared with case (always for
// xtOther; xtNone raises).
bool XTNIsOfKind(const IHL7XTNPtr& XTN, TXTNType Kind);

}  // namespace kx
