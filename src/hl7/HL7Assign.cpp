#include "hl7/HL7Assign.h"

#include <cstdint>

#include "platform/Exception.h"

namespace kx {

namespace {

constexpr const char* AssignUnit = "lib\\hl7\\HL7Types";

// The rules of HL7Assign.h over a copy and a clear step.
template <class I, class CopyStep, class ClearStep>
void AssignByRule(char Rule, const std::shared_ptr<I>& Source, const std::shared_ptr<I>& Dest,
                  CopyStep Copy, ClearStep Clear) {
  const bool same = Source.get() == Dest.get();
  switch (Rule) {
    case 'A':
      if (Source && Dest && !same) Copy();
      break;
    case 'B':
      if (same) return;
      if (Source && Dest)
        Copy();
      else if (Dest)
        Clear();
      break;
    case 'C':
      if (!Dest) return;
      if (Source)
        Copy();
      else
        Clear();
      break;
    case 'D':
      if (!Source) return;
      Assert(Dest != nullptr, "Destination of a copy not assigned", AssignUnit, __LINE__);
      Copy();
      break;
  }
}

// Clears every component a table's copy step writes: texts empty, Booleans
// false, composites nil or in place as the Copy column says.
template <class I>
void ClearComponents(const std::shared_ptr<I>& Dest);

}  // namespace

// ---- Expansion of the copy and clear steps from the component rows.

#define KX_HL7_COPY_C(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_COPY_##Copy(Name, Kind, Access)
#define KX_HL7_COPY_Copy(Name, Kind, Access) \
  Dest->KX_HL7_SETTER_##Access(Name)(Source->KX_HL7_GETTER_##Access(Name)());
#define KX_HL7_COPY_CopyClearIn KX_HL7_COPY_Copy
#define KX_HL7_COPY_InPlace(Name, Kind, Access) \
  HL7AssignValue(Source->KX_HL7_GETTER_##Access(Name)(), Dest->KX_HL7_GETTER_##Access(Name)());
#define KX_HL7_COPY_InPlaceClearNil KX_HL7_COPY_InPlace
#define KX_HL7_COPY_NoCopy(Name, Kind, Access)

#define KX_HL7_CLEAR_C(Pos, Sub, Name, Kind, Access, Copy, Owner) \
  KX_HL7_CLEAR_##Copy(Name, Kind, Access)
#define KX_HL7_CLEAR_Copy(Name, Kind, Access) \
  Dest->KX_HL7_SETTER_##Access(Name)(KX_HL7_OUT(Kind){});
#define KX_HL7_CLEAR_InPlaceClearNil KX_HL7_CLEAR_Copy
#define KX_HL7_CLEAR_CopyClearIn(Name, Kind, Access) \
  ClearComponents(Dest->KX_HL7_GETTER_##Access(Name)());
#define KX_HL7_CLEAR_InPlace KX_HL7_CLEAR_CopyClearIn
#define KX_HL7_CLEAR_NoCopy(Name, Kind, Access)

#define KX_HL7_SKIP_O(Result, Name, Parameters, Owner)

namespace {

#define KX_HL7_DEFINE_CLEAR(Type, Intf, Parent, Rule, Id)          \
  [[maybe_unused]] void ClearComponentsOf(const Intf##Ptr& Dest) { \
    if (Dest) {                                                    \
      KX_HL7_ROWS_##Type(KX_HL7_CLEAR_C, KX_HL7_SKIP_O, Own)       \
    }                                                              \
  }
KX_HL7_DATATYPES(KX_HL7_DEFINE_CLEAR)
#undef KX_HL7_DEFINE_CLEAR

template <class I>
void ClearComponents(const std::shared_ptr<I>& Dest) {
  ClearComponentsOf(Dest);
}

}  // namespace

#define KX_HL7_DEFINE_ASSIGN(Type, Intf, Parent, Rule, Id) KX_HL7_DEFINE_ASSIGN_##Rule(Type, Intf)
#define KX_HL7_DEFINE_ASSIGN_RULE(Type, Intf, RuleChar)                                        \
  void HL7Assign##Type(const Intf##Ptr& Source, const Intf##Ptr& Dest) {                       \
    AssignByRule(                                                                              \
        RuleChar, Source, Dest, [&] { KX_HL7_ROWS_##Type(KX_HL7_COPY_C, KX_HL7_SKIP_O, Own) }, \
        [&] { KX_HL7_ROWS_##Type(KX_HL7_CLEAR_C, KX_HL7_SKIP_O, Own) });                       \
  }
#define KX_HL7_DEFINE_ASSIGN_A(Type, Intf) KX_HL7_DEFINE_ASSIGN_RULE(Type, Intf, 'A')
#define KX_HL7_DEFINE_ASSIGN_B(Type, Intf) KX_HL7_DEFINE_ASSIGN_RULE(Type, Intf, 'B')
#define KX_HL7_DEFINE_ASSIGN_C(Type, Intf) KX_HL7_DEFINE_ASSIGN_RULE(Type, Intf, 'C')
#define KX_HL7_DEFINE_ASSIGN_D(Type, Intf) KX_HL7_DEFINE_ASSIGN_RULE(Type, Intf, 'D')
#define KX_HL7_DEFINE_ASSIGN_CAssert(Type, Intf)                                                   \
  void HL7Assign##Type(const Intf##Ptr& Source, const Intf##Ptr& Dest) {                           \
    Assert(Dest != nullptr, "HL7Assign" #Type ": destination not assigned", AssignUnit, __LINE__); \
    AssignByRule(                                                                                  \
        'C', Source, Dest, [&] { KX_HL7_ROWS_##Type(KX_HL7_COPY_C, KX_HL7_SKIP_O, Own) },          \
        [&] { KX_HL7_ROWS_##Type(KX_HL7_CLEAR_C, KX_HL7_SKIP_O, Own) });                           \
  }
#define KX_HL7_DEFINE_ASSIGN_Own(Type, Intf)
#define KX_HL7_DEFINE_ASSIGN_None(Type, Intf)
KX_HL7_DATATYPES(KX_HL7_DEFINE_ASSIGN)

#define KX_HL7_DEFINE_ASSIGN_VALUE(Type, Intf, Parent, Rule, Id) \
  KX_HL7_DEFINE_ASSIGN_VALUE_##Rule(Type, Intf)
#define KX_HL7_DEFINE_ASSIGN_VALUE_ONE(Type, Intf)                      \
  void HL7AssignValue(const Intf##Ptr& Source, const Intf##Ptr& Dest) { \
    HL7Assign##Type(Source, Dest);                                      \
  }
#define KX_HL7_DEFINE_ASSIGN_VALUE_A KX_HL7_DEFINE_ASSIGN_VALUE_ONE
#define KX_HL7_DEFINE_ASSIGN_VALUE_B KX_HL7_DEFINE_ASSIGN_VALUE_ONE
#define KX_HL7_DEFINE_ASSIGN_VALUE_C KX_HL7_DEFINE_ASSIGN_VALUE_ONE
#define KX_HL7_DEFINE_ASSIGN_VALUE_CAssert KX_HL7_DEFINE_ASSIGN_VALUE_ONE
#define KX_HL7_DEFINE_ASSIGN_VALUE_D KX_HL7_DEFINE_ASSIGN_VALUE_ONE
#define KX_HL7_DEFINE_ASSIGN_VALUE_Own KX_HL7_DEFINE_ASSIGN_VALUE_ONE
#define KX_HL7_DEFINE_ASSIGN_VALUE_None(Type, Intf)
KX_HL7_DATATYPES(KX_HL7_DEFINE_ASSIGN_VALUE)

// ---- Routines written by hand.

void HL7AssignHD(const IHL7HDPtr& Source, const IHL7HDPtr& Dest, THL7Version Version) {
  if (Source.get() == Dest.get()) return;
  if (!Dest) return;
  ClearComponentsOf(Dest);
  if (!Source) return;
  Dest->SetNameSpaceID(Source->GetNameSpaceID());
  if (static_cast<int>(Version) >= static_cast<int>(THL7Version::v23)) {
    Dest->SetUniversalID(Source->GetUniversalID());
    Dest->SetUniversalIDType(Source->GetUniversalIDType());
  }
}

void HL7AssignHD(const IHL7HDPtr& Source, const IHL7HDPtr& Dest) {
  HL7AssignHD(Source, Dest, THL7Version::vNone);
}

void HL7AssignHDIntf(const IHL7HDPtr& Source, const IInterfacePtr& Dest, THL7Version Version) {
  IHL7HDPtr hd;
  if (Dest) {
    hd = Supports<IHL7HD>(Dest);
    if (!hd) throw EInvalidCast("Interface not supported");
  }
  HL7AssignHD(Source, hd, Version);
}

void HL7AssignCM(const IHL7CMPtr& Source, const IHL7CMPtr& Dest) {
  AssignByRule(
      'A', Source, Dest,
      [&] {
        const int32_t count = Source->getcomponentcount();
        for (int32_t i = 0; i < count; ++i) Dest->setcomponent(i, Source->getcomponent(i));
      },
      [] {});
}

void HL7AssignSimpleTypes(const IHL7SimpleTypesPtr& Source, const IHL7SimpleTypesPtr& Dest) {
  AssignByRule(
      'C', Source, Dest, [&] { Dest->SetSimpleTypeValue(Source->GetSimpleTypeValue(false)); },
      [&] { Dest->SetSimpleTypeValue(std::string()); });
}

void HL7AssignMA(const IHL7MAPtr& Source, const IHL7MAPtr& Dest) {
  AssignByRule(
      'D', Source, Dest,
      [&] {
        Dest->Clear();
        const int32_t count = Source->SampleCount();
        for (int32_t i = 0; i < count; ++i) Dest->SetSampleValue(i, Source->GetSampleValue(i));
      },
      [] {});
}

void HL7AssignNA(const IHL7NAPtr& Source, const IHL7NAPtr& Dest) {
  HL7AssignMA(Source, Dest);
}

void HL7AssignSMA(const IHL7SMAPtr& Source, const IHL7SMAPtr& Dest) {
  AssignByRule(
      'C', Source, Dest,
      [&] {
        Dest->SetDisplayName(Source->GetDisplayName());
        Dest->SetAttribute(Source->GetAttribute());
        Dest->ClearValues();
        const int32_t count = Source->GetValuesCount();
        for (int32_t i = 0; i < count; ++i) Dest->SetValues(i, Source->GetValues(i));
        Dest->SetValueType(Source->GetValueType());
        Dest->SetDataType(Source->GetDataType());
        Dest->SetMandatory(Source->GetMandatory());
        Dest->SetInvariant(Source->GetInvariant());
        Dest->SetHelpText(Source->GetHelpText());
        Dest->SetSnomedQuery(Source->GetSnomedQuery());
        Dest->SetValueSource(Source->GetValueSource());
      },
      [&] {
        ClearComponentsOf(Dest);
        Dest->ClearValues();
      });
}

void HL7AssignQIP(const IHL7QIPPtr& Source, const IHL7QIPPtr& Dest) {
  AssignByRule(
      'A', Source, Dest,
      [&] {
        Dest->SetFieldName(Source->GetFieldName());
        Dest->SetValueList(Source->GetValueList());
      },
      [] {});
}

void HL7AssignCM_OBR32_33_34_35(const IHL7CM_OBR32_33_34_35Ptr& Source,
                                const IHL7CM_OBR32_33_34_35Ptr& Dest) {
  // The register's own source-table and location marker is not carried over.
  static const std::string NotCopied = "AUSHICPR";
  AssignByRule(
      'A', Source, Dest,
      [&] {
        const IHL7XCNPtr from = Source->GetName();
        const IHL7XCNPtr to = Dest->GetName();
        if (from && to) {
          to->SetIDNumber(from->GetIDNumber());
          to->SetFamilyName(from->GetFamilyName());
          to->SetGivenName(from->GetGivenName());
          to->SetMiddleName(from->GetMiddleName());
          to->SetSuffix(from->GetSuffix());
          to->SetPrefix(from->GetPrefix());
          to->SetDegree(from->GetDegree());
          if (from->GetSourceTable() != NotCopied) to->SetSourceTable(from->GetSourceTable());
          const IHL7HDPtr authority = from->GetAssigningAuthority();
          const IHL7HDPtr ownAuthority = to->GetAssigningAuthority();
          if (authority && ownAuthority) ownAuthority->SetNameSpaceID(authority->GetNameSpaceID());
        }
        Dest->SetStartDate(Source->GetStartDate());
        Dest->SetEndDate(Source->GetEndDate());
        if (Source->GetPointOfCare() != NotCopied) Dest->SetPointOfCare(Source->GetPointOfCare());
        Dest->SetRoom(Source->GetRoom());
        Dest->SetBed(Source->GetBed());
        Dest->SetFacility(Source->GetFacility());
        Dest->SetLocationStatus(Source->GetLocationStatus());
        if (Source->GetPatientLocationType() != NotCopied)
          Dest->SetPatientLocationType(Source->GetPatientLocationType());
        Dest->SetBuilding(Source->GetBuilding());
        Dest->SetFloor(Source->GetFloor());
      },
      [] {});
}

// ---- Lists.

namespace {

template <class List, class ItemCopy>
void AssignList(const std::shared_ptr<List>& Source, const std::shared_ptr<List>& Dest,
                ItemCopy CopyItem) {
  if (Source.get() == Dest.get()) return;
  if (!Dest) return;
  for (int32_t i = Dest->GetCount() - 1; i >= 0; --i) Dest->Delete(i);
  if (!Source) return;
  const int32_t count = Source->GetCount();
  for (int32_t i = 0; i < count; ++i) CopyItem(i);
}

}  // namespace

#define KX_HL7_DEFINE_LIST_ASSIGN(Item, ListIntf)                                      \
  void HL7Assign##Item##List(const ListIntf##Ptr& Source, const ListIntf##Ptr& Dest) { \
    AssignList(Source, Dest, [&](int32_t i) {                                          \
      auto to = Dest->GetItem(i);                                                      \
      HL7Assign##Item(Source->GetItem(i), to);                                         \
    });                                                                                \
  }

KX_HL7_DEFINE_LIST_ASSIGN(CE, IHL7CEList)
KX_HL7_DEFINE_LIST_ASSIGN(CWE, IHL7CWEList)
KX_HL7_DEFINE_LIST_ASSIGN(CX, IHL7CXList)
KX_HL7_DEFINE_LIST_ASSIGN(XCN, IHL7XCNList)
KX_HL7_DEFINE_LIST_ASSIGN(XPN, IHL7XPNList)
KX_HL7_DEFINE_LIST_ASSIGN(XAD, IHL7XADList)
KX_HL7_DEFINE_LIST_ASSIGN(XTN, IHL7XTNList)
KX_HL7_DEFINE_LIST_ASSIGN(HD, IHL7HDList)

void HL7AssignStringList(const IHL7StringListPtr& Source, const IHL7StringListPtr& Dest) {
  AssignList(Source, Dest, [&](int32_t i) { Dest->SetItem(i, Source->GetItem(i)); });
}

// ---- Cross-type fillers.

void HL7AssignXCNItem(const IHL7CXPtr& Source, const IHL7XCNPtr& Dest) {
  if (!Dest) return;
  if (Source) {
    Dest->SetIDNumber(Source->GetIDNumber());
    Dest->SetAssigningAuthority(Source->GetAssigningAuthority());
    Dest->SetIdentifierCheckDigit(Source->GetCheckDigit());
    Dest->SetCheckDigitSchemeCode(Source->GetCheckDigitSchemeCode());
    Dest->SetIdentifierTypeCode(Source->GetIdentifierTypeCode());
    Dest->SetAssigningFacility(Source->GetAssigningFacility());
    return;
  }
  const std::string empty;
  Dest->SetIDNumber(empty);
  Dest->SetFamilyName(empty);
  Dest->SetGivenName(empty);
  Dest->SetMiddleName(empty);
  Dest->SetSuffix(empty);
  Dest->SetPrefix(empty);
  Dest->SetDegree(empty);
  Dest->SetSourceTable(empty);
  Dest->SetNameTypeCode(empty);
  Dest->SetIdentifierCheckDigit(empty);
  Dest->SetCheckDigitSchemeCode(empty);
  Dest->SetIdentifierTypeCode(empty);
  HL7AssignHD(nullptr, Dest->GetAssigningAuthority());
  HL7AssignHD(nullptr, Dest->GetAssigningFacility());
}

void HL7AssignEIToCE(const IHL7EIPtr& Source, const IHL7CEPtr& Dest) {
  if (!Dest) return;
  if (!Source) {
    HL7AssignCE(nullptr, Dest);
    return;
  }
  Dest->SetIdentifier(Source->GetEntityIdentifier());
  Dest->SetAlternateIdentifier(Source->GetUniversalID());
  Dest->SetNameOfAlternateCodingSystem(Source->GetUniversalIDType());
  Dest->SetAlternateText(Source->GetNameSpaceID());
}

void HL7AssignXCNToEI(const IHL7XCNPtr& Source, const IHL7EIPtr& Dest) {
  if (!Dest) return;
  HL7AssignHDIntf(Source ? Source->GetAssigningAuthority() : nullptr, Dest, THL7Version::vNone);
  Dest->SetEntityIdentifier(Source ? Source->GetIDNumber() : std::string());
}

void HL7AssignHDToCE(const IHL7HDPtr& Source, const IHL7CEPtr& Dest) {
  if (!Dest) return;
  Dest->SetText(Source ? Source->GetNameSpaceID() : std::string());
  Dest->SetIdentifier(Source ? Source->GetUniversalID() : std::string());
  Dest->SetNameOfCodingSystem(Source ? Source->GetUniversalIDType() : std::string());
  Dest->SetAlternateIdentifier(std::string());
  Dest->SetAlternateText(std::string());
  Dest->SetNameOfAlternateCodingSystem(std::string());
}

void HL7AssignCEToHD(const IHL7CEPtr& Source, const IHL7HDPtr& Dest) {
  if (!Dest) return;
  Dest->SetNameSpaceID(Source ? Source->GetText() : std::string());
  Dest->SetUniversalID(Source ? Source->GetIdentifier() : std::string());
  Dest->SetUniversalIDType(Source ? Source->GetNameOfCodingSystem() : std::string());
}

// ---- Clear routines.

void ClearHD(const IHL7HDPtr& HD) {
  Assert(HD != nullptr, "ClearHD: no HD", AssignUnit, __LINE__);
  ClearComponentsOf(HD);
}

void ClearCX(const IHL7CXPtr& CX) {
  Assert(CX != nullptr, "ClearCX: no CX", AssignUnit, __LINE__);
  CX->SetIDNumber(std::string());
  CX->SetIdentifierTypeCode(std::string());
  CX->SetCheckDigit(std::string());
  CX->SetCheckDigitSchemeCode(std::string());
  ClearHD(CX->GetAssigningAuthority());
  ClearHD(CX->GetAssigningFacility());
}

void ClearCE(const IHL7CEPtr& CE) {
  Assert(CE != nullptr, "ClearCE: no CE", AssignUnit, __LINE__);
  CE->SetIdentifier(std::string());
  CE->SetText(std::string());
  CE->SetNameOfCodingSystem(std::string());
  CE->SetAlternateIdentifier(std::string());
  CE->SetAlternateText(std::string());
  CE->SetNameOfAlternateCodingSystem(std::string());
}

void ClearVID(const IHL7VIDPtr& VID) {
  Assert(VID != nullptr, "ClearVID: no VID", AssignUnit, __LINE__);
  VID->SetVersionID(std::string());
  ClearCE(VID->GetInternationalization_Code());
  ClearCE(VID->GetInternational_VersionID());
}

bool HL7HDEquals(const IHL7HDPtr& A, const IHL7HDPtr& B) {
  return A->GetNameSpaceID() == B->GetNameSpaceID() && A->GetUniversalID() == B->GetUniversalID() &&
         A->GetUniversalIDType() == B->GetUniversalIDType();
}

}  // namespace kx
