// The drug-table row classes of this library: TMims_<Kind> for every row of
// hl7/HL7DrugRows.def, each reading fixed columns of its RDT. The further
// row classes belong to the drug library and register the same way.
#pragma once

#include "hl7/HL7DrugRows.def"
#include "hl7/HL7ServiceIntf.h"
#include "hl7/HL7TableRows.h"

namespace kx {

#define KX_MIMS_COLUMN_OPERATION(Operation, Index) \
  std::string Operation() override {               \
    return Column(Index);                          \
  }
#define KX_MIMS_DECLARE_ROW(Kind)                              \
  class TMims_##Kind : public TMimsBase, public IMims_##Kind { \
   public:                                                     \
    using TMimsBase::TMimsBase;                                \
    KX_MIMS_COLUMNS_##Kind(KX_MIMS_COLUMN_OPERATION)           \
  };
KX_MIMS_ROWS(KX_MIMS_DECLARE_ROW)
#undef KX_MIMS_DECLARE_ROW
#undef KX_MIMS_COLUMN_OPERATION

// Registers the row classes above with THL7RDTRow.
void RegisterHL7DrugRows();

}  // namespace kx
