// What the database layer asks of the server monitor, which stands above it:
// whether the database may be used now, and the report that the connection to
// it was lost. The server monitor registers its implementation with the
// registrar; without one the database is always usable and a lost connection
// is only raised.
#pragma once

#include <memory>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class IDatabaseGate : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5B0F3C1E-8A57-4D0C-9E2B-6F1A7C3D9E41}");
  static constexpr std::string_view RegistryName = "IDatabaseGate";

  // False while the server stops, the database is down or its access is
  // blocked; shuttingDown tells whether the server stops.
  virtual bool CanUseDatabase(bool& shuttingDown) = 0;
  // Marks the database down and starts the monitor's checks of it.
  virtual void NotifyDatabaseisDownAndLeave(bool& alreadyDown) = 0;
  // The block that work replacing or rebuilding database objects sets around
  // itself; shuttingDown tells whether the server stops (then nothing is set).
  virtual void BlockDatabaseAccess(bool& shuttingDown) = 0;
  virtual void UnblockDatabaseAccess(bool& shuttingDown) = 0;
};
using IDatabaseGatePtr = std::shared_ptr<IDatabaseGate>;

// The registered gate; nullptr when none is registered.
IDatabaseGatePtr DatabaseGate();
// CanUseDatabase of the registered gate; true without one.
bool CanUseDatabase(bool& shuttingDown);

}  // namespace kx
