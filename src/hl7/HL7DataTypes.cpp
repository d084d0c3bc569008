// Compile-time checks of the data-type tables against the catalogue: each
// interface declares exactly as many operations as the catalogue counts for it.
#include "hl7/HL7DataTypesIntf.h"

namespace kx {

#define KX_HL7_CHECK_OPERATIONS(Type, Intf, Base, Rule, Id)                                   \
  static_assert(                                                                              \
      HL7CatalogueIndex(#Intf) >= 0 &&                                                        \
          HL7Catalogue[HL7CatalogueIndex(#Intf)].OwnOperations == hl7rows::Intf##Operations,  \
      "the rows of " #Type " and the catalogue disagree on " #Intf "'s operations");          \
  static_assert(hl7catalogue::SameName(HL7Catalogue[HL7CatalogueIndex(#Intf)].Parent, #Base), \
                "parent of " #Intf);
KX_HL7_DATATYPES(KX_HL7_CHECK_OPERATIONS)
#undef KX_HL7_CHECK_OPERATIONS

}  // namespace kx
