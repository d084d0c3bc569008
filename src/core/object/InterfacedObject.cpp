#include "core/object/InterfacedObject.h"

namespace kx {

long TkxInterfacedObject::RefCount() const {
  if (FAggregated) return FController.use_count();
  return weak_from_this().use_count();
}

void TkxInterfacedObject::SetController(const IInterfacePtr& controller) {
  FController = controller;
  FAggregated = static_cast<bool>(controller);
}

}  // namespace kx
