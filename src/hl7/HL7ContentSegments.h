// What the archetype and terminology segments carry beyond their fields, for
// the readers and writers of those messages:
//   a concept (ZSN): its searchable text, its CTV3 code and SNOMED ID from the
//   alternate codes, its top-level concept as a number;
//   an archetype data group (ZDG): its collection modifiers, written as items
//   of coding system "L".
// The routines read and write through the segment interfaces only, keep no
// state and take no locks; the caller owns the segment's thread.
#pragma once

#include <cstdint>
#include <string>

#include "hl7/HL7SegmentsIntf.h"

namespace kx {

// Every description of the concept in item order, joined with ", ".
std::string ZSNSearchText(IZSN& Concept);
// The identifier of alternate code 0 when its coding system is "CTV3", else "".
std::string ZSNCTV3Code(IZSN& Concept);
// The identifier of alternate code 1 when its coding system is "SNOMED", else "".
std::string ZSNSnomedID(IZSN& Concept);
// The top-level concept's identifier; 0 when it is no decimal number.
int64_t ZSNTopLevelID(IZSN& Concept);

// The collection modifiers of a data group, replacing those it held: "Ordered"
// when the group is ordered, else "Unordered" when that flag is set; then
// "Unique" when its members are unique. Each item has coding system "L".
void WriteZDGClassModifiers(IZDG& Group, bool Ordered, bool Unordered, bool Unique);

}  // namespace kx
