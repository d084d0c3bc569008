// Copying whole segments through their interfaces. Unless FieldByField is
// set, a copy first tries the shortcut: when both sides are segment objects
// (IHL7Segment) the destination's text becomes the source's, byte for byte,
// so fields that no accessor covers travel too. Otherwise every field the
// segment's table marks as copied moves in field order; a repeating field is
// emptied on the destination first, so that no repetition of the
// destination's own survives beyond the source's.
//
// The routines keep no state and take no locks.
#pragma once

#include "hl7/HL7Assign.h"
#include "hl7/HL7ServiceIntf.h"

namespace kx {

// True when Dest's segment text was set to Source's: both offer IHL7Segment.
bool HL7SegmentTextCopy(const IInterfacePtr& Source, const IInterfacePtr& Dest);
// True when A and B are one segment: the same object, or two views of the
// same segment of one message. A field-by-field copy between them would empty
// what it is about to read.
bool HL7SameSegment(const IInterfacePtr& A, const IInterfacePtr& B);
// True when the segment copy is already complete: the same object, either
// nil, or the text copy succeeded.
bool HL7AssignShortcut(const IInterfacePtr& Source, const IInterfacePtr& Dest);

#define KX_HL7_DECLARE_SEGMENT_ASSIGN(Seg, Intf)                                         \
  void HL7Assign##Seg(const Intf##Ptr& Source, const Intf##Ptr& Dest, bool FieldByField, \
                      THL7Version Version);
KX_HL7_SEGMENTS(KX_HL7_DECLARE_SEGMENT_ASSIGN)
#undef KX_HL7_DECLARE_SEGMENT_ASSIGN

}  // namespace kx
