// Copying HL7 values through their interfaces, whatever class implements
// either side: the source is always the first argument, the destination the
// second, and either may be nil. Each composite routine follows the nil and
// identity rule of its type's row in KX_HL7_DATATYPES:
//   A  copy when both are assigned and different; otherwise nothing
//   B  nothing when both are the same object; copy when both are assigned;
//      clear the destination when only it is assigned
//   C  when the destination is assigned: copy from an assigned source, else
//      clear it (no identity test)
//   D  copy from an assigned source (the destination must be assigned)
// To copy is to read each component the type's table marks as copied from
// the source and write it to the destination, in table order, once.
//
// The routines keep no state and take no locks.
#pragma once

#include <string>

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7Enums.h"
#include "hl7/HL7ListsIntf.h"

namespace kx {

#define KX_HL7_DECLARE_ASSIGN(Type, Intf, Parent, Rule, Id) KX_HL7_DECLARE_ASSIGN_##Rule(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf) \
  void HL7Assign##Type(const Intf##Ptr& Source, const Intf##Ptr& Dest);
#define KX_HL7_DECLARE_ASSIGN_A(Type, Intf) KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_B(Type, Intf) KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_C(Type, Intf) KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_CAssert(Type, Intf) KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_D(Type, Intf) KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_Own(Type, Intf) KX_HL7_DECLARE_ASSIGN_ONE(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_None(Type, Intf)
KX_HL7_DATATYPES(KX_HL7_DECLARE_ASSIGN)

// HD, by version: the destination is emptied first; an HL7 version before 2.3
// copies the namespace ID only, later versions and vNone all three.
void HL7AssignHD(const IHL7HDPtr& Source, const IHL7HDPtr& Dest, THL7Version Version);
// The same with no particular version: all three components.
// Dest converted to IHL7HD first: an assigned Dest without it raises
// EInvalidCast; a nil Dest stays nil.
void HL7AssignHDIntf(const IHL7HDPtr& Source, const IInterfacePtr& Dest, THL7Version Version);
// The NA type copies as its MA base.
void HL7AssignNA(const IHL7NAPtr& Source, const IHL7NAPtr& Dest);

// Lists: nothing for the same list; otherwise Dest's items are deleted from
// the last down, then Source's items are copied into Dest's items 0, 1, ...
// (Dest creates each on demand). A nil Source thus empties Dest.
#define KX_HL7_DECLARE_LIST_ASSIGN(Item, ListIntf) \
  void HL7Assign##Item##List(const ListIntf##Ptr& Source, const ListIntf##Ptr& Dest);
KX_HL7_LISTS(KX_HL7_DECLARE_LIST_ASSIGN)
#undef KX_HL7_DECLARE_LIST_ASSIGN
// The same, overloaded by list interface for the expansions.
#define KX_HL7_DECLARE_LIST_OVERLOAD(Item, ListIntf)                                  \
  inline void HL7AssignList(const ListIntf##Ptr& Source, const ListIntf##Ptr& Dest) { \
    HL7Assign##Item##List(Source, Dest);                                              \
  }
KX_HL7_LISTS(KX_HL7_DECLARE_LIST_OVERLOAD)
#undef KX_HL7_DECLARE_LIST_OVERLOAD

// Cross-type fillers, rule C keyed on Dest.
void HL7AssignXCNItem(const IHL7CXPtr& Source, const IHL7XCNPtr& Dest);
void HL7AssignEIToCE(const IHL7EIPtr& Source, const IHL7CEPtr& Dest);
void HL7AssignXCNToEI(const IHL7XCNPtr& Source, const IHL7EIPtr& Dest);
void HL7AssignHDToCE(const IHL7HDPtr& Source, const IHL7CEPtr& Dest);
void HL7AssignCEToHD(const IHL7CEPtr& Source, const IHL7HDPtr& Dest);

// Clear routines; a nil argument is an assertion failure.
void ClearHD(const IHL7HDPtr& HD);
void ClearCX(const IHL7CXPtr& CX);
// Leaves the two coding-system version IDs and the original text.
void ClearCE(const IHL7CEPtr& CE);
void ClearVID(const IHL7VIDPtr& VID);

// Namespace ID, universal ID and its type, compared with case; both assigned.
bool HL7HDEquals(const IHL7HDPtr& A, const IHL7HDPtr& B);

// The nested copy of a composite component: the type's copy routine (HD with
// no particular version). Overloaded by interface for the expansions.
#define KX_HL7_DECLARE_ASSIGN_VALUE(Type, Intf, Parent, Rule, Id) \
  KX_HL7_DECLARE_ASSIGN_VALUE_##Rule(Type, Intf)
#define KX_HL7_DECLARE_ASSIGN_VALUE_ONE(Type, Intf) \
  void HL7AssignValue(const Intf##Ptr& Source, const Intf##Ptr& Dest);
#define KX_HL7_DECLARE_ASSIGN_VALUE_A KX_HL7_DECLARE_ASSIGN_VALUE_ONE
#define KX_HL7_DECLARE_ASSIGN_VALUE_B KX_HL7_DECLARE_ASSIGN_VALUE_ONE
#define KX_HL7_DECLARE_ASSIGN_VALUE_C KX_HL7_DECLARE_ASSIGN_VALUE_ONE
#define KX_HL7_DECLARE_ASSIGN_VALUE_CAssert KX_HL7_DECLARE_ASSIGN_VALUE_ONE
#define KX_HL7_DECLARE_ASSIGN_VALUE_D KX_HL7_DECLARE_ASSIGN_VALUE_ONE
#define KX_HL7_DECLARE_ASSIGN_VALUE_Own KX_HL7_DECLARE_ASSIGN_VALUE_ONE
#define KX_HL7_DECLARE_ASSIGN_VALUE_None(Type, Intf)
KX_HL7_DATATYPES(KX_HL7_DECLARE_ASSIGN_VALUE)

}  // namespace kx
