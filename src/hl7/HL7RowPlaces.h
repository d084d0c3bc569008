// Conditions on a component row's place, for the expansions: a row at Pos 0
// has no place of its own in the message (its accessors belong to the type's
// rule); a row with Sub > 0 is a part of another component of the same value.
#pragma once

#define KX_HL7_IF_PLACED_0(x)
#define KX_HL7_IF_PLACED_1(x) x
#define KX_HL7_IF_PLACED_2(x) x
#define KX_HL7_IF_PLACED_3(x) x
#define KX_HL7_IF_PLACED_4(x) x
#define KX_HL7_IF_PLACED_5(x) x
#define KX_HL7_IF_PLACED_6(x) x
#define KX_HL7_IF_PLACED_7(x) x
#define KX_HL7_IF_PLACED_8(x) x
#define KX_HL7_IF_PLACED_9(x) x
#define KX_HL7_IF_PLACED_10(x) x
#define KX_HL7_IF_PLACED_11(x) x
#define KX_HL7_IF_PLACED_12(x) x
#define KX_HL7_IF_PLACED_13(x) x
#define KX_HL7_IF_PLACED_14(x) x
#define KX_HL7_IF_PLACED_15(x) x
#define KX_HL7_IF_PLACED_16(x) x
#define KX_HL7_IF_PLACED_17(x) x
#define KX_HL7_IF_PLACED_18(x) x
#define KX_HL7_IF_PLACED_19(x) x
#define KX_HL7_IF_PLACED_20(x) x
#define KX_HL7_IF_PLACED_21(x) x
#define KX_HL7_IF_PLACED_22(x) x
#define KX_HL7_IF_PLACED_23(x) x
#define KX_HL7_IF_PLACED_24(x) x
#define KX_HL7_IF_PLACED_25(x) x

#define KX_HL7_IF_WHOLE_0(x) x
#define KX_HL7_IF_WHOLE_1(x)
#define KX_HL7_IF_WHOLE_2(x)
#define KX_HL7_IF_WHOLE_3(x)
#define KX_HL7_IF_WHOLE_4(x)
#define KX_HL7_IF_WHOLE_5(x)
#define KX_HL7_IF_WHOLE_6(x)
#define KX_HL7_IF_WHOLE_7(x)
#define KX_HL7_IF_WHOLE_8(x)
#define KX_HL7_IF_WHOLE_9(x)
#define KX_HL7_IF_WHOLE_10(x)
