#include "hl7/HL7DrugRows.h"

#include <memory>

namespace kx {

void RegisterHL7DrugRows() {
#define KX_MIMS_REGISTER_ROW(Kind)                                      \
  THL7RDTRow::RegisterRowFactory(IMims_##Kind::IID, [](IRDT& Controller) { \
    return std::make_unique<TMims_##Kind>(Controller);                  \
  });
  KX_MIMS_ROWS(KX_MIMS_REGISTER_ROW)
#undef KX_MIMS_REGISTER_ROW
}

}  // namespace kx
