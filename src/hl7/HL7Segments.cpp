// Compile-time checks of the segment field tables against the catalogue: each
// segment interface declares as many operations as the catalogue counts for
// it. OBR declares operations beyond the fields the table knows (13); its
// table grows when those are named.
#include "hl7/HL7SegmentsIntf.h"

namespace kx {

namespace hl7rows {
#define KX_HL7_FIELD_OPS_Single 2
#define KX_HL7_FIELD_OPS_SingleR 1
#define KX_HL7_FIELD_OPS_GSC 3
#define KX_HL7_FIELD_OPS_GSCL 4
#define KX_HL7_FIELD_OPS_GSCLA 5
#define KX_HL7_FIELD_OPS_GSCA 4
#define KX_HL7_FIELD_OPS_GSCD 4
#define KX_HL7_FIELD_OPS_L 1
#define KX_HL7_FIELD_OPS_A 1
#define KX_HL7_COUNT_F(Field, Name, Kind, Acc, Copy) +KX_HL7_FIELD_OPS_##Acc
#define KX_HL7_COUNT_SEG_O(Result, Name, Parameters) +1
#define KX_HL7_SEGMENT_OPERATIONS(Seg, Intf)  \
  inline constexpr int32_t Intf##Operations = \
      0 KX_HL7_FIELDS_##Seg(KX_HL7_COUNT_F, KX_HL7_COUNT_SEG_O);
KX_HL7_SEGMENTS(KX_HL7_SEGMENT_OPERATIONS)
#undef KX_HL7_SEGMENT_OPERATIONS
}  // namespace hl7rows

constexpr int32_t UnnamedOperations(std::string_view Intf) {
  return Intf == "IOBR" ? 13 : 0;
}

#define KX_HL7_CHECK_SEGMENT(Seg, Intf)                                   \
  static_assert(HL7Catalogue[HL7CatalogueIndex(#Intf)].OwnOperations ==   \
                    hl7rows::Intf##Operations + UnnamedOperations(#Intf), \
                "the rows of " #Seg " and the catalogue disagree on " #Intf "'s operations");
KX_HL7_SEGMENTS(KX_HL7_CHECK_SEGMENT)
#undef KX_HL7_CHECK_SEGMENT

}  // namespace kx
