#include "db/DatabaseGate.h"

#include "core/object/Registrar.h"

namespace kx {

IDatabaseGatePtr DatabaseGate() {
  return RegistrarGet<IDatabaseGate>("ANY", true);
}

bool CanUseDatabase(bool& shuttingDown) {
  shuttingDown = false;
  const IDatabaseGatePtr gate = DatabaseGate();
  return !gate || gate->CanUseDatabase(shuttingDown);
}

}  // namespace kx
